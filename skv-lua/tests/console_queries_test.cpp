/*
 * Exercises what the host asks of a running World: running console chunks, reading globals,
 * answering chat lines and key bindings, and writing saved variables as Lua source. Tests usually
 * plant globals with run_lua, call one host function, then compare its C++ result or look at the
 * Lua side with evaluate. World and EngineWorldState belong to the fixture, so changes carry over
 * between the steps of one test but not between tests. Queues of printed lines and log records are
 * emptied first where a test needs an exact count.
 */
#include "skv/lua/world/console_queries.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "bootstrap_test_support.h"
#include "skv/lua/load/login_sequence.h"

namespace skv::lua {
namespace {

using testing::evaluate;
using testing::run_lua;

class ConsoleQueries : public ::testing::Test {
protected:
    World world{std::string(bootstrap_source())};
    EngineWorldState state;

    // Folds both outcomes into one string: results are joined with commas, and a failure becomes
    // "error: " plus its text, so a case needs only one comparison.
    std::string formatted(const std::string& code) {
        auto result = run_chunk_formatted(world, code, state);
        if (!result) return "error: " + result.error();
        std::string joined;
        for (const std::string& text : *result) joined += (joined.empty() ? "" : ",") + text;
        return joined;
    }
};

TEST_F(ConsoleQueries, RunsChunksAndRendersTheirResults) {
    EXPECT_EQ(formatted("return 1, nil, 3"), "1,nil,3");
    // A trailing nil is dropped, whereas the nil between 1 and 3 above keeps its place.
    EXPECT_EQ(formatted("return 1, nil"), "1");
    EXPECT_EQ(formatted("local x = 1"), "");
    EXPECT_EQ(formatted("return __SKV_WORLD_STATE.playerName"), "\"Player\"");
    // An error value needn't be a string; other types are described by type, with the value added
    // for numbers and booleans.
    EXPECT_EQ(formatted("error({})"), "error: Table");
    EXPECT_EQ(formatted("error(7, 0)"), "error: Integer(7)");
    EXPECT_EQ(formatted("error(2.5, 0)"), "error: Number(2.5)");
    EXPECT_EQ(formatted("error(false)"), "error: Boolean(false)");
    EXPECT_EQ(formatted("error()"), "error: Nil");
    // This chunk doesn't compile, and the syntax error names the chunk SKV_Console.
    EXPECT_NE(formatted("return +").find("SKV_Console"), std::string::npos);
}

TEST_F(ConsoleQueries, ALineStoppedWhileAdvancingTimeLeavesTheClockFree) {
    {
        // A guard of its own, shorter than the console's, stops the line soon.
        ScriptDeadline deadline(world.vm(), std::chrono::milliseconds(300));
        // A ticker with interval 0 has work at every step, so advancing by 1e6 seconds can't
        // finish before the deadline stops it midway.
        EXPECT_NE(formatted("C_Timer.NewTicker(0, function() end) C_SKV.AdvanceTime(1e6)").find("time limit"),
                  std::string::npos);
    }
    EXPECT_EQ(formatted("local t0 = GetTime() C_SKV.AdvanceTime(1) return GetTime() - t0"), "1");
    // The marker that time is being advanced must be gone even though the first line was stopped
    // before it could end normally.
    EXPECT_EQ(evaluate(world, "tostring(__SKV_ADVANCING_TIME)"), "nil");
}

TEST_F(ConsoleQueries, ReadsGlobalsAlongRawPaths) {
    // run_lua gives "nil" for a chunk that returns nothing, so these assertions also prove that
    // the setup raised no error. HIDDEN answers any key with 1 through __index, which a raw read
    // must not see.
    ASSERT_EQ(run_lua(world, "A = { b = 5, [2] = { 'x' } } "
                             "HIDDEN = setmetatable({}, { __index = function() return 1 end })"),
              "nil");
    // A.b is 5, so the walk fails when step 2 tries to index it with "c"; steps are counted from
    // 1.
    auto not_table = read_global_path(world, "A", {std::string("b"), std::string("c")});
    EXPECT_EQ(not_table.error(), "The value before path step 2 is a number, not a table");
    // An absent global is a successful look-up with the answer GlobalValueMissing, not an error.
    EXPECT_EQ(*read_global_path(world, "NOPE", {}), GlobalValueLookup{GlobalValueMissing{}});
    EXPECT_EQ(*read_global_path(world, "HIDDEN", {std::string("k")}), GlobalValueLookup{GlobalValueMissing{}});
    // Path steps may be numbers as well as strings: 2.0 reaches A[2], a table with the single
    // entry 'x'.
    auto found = read_global_path(world, "A", {2.0});
    ASSERT_TRUE(found);
    const auto& value = std::get<GlobalValueFound>(*found);
    EXPECT_EQ(value.vtype, "table");
    EXPECT_EQ(value.entries, 1);
}

TEST_F(ConsoleQueries, ListsAtMostEightyEntriesByKeyBytes) {
    ASSERT_EQ(run_lua(world, "T = {} for i = 1, 100 do T[i] = i end"), "nil");
    // Spaces around the expression don't matter.
    auto rows = list_table_entries(world, "  T ");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 80u);
    // Keys are ordered as text, not as numbers, so 1, 10 and 100 come before 2. With 100 entries
    // and a limit of 80, the last 20 in that order are missing.
    EXPECT_EQ((*rows)[0].key, "1");
    EXPECT_EQ((*rows)[1].key, "10");
    EXPECT_EQ((*rows)[2].key, "100");
    EXPECT_EQ((*rows)[0].vtype, "number");
    EXPECT_EQ(list_table_entries(world, "5").error(), "Expression '5' is not a table (number)");
    // A raised error is reported by the type of its message, here a string, while an expression
    // that doesn't compile gets the "Table inspector error: " prefix.
    EXPECT_EQ(list_table_entries(world, "error('x')").error().find("Expression 'error('x')' is not a table (string)"), 0u);
    EXPECT_EQ(list_table_entries(world, "1 +").error().rfind("Table inspector error: ", 0), 0u);
    EXPECT_FALSE(list_table_entries(world, "")->empty());
}

TEST_F(ConsoleQueries, AnswersChatLines) {
    ASSERT_EQ(run_lua(world, "SlashCmdList = SlashCmdList or {} SLASH_RELOADX1 = '/reload' "
                             "SlashCmdList.RELOADX = function(args) GOT = args end"),
              "nil");
    // The alias matches whatever its case, and the spaces between the command and its arguments
    // are dropped: "/Reload  ui" finds SLASH_RELOADX1, whose key RELOADX picks the handler, and
    // passes it "ui".
    auto slash = submit_chat_line(world, "/Reload  ui", state);
    EXPECT_EQ(slash.log_text, "Dispatched SlashCmdList[\"RELOADX\"](\"ui\") in Lua 5.1 VM");
    EXPECT_EQ(evaluate(world, "GOT"), "ui");
    // A command that was dispatched leaves no notice in the chat; an unknown one shows the same
    // text there as in the log.
    EXPECT_FALSE(slash.chat_notice);
    auto unknown = submit_chat_line(world, "/nope", state);
    EXPECT_EQ(unknown.log_text, "[System]: Unknown slash command '/nope'.");
    EXPECT_EQ(unknown.chat_notice, unknown.log_text);
    EXPECT_TRUE(std::holds_alternative<DevLogCategory::Event>(unknown.category.value));
    auto sum = submit_chat_line(world, "=1+1", state);
    EXPECT_EQ(sum.log_text, "=1+1 => 2");
    EXPECT_TRUE(std::holds_alternative<DevLogCategory::CSkvLog>(sum.category.value));
    // A bare "=" has no expression to evaluate and shows nil instead of a syntax error.
    EXPECT_EQ(submit_chat_line(world, "=", state).log_text, "= => nil");
    auto bad = submit_chat_line(world, "=nil + 1", state);
    EXPECT_EQ(bad.log_text.rfind("Lua 5.1 Error evaluating '=nil + 1': ", 0), 0u);
    EXPECT_TRUE(std::holds_alternative<DevLogCategory::LuaError>(bad.category.value));
    // A line of spaces is trimmed to nothing and still goes out as ordinary chat with an empty
    // text.
    auto chat = submit_chat_line(world, "   ", state);
    EXPECT_EQ(chat.log_text, "Player chat: \"\"");
    EXPECT_EQ(chat.chat_notice, "[Say] [Player]: ");
}

// The client's debug commands. Without Blizzard's UI /dump shows the values
// as "=" does and /tinspect says why it shows nothing; with it, they run the
// debug tools it loads on demand. A handler that Blizzard's chat code moved
// behind SlashCmdList's metatable still answers its alias.
TEST_F(ConsoleQueries, AnswersTheClientsDebugCommands) {
    // Drops lines printed earlier, so that the comparison below sees those of the two commands
    // only.
    world.take_printed_lines();
    auto dump = submit_chat_line(world, "/dump 1+1, 'x', nil", state);
    EXPECT_EQ(dump.log_text, "Ran the client's /dump(\"1+1, 'x', nil\") in Lua 5.1 VM");
    auto inspect = submit_chat_line(world, "/tinspect UIParent", state);
    EXPECT_EQ(inspect.log_text, "Ran the client's /tinspect(\"UIParent\") in Lua 5.1 VM");
    EXPECT_EQ(world.take_printed_lines(),
              (std::vector<std::string>{"/dump 1+1, 'x', nil => 2, \"x\", nil",
                                        "[System]: /tinspect shows Blizzard's table inspector, which is part of "
                                        "Blizzard's UI; with it off, '=' shows a value in the console."}));

    // With SLASH_DUMP1 defined, /dump now belongs to a SlashCmdList handler and no longer to the
    // client's own command. DUMP is reachable through __index only, so a raw look-up in
    // SlashCmdList would miss it.
    ASSERT_EQ(run_lua(world, "SLASH_DUMP1 = '/dump' "
                             "setmetatable(SlashCmdList, { __index = { DUMP = function(msg) DUMPED = msg end } })"),
              "nil");
    auto moved = submit_chat_line(world, "/DUMP  a.b", state);
    EXPECT_EQ(moved.log_text, "Dispatched SlashCmdList[\"DUMP\"](\"a.b\") in Lua 5.1 VM");
    EXPECT_EQ(evaluate(world, "DUMPED"), "a.b");

    world.set_blizzard_ui(true);
    // After the reload the SLASH_DUMP1 alias planted above no longer takes /dump, which the
    // client's command answers again.
    world.hot_reload_vm(state);
    // Stand in for the debug tools and record what they are given, so the test needs none of the
    // real UI code.
    ASSERT_EQ(run_lua(world, "function DevTools_DumpCommand(msg) TOOL = msg end "
                             "function DisplayTableInspectorWindow(t) SHOWN = t == UIParent end"),
              "nil");
    EXPECT_EQ(submit_chat_line(world, "/dump 3", state).log_text, "Ran the client's /dump(\"3\") in Lua 5.1 VM");
    // Without an argument the inspector opens on UIParent, which SHOWN confirms below.
    EXPECT_EQ(submit_chat_line(world, "/tableinspect", state).log_text,
              "Ran the client's /tableinspect(\"\") in Lua 5.1 VM");
    EXPECT_EQ(evaluate(world, "TOOL"), "3");
    EXPECT_EQ(evaluate(world, "SHOWN"), "true");
}

// `=` shows every value an expression list or a call gives, not the first.
TEST_F(ConsoleQueries, EchoesEveryValueOfAnExpressionList) {
    ASSERT_EQ(run_lua(world, "function TRIPLE() return 1, nil, 'c' end function NONE() end"), "nil");
    const struct {
        const char* line;
        const char* shown;
    } cases[] = {
        {"=1, 2, 3", "=1, 2, 3 => 1, 2, 3"},
        {"=TRIPLE()", "=TRIPLE() => 1, nil, \"c\""},
        {"=NONE()", "=NONE() => nil"},
        {"=1", "=1 => 1"},
    };
    for (const auto& c : cases) EXPECT_EQ(submit_chat_line(world, c.line, state).log_text, c.shown) << c.line;
}

TEST_F(ConsoleQueries, PreviewsGlobalsAndRunsKeyBindings) {
    ASSERT_EQ(run_lua(world, "FLAG = false function __SKV_PressKey(k) if k == 'A' then return 'JUMP' end "
                             "if k == 'B' then error('broken', 0) end end"),
              "nil");
    // false is a value and gets a preview; only an unset global gives none.
    EXPECT_EQ(preview_global(world, "FLAG"), "FLAG = false");
    EXPECT_EQ(preview_global(world, "UNSET_GLOBAL"), std::nullopt);
    // The name holds a quote and closing brackets, which would end a Lua string it was pasted
    // into; it must be taken as a name that has no value.
    EXPECT_EQ(preview_global(world, "a\"]] error('x') --"), std::nullopt);
    EXPECT_EQ(run_key_binding(world, "A"), "JUMP");
    // A CPU sample is kept under "Key: " plus the key when a binding ran. C has no binding, so it
    // must leave no entry.
    EXPECT_EQ(world.cpu_samples().samples().at("Key: A").calls, 1u);
    EXPECT_EQ(run_key_binding(world, "C"), std::nullopt);
    EXPECT_FALSE(world.cpu_samples().samples().contains("Key: C"));
    // Clears earlier records so that the one counted below comes from key B.
    world.take_pending_log_records();
    // A failing binding gives the same nullopt as an unbound key and differs by its log record.
    // Level 0 in error() keeps the position out, so the message ends in plain "broken".
    EXPECT_EQ(run_key_binding(world, "B"), std::nullopt);
    auto records = world.take_pending_log_records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "Error running key binding 'B': broken");
}

