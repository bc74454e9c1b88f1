/*
 * Runs the agent's tools through call_mcp_tool, the entry that takes a tool name and JSON
 * arguments, and compares the answers with exact JSON or refusal texts. A FakeToolHost stands in
 * for the application: tests fill in its state, and its list of calls shows whether a tool acted
 * and with which values. Host state lasts through a test, so the order of calls matters, above all
 * for the marks that number log rows and messages. The argument readers and the workspace path
 * check are also tested directly.
 */
#include "skv/app/agent/skv_tools.h"
#include "skv/app/agent_tools/tool_dispatch.h"

#include <gtest/gtest.h>

#include "fake_tool_host.h"
#include "skv/app/agent_tools/json_rpc.h"
#include "skv/app/agent_tools/tool_args.h"
#include "skv/core/json_text_reader.h"
#include "temp_folder.h"

namespace skv {
namespace {

using testing::FakeToolHost;
using testing::TempFolder;

// The text must be valid JSON, as the result is unwrapped without a check.
JsonValue json(std::string_view text) { return parse_json_text(text).value(); }

// An unwrapped tool answer. The body is the plain text in either case; the value is parsed from it
// on success alone, so a test of a refusal reads the body.
struct Call {
    bool error = false;
    std::string body;
    JsonValue value;

