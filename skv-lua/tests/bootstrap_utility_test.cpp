/*
 * Checks the general Lua helpers of the bootstrap (maths, tables, strings, formatting, bits,
 * mixins, hooks) and its default chat frame. Most tests are tables of an expression and the text
 * it should give, evaluated one by one in a single world, so a case can see what earlier ones
 * changed. Errors come back as text and are compared like any other answer. The tests at the end
 * put the same kind of table through a wrapper that fixes the chunk name and line, since which
 * line an error names is what they check.
 */
#include <gtest/gtest.h>

#include "bootstrap_test_support.h"
#include "skv/lua/frames/frame_bridge.h"

namespace skv::lua {
namespace {

using testing::Case;
using testing::evaluate;
using testing::run_lua;

class BootstrapUtility : public ::testing::Test {
protected:
    World world{std::string(bootstrap_source())};

    // `evaluate` wraps the expression in `tostring(...)`, so a case sees its first value only, as
    // text. A failing case prints its expression and the rest still run.
    void expect_cases(const std::vector<Case>& cases) {
        for (const auto& c : cases) EXPECT_EQ(evaluate(world, c.expression), c.expected) << c.expression;
    }
};

TEST_F(BootstrapUtility, MathAndTableHelpers) {
    // Angles are in degrees, and halves round away from zero. `table.removevalue` takes out all
    // three 'x', answers 3 and keeps the order of the rest. `table.removeunordered` fills the gap
    // with the last element instead: taking 'a' out of a, b, c leaves c, b, hence "acb". An index
    // past the end removes nothing and gives nil.
    expect_cases({
        {"sin(90)", "1"},
        {"atan2(1, 1)", "45"},
        {"math.round(-2.5)", "-3"},
        {"math.round(1.005, 1)", "1"},
        {"math.wrap(-1, 0, 10)", "9"},
        {"(function() local t = { 1, 'x', 2, 'x', 'x', 3 } local n = table.removevalue(t, 'x') return n .. ':' .. table.concat(t, ',') .. ':' .. #t end)()",
         "3:1,2,3:3"},
        {"(function() local t = { 'a', 'b', 'c' } local v = table.removeunordered(t, 1) return v .. table.concat(t) end)()", "acb"},
        {"table.removeunordered({ 1 }, 5)", "nil"},
        {"select(3, table.getcountinfo({ 1, 2, [7] = 3, x = 1 }))", "7"},
        {"pcall(function() table.freeze({}).x = 1 end)", "false"},
        {"select(2, pcall(function() table.freeze({}).x = 1 end)):match('attempted to modify a frozen table') ~= nil", "true"},
        {"table.isfrozen(table.freeze({}))", "true"},
        {"tContains({ 'a' }, 'a') and not tContains(nil, 'a')", "true"},
    });
}

TEST_F(BootstrapUtility, StringHelpers) {
    // The separator is a set of characters, not a pattern or a whole string: '-]' splits at either
    // one, and the "]" must not end a character class. Empty pieces are kept, so 'a,,b' makes
    // three, and with a limit the last piece holds the rest unsplit. The doubled backslash leaves
    // "\0" for Lua to decode, so zero bytes must pass through sets and text. 'h\195\169' is three
    // bytes but two characters.
    expect_cases({
        {"select('#', strsplit(',', 'a,,b'))", "3"},
        {"select(2, strsplit(',', 'a,,b'))", ""},
        {"select(2, strsplit(',', 'a,b,c', 2))", "b,c"},
        {"select('#', strsplit(',', 'a,b,c', 2))", "2"},
        {"strsplit('-]', 'a]b-c')", "a"},
        {"table.concat({ strsplit('\\0', 'x\\0y\\0z') }, '|')", "x|y|z"},
        {"table.concat({ strsplit(',\\0', 'a,b\\0c') }, '|')", "a|b|c"},
        {"strtrim('\\0 x\\0', '\\0 ')", "x"},
        {"strtrim('  x \\n')", "x"},
        {"strtrim('xxaxx', 'x')", "a"},
        {"strjoin('-', 'a', 'b')", "a-b"},
        {"select('#', tostringall(1, nil, true))", "3"},
        {"strlenutf8('h\\195\\169')", "2"},
        {"strcmputf8i('ABC', 'abc')", "0"},
        {"string.endswith('abc', '')", "true"},
        {"string.contains('a.c', '.')", "true"},
    });
}

TEST_F(BootstrapUtility, FormatAcceptsTheClientsForms) {
    // "%F" is accepted as "%f", but the "F" after "%%" is plain text and must stay. A numbered
    // form doesn't move the count of the plain ones, so in '%2$s %s' the plain "%s" still takes
    // the first argument.
    expect_cases({
        {"format('%.2F', 1.5)", "1.50"},
        {"format('%%F')", "%F"},
        {"format('%2$s %1$s', 'a', 'b')", "b a"},
        {"format('%2$s %s', 'a', 'b')", "b a"},
        {"format('%d%%', 5)", "5%"},
    });
    std::string error = run_lua(world, "\nlocal x = format('%y', 1)", "@A/Core.lua");
    EXPECT_NE(error.find("A/Core.lua:2:"), std::string::npos) << error;
    EXPECT_NE(error.find("'format'"), std::string::npos) << error;
    std::string bad_argument = run_lua(world, "local x = format('%d', 'x')", "@A/Core.lua");
    EXPECT_NE(bad_argument.find("A/Core.lua:1: bad argument #2 to 'format'"), std::string::npos) << bad_argument;
}

TEST_F(BootstrapUtility, NumberFormatting) {
    // Extra digits are cut, not rounded: 999.999 gives 999.99, where rounding would give 1,000.
    // From a thousand up the fraction is dropped, so -1500.7 becomes "-1,500".
    expect_cases({
        {"BreakUpLargeNumbers(1234567)", "1,234,567"},
        {"BreakUpLargeNumbers(999.999)", "999.99"},
        {"BreakUpLargeNumbers(-1500.7)", "-1,500"},
        {"BreakUpLargeNumbers(1.29)", "1.29"},
        {"BreakUpLargeNumbers('x')", "0"},
        {"AbbreviateNumbers(1234)", "1234"},
    });
    // The suffix comes from this global, which is why 1234 was left as it is in the list above and
    // shortens from here on. Below ten thousand one decimal is kept (1.2K), above it none (12K).
    run_lua(world, "FIRST_NUMBER_CAP_NO_SPACE = 'K'");
    expect_cases({
        {"AbbreviateNumbers(1234)", "1.2K"},
        {"AbbreviateNumbers(12345)", "12K"},
        {"AbbreviateNumbers(-12345)", "-12K"},
        {"AbbreviateNumbers(999)", "999"},
    });
}

TEST_F(BootstrapUtility, BitLibraryOnUnsignedWords) {
    // Results are unsigned 32-bit words, so the complement of 0 is 4294967295 and not -1. Shift
    // counts wrap at 32, so shifting by 32 changes nothing. `bit.arshift` copies the top bit:
    // 0x80000000 becomes 0xC0000000, which is 3221225472. `bit.mod` takes the sign of the
    // dividend, giving -1 where Lua's `%` would give 2.
    expect_cases({
        {"bit.band(-1, 255)", "255"},
        {"bit.bnot(0)", "4294967295"},
        {"bit.lshift(1, 32)", "1"},
        {"bit.lshift(1, 31)", "2147483648"},
        {"bit.rshift(256, 4)", "16"},
        {"bit.arshift(2147483648, 1)", "3221225472"},
        {"bit.arshift(4, 1)", "2"},
        {"bit.bor(1, 2, 4)", "7"},
        {"bit.bxor(5, 3)", "6"},
        {"bit.band(7)", "7"},
        {"bit.mod(-7, 3)", "-1"},
    });
}

// The folds answer as the bit-at-a-time definition below, which the library
// was until it went native, for every kind of argument: NaN and the
// infinities (whose words are NaN, which has no bit of 1 and differs from
// every bit), numbers past 2^32 and below 0, fractions, numeric strings and
// values that are no number at all, and one, two or several arguments.
TEST_F(BootstrapUtility, BitFoldsAnswerAsTheirBitAtATimeDefinition) {
    // `combine` takes the lowest bit of both words and adds `place` where the operation holds: for
    // bxor(5, 3) the bits add 0, 2 and 4, which makes 6. `shown` tells apart what `==` can't, such
    // as 0 from -0 by the sign of 1 / v, and prints 17 digits, enough to separate any two doubles.
    // The pairs run in both orders and with nil in the middle. At most ten mismatches are listed,
    // so a broken fold stays readable.
    EXPECT_EQ(run_lua(world, R"(
        local TWO32 = 4294967296
        local function word(a) return math.floor(tonumber(a) or 0) % TWO32 end
        local function combine(a, b, op)
          local result, place = 0, 1
          for _ = 1, 32 do
            if a == 0 and b == 0 then break end
            local x, y = a % 2, b % 2
            if op(x, y) then result = result + place end
            a, b, place = (a - x) / 2, (b - y) / 2, place * 2
          end
          return result
        end
        local function fold(op, first, ...)
          local result = word(first)
          for i = 1, select("#", ...) do result = combine(result, word((select(i, ...))), op) end
          return result
        end
        local ops = {
          band = function(x, y) return x == 1 and y == 1 end,
          bor = function(x, y) return x == 1 or y == 1 end,
          bxor = function(x, y) return x ~= y end,
        }
        local nan, inf = 0 / 0, math.huge
        local values = { 0, 1, 255, 0xF0F0F0F0, 2 ^ 31, 2 ^ 32 - 1, 2 ^ 32, 2 ^ 32 + 5, 2 ^ 53, 1e300, -1, -256,
          -2 ^ 31, -1e300, 7.9, -7.9, -0.0, nan, -nan, inf, -inf, "12", " 0x1F ", "1e3", "abc", true, {}, false }
        local function shown(v)
          if v ~= v then return "nan:" .. tostring(v) end
          if v == 0 then return (1 / v > 0) and "0" or "-0" end
          return string.format("%.17g", v)
        end
        local bad = {}
        local function check(name, ...)
          local want, got = shown(fold(ops[name], ...)), shown(bit[name](...))
          if want ~= got then
            local args = {}
            for i = 1, select("#", ...) do args[i] = tostring((select(i, ...))) end
            bad[#bad + 1] = name .. "(" .. table.concat(args, ", ") .. ") = " .. got .. ", not " .. want
          end
        end
        for name in pairs(ops) do
          check(name)
          check(name, nil)
          for _, a in ipairs(values) do
            check(name, a)
            for _, b in ipairs(values) do
              check(name, a, b)
              check(name, a, b, 0x0FF00FF0)
              check(name, a, nil, b)
            end
          end
        end
        return #bad == 0 and "same" or table.concat(bad, "\n", 1, math.min(#bad, 10)))"),
              "same");
}

TEST_F(BootstrapUtility, MixinsAndCallbacks) {
    // The answer reads as v = 5 from Init, x = 1 from the mixin, "p" from the first trigger and a
    // count of 1, since "q" comes after the callback is unregistered. The handler gets its owner
    // as `self`; if it didn't, `seen[1]` would be false. The events have to be generated before
    // `r.Event.Ping` is read.
    EXPECT_EQ(run_lua(world, R"(
        local o = CreateAndInitFromMixin({ Init = function(self, v) self.v = v end, x = 1 }, 5)
        local seen = {}
        local r = CreateFromMixins(CallbackRegistryMixin)
        r:OnLoad()
        r:GenerateCallbackEvents({ "Ping" })
        local owner = {}
        r:RegisterCallback(r.Event.Ping, function(self, a) seen[#seen + 1] = (self == owner) and a end, owner)
        r:TriggerEvent("Ping", "p")
        r:UnregisterCallback("Ping", owner)
        r:TriggerEvent("Ping", "q")
        return o.v .. o.x .. tostring(seen[1]) .. #seen)"),
              "51p1");
}

TEST_F(BootstrapUtility, HooksRunAfterTheOriginalAndKeepItsResults) {
    // The caller gets both results of the original, 6 and "x", although the hook returns nothing.
    // The call through `t` covers the form that takes a table.
    EXPECT_EQ(run_lua(world, R"(
        local order = {}
        function Target(a) order[#order + 1] = "t" .. a return a * 2, "x" end
        hooksecurefunc("Target", function(a) order[#order + 1] = "h" .. a end)
        local t = { M = function() return 1 end }
        hooksecurefunc(t, "M", function() order[#order + 1] = "m" end)
        local r1, r2 = Target(3)
        t.M()
        return table.concat(order, ",") .. "|" .. r1 .. r2)"),
              "t3,h3,m|6x");
}

TEST_F(BootstrapUtility, HooksFindTheOriginalAsACallWould) {
    // Hooked functions keep all their results, here five, and hooks added one after another run in
    // that order; F is called twice, so "ab" appears twice after the two 5s. The frame and global
    // cases hook functions the world itself provides. The error texts carry no line because
    // `pcall`, a C function, is the direct caller.
    expect_cases({
        {"(function() local f = CreateFrame('Frame', nil, UIParent) local seen "
         "hooksecurefunc(f, 'SetWidth', function(self, w) seen = w end) f:SetWidth(55) "
         "return f:GetWidth() .. ',' .. seen end)()",
         "55,55"},
        {"(function() hooksecurefunc('IsPublicTestClient', function() end) return IsPublicTestClient() end)()", "false"},
        {"(function() local t, o = { F = function(a) return a, 2, 3, 4, 5 end }, {} "
         "hooksecurefunc(t, 'F', function() o[#o + 1] = 'a' end) hooksecurefunc(t, 'F', function() o[#o + 1] = 'b' end) "
         "return select('#', t.F(1)) .. select(5, t.F(1)) .. table.concat(o) end)()",
         "55abab"},
        {"select(2, pcall(hooksecurefunc, 'NoSuchFunction', function() end))", "hooksecurefunc(): NoSuchFunction is not a function"},
        {"select(2, pcall(hooksecurefunc, 'print'))", "Usage: hooksecurefunc([table,] \"function\", hookfunc)"},
    });
}

TEST_F(BootstrapUtility, AHookMadeByAnAddonRunsAsThatAddon) {
    // Defined while no addon is loading, so the hooked function itself belongs to none.
    run_lua(world, "function BlizzardThing() end");
    // The hook has to remember the addon that was loading when it was made, as the mark is cleared
    // before the call. It spins for two milliseconds so that the CPU time charged to the addon is
    // large enough to check.
    run_lua(world, R"(
        __SKV_CURRENT_LOADING_ADDON = "MyAddon"
        hooksecurefunc("BlizzardThing", function()
          HOOK_ADDON = __SKV_CurrentAddon()
          HOOK_SECURE = issecure()
          local t = __host_precise_ms() while __host_precise_ms() - t < 2 do end
        end)
        __SKV_CURRENT_LOADING_ADDON = nil)");
    // The chunk name makes the caller look like host code, so the addon's name can't have come
    // from the caller.
    run_lua(world, "BlizzardThing()", "=host.cpp:1:1");
    EXPECT_EQ(evaluate(world, "HOOK_ADDON"), "MyAddon");
    EXPECT_EQ(evaluate(world, "HOOK_SECURE"), "false");
    EXPECT_EQ(evaluate(world, "GetAddOnCPUUsage('MyAddon') >= 2"), "true");
}

TEST_F(BootstrapUtility, PrintAndTheMinimalChatFrame) {
    // Discards lines that are already waiting, because the comparison below is with the whole
    // list.
    world.take_printed_lines();
    run_lua(world, "print(1, nil, true) DEFAULT_CHAT_FRAME:AddMessage(5)");
    EXPECT_EQ(world.take_printed_lines(), (std::vector<std::string>{"1 nil true", "5"}));
    EXPECT_EQ(evaluate(world, "ChatFrame1 == DEFAULT_CHAT_FRAME"), "true");
    EXPECT_EQ(evaluate(world, "__SKV_ChatNotice('hi', 1, 1, 1)"), "false");
}

// Without Blizzard's UI the default chat frame is still the game's
// ChatFrame1: a message frame that addons name, anchor to and hook, whose
// lines reach the console.
TEST_F(BootstrapUtility, TheDefaultChatFrameIsTheMessageFrameChatFrame1) {
    world.take_printed_lines();
    EXPECT_EQ(evaluate(world, "DEFAULT_CHAT_FRAME:GetName() .. ' ' .. DEFAULT_CHAT_FRAME:GetObjectType() .. ' ' "
                              ".. tostring(DEFAULT_CHAT_FRAME:GetParent() == UIParent and ChatFrame1:IsShown())"),
              "ChatFrame1 ScrollingMessageFrame true");
    // The hook is set through one name and the line added through the other; both lead to the same
    // object, so the hook sees the text and the console still gets the line once.
    run_lua(world, "hooksecurefunc(ChatFrame1, 'AddMessage', function(_, text) HOOKED = text end) "
                   "DEFAULT_CHAT_FRAME:AddMessage('hi', 1, 0, 0)");
    EXPECT_EQ(world.take_printed_lines(), (std::vector<std::string>{"hi"}));
    EXPECT_EQ(evaluate(world, "HOOKED"), "hi");
}

// Its lines stay in its history as a scrolling message frame's do, and
// still reach the console, which the game screen draws in its place: it
// lays out no line of its own there.
TEST_F(BootstrapUtility, TheDefaultChatFrameKeepsItsLinesAndEchoesThem) {
    world.take_printed_lines();
    run_lua(world, "DEFAULT_CHAT_FRAME:AddMessage('one', 1, 0, 0) DEFAULT_CHAT_FRAME:AddMessage('two') ChatFrame1:AddMessage(3)");
    EXPECT_EQ(world.take_printed_lines(), (std::vector<std::string>{"one", "two", "3"}));
    // These cases build on each other. Three lines allow an offset of up to 2, and one step up
    // gives 1. A limit of 2 then drops "one", so "two" becomes the first line, and clearing resets
    // the offset along with the lines.
    expect_cases({
        {"ChatFrame1:GetNumMessages() .. ' ' .. ChatFrame1:GetMessageInfo(1) .. ' ' .. select(2, ChatFrame1:GetMessageInfo(1))"
         " .. ' ' .. ChatFrame1:GetMessageInfo(3)",
         "3 one 1 3"},
        {"(function() ChatFrame1:SetScrollAllowed(true) ChatFrame1:ScrollUp() return ChatFrame1:GetScrollOffset() .. ' '"
         " .. ChatFrame1:GetMaxScrollRange() end)()",
         "1 2"},
        {"(function() ChatFrame1:SetMaxLines(2) return ChatFrame1:GetNumMessages() .. ' ' .. ChatFrame1:GetMessageInfo(1) end)()",
         "2 two"},
        {"(function() ChatFrame1:Clear() return ChatFrame1:GetNumMessages() .. ' ' .. ChatFrame1:GetScrollOffset() end)()",
         "0 0"},
    });
    // The history now holds two lines at most, yet all five must reach the console: the limit
    // applies to what is kept, not to what is echoed.
    run_lua(world, "for i = 1, 5 do DEFAULT_CHAT_FRAME:AddMessage('line ' .. i) end");
    EXPECT_EQ(world.take_printed_lines().size(), 5u);
    // Set as the default chat frame again after another, it still
    // echoes each line once.
    run_lua(world, "DEFAULT_CHAT_FRAME = nil DEFAULT_CHAT_FRAME = ChatFrame1 DEFAULT_CHAT_FRAME:AddMessage('again')");
    EXPECT_EQ(world.take_printed_lines(), (std::vector<std::string>{"again"}));
    FrameLayoutDag store;
    sync_frames_from_lua(world, store);
    // A frame record with ChatFrame1 as its parent would be a line laid out by the frame itself,
    // which would show beside the console's copy.
    for (const auto& [name, record] : store.frames()) EXPECT_NE(record.parent, std::optional<std::string>("ChatFrame1")) << name;
}

// Addons print through the default chat frame in loops: a line asks its
// type's methods nothing once the first has found them, and its history
// keeps the newest lines up to its most, each with the values passed after
// its colour.
TEST_F(BootstrapUtility, TheDefaultChatFrameLooksUpItsTypeOnceAndKeepsItsNewestLines) {
    world.take_printed_lines();
    // The first message lets the frame find its methods. The counting wrapper goes in after that,
    // so any lookup made by the next 130 lines shows in LOOKUPS.
    run_lua(world, R"(
        DEFAULT_CHAT_FRAME:AddMessage("first")
        local lookUp = __SKV_TypeMetatable
        LOOKUPS = 0
        __SKV_TypeMetatable = function(...) LOOKUPS = LOOKUPS + 1 return lookUp(...) end
        for i = 1, 130 do DEFAULT_CHAT_FRAME:AddMessage("line " .. i, 1, 0.5, 0, 7, "x") end
        __SKV_TypeMetatable = lookUp)");
    EXPECT_EQ(world.take_printed_lines().size(), 131u);
    expect_cases({
        {"LOOKUPS", "0"},
        {"ChatFrame1:GetNumMessages()", "120"},
        {"table.concat({ tostring(ChatFrame1:GetMessageInfo(1)), select(2, ChatFrame1:GetMessageInfo(1)) }, ' ')",
         "line 11 1 0.5 0 7 x"},
        {"ChatFrame1:GetMessageInfo(120)", "line 130"},
        {"(function() ChatFrame1:SetMaxLines(3) ChatFrame1:AddMessage('next') return ChatFrame1:GetNumMessages() .. ' ' "
         ".. ChatFrame1:GetMessageInfo(1) end)()",
         "3 line 129"},
    });
}

TEST_F(BootstrapUtility, MirrorsANewDefaultChatFrameOnce) {
    world.take_printed_lines();
    // A plain table with an AddMessage of its own can serve as the chat frame, and its lines are
    // mirrored to the console. It is assigned twice on purpose: mirroring it again would print the
    // line twice.
    run_lua(world, R"(
        SHOWN = {}
        local frame = { AddMessage = function(self, text) SHOWN[#SHOWN + 1] = text end }
        DEFAULT_CHAT_FRAME = nil
        DEFAULT_CHAT_FRAME = frame
        DEFAULT_CHAT_FRAME = frame
        frame:AddMessage("line"))");
    EXPECT_EQ(world.take_printed_lines(), (std::vector<std::string>{"line"}));
    EXPECT_EQ(evaluate(world, "#SHOWN"), "1");
}

TEST_F(BootstrapUtility, WorldStateDefaults) {
    // The default group size is 1, the player alone, and not 0.
    EXPECT_EQ(evaluate(world, "C_SKV.GetState().groupSize"), "1");
    EXPECT_EQ(evaluate(world, "C_SKV.GetState().inCombat"), "false");
    EXPECT_EQ(evaluate(world, "__SKV_WORLD_STATE.money"), "0");
}

}  // namespace
}  // namespace skv::lua

namespace skv::lua {
namespace {

// An empty set is not the same as none given: without a set, `strtrim` removes whitespace. An
// empty separator finds no place to split, so the text comes back whole.
TEST(BootstrapUtilityEdges, EmptyCharacterSetsTrimNothing) {
    World world{std::string(bootstrap_source())};
    EXPECT_EQ(testing::evaluate(world, "strtrim(' a ', '') .. '|' .. string.ltrim(' a', '') .. '|' .. strsplit('', 'a,b')"),
              " a | a|a,b");
}

}  // namespace
}  // namespace skv::lua

namespace skv::lua {
namespace {

// The game's string utilities are engine functions: a bad argument raises at
// the caller's line and names the argument, as the engine's checks of a
// string argument do, and never a line of the program's own: a nil to split
// or trim too. What the client takes (a nil delimiter to join with, numbers
// in place of text) still passes. Each call is a statement of its own, so
// the caller has a line.
TEST(BootstrapUtilityEdges, StringUtilitiesReportBadArgumentsAtTheCallersLine) {
    World world{std::string(bootstrap_source())};
    // Other names for a function report the main one: `string.join` says 'strjoin', `string.trim`
    // says 'strtrim' and `:split` says 'strsplit'. Among the passing cases, `strconcat` writes nil
    // out as "nil" where `strjoin` refuses it, and numbers are used as their digits, so splitting
    // 213 at 1 gives 2 and 3. A call followed by `..` gives its first value only.
    const Case cases[] = {
        {"strjoin('', 'a', nil, 'b')", "error: A/a.lua:1: bad argument #3 to 'strjoin' (string expected, got nil)"},
        {"strjoin({}, 'a')", "error: A/a.lua:1: bad argument #1 to 'strjoin' (string expected, got table)"},
        {"strjoin(', ', 'a', 2, true)", "error: A/a.lua:1: bad argument #4 to 'strjoin' (string expected, got boolean)"},
        {"string.join('-', 'a', {})", "error: A/a.lua:1: bad argument #3 to 'strjoin' (string expected, got table)"},
        {"strtrim('xax', {})", "error: A/a.lua:1: bad argument #2 to 'strtrim' (string expected, got table)"},
        {"string.ltrim(' a', true)", "error: A/a.lua:1: bad argument #2 to 'ltrim' (string expected, got boolean)"},
        {"string.rtrim('a ', {})", "error: A/a.lua:1: bad argument #2 to 'rtrim' (string expected, got table)"},
        {"string.contains(nil, 'a')", "error: A/a.lua:1: bad argument #1 to 'contains' (string expected, got nil)"},
        {"string.contains('abc', {})", "error: A/a.lua:1: bad argument #2 to 'contains' (string expected, got table)"},
        {"string.startswith(nil, 'a')", "error: A/a.lua:1: bad argument #1 to 'startswith' (string expected, got nil)"},
        {"string.startswith('abc', nil)", "error: A/a.lua:1: bad argument #2 to 'startswith' (string expected, got nil)"},
        {"string.endswith({}, 'c')", "error: A/a.lua:1: bad argument #1 to 'endswith' (string expected, got table)"},
        {"string.endswith('abc', false)", "error: A/a.lua:1: bad argument #2 to 'endswith' (string expected, got boolean)"},
        {"strtrim(nil)", "error: A/a.lua:1: bad argument #1 to 'strtrim' (string expected, got nil)"},
        {"strtrim({})", "error: A/a.lua:1: bad argument #1 to 'strtrim' (string expected, got table)"},
        {"string.trim(true, 'x')", "error: A/a.lua:1: bad argument #1 to 'strtrim' (string expected, got boolean)"},
        {"strsplit(',', nil)", "error: A/a.lua:1: bad argument #2 to 'strsplit' (string expected, got nil)"},
        {"strsplit(nil, 'a,b')", "error: A/a.lua:1: bad argument #1 to 'strsplit' (string expected, got nil)"},
        {"strsplit({}, 'a,b', 2)", "error: A/a.lua:1: bad argument #1 to 'strsplit' (string expected, got table)"},
        {"('a,b'):split(nil)", "error: A/a.lua:1: bad argument #1 to 'strsplit' (string expected, got nil)"},
        {"strsplittable(',', nil)", "error: A/a.lua:1: bad argument #2 to 'strsplittable' (string expected, got nil)"},
        {"strsplittable(nil, 'a')", "error: A/a.lua:1: bad argument #1 to 'strsplittable' (string expected, got nil)"},
        // What passes.
        {"strjoin(nil, 'a', 1, 'b')", "a1b"},
        {"strjoin(1, 'a', 'b')", "a1b"},
        {"strjoin(',')", ""},
        {"strconcat('a', nil, 1, true)", "anil1true"},
        {"strtrim(12, 1) .. '|' .. strsplit(',', 12) .. '|' .. strsplit(1, 213) .. '|' .. strlenutf8(nil)", "2|12|2|0"},
        {"table.concat(strsplittable(',', 'a,b'), '|') .. table.concat(strsplittable(1, 213), '|')", "a|b2|3"},
        {"tostring(string.contains(123, 2)) .. tostring(string.startswith(123, 1)) .. tostring(string.endswith(123, 3))",
         "truetruetrue"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(testing::run_lua(world, "local answer = " + c.expression + "\nreturn answer", "@A/a.lua"), c.expected)
            << c.expression;
    }
}

}  // namespace
}  // namespace skv::lua

namespace skv::lua {
namespace {

// A call in tail position takes its caller's frame when the callee is Lua;
// the engine's functions are C, and their argument errors still name the
// caller's line there, as Lua's own string.rep does.
TEST(BootstrapUtilityEdges, StringUtilitiesCalledInTailPositionNameTheCallersLine) {
    World world{std::string(bootstrap_source())};
    // In the `setmetatable` case the method is found through `__index` on a table, so the fault
    // lies in the object itself. Lua gives that its own wording instead of an argument number.
    const Case cases[] = {
        {"string.rep(nil, 2)", "A/tail.lua:2: bad argument #1 to 'rep' (string expected, got nil)"},
        {"strjoin(',', nil)", "A/tail.lua:2: bad argument #2 to 'strjoin' (string expected, got nil)"},
        {"string.join({}, 'a')", "A/tail.lua:2: bad argument #1 to 'strjoin' (string expected, got table)"},
        {"strtrim('a', {})", "A/tail.lua:2: bad argument #2 to 'strtrim' (string expected, got table)"},
        {"strtrim(nil)", "A/tail.lua:2: bad argument #1 to 'strtrim' (string expected, got nil)"},
        {"strsplit(',', nil)", "A/tail.lua:2: bad argument #2 to 'strsplit' (string expected, got nil)"},
        {"strsplittable(nil, 'a')", "A/tail.lua:2: bad argument #1 to 'strsplittable' (string expected, got nil)"},
        // A method call doesn't count the string it is called on.
        {"('a'):trim(true)", "A/tail.lua:2: bad argument #1 to 'strtrim' (string expected, got boolean)"},
        {"(' a'):ltrim({})", "A/tail.lua:2: bad argument #1 to 'ltrim' (string expected, got table)"},
        {"setmetatable({}, { __index = string }):contains('a')",
         "A/tail.lua:2: calling 'contains' on bad self (string expected, got table)"},
        {"string.rtrim('a ', {})", "A/tail.lua:2: bad argument #2 to 'rtrim' (string expected, got table)"},
        {"string.contains('abc', nil)", "A/tail.lua:2: bad argument #2 to 'contains' (string expected, got nil)"},
        {"string.startswith(nil, 'a')", "A/tail.lua:2: bad argument #1 to 'startswith' (string expected, got nil)"},
        {"('abc'):endswith(false)", "A/tail.lua:2: bad argument #1 to 'endswith' (string expected, got boolean)"},
        // What passes answers all it answers through a tail call too.
        {"strjoin('-', 'a', 1)", "a-1"},
        {"strtrim('  x ')", "x"},
        {"strsplit(',', 'a,b', 1)", "a,b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(testing::run_lua(world,
                                   "local function f()\n  return " + c.expression +
                                       "\nend\nlocal ok, answer = pcall(f)\nreturn answer",
                                   "@A/tail.lua"),
                  c.expected)
            << c.expression;
    }
}

}  // namespace
}  // namespace skv::lua

namespace skv::lua {
namespace {

// The client's helpers that the game's engine makes in C keep their caller
// when called in tail position, as Lua's own C functions do: their errors
// name the line of the function that made the call, with the texts stock
// Lua 5.1 gives. `return format(...)` is among the commonest lines of an
// addon.
TEST(BootstrapUtilityEdges, ClientHelpersCalledInTailPositionNameTheCallersLine) {
    World world{std::string(bootstrap_source())};
    // Argument numbers are those of the rewritten call: '%2$d %1$s' becomes "%d %s" with its
    // values swapped, so 'x', written third, is reported as #2. The bitfield functions name the
    // value they got ("got a") where the others name its type. 'not compressed' fails on its first
    // byte, whose deflate block type is the reserved 3. Among the passing cases, 2.25 is exact in
    // binary and its tie goes to the even digit, hence 2.2.
    const Case cases[] = {
        {"format('%y', 1)", "A/tail.lua:2: invalid option '%y' to 'format'"},
        {"string.format('%d', 'x')", "A/tail.lua:2: bad argument #2 to 'format' (number expected, got string)"},
        // A method call doesn't count the string it is called on.
        {"('%d'):format('x')", "A/tail.lua:2: bad argument #1 to 'format' (number expected, got string)"},
        {"('%d %s'):format(1)", "A/tail.lua:2: bad argument #2 to 'format' (no value)"},
        {"setmetatable({}, { __index = string }):format()",
         "A/tail.lua:2: calling 'format' on bad self (string expected, got table)"},
        {"format('%s', nil)", "A/tail.lua:2: bad argument #2 to 'format' (string expected, got nil)"},
        {"format()", "A/tail.lua:2: bad argument #1 to 'format' (string expected, got no value)"},
        {"format('%5.123f', 1)", "A/tail.lua:2: invalid format (width or precision too long)"},
        // The client's own forms, rewritten first, fail the same way.
        {"format('%.2F %d', 1.5, {})", "A/tail.lua:2: bad argument #3 to 'format' (number expected, got table)"},
        {"format('%2$d %1$s', 'a', 'x')", "A/tail.lua:2: bad argument #2 to 'format' (number expected, got string)"},
        // The engine's other functions the client makes in Lua.
        {"hooksecurefunc('NoSuchFunction', print)", "A/tail.lua:2: hooksecurefunc(): NoSuchFunction is not a function"},
        {"hooksecurefunc({}, 'x')", "A/tail.lua:2: Usage: hooksecurefunc([table,] \"function\", hookfunc)"},
        {"DoesTemplateExist(1)", "A/tail.lua:2: Usage: DoesTemplateExist(templateName)"},
        {"C_FunctionContainers.CreateCallback(1)", "A/tail.lua:2: Usage: C_FunctionContainers.CreateCallback(func)"},
        {"PlaySound('x')",
         "A/tail.lua:2: Usage: PlaySound(soundKitID [, channel, forceNoDuplicates, runFinishCallback])"},
        {"PlaySoundFile({})", "A/tail.lua:2: Usage: PlaySoundFile(sound [, channel])"},
        {"GetInventorySlotInfo(1)", "A/tail.lua:2: Usage: GetInventorySlotInfo(slotName)"},
        {"GetInventorySlotInfo('NOSUCHSLOT')", "A/tail.lua:2: Invalid inventory slot in GetInventorySlotInfo"},
        {"C_ActionBar.SetActionBarPage(0)", "A/tail.lua:2: Usage: C_ActionBar.SetActionBarPage(pageIndex)"},
        {"RunScript(1)", "A/tail.lua:2: Usage: RunScript(\"script\")"},
        {"C_EditMode.ConvertLayoutInfoToString(1)",
         "A/tail.lua:2: Usage: local layoutInfoAsString = C_EditMode.ConvertLayoutInfoToString(layoutInfo)"},
        {"C_EditMode.ConvertStringToLayoutInfo(1)",
         "A/tail.lua:2: Usage: local layoutInfo = C_EditMode.ConvertStringToLayoutInfo(layoutInfoAsString)"},
        {"C_CVar.GetCVarBitfield('x', 'a')", "A/tail.lua:2: bad argument #2 to 'GetCVarBitfield' (number expected, got a)"},
        {"C_CVar.SetCVarBitfield('x', 'b', true)", "A/tail.lua:2: bad argument #2 to 'SetCVarBitfield' (number expected, got b)"},
        {"C_EncodingUtil.EncodeBase64({})", "A/tail.lua:2: bad argument #1 to 'EncodeBase64' (string expected, got table)"},
        {"C_EncodingUtil.DecompressString('not compressed')", "A/tail.lua:2: DecompressString failed: invalid block type"},
        {"CreateFrame('Frame'):CreateFontString():SetFormattedText('%d', 'x')",
         "A/tail.lua:2: bad argument #2 to 'SetFormattedText' (number expected, got string)"},
        {"CreateFrame('Button'):SetFormattedText('%s')", "A/tail.lua:2: bad argument #2 to 'SetFormattedText' (no value)"},
        // Called by a C function there is no line to name, and no name but 'format'.
        {"select(2, pcall(format, '%d', {}))", "bad argument #2 to 'format' (number expected, got table)"},
        // What passes answers all it answers through a tail call too.
        {"format('%d-%s %2$s', 1, 'a')", "1-a a"},
        {"('%.1F%%'):format(2.25)", "2.2%"},
    };
    for (const Case& c : cases) {
        // The same wrapper as for the string utilities above, so the expected line is 2 again; a
        // message that named a line of the bootstrap, or none, would not match.
        EXPECT_EQ(testing::run_lua(world,
                                   "local function f()\n  return " + c.expression +
                                       "\nend\nlocal ok, answer = pcall(f)\nreturn answer",
                                   "@A/tail.lua"),
                  c.expected)
            << c.expression;
    }
}

}  // namespace
}  // namespace skv::lua