// What a SavedVariables file holds must read back as the same value: every
// depth and entry, any key, exact numbers; what a file cannot hold is left out.
TEST_F(ConsoleQueries, SavedVariableSourceReadsBackAsTheSameValue) {
    // Small mixes storable values with ones a file can't hold: a function, a table with _dagId and
    // a reference to itself. Deep has six nested levels, 60 list entries and awkward keys and
    // values, such as control bytes, a reserved word, infinities and 2^53.
    ASSERT_EQ(run_lua(world, R"(
Small = { b = 1, a = "x\"y\n", [2] = true, [1] = 0.1, [true] = false, f = print, frame = { _dagId = "F" } }
Small.self = Small
Deep = { list = {} }
local t = Deep
for i = 1, 6 do t.next = { depth = i } t = t.next end
for i = 1, 60 do Deep.list[i] = i * 1.5 end
Deep["with space"] = { ["end"] = "\0\r\127", [-3] = 1/0, [1e300] = -1/0, [2^53] = 123456789012 }
Fn = print
)"),
              "nil");
    // The order is fixed whatever order pairs gives: number keys first, then strings, then the
    // boolean. f, frame and self are left out without spoiling the rest.
    EXPECT_EQ(saved_variable_source(world, "Small"),
              "Small = {\n\t[1] = 0.1,\n\t[2] = true,\n\t[\"a\"] = \"x\\\"y\\n\",\n"
              "\t[\"b\"] = 1,\n\t[true] = false,\n}\n");
    EXPECT_EQ(saved_variable_source(world, "Fn"), std::nullopt);
    EXPECT_EQ(saved_variable_source(world, "UNSET_GLOBAL"), std::nullopt);

    const std::optional<std::string> deep = saved_variable_source(world, "Deep");
    ASSERT_TRUE(deep);
    // A second world has no Deep of its own, so what is found there can only come from the written
    // text.
    World fresh{std::string(bootstrap_source())};
    EXPECT_TRUE(apply_saved_variables(fresh, {{"Deep", *deep}}, {"Deep"}).empty());
    // Writing the loaded value again gives the same text, so saving without a change doesn't alter
    // the source.
    EXPECT_EQ(saved_variable_source(fresh, "Deep"), deep);
    // Checks the values themselves, since equal text alone wouldn't show a loss that happens in
    // the first write: 60 * 1.5 = 90 and the sixth next has depth 6.
    EXPECT_EQ(run_lua(fresh, R"(
local d = Deep
local s = d["with space"]
return table.concat({ #d.list, tostring(d.list[60]), tostring(d.next.next.next.next.next.next.depth),
  tostring(s["end"] == "\0\r\127"), tostring(s[-3]), tostring(s[1e300]), string.format("%.0f", s[2^53]) }, " ")
)"),
              "60 90 6 true inf -inf 123456789012");
}