    // The key must be present, because the result of the search is dereferenced at once. Use has
    // for a key that may be left out.
    const JsonValue& operator[](std::string_view key) const { return *value.as_object().find(key); }
    bool has(std::string_view key) const { return value.as_object().contains(key); }
};

Call call(ToolHost& host, std::string_view tool, std::string_view args = "{}") {
    JsonObject params;
    params.set("name", tool);
    params.set("arguments", json(args));
    ToolProgress progress;
    // A call can fail in two ways: with no outcome at all, which is a protocol error, or with a
    // result marked isError, which is the tool's own refusal. This helper expects the first never
    // to happen, so tests of protocol errors use call_mcp_tool themselves.
    MethodOutcome outcome = call_mcp_tool(host, JsonValue(std::move(params)), progress);
    EXPECT_TRUE(outcome) << tool;
    const JsonObject& result = outcome->as_object();
    Call c;
    c.error = result.find("isError")->as_bool();
    const std::string& text = result.find("content")->as_array()[0].as_object().find("text")->as_string();
    // The answer's text is wrapped in an opening and a closing skv-data tag. The body starts after
    // the three characters that end the opening tag, a quote, a bracket and a newline, and stops
    // before the newline and the closing tag.
    const std::size_t open = text.find("\">\n") + 3;
    c.body = text.substr(open, text.size() - open - std::string_view("\n</skv-data>").size());
    if (!c.error) c.value = json(c.body);
    return c;
}

// Each row gets the same fixed time, so whole rows can be compared as JSON text.
void push(DevLog& log, DevLogCategory category, std::string text) {
    push_dev_log_entry(log, DevLogEntry{"12:00:00.000Z", std::move(text), std::move(category)});
}

TEST(ToolArgs, ReadsCountsLimitsAndSwitchesLeniently) {
    const std::pair<std::string, std::uint64_t> counts[] = {
        {R"({"limit":0})", 1}, {R"({"limit":7})", 7}, {R"({"limit":-5})", 200}, {R"({"limit":2.5})", 200},
        {R"({"limit":"10"})", 200}, {R"({})", 200}, {R"([])", 200}, {R"({"limit":10.0})", 200}};
    // Zero is raised to 1, while a negative number, a fraction, a string or a missing key gives
    // the default of 200. The spelling counts: 10.0 is not taken as an integer. Arguments that are
    // no object also give the default.
    for (const auto& [args, expected] : counts) EXPECT_EQ(count_arg(json(args), "limit", 200), expected) << args;
    const std::pair<std::string, std::uint64_t> limits[] = {
        {R"({"max_chars":5})", 100}, {R"({"max_chars":100})", 100}, {R"({"max_chars":101})", 101},
        {R"({"max_chars":"x"})", 20000}, {R"({})", 20000}};
    // Here a value below the minimum is raised to it, so 5 becomes 100, and what isn't a count
    // falls back to 20000.
    for (const auto& [args, expected] : limits) EXPECT_EQ(char_limit_arg(json(args)), expected) << args;
    // The text "true" is not a switch and reads as absent, which differs from a given false.
    EXPECT_EQ(bool_arg(json(R"({"on":"true"})"), "on"), std::nullopt);
    EXPECT_EQ(bool_arg(json(R"({"on":false})"), "on"), false);
    EXPECT_EQ(required_string_arg(json(R"({"code":1})"), "code").error(), "`code` is required, as a string");
}

TEST(ToolArgs, QuotesCallersTextWithEscapes) {
    EXPECT_EQ(quoted_text("Sent"), "\"Sent\"");
    // The length is passed because the text holds a zero byte, which would otherwise end it after
    // 9 of its 11 characters.
    EXPECT_EQ(quoted_text(std::string("a\"b\\c\td\n\r\0e", 11)), R"("a\"b\\c\td\n\r\0e")");
    // Control characters without a short escape are written by code point in hex, also the
    // two-byte U+0085. The printable é stays as it is.
    EXPECT_EQ(quoted_text("\x1b\xC2\x85\xC3\xA9"), "\"\\u{1b}\\u{85}\xC3\xA9\"");
}

TEST(ToolDispatch, ToolChangesStateFollowsTheTable) {
    // A scenario call counts as reading for the exact word "list". Any other action, also "List"
    // or none at all, counts as changing state, while an unknown tool counts as changing nothing.
    const std::tuple<std::string, std::string, bool> cases[] = {
        {"reload", "{}", true},           {"run_lua", "{}", true},
        {"receive_addon_message", "{}", true}, {"run_tests", "{}", true},
        {"open_file", "{}", false},       {"comms", "{}", false},
        {"scenario", R"({"action":"list"})", false}, {"scenario", R"({"action":"List"})", true},
        {"scenario", "{}", true},         {"nope", "{}", false},
    };
    for (const auto& [tool, args, changes] : cases) EXPECT_EQ(tool_changes_state(tool, json(args)), changes) << tool;
}

// Arguments that are no object are refused for that, not for the first
// argument they lack; null counts as arguments left out.
TEST(ToolDispatch, ArgumentsThatAreNoObjectAreRefusedForThat) {
    FakeToolHost host;
    for (const std::string_view args : {"[1]", R"("return 1")", "5", "true"}) {
        JsonObject params;
        params.set("name", "run_lua");
        params.set("arguments", json(args));
        ToolProgress progress;
        const MethodOutcome outcome = call_mcp_tool(host, JsonValue(std::move(params)), progress);
        ASSERT_FALSE(outcome) << args;
        // -32602 is JSON-RPC's code for invalid params. This refusal arrives as a protocol error,
        // unlike a missing argument, which comes back as a tool result marked as an error.
        EXPECT_EQ(outcome.error().code, -32602);
        EXPECT_EQ(outcome.error().message,
                  "tools/call's `arguments` must be an object of the tool's arguments by name, not " + std::string(args));
    }
    EXPECT_TRUE(host.calls.empty());
    const Call comms = call(host, "comms", "null");
    EXPECT_FALSE(comms.error);
    EXPECT_EQ(comms["next"], JsonValue(std::uint64_t{0}));
    // A null reaches the tool as no arguments, so the complaint is about the first argument it
    // needs.
    EXPECT_EQ(call(host, "set_loadout", "null").body, "`loadout` is required, as a string");
}

// An optional argument of another type than its schema's, or an integer
// below the schema's minimum, is refused as a required one is, naming it;
// nothing runs. Valid values, null (left out) and arguments the tool
// doesn't take change nothing.
TEST(ToolDispatch, RefusesOptionalArgumentsOfTheWrongTypeOrRange) {
    struct Case {
        std::string tool;
        std::string args;
        std::string refusal;
    };
    // The message repeats the offending value as JSON. A long one is cut: of the 60 letters in the
    // last case the opening quote and 39 letters remain, 40 characters in all, followed by an
    // ellipsis.
    const Case cases[] = {
        {"run_tests", R"({"filter":5})", "`filter` must be a string, not 5"},
        {"api_docs", R"({"name":"GetTime","limit":"x"})", R"(`limit` must be an integer of at least 1, not "x")"},
        {"conflicts", R"({"limit":"x"})", R"(`limit` must be an integer of at least 1, not "x")"},
        {"conflicts", R"({"limit":0})", "`limit` must be an integer of at least 1, not 0"},
        {"frame_info", R"({"name":"x","limit":-1})", "`limit` must be an integer of at least 1, not -1"},
        {"dev_log", R"({"limit":2.5})", "`limit` must be an integer of at least 1, not 2.5"},
        {"dev_log", R"({"since":-1})", "`since` must be an integer of at least 0, not -1"},
        {"dev_log", R"({"kind":3})", "`kind` must be a string, not 3"},
        {"dev_log", R"({"include_blizzard":1})", "`include_blizzard` must be true or false, not 1"},
        {"comms", R"({"direction":["sent"]})", R"(`direction` must be a string, not ["sent"])"},
        {"profiler", R"({"descending":"yes"})", R"(`descending` must be true or false, not "yes")"},
        {"saved_variables", R"({"max_chars":50})", "`max_chars` must be an integer of at least 100, not 50"},
        {"saved_variables", R"({"variable":{"a":1}})", R"(`variable` must be a string, not {"a":1})"},
        {"set_loadout", R"({"loadout":"all","load_out_of_date":"yes"})",
         R"(`load_out_of_date` must be true or false, not "yes")"},
        {"conflicts", R"({"limit":")" + std::string(60, 'x') + R"("})",
         "`limit` must be an integer of at least 1, not \"" + std::string(39, 'x') + "…"},
    };
    for (const Case& c : cases) {
        FakeToolHost host;
        // With an addon present, the refusal can't be the one about a missing workspace addon.
        // Each case has a fresh host, so an empty call list proves that this very call did
        // nothing.
        host.addon = WorkspaceAddonInfo{"My", {}, {}};
        const Call refused = call(host, c.tool, c.args);
        EXPECT_TRUE(refused.error) << c.args;
        EXPECT_EQ(refused.body, c.refusal) << c.args;
        EXPECT_TRUE(host.calls.empty()) << c.args;
    }
    FakeToolHost host;
    EXPECT_FALSE(call(host, "conflicts", R"({"limit":1})").error);
    EXPECT_FALSE(call(host, "conflicts", R"({"limit":null,"nosuch":"x"})").error);
    EXPECT_FALSE(call(host, "dev_log", R"({"since":0,"kind":null,"include_blizzard":false})").error);
    call(host, "api_docs", R"({"name":"GetTime","limit":null})");
    // The null limit was left out, so the host sees the default of 50.
    EXPECT_EQ(host.calls.back(), "api_docs:GetTime:50");
}

TEST(ToolDispatch, DevLogToolReadsFromMarksWithLimits) {
    FakeToolHost host;
    Call empty = call(host, "dev_log");
    EXPECT_EQ(compact_json_text(empty.value), R"({"dropped":0,"next":0,"older_rows_left_out":0,"rows":[]})");
    // Marks count rows from 0, so 230 rows have the marks 0 to 229. The default limit of 200 keeps
    // the newest ones: 30 older rows are left out, and the first row shown has mark 30.
    for (int i = 0; i < 230; ++i) push(host.log, DevLogCategory{DevLogCategory::Engine{}}, "line " + std::to_string(i));
    Call limited = call(host, "dev_log");
    EXPECT_EQ(limited["rows"].as_array().size(), 200u);
    EXPECT_EQ(limited["older_rows_left_out"], JsonValue(std::uint64_t{30}));
    EXPECT_EQ(*limited["rows"].as_array()[0].as_object().find("mark"), JsonValue(std::uint64_t{30}));
    Call one = call(host, "dev_log", R"({"limit":1})");
    EXPECT_EQ(compact_json_text(one["rows"]),
              R"([{"category":"Engine","mark":229,"message":"line 229","occurrences":1,"time":"12:00:00.000Z"}])");
    // A caller passes the last answer's next value as since. Mark 230 is the row that doesn't
    // exist yet, so nothing is returned and next stays at 230.
    Call since = call(host, "dev_log", R"({"since":230})");
    EXPECT_TRUE(since["rows"].as_array().empty());
    EXPECT_EQ(since["next"], JsonValue(std::uint64_t{230}));
    // The kind is matched in exact lower case. A string that isn't one of the words and a value
    // that isn't a string get different messages.
    EXPECT_EQ(call(host, "dev_log", R"({"kind":"Errors"})").body, R"(`kind` is all, errors, or warnings, not "Errors")");
    EXPECT_EQ(call(host, "dev_log", R"({"kind":3})").body, "`kind` must be a string, not 3");
}

TEST(ToolDispatch, DevLogToolKeepsMarksAcrossDroppedRows) {
    FakeToolHost host;
    // The row after the 5000th makes the log drop its 500 oldest, leaving 4501. Marks are not
    // renumbered, so the first row left has mark 500 and a mark noted earlier still points at the
    // same row.
    for (int i = 0; i < 5001; ++i) push(host.log, DevLogCategory{DevLogCategory::Engine{}}, "line " + std::to_string(i));
    const Call all = call(host, "dev_log", R"({"limit":5000})");
    EXPECT_EQ(all["dropped"], JsonValue(std::uint64_t{500}));
    EXPECT_EQ(all["rows"].as_array().size(), 4501u);
    EXPECT_EQ(*all["rows"].as_array()[0].as_object().find("mark"), JsonValue(std::uint64_t{500}));
    // The mark 100 is among the dropped rows, so reading begins at 500. Of the 4501 rows from
    // there one is shown and 4500 are counted as left out; the dropped rows are not part of that
    // count.
    const Call since = call(host, "dev_log", R"({"since":100,"limit":1})");
    EXPECT_EQ(since["older_rows_left_out"], JsonValue(std::uint64_t{4500}));
}

TEST(ToolDispatch, StateChangingToolsAttachTheRowsSinceTheirMark) {
    FakeToolHost host;
    // This row is logged before the call and has mark 0. The same text logged during the call must
    // not merge into it, or the answer would miss the errors that the call caused.
    push(host.log, DevLogCategory{DevLogCategory::LuaError{}}, "boom");
    host.lua = [&](std::string_view) -> Result<std::vector<std::string>, std::string> {
        // Three equal errors become one row with three occurrences, at mark 1. The Blizzard UI row
        // takes mark 2 but is merely counted in the answer, and the warning has mark 3, so the
        // answer's own mark is 4.
        for (int i = 0; i < 3; ++i) push(host.log, DevLogCategory{DevLogCategory::LuaError{}}, "boom");
        push(host.log, DevLogCategory{DevLogCategory::LuaError{}}, "[Blizzard UI] theirs");
        push(host.log, DevLogCategory{DevLogCategory::UnimplementedApiWarning{"GetX", "MyAddon.lua:3", "nil"}}, "stub");
        return std::vector<std::string>{"1", "\"a\"", "nil", "{  }"};
    };
    const Call run = call(host, "run_lua", R"({"code":"return 1, 'a', nil, {}"})");
    EXPECT_EQ(compact_json_text(run.value),
              R"({"log":[{"category":"LuaError","mark":1,"message":"boom","occurrences":3,"time":"12:00:00.000Z"},)"
              R"({"category":"UnimplementedApiWarning","detail":{"api":"GetX","call":"MyAddon.lua:3","default_return":"nil"},"mark":3,"message":"stub","occurrences":1,"time":"12:00:00.000Z"},)"
              R"({"blizzard_ui_rows_left_out":1}],"mark":4,"ok":true,"values":["1","\"a\"","nil","{  }"]})");
    // The repeat after the answer merges into the row the tool reported.
    push(host.log, DevLogCategory{DevLogCategory::LuaError{}}, "boom");
    EXPECT_TRUE(call(host, "dev_log", R"({"since":4})")["rows"].as_array().empty());