// Whole numbers are written as "%.0f" writes them, the rest at the least of
// 14..17 digits that reads back as the same number: next to a power of two
// that is more digits than the number's shortest text has.
TEST_F(ConsoleQueries, SavedVariableSourceWritesNumbersAtTheDigitsThatReadBack) {
    // 1e15 - 1 is still written in full, while 1e15 takes the shortened form. 1/3 reads back
    // exactly at 16 digits, but 0.1 + 0.2 needs 17. Lua has no literals for infinity or NaN, so
    // 1e999, which overflows to infinity when read, and the expression 0/0 take their place.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"0 * -1", "-0"},
        {"-123", "-123"},
        {"1e15 - 1", "999999999999999"},
        {"1e15", "1e+15"},
        {"2^89", "6.1897001964269014e+26"},
        {"0.1 + 0.2", "0.30000000000000004"},
        {"1/3", "0.3333333333333333"},
        {"123.25", "123.25"},
        {"1e-7", "1e-07"},
        {"2^-1074", "4.9406564584125e-324"},
        {"1/0", "1e999"},
        {"-1/0", "-1e999"},
        {"0/0", "0/0"},
    };
    for (const auto& [expression, text] : cases) {
        ASSERT_EQ(run_lua(world, "Number = " + expression), "nil") << expression;
        EXPECT_EQ(saved_variable_source(world, "Number"), "Number = " + text + "\n") << expression;
    }
}