    // Lua code that fails is still a successful tool call: the answer carries ok as false and the
    // error's text. A missing or mistyped code argument is refused before any Lua runs.
    host.lua = [](std::string_view) -> Result<std::vector<std::string>, std::string> {
        return unexpected(std::string("[string \"SKV_Console\"]:1: unexpected symbol"));
    };
    const Call failed = call(host, "run_lua", R"({"code":"return +"})");
    EXPECT_FALSE(failed.error);
    EXPECT_EQ(failed["ok"], JsonValue(false));
    EXPECT_EQ(failed["error"].as_string(), "[string \"SKV_Console\"]:1: unexpected symbol");
    EXPECT_EQ(call(host, "run_lua", R"({"code":5})").body, "`code` is required, as a string");
}

TEST(ToolDispatch, SetWorldHandsOnTheChangesAndReportsFiredEvents) {
    FakeToolHost host;
    std::string changes;
    host.world_change = [&](const WorldChangeSource& source) -> Result<std::vector<FiredEvent>, std::string> {
        // The compact text has its keys in sorted order, so bagSizes comes before combat although
        // the call gave them the other way round.
        changes = compact_json_text(std::get<WorldChangeValues>(source).changes);
        if (changes.find("nope") != std::string::npos) {
            return unexpected(std::string("unknown key nope (it takes ...)"));
        }
        return std::vector<FiredEvent>{{"PLAYER_REGEN_DISABLED", ""}, {"UNIT_HEALTH", "\"player\""}};
    };
    const Call combat = call(host, "set_world", R"({"changes":{"combat":true,"bagSizes":{"0":20}}})");
    EXPECT_EQ(changes, R"({"bagSizes":{"0":20},"combat":true})");
    // A fired event is shown like a call, with its payload in brackets, and the empty payload
    // leaves the brackets empty. Each event also appears as a row in the attached log.
    EXPECT_EQ(compact_json_text(combat["fired"]), R"j(["PLAYER_REGEN_DISABLED()","UNIT_HEALTH(\"player\")"])j");
    ASSERT_EQ(combat["log"].as_array().size(), 2u);
    EXPECT_EQ(combat["log"].as_array()[0].as_object().find("message")->as_string(), "Fired PLAYER_REGEN_DISABLED.");
    EXPECT_EQ(combat["log"].as_array()[1].as_object().find("message")->as_string(), "Fired UNIT_HEALTH (\"player\").");

    // The count of pumps must stay the same over the refused calls: changes that are no object are
    // turned down before the host does any work.
    const int pumps = host.pumps;
    for (const char* bad : {R"({"changes":[1]})", "{}"}) {
        const Call refused = call(host, "set_world", bad);
        EXPECT_EQ(refused.body, "`changes` is an object of the world's keys to change, e.g. {\"combat\": true}");
    }
    EXPECT_EQ(host.pumps, pumps);
    // Here the arguments are well formed and the host itself refuses the key. Its text becomes the
    // tool's error unchanged.
    const Call failed = call(host, "set_world", R"({"changes":{"nope":1}})");
    EXPECT_TRUE(failed.error);
    EXPECT_EQ(failed.body, "unknown key nope (it takes ...)");
}