// A value nested past what is read back isn't written at all: a file
// without its deep part would lose that part at the next load. Bytes that
// are no UTF-8 character are written as escapes.
TEST_F(ConsoleQueries, SavedVariableTextRefusesNestingPastWhatIsReadAndEscapesBytes) {
    // Fits is level 1 and the loop adds levels 2 to 200, so it just meets the limit; TooDeep wraps
    // it in one more table and reaches 201.
    ASSERT_EQ(run_lua(world, "Fits = {} local t = Fits for i = 2, 200 do t[1] = {} t = t[1] end\n"
                             "TooDeep = { Fits }\n"
                             "Bytes = \"\\255a\\195\\169\\195\"\n"),
              "nil");
    const auto fits = saved_variable_text(world, "Fits");
    // Two layers are checked: the outer one holds a refusal with its reason, the inner one says
    // whether there was anything to write.
    EXPECT_TRUE(fits && *fits);
    const auto deep = saved_variable_text(world, "TooDeep");
    ASSERT_FALSE(deep);
    EXPECT_EQ(deep.error(), "its tables nest deeper than 200 levels");
    // Byte 255 can't occur in UTF-8 and the last 195 lacks its second byte, so both become
    // escapes; the pair 195, 169 is a whole character and stays as it is.
    EXPECT_EQ(saved_variable_source(world, "Bytes"), "Bytes = \"\\255a\xC3\xA9\\195\"\n");
}