TEST(ToolDispatch, ChecksEventsChatAndSlashCommandsBeforeActing) {
    FakeToolHost host;
    // The name is checked first and then the payload, which must be a flat list: a nested list is
    // refused even when the values before it are fine.
    const std::pair<std::string, std::string> refusals[] = {
        {R"({"event":"Group_Roster_Update"})",
         R"(An event's name is capitals, digits, and underscores, like GROUP_ROSTER_UPDATE, not "Group_Roster_Update")"},
        {R"({"event":""})", R"(An event's name is capitals, digits, and underscores, like GROUP_ROSTER_UPDATE, not "")"},
        {R"({"event":"X","args":"a"})", "`args` is a list of strings, numbers, booleans, or nulls"},
        {R"({"event":"X","args":[1,[2]]})", "an event's payload holds strings, numbers, booleans, or nulls"},
    };
    for (const auto& [args, message] : refusals) EXPECT_EQ(call(host, "fire_event", args).body, message) << args;
    EXPECT_TRUE(host.calls.empty());
    // The payload reaches the host as Lua text, so a JSON null in the list becomes nil. Null in
    // place of the whole list means an empty payload.
    call(host, "fire_event", R"({"event":"MY_EVENT","args":["s",1,true,null]})");
    call(host, "fire_event", R"({"event":"PLAYER_LOGIN","args":null})");
    EXPECT_EQ(host.calls, (std::vector<std::string>{"event:MY_EVENT|\"s\", 1, true, nil", "event:PLAYER_LOGIN|"}));

    // The channel is matched in any letter case, and "say" passes this check in the next call,
    // where the blank sender is what fails.
    EXPECT_EQ(call(host, "receive_chat", R"({"channel":"YELL","sender":"a","text":"b"})").body,
              R"(`channel` is one of GUILD, WHISPER, PARTY, RAID, SAY, OFFICER, not "YELL")");
    EXPECT_EQ(call(host, "receive_chat", R"({"channel":"say","sender":"  ","text":"b"})").body,
              "`sender` and `text` can't be empty");
    // The sender is trimmed, but the text is kept as written, so a single blank counts as a
    // message and shows up after the colon in the chat line.
    const Call chat = call(host, "receive_chat", R"({"channel":"whisper","sender":" Bob-Realm ","text":" "})");
    EXPECT_EQ(chat["event"].as_string(), "CHAT_MSG_WHISPER");
    EXPECT_EQ(host.calls.back(), "chat:CHAT_MSG_WHISPER| |Bob-Realm|[WHISPER] [Bob-Realm]:  ");

    // The command is trimmed before the check, and a slash alone is not enough. The message quotes
    // the trimmed text.
    EXPECT_EQ(call(host, "slash_command", R"({"command":" / "})").body, R"(A slash command starts with /, not "/")");
    EXPECT_EQ(call(host, "slash_command", R"({"command":"reload"})").body,
              R"(A slash command starts with /, not "reload")");
    call(host, "slash_command", R"({"command":"  /reload "})");
    EXPECT_EQ(host.calls.back(), "slash:/reload");
    EXPECT_EQ(call(host, "blizzard_ui", R"({"on":"true"})").body, "`on` is required, as true or false");
}

TEST(ToolDispatch, BlizzardUiReloadsAndNotesAMissingInstall) {
    FakeToolHost host;
    host.loaded = {"MyAddon"};
    // The answer reports what was really loaded, not what was asked for: the host has no Blizzard
    // UI after the reload, so the value is false and a note explains it. Switching it off brings
    // no note.
    const Call on = call(host, "blizzard_ui", R"({"on":true})");
    EXPECT_EQ(host.calls.back(), "reload:Blizzard UI on");
    EXPECT_EQ(on["blizzard_ui"], JsonValue(false));
    EXPECT_EQ(on["note"].as_string(), "Blizzard's UI didn't load: it needs a mounted World of Warcraft install.");
    EXPECT_EQ(on["workspace_addon"], JsonValue());
    EXPECT_EQ(compact_json_text(on["loaded_addons"]), R"(["MyAddon"])");
    EXPECT_FALSE(call(host, "blizzard_ui", R"({"on":false})").has("note"));
}

TEST(ToolDispatch, ScenarioListsLoadsAndSaves) {
    TempFolder folder;
    FakeToolHost host;
    host.data = folder.path();
    const Call empty = call(host, "scenario", R"({"action":"list"})");
    EXPECT_EQ(compact_json_text(empty.value), R"({"character":null,"profiles":[]})");
    // A profile that can't be parsed is still listed under its file name, with no character, so
    // one bad file doesn't hide the others or fail the call.
    folder.write("profiles/broken.json", "{");
    const Call listed = call(host, "scenario", R"({"action":"list"})");
    EXPECT_EQ(compact_json_text(listed["profiles"]), R"([{"character":null,"name":"broken"}])");

    // The name is trimmed at both ends before it is used, while the blank inside it stays.
    const Call saved = call(host, "scenario", R"({"action":"save","name":"  Raid night  "})");
    EXPECT_EQ(saved["saved"].as_string(), "Raid night");

    // It starts out as the other alternative, so reading the profile below throws unless the load
    // really reached the host.
    WorldChangeSource seen = WorldChangeValues{};
    host.world_change = [&](const WorldChangeSource& source) -> Result<std::vector<FiredEvent>, std::string> {
        seen = source;
        return std::vector<FiredEvent>{};
    };
    // Loading hands the host a profile name and the folder to look in. No profile called "Raid"
    // was written here, which shows that the tool leaves finding and reading it to the host.
    const Call loaded = call(host, "scenario", R"({"action":"load","name":"Raid"})");
    EXPECT_EQ(compact_json_text(loaded["fired"]), "[]");
    EXPECT_EQ(std::get<WorldChangeProfile>(seen).name, "Raid");
    EXPECT_EQ(std::get<WorldChangeProfile>(seen).folder, folder.path() / "profiles");
}