// The probe: raw look-ups only, so a documented function that the world
// answers through its fallbacks counts as not defined.
TEST_F(ConsoleQueries, TellsWhatTheWorldDefinesItself) {
    world.install_api_documentation({{"Lookup", {"nil"}, "C_DocOnly"}});
    world.set_documented_global_functions({{"DocumentedOnly", {"nil"}}});
    // The assert inside this chunk proves that ordinary look-ups do find the documented stubs, so
    // the false answers below come from looking raw and not from missing stubs.
    ASSERT_EQ(run_lua(world, "function AddonDefined() end\n"
                             "C_Real = { Go = function() end, Value = 5 }\n"
                             "function Bare() end\n"
                             // An ordinary look-up finds the documented stubs.
                             "assert(type(DocumentedOnly) == 'function' and type(C_DocOnly.Lookup) == 'function')\n"),
              "nil");
    // Only functions count: C_Real.Value exists but is a number, so the answer is false.
    const std::pair<std::string, std::optional<bool>> cases[] = {
        {"GetTime", true},
        {"AddonDefined", true},
        {"DocumentedOnly", false},
        {"C_DocOnly.Lookup", false},
        {"C_Real.Go", true},
        {"C_Real.Stop", false},
        {"C_Real.Value", false},
        // A namespace with no raw global falls back to the global table.
        {"C_NotMadeYet.Bare", true},
        {"C_NotMadeYet.Missing", false},
    };
    for (const auto& [key, expected] : cases) EXPECT_EQ(sandbox_defines_function(world, key), expected) << key;
    // Each probe must leave the Lua stack as it found it, or entries would pile up over many
    // calls.
    EXPECT_EQ(lua_gettop(world.state()), 0);
}

// The probes and readers call the library as the bootstrap left it: an
// addon that took the globals away changes none of their answers.
TEST_F(ConsoleQueries, ProbesAnswerWhateverAnAddonMadeOfTheLibrary) {
    // One nil on the right clears all five globals, because Lua fills missing values with nil.
    // READ_ME and SavedType are set first, while type still exists.
    ASSERT_EQ(run_lua(world, "SavedType = type READ_ME = { 1, 2 } type, rawget, pairs, select, table = nil"), "nil");
    EXPECT_EQ(sandbox_defines_function(world, "GetTime"), true);
    // Reading the type and counting entries must work without the global type and pairs.
    auto read = read_global_path(world, "READ_ME", {});
    ASSERT_TRUE(read) << read.error();
    ASSERT_TRUE(std::holds_alternative<GlobalValueFound>(*read));
    EXPECT_EQ(std::get<GlobalValueFound>(*read).vtype, "table");
    EXPECT_EQ(std::get<GlobalValueFound>(*read).entries, 2);
    EXPECT_EQ(submit_chat_line(world, "=1, 2", EngineWorldState{}).log_text, "=1, 2 => 1, 2");
    // The saved copy brings back type alone; the other four stay nil.
    ASSERT_EQ(run_lua(world, "type = SavedType"), "nil");
    EXPECT_EQ(lua_gettop(world.state()), 0);
}

}  // namespace
}  // namespace skv::lua