TEST(ToolDispatch, ScenarioNamesAWrongActionBeforeWhatAnActionNeeds) {
    TempFolder folder;
    FakeToolHost host;
    host.data = folder.path();
    // The action is checked before the name: a wrong word is reported even if the name is missing
    // or of the wrong type. After that come the name's presence, its type and whether it is blank,
    // and the last message names the action that needs it.
    const std::pair<std::string_view, std::string_view> refusals[] = {
        {R"({"action":"explode"})", R"(`action` is list, load, or save, not "explode")"},
        {R"({"action":"LIST"})", R"(`action` is list, load, or save, not "LIST")"},
        {R"({"action":"LIST","name":"x"})", R"(`action` is list, load, or save, not "LIST")"},
        {R"({"action":"","name":7})", R"(`action` is list, load, or save, not "")"},
        {R"({})", "`action` is required, as a string"},
        {R"({"action":1,"name":"x"})", "`action` is required, as a string"},
        {R"({"action":"load"})", "`name` is required, as a string"},
        {R"({"action":"save","name":false})", "`name` is required, as a string"},
        {R"({"action":"load","name":"  "})", "`name` is empty: load needs the profile's name"},
        {R"({"action":"save","name":""})", "`name` is empty: save needs the profile's name"},
    };
    for (const auto& [args, text] : refusals) {
        const Call refused = call(host, "scenario", args);
        EXPECT_TRUE(refused.error) << args;
        EXPECT_EQ(refused.body, text) << args;
    }
    // Listing needs no name, and a name of any type given with it is not read.
    for (const std::string_view args : {R"({"action":"list"})", R"({"action":"list","name":5})"}) {
        const Call listed = call(host, "scenario", args);
        EXPECT_FALSE(listed.error) << args;
        EXPECT_EQ(compact_json_text(listed.value), R"({"character":null,"profiles":[]})") << args;
    }
}

TEST(ToolDispatch, SetLoadoutAndClientTargetCheckTheirWords) {
    FakeToolHost host;
    host.loadouts = {"Raid", "Solo"};
    EXPECT_EQ(call(host, "set_loadout", R"({"loadout":"   "})").body,
              "`loadout` is character, all, workspace, or a saved loadout's name");
    // Saved names are matched in their exact letter case, so "raid" doesn't find "Raid". The
    // built-in words are taken in any case, as "CHARACTER" shows below.
    EXPECT_EQ(call(host, "set_loadout", R"({"loadout":"raid"})").body,
              R"(No saved loadout is called "raid": it's character, all, workspace, or one of [Raid, Solo])");
    // A null switch is left out, so the host gets no value for it and out_of_date stays empty,
    // which is different from being set to false.
    const Call picked = call(host, "set_loadout", R"({"loadout":"CHARACTER","load_out_of_date":null})");
    EXPECT_EQ(picked["loadout"].as_string(), "Character");
    EXPECT_EQ(host.calls.back(), "reload:Loadout: Character");
    EXPECT_EQ(host.out_of_date, std::nullopt);
    EXPECT_EQ(compact_json_text(picked["not_loading"]), R"([{"addon":"OldAddon","reason":"INTERFACE_VERSION"}])");
    call(host, "set_loadout", R"({"loadout":"Solo","load_out_of_date":true})");
    EXPECT_EQ(host.picked, LoadoutChoice::saved("Solo"));
    EXPECT_EQ(host.out_of_date, true);

    // The target is trimmed and matched in any letter case, and the answer gives it in lower case.
    EXPECT_EQ(call(host, "set_client_target", R"({"target":"classic"})").body,
              R"(`target` is one of retail, ptr, xptr, beta, forever, not "classic")");
    const Call switched = call(host, "set_client_target", R"({"target":" PTR "})");
    EXPECT_EQ(switched["target"].as_string(), "ptr");
    EXPECT_EQ(host.calls.back(), "reload:Install mounted");
    // Choosing the target that is already set must cause no second mount or reload, so the number
    // of host calls may not grow.
    const std::size_t calls = host.calls.size();
    call(host, "set_client_target", R"({"target":"ptr"})");
    EXPECT_EQ(host.calls.size(), calls);
}

TEST(ToolDispatch, ReceiveAddonMessageReportsDelivery) {
    FakeToolHost host;
    host.world.player.name = "Me";
    host.world.realm_name = "Argent Dawn";
    host.prefixes = {"MYADDON"};
    // An addon message may have an empty payload, as the whisper below does, but not an empty
    // prefix or sender.
    EXPECT_EQ(call(host, "receive_addon_message", R"({"prefix":"","payload":"","channel":"SAY","sender":"a"})").body,
              "`prefix` and `sender` can't be empty");
    const Call whisper =
        call(host, "receive_addon_message", R"({"prefix":"MYADDON","payload":"","channel":"whisper","sender":"Bob"})");
    EXPECT_EQ(whisper["delivered"], JsonValue(true));
    // A whisper is addressed to the simulated player: name, hyphen, then the realm with its blank
    // removed. The channel is stored in capitals although it was given in lower case.
    EXPECT_EQ(host.comms.back().target, "Me-ArgentDawn");
    EXPECT_EQ(host.comms.back().channel, "WHISPER");
    // The prefix is not among those the host lists as registered. The call itself succeeds and
    // reports that the message was not delivered.
    const Call dropped =
        call(host, "receive_addon_message", R"({"prefix":"OTHER","payload":"x","channel":"RAID","sender":"Bob"})");
    EXPECT_EQ(dropped["delivered"], JsonValue(false));
}

TEST(ToolDispatch, ReceiveAddonMessageIsDeliveredWhenTheAddonRepliesAtOnce) {
    FakeToolHost host;
    host.prefixes = {"MYADDON"};
    // The fake addon answers while the message is being handled, so the newest message afterwards
    // is the sent reply. Delivery has to be judged from the received message and not from the last
    // one in the list; the assertion below makes sure that this situation arises.
    host.reply = "PONG";
    const Call answered =
        call(host, "receive_addon_message", R"({"prefix":"MYADDON","payload":"PING","channel":"PARTY","sender":"Bob"})");
    ASSERT_EQ(host.comms.back().direction, CommsDirection::Sent);
    EXPECT_EQ(answered["delivered"], JsonValue(true));
}

TEST(ToolDispatch, SetClientTargetAnswersWhenTheMountOutlastsItsWait) {
    FakeToolHost host;
    // So many polls are needed that the mount can't finish within the 100 milliseconds the tool
    // may wait. The tool then answers with success and a note, and the count of polls shows that
    // it did wait first.
    host.polls_per_mount = 1'000'000'000;
    host.mount_wait = std::chrono::milliseconds(100);
    const Call switched = call(host, "set_client_target", R"({"target":"beta"})");
    EXPECT_EQ(switched["target"].as_string(), "beta");
    EXPECT_EQ(switched["note"].as_string(), "The install is still mounting; the reload follows when it is done.");
    EXPECT_GT(host.mount_polls, 0);
}

TEST(ToolDispatch, CommsReadsFromMarksByDirection) {
    FakeToolHost host;
    // Ten messages are already gone, so the 250 kept ones have the marks 10 to 259 and the next
    // mark is 260. The default limit of 200 leaves out the 50 oldest.
    host.dropped_comms = 10;
    for (int i = 0; i < 250; ++i) {
        host.comms.push_back({"t", "P", std::to_string(i), "PARTY", "Bob", i == 0 ? "Me-Realm" : "", std::nullopt,
                              i % 50 == 0 ? CommsDirection::Sent : CommsDirection::Received});
    }
    const Call all = call(host, "comms");
    EXPECT_EQ(all["messages"].as_array().size(), 200u);
    EXPECT_EQ(all["older_messages_left_out"], JsonValue(std::uint64_t{50}));
    EXPECT_EQ(all["next"], JsonValue(std::uint64_t{260}));
    // Messages 0, 50, 100, 150 and 200 were sent, which makes five. The mark 5 lies before the
    // oldest one kept, so reading starts there, at mark 10.
    const Call sent = call(host, "comms", R"({"direction":"sent","since":5})");
    ASSERT_EQ(sent["messages"].as_array().size(), 5u);
    EXPECT_EQ(compact_json_text(sent["messages"].as_array()[0]),
              R"({"channel":"PARTY","direction":"sent","mark":10,"payload":"0","prefix":"P","sender":"Bob","target":"Me-Realm","time":"t"})");
    EXPECT_TRUE(call(host, "comms", R"({"since":260})")["messages"].as_array().empty());
    EXPECT_EQ(call(host, "comms", R"({"direction":"Sent"})").body,
              R"(`direction` is all, sent, received, or dropped, not "Sent")");
}

TEST(ToolDispatch, SavedVariablesListsAndReadsDeclaredVariables) {
    FakeToolHost host;
    // The checks follow a fixed order: a workspace must be set, an addon must be found in it, and
    // a variable must be declared by that addon. The test supplies one after the other. The path
    // in the second message has been trimmed.
    EXPECT_EQ(call(host, "saved_variables").body,
              "No workspace addon: start SKV with --workspace <addon folder>, or pick one in the app");
    host.workspace = " /addons/My ";
    EXPECT_EQ(call(host, "saved_variables").body, "No addon found in the workspace /addons/My: it needs the addon's .toc file");
    host.addon = WorkspaceAddonInfo{"My", {"MyDB"}, {"MyCharDB"}};
    // The value is 152 bytes long but has 151 characters, and the list reports characters.
    // MyCharDB is declared but has no value, so it is listed as nil, without a size or entries.
    host.globals["MyDB"] = GlobalValueRead{GlobalValueRead::Present{"table", std::string(150, 'x') + "\xC3\xA9", 3}};
    const Call list = call(host, "saved_variables");
    EXPECT_EQ(compact_json_text(list.value),
              R"({"addon":"My","variables":[{"chars":151,"entries":3,"per_character":false,"type":"table","variable":"MyDB"},)"
              R"({"per_character":true,"type":"nil","variable":"MyCharDB"}]})");
    // The variable's name is trimmed, the value is cut to 100 characters and marked as truncated,
    // and the path's two keys are passed on to the host, which records how many there were.
    const Call value = call(host, "saved_variables", R"({"variable":" MyDB ","max_chars":100,"path":["profiles",1]})");
    EXPECT_EQ(value["value"].as_string(), std::string(100, 'x'));
    EXPECT_EQ(value["truncated"], JsonValue(true));
    EXPECT_EQ(compact_json_text(value["path"]), R"(["profiles",1])");
    EXPECT_EQ(host.calls.back(), "read:MyDB:2");
    EXPECT_EQ(call(host, "saved_variables", R"({"variable":"Other"})").body,
              R"(My's .toc doesn't declare a SavedVariable "Other": it declares [MyDB, MyCharDB])");
    EXPECT_EQ(call(host, "saved_variables", R"({"variable":"MyDB","path":"profiles"})").body,
              R"(`path` is an array of keys, strings or numbers: ["profiles", "Default", 1])");
    EXPECT_EQ(call(host, "saved_variables", R"({"variable":"MyDB","path":["a",true]})").body,
              "A path's keys are strings or numbers, not true");
    // A null path reads the whole variable. A declared variable without a value is answered as nil
    // rather than refused.
    EXPECT_EQ(compact_json_text(call(host, "saved_variables", R"({"variable":"MyCharDB","path":null})").value),
              R"({"path":null,"type":"nil","variable":"MyCharDB"})");
}

TEST(ToolDispatch, ProfilerSortsHandlersAndAddons) {
    FakeToolHost host;
    host.loaded = {"Zed", "Ace", "Blizzard_Idle"};
    // Both addons used the same time, so their names decide and Ace comes first although Zed was
    // loaded first. Blizzard_Idle has no usage and gets no row. The memory of 1.004 is rounded to
    // 1.0.
    host.usage = {{"Zed", {2.0, 1.004}}, {"Ace", {2.0, 0.0}}};
    host.profile = {{"b", 2, 1.0, 1.0, 0.0}, {"B", 1, 1.0, 0.5, 0.0}, {"a", 4, 2.0, 0.7, -1.0}};
    const Call total = call(host, "profiler");
    EXPECT_EQ(compact_json_text(total["addons"]),
              R"([{"addon":"Ace","cpu_ms":2.0,"memory_kb":0.0},{"addon":"Zed","cpu_ms":2.0,"memory_kb":1.0}])");
    const auto handler_names = [](const Call& c) {
        std::vector<std::string> names;
        for (const JsonValue& row : c["handlers"].as_array()) names.push_back(row.as_object().find("handler")->as_string());
        return names;
    };
    // The default order is by total time, longest first. B and b tie at 1.0 and are ordered by
    // name, the capital first. The share is the part of all handlers' time: 2.0 of 4.0 gives 0.5.
    EXPECT_EQ(handler_names(total), (std::vector<std::string>{"a", "B", "b"}));
    EXPECT_EQ(*total["handlers"].as_array()[0].as_object().find("share"), JsonValue(0.5));
    // Sorted by name, the order is ascending unless the call asks for descending.
    EXPECT_EQ(handler_names(call(host, "profiler", R"({"sort":"handler"})")), (std::vector<std::string>{"a", "B", "b"}));
    // Descending turns the names' whole order round, their case ties too.
    EXPECT_EQ(handler_names(call(host, "profiler", R"({"sort":"handler","descending":true})")),
              (std::vector<std::string>{"b", "B", "a"}));
    // One limit applies to each table by itself: of three handlers two are left out, and of two
    // addons one.
    const Call one = call(host, "profiler", R"({"limit":1})");
    EXPECT_EQ(one["handlers_left_out"], JsonValue(std::uint64_t{2}));
    EXPECT_EQ(one["addons_left_out"], JsonValue(std::uint64_t{1}));
    EXPECT_EQ(call(host, "profiler", R"({"sort":"Total"})").body,
              R"(`sort` is handler, calls, total, avg, peak, or mem_delta, not "Total")");
}

TEST(ToolDispatch, ConflictRowsNameTheirFindings) {
    FakeToolHost host;
    // The two global rows differ in the note in brackets. A note saying that the global was set on
    // purpose turns the finding into deliberate_global and is cut from the location; any other
    // note stays and the finding is a leak. A missing version becomes null.
    host.conflicts = {
        {"LibStub", 2u, "A (Upgraded v1 -> v2)", {"B (v1)"}, ConflictFinding{ConflictFinding::CleanUpgrade{}}},
        {"_G[\"X\"]", std::nullopt, "A", {}, ConflictFinding{ConflictFinding::GlobalPollution{"a.lua:3 (set through _G: a global on purpose)"}}},
        {"_G[\"Y\"]", std::nullopt, "A", {}, ConflictFinding{ConflictFinding::GlobalPollution{"a.lua:4 (Missing 'local' keyword)"}}},
        {"Lib", 3u, "A", {"C"}, ConflictFinding{ConflictFinding::SilentHashMismatch{"C registered identical minor v3 after A"}}},
    };
    const Call rows = call(host, "conflicts");
    EXPECT_EQ(compact_json_text(rows.value),
              R"j({"rows":[{"finding":"clean_upgrade","minor_version":2,"shadowed":["B (v1)"],"symbol":"LibStub","winner":"A (Upgraded v1 -> v2)"},)j"
              R"j({"finding":"deliberate_global","location":"a.lua:3","minor_version":null,"shadowed":[],"symbol":"_G[\"X\"]","winner":"A"},)j"
              R"j({"finding":"global_leak","location":"a.lua:4 (Missing 'local' keyword)","minor_version":null,"shadowed":[],"symbol":"_G[\"Y\"]","winner":"A"},)j"
              R"j({"finding":"hash_mismatch","minor_version":3,"offending_addon":"C registered identical minor v3 after A","shadowed":["C"],"symbol":"Lib","winner":"A"}],"rows_left_out":0})j");
}

TEST(ToolDispatch, WindowToolsExplainThemselvesHeadless) {
    FakeToolHost host;
    EXPECT_EQ(call(host, "screenshot").body,
              "This SKV runs without a window (--mcp), so nothing is drawn to take a picture of. Use frame_info to see "
              "where a frame is and whether it's shown.");
    // The arguments are checked before the missing window is reported, so a caller learns about a
    // bad path or line first.
    EXPECT_EQ(call(host, "open_file").body, "`path` is required, as a string");
    EXPECT_EQ(call(host, "open_file", R"({"path":"Core.lua","line":0})").body, "`line` counts from 1");
    EXPECT_EQ(call(host, "open_file", R"({"path":"x"})").body,
              "This SKV runs without a window (--mcp), so there's no code view to open a file in. Name the file and "
              "line in your answer instead.");
    // With no code view an empty list is the true answer, so this tool succeeds and adds a note,
    // while the tools that need a window refuse.
    EXPECT_EQ(compact_json_text(call(host, "unsaved_files").value),
              R"({"files":[],"note":"This SKV runs without a window (--mcp), so it has no code view and nothing unsaved."})");
    const Call check = call(host, "headless_check");
    EXPECT_EQ(check["frames_sorted"], JsonValue(std::uint64_t{12}));
    EXPECT_EQ(check["last_load"], JsonValue());
    EXPECT_EQ(check["last_load_ms"], JsonValue(12.35));
    // A failed sort is a finding of the check and not an error of the tool. The count is left out
    // then, so it can't be read as zero frames.
    host.sort_result = unexpected(std::string("Circular anchor dependency detected involving frame 'A'"));
    const Call cycle = call(host, "headless_check");
    EXPECT_EQ(cycle["ok"], JsonValue(false));
    EXPECT_FALSE(cycle.has("frames_sorted"));
}

TEST(ToolDispatch, DocumentationAndFrameToolsCheckTheName) {
    FakeToolHost host;
    EXPECT_EQ(call(host, "api_docs", R"({"name":"  "})").body, "`name` is empty: give a full name or part of one");
    EXPECT_EQ(call(host, "frame_info", R"({"name":" "})").body, "`name` is empty: give a frame's id or part of one");
    EXPECT_EQ(call(host, "frame_info", "{}").body, "`name` is required, as a string");
    // The name is trimmed, and without a limit the host is asked for 50 results.
    call(host, "api_docs", R"({"name":" GetTime "})");
    EXPECT_EQ(host.calls.back(), "api_docs:GetTime:50");
    // Only a positive integer written without a fraction or an exponent is a
    // limit; null leaves it out; anything else is refused.
    const std::pair<std::string, std::string> limits[] = {
        {"0", ""},    {"-3", ""},   {"2.5", ""},  {"10.0", ""},  {"1e2", ""},
        {"\"10\"", ""}, {"true", ""}, {"null", "50"}, {"1", "1"}, {"500", "500"},
    };
    // An empty second text marks a limit that must be refused, and the host may see no call for
    // it. Otherwise it is the limit that the host must be given. Both tools have to follow the
    // same rule.
    for (const auto& [limit, used] : limits) {
        for (const char* tool : {"api_docs", "frame_info"}) {
            const std::size_t before = host.calls.size();
            const Call answered = call(host, tool, R"({"name":"x","limit":)" + limit + "}");
            if (used.empty()) {
                EXPECT_TRUE(answered.error) << limit;
                EXPECT_EQ(host.calls.size(), before) << limit;
            } else {
                EXPECT_EQ(host.calls.back(), std::string(tool) + ":x:" + used) << limit;
            }
        }
    }
}

TEST(ToolDispatch, OpenFileStaysInsideTheWorkspace) {
    TempFolder root;
    root.write("Addon/Core.lua", "a\nb\nc");
    root.write("Addon/UI/Frames.xml", "<Ui/>\n");
    // This folder's path begins with the same characters as the workspace's. Comparing the paths
    // as plain text would take its files for the addon's, so the check must respect whole folder
    // names.
    root.write("AddonEvil/Secret.lua", "x");
    root.write("Outside.lua", "x");
    std::filesystem::create_directories(root.path() / "Addon/Folder");
    std::error_code ignored;
    // Some systems don't allow a process to create links. The error is dropped here, and the link
    // is tested further down if it exists: it lies in the workspace but leads to a file outside,
    // and the target decides.
    std::filesystem::create_symlink(root.path() / "Outside.lua", root.path() / "Addon/Link.lua", ignored);
    const std::string workspace = (root.path() / "Addon").string();

    // Whether the file exists is asked before where it lies, so a missing file outside is reported
    // as missing. The workspace folder itself doesn't count as being inside, and backslashes
    // separate folders just as slashes do.
    const std::pair<std::string, std::string> refusals[] = {
        {"../Outside.lua", "../Outside.lua isn't inside the workspace folder"},
        {"../AddonEvil/Secret.lua", "../AddonEvil/Secret.lua isn't inside the workspace folder"},
        {"..\\Outside.lua", "..\\Outside.lua isn't inside the workspace folder"},
        {(root.path() / "Outside.lua").string(), (root.path() / "Outside.lua").string() + " isn't inside the workspace folder"},
        {"../Missing.lua", "There's no file ../Missing.lua in the workspace"},
        {"Folder", "Folder is a folder, not a file"},
        {".", ". isn't inside the workspace folder"},
    };
    for (const auto& [path, message] : refusals) {
        EXPECT_EQ(resolve_workspace_file(workspace, path).error(), message) << path;
    }
    if (std::filesystem::is_symlink(root.path() / "Addon/Link.lua")) {
        EXPECT_EQ(resolve_workspace_file(workspace, "Link.lua").error(), "Link.lua isn't inside the workspace folder");
    }
    EXPECT_EQ(resolve_workspace_file("  ", "Core.lua").error(),
              "No workspace addon: start SKV with --workspace <addon folder>, or pick one in the app");
    // The relative path comes back with forward slashes, whichever kind the caller used.
    EXPECT_EQ(resolve_workspace_file(workspace, "UI\\Frames.xml")->relative, "UI/Frames.xml");

    FakeToolHost host;
    host.window = true;
    host.workspace = workspace;
    // The file has two line breaks and three lines, as the last line counts without a break of its
    // own.
    EXPECT_EQ(call(host, "open_file", R"({"path":"Core.lua","line":4})").body, "Core.lua has 3 lines, so there's no line 4");
    // Without a value the fake code view reports that it couldn't open the file. With a value the
    // file is open, and the value tells whether it has unsaved changes.
    host.show_answer = std::nullopt;
    EXPECT_EQ(call(host, "open_file", R"({"path":"Core.lua"})").body,
              "SKV couldn't open Core.lua in the code view: it may not be text");
    host.show_answer = true;
    EXPECT_EQ(compact_json_text(call(host, "open_file", R"({"path":"UI\\Frames.xml","line":null})").value),
              R"({"line":null,"open":"UI/Frames.xml","unsaved_changes":true})");
}

TEST(ToolDispatch, CancelledCallsLeaveALineInTheDevLog) {
    FakeToolHost host;
    host.addon = WorkspaceAddonInfo{"My", {}, {}};
    host.tests = {"t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9", "t10"};
    int polls = 0;
    // The cancel check says no for load_steps + 2 polls and yes from then on, which lets the load
    // finish and stops the run after the third of ten tests. The call helper can't be used here,
    // since it makes a progress object that is never cancelled.
    ToolProgress progress(std::nullopt, {}, [&] { return ++polls > 3 + static_cast<int>(host.load_steps) - 1; });
    JsonValue params = json(R"({"name":"run_tests"})");
    MethodOutcome outcome = call_mcp_tool(host, params, progress);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(host.tests_run, 3);
    // A run that was cut short must not be kept as the latest test result.
    EXPECT_FALSE(host.recorded);
    EXPECT_EQ(host.log.entries.back().text, "The agent cancelled run_tests after 3 of 10 test(s); SKV sent no answer.");
    // The raw text searches for a backslash and an n, because the newlines around the word are
    // escaped in the JSON.
    EXPECT_NE(compact_json_text(*outcome).find(R"(\nCancelled\n)"), std::string::npos);
}

TEST(ToolDispatch, RunTestsAndReloadAnswerTheirReports) {
    FakeToolHost host;
    EXPECT_EQ(call(host, "run_tests").body,
              "No workspace addon: start SKV with --workspace <addon folder>, or pick one in the app");
    host.addon = WorkspaceAddonInfo{"My", {}, {}};
    host.tests = {"a"};
    // An empty filter means no filter: the answer has no such key, and the finished run is
    // recorded without one.
    const Call run = call(host, "run_tests", R"({"filter":""})");
    EXPECT_FALSE(run.has("filter"));
    EXPECT_TRUE(host.recorded);
    EXPECT_EQ(host.recorded_filter, std::nullopt);
    host.load_errors = {"Addon X failed"};
    // This error is logged before the reload and has mark 0. The reload lists errors from its own
    // start, so its list stays empty and its mark is 1. The addon's load failure is reported apart
    // from the Lua errors.
    push(host.log, DevLogCategory{DevLogCategory::LuaError{}}, "before");
    const Call reload = call(host, "reload");
    EXPECT_EQ(compact_json_text(reload.value),
              R"({"load_errors":["Addon X failed"],"loaded_addons":[],"lua_errors":[],"mark":1,"workspace_addon":"My"})");
    EXPECT_EQ(host.calls.back(), "reload:MCP reload");
}

}  // namespace
}  // namespace skv
