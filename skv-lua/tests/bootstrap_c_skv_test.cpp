/*
 * Exercises the Lua side of the client through a World built from the bootstrap source: the C_SKV
 * test functions, simulated time, error reports, script time limits, finalizers, secure calls and
 * usage figures. Scripts go in through run_lua under a chosen chunk name, which shows up in error
 * positions and bears on whether the code counts as secure; evaluate then reads globals back as
 * text. Errors raised inside event and timer handlers don't come back to the caller but land in
 * the world's pending log, which is emptied by reading it. Several tests therefore read the log
 * once before the step they measure.
 */
#include <gtest/gtest.h>

#include "bootstrap_test_support.h"
#include "skv/lua/load/addon_load.h"
#include "skv/lua/load/login_sequence.h"
#include "skv/lua/test_world/test_runner.h"
#include "skv/lua/vm/host_function.h"
#include "skv/lua/world/simulation_tick.h"
#include "vm/thread_cpu_clock.h"

namespace skv::lua {
namespace {

using testing::Case;
using testing::evaluate;
using testing::run_lua;

// Googletest builds a new fixture object for each test, so a global or a replaced function lasts
// from one run_lua call to the next within a test and no further.
class BootstrapCSkv : public ::testing::Test {
protected:
    World world{std::string(bootstrap_source())};

    // Plays a whole addon load: begin, the files in the order given, then finish, which takes the
    // context over by move. An empty result means success; when begin refuses the addon, its
    // errors are returned and no file runs.
    std::vector<std::string> load_addon(const std::string& name,
                                        const std::vector<std::pair<std::string, std::string>>& files) {
        auto context = begin_addon_load(world, name);
        if (!context) return context.error();
        for (const auto& [path, source] : files) run_addon_lua_file(world, *context, path, source);
        return finish_addon_load(world, std::move(*context));
    }

    // Taking the records empties the log, and records of other categories are dropped with them. A
    // call whose result is ignored is therefore a reset before a measured step.
    std::vector<std::string> lua_errors() {
        std::vector<std::string> errors;
        for (auto& record : world.take_pending_log_records()) {
            if (std::holds_alternative<DevLogCategory::LuaError>(record.category.value)) errors.push_back(record.message);
        }
        return errors;
    }
};

TEST_F(BootstrapCSkv, ADuplicateTestNameNamesTheFirstFile) {
    auto first = load_addon("A", {{"A/t.lua", "C_SKV.RegisterTest('x', function() end)"}});
    EXPECT_TRUE(first.empty());
    auto second = load_addon("B", {{"B/t.lua", "C_SKV.RegisterTest('x', function() end)"}});
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(second[0].find("B/t.lua:1: C_SKV.RegisterTest: a test named \"x\" is already registered (in A/t.lua)"),
              std::string::npos)
        << second[0];
    EXPECT_EQ(evaluate(world, "#__SKV_REGISTERED_TESTS"), "1");
    EXPECT_EQ(evaluate(world, "__SKV_REGISTERED_TESTS[1].file"), "A/t.lua");
}

TEST_F(BootstrapCSkv, RegistrationMisuse) {
    // The last case sets __SKV_RUNNING_TEST and doesn't clear it, so a registration case added
    // after it could meet the nested-test message in place of its own.
    std::vector<Case> cases = {
        {"C_SKV.RegisterTest('', function() end)", "Usage: C_SKV.RegisterTest(name, fn): the name must be a non-empty string"},
        {"C_SKV.RegisterTest('n')", "Usage: C_SKV.RegisterTest(name, fn): the test \"n\" has no function"},
        {"C_SKV.BeforeEach(1)", "Usage: C_SKV.BeforeEach(fn)"},
        {"C_SKV.AdvanceTime(-1)", "Usage: C_SKV.AdvanceTime(seconds [, step]): seconds 0 or more, step above 0"},
        {"C_SKV.AdvanceTime(1, 0)", "Usage: C_SKV.AdvanceTime(seconds [, step]): seconds 0 or more, step above 0"},
        {"C_SKV.SetWorld({})", "C_SKV.SetWorld: the world can only be changed while SKV runs the tests"},
        {"C_SKV.LoadScenario('x')", "C_SKV.LoadScenario: a scenario can only be loaded while SKV runs the tests"},
        {"C_SKV.FireEvent('')", "Usage: C_SKV.FireEvent(event, ...)"},
        {"__SKV_RUNNING_TEST = 'outer' C_SKV.RegisterTest('inner', print)",
         "C_SKV.RegisterTest: a test can't register tests (\"inner\" from the test \"outer\")"},
    };
    for (const auto& c : cases) {
        // The position has to be that of the addon's calling line, A/t.lua:1, and not a line of
        // the bootstrap source.
        EXPECT_EQ(run_lua(world, c.expression, "@A/t.lua"), "error: A/t.lua:1: " + c.expected) << c.expression;
    }
}

TEST_F(BootstrapCSkv, Assertions) {
    // AssertEquals takes the value got first and the expected one second, and an extra entry on
    // either side makes it fail. Tables that contain themselves compare equal without endless
    // recursion. AssertError matches a Lua pattern, where ^b is anchored and so misses abc, and
    // returns the message; level 0 in error keeps a file position out of it.
    std::vector<Case> cases = {
        {"C_SKV.Assert(false)", "error: A/t.lua:1: C_SKV.Assert failed: assertion failed"},
        {"C_SKV.Assert(nil, 'why')", "error: A/t.lua:1: C_SKV.Assert failed: why"},
        {"return tostring(C_SKV.AssertEquals({ a = { 1 } }, { a = { 1 } }))", "true"},
        {"local a, b = {}, {} a.me = a b.me = b return tostring(C_SKV.AssertEquals(a, b))", "true"},
        {"C_SKV.AssertEquals({ 1 }, { 1, 2 }, 'm')", "error: A/t.lua:1: C_SKV.AssertEquals failed: m: expected { 1 = 1, 2 = 2 }, got { 1 = 1 }"},
        {"C_SKV.AssertEquals({ 1, 2 }, { 1 })", "error: A/t.lua:1: C_SKV.AssertEquals failed: expected { 1 = 1 }, got { 1 = 1, 2 = 2 }"},
        {"C_SKV.AssertError(function() end)", "error: A/t.lua:1: C_SKV.AssertError failed: the function didn't raise an error"},
        {"return C_SKV.AssertError(function() error('a.b', 0) end, 'a.b')", "a.b"},
        {"C_SKV.AssertError(function() error('abc', 0) end, '^b')", "error: A/t.lua:1: C_SKV.AssertError failed: the error \"abc\" doesn't match \"^b\""},
    };
    for (const auto& c : cases) EXPECT_EQ(run_lua(world, c.expression, "@A/t.lua"), c.expected) << c.expression;
}

TEST_F(BootstrapCSkv, DumpReturnsWhatItLogs) {
    world.take_pending_log_records();
    EXPECT_EQ(run_lua(world, "return C_SKV.Dump({ 1 })"), "{ 1 = 1 }");
    auto records = world.take_pending_log_records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "[Dump] { 1 = 1 }");
}

TEST_F(BootstrapCSkv, AdvanceTimeTicksInSteps) {
    // The wrapper replaces the global tick function and keeps the old one in a local, which works
    // because AdvanceTime reaches the tick through the global.
    run_lua(world, R"(
        TICKS = {}
        local tick = __SKV_TickSimulation
        __SKV_TickSimulation = function(dt, ...) TICKS[#TICKS + 1] = dt return tick(dt, ...) end)");
    EXPECT_EQ(run_lua(world, "return C_SKV.AdvanceTime(0.25)"), "0.25");
    // 0.25 s holds seven full steps of 1/30 s, about 0.2333, and the eighth tick gets the
    // remaining 0.0167.
    EXPECT_EQ(evaluate(world, "#TICKS"), "8");
    EXPECT_EQ(evaluate(world, "math.abs(TICKS[8] - (0.25 - 7 / 30)) < 1e-9"), "true");
    EXPECT_EQ(evaluate(world, "math.abs(GetTime() - 1000.25) < 1e-9"), "true");
    run_lua(world, "TICKS = {}");
    run_lua(world, "C_SKV.AdvanceTime(0.1)");
    // 0.1 s is three steps of 1/30 s; rounding must not add a fourth, tiny tick.
    EXPECT_EQ(evaluate(world, "#TICKS"), "3");
}

// Thirtieths summed onto the clock fall short of the target (1 s gave
// 0.99999999999909051): the clock must read t0 + seconds itself, wherever
// that sum is a number the clock can hold exactly.
TEST_F(BootstrapCSkv, AdvanceTimeLandsOnTheTargetTimeItself) {
    // These seconds are sums of powers of two (2.25 is 2 + 1/4), which a double holds exactly, so
    // the Lua check can use ~= with no tolerance. A step such as 0.7 doesn't divide 3 and leaves a
    // shorter last tick of about 0.2.
    const std::vector<std::string> advances = {"1", "10", "0.5", "2.25", "0.75, 0.1", "3, 0.7", "100, 1 / 60"};
    for (const std::string& advance : advances) {
        // The text before the comma is the seconds; without a comma, substr keeps the whole
        // string. A script that returns nothing reads as nil, so nil means that no error was
        // raised.
        EXPECT_EQ(run_lua(world, "local t0 = GetTime() C_SKV.AdvanceTime(" + advance + ") "
                                 "local spent = GetTime() - t0 "
                                 "if spent ~= " + advance.substr(0, advance.find(',')) + " then "
                                 "error(string.format('%.17g', spent), 0) end"),
                  "nil")
            << advance;
    }
}

// Each tick is as long as the step asked, or the part of the seconds left,
// to the bit: what OnUpdate handlers get and GetTickTime answers. Making the
// last tick "target minus clock" landed the clock but gave 0.015999999999963
// for a tick of 0.016; the clock still lands on t0 + seconds itself.
TEST_F(BootstrapCSkv, EachTickIsTheStepAskedAndTheClockLandsOnTheTarget) {
    ASSERT_EQ(run_lua(world,
                      "local f = CreateFrame('Frame') f:SetScript('OnUpdate', function(_, elapsed) "
                      "GOT[#GOT + 1] = elapsed TICK_TIMES[#TICK_TIMES + 1] = GetTickTime() end)"),
              "nil");
    // The expected lengths are Lua expressions, so the same double arithmetic produces them. With
    // 0.3 in steps of 0.25 the second tick is 0.3 - 0.25; a step longer than the whole, as in 0.5
    // with step 1, gives one tick of 0.5.
    const std::vector<Case> cases = {
        {"0.016", "0.016"},
        {"0.05, 0.01", "0.01, 0.01, 0.01, 0.01, 0.01"},
        {"0.1", "1 / 30, 1 / 30, 1 / 30"},
        {"1, 0.25", "0.25, 0.25, 0.25, 0.25"},
        {"0.3, 0.25", "0.25, 0.3 - 0.25"},
        {"0.25", "1 / 30, 1 / 30, 1 / 30, 1 / 30, 1 / 30, 1 / 30, 1 / 30, 0.25 - 7 * (1 / 30)"},
        {"0.5, 1", "0.5"},
        {"2.25, 0.75", "0.75, 0.75, 0.75"},
    };
    for (const Case& c : cases) {
        const std::string seconds = c.expression.substr(0, c.expression.find(','));
        EXPECT_EQ(run_lua(world,
                          "GOT, TICK_TIMES = {}, {} local t0 = GetTime() C_SKV.AdvanceTime(" + c.expression +
                              ") local want = { " + c.expected +
                              " } "
                              "local function list(t) local out = {} for i, v in ipairs(t) do "
                              "out[i] = string.format('%.17g', v) end return table.concat(out, ' ') end "
                              "if list(GOT) ~= list(want) then error('elapsed ' .. list(GOT), 0) end "
                              "if list(TICK_TIMES) ~= list(want) then error('GetTickTime ' .. list(TICK_TIMES), 0) end "
                              "if GetTime() ~= t0 + " +
                              seconds +
                              " then "
                              "error(string.format('clock %.17g', GetTime() - t0), 0) end"),
                  "nil")
            << c.expression;
    }
}

// A timer, ticker or signal whose due time the clock reaches to within the
// rounding that the advance drops is due in that tick: thirtieths that sum to
// just under 0.1 made a 0.1 s ticker wait a tick more at every firing, 7
// firings in a second instead of 10. Each case answers the firings and the
// tick of the first.
TEST_F(BootstrapCSkv, ATimerDueWithinTheClocksRoundingFiresInThatTick) {
    // FIRST keeps the tick count at the first firing. OnUpdate handlers run before the timers of
    // the same tick, so a timer that fires in the third tick reads 3.
    ASSERT_EQ(run_lua(world,
                      "local f = CreateFrame('Frame') f:SetScript('OnUpdate', function() TICKS = TICKS + 1 end) "
                      "function fired() FIRED = FIRED + 1 FIRST = FIRST or TICKS end"),
              "nil");
    // 0.1 s is three default steps, so its ticker fires first in tick 3 and ten times in a second.
    // Two advances of 0.05 take two ticks each, 1/30 and the rest, which puts the firing in tick
    // 4.
    const std::vector<Case> cases = {
        {"C_Timer.NewTicker(0.1, fired) C_SKV.AdvanceTime(1)", "10 3"},
        {"C_Timer.NewTicker(0.25, fired, 4) C_SKV.AdvanceTime(1, 0.05)", "4 5"},
        {"C_Timer.NewTicker(0.1, fired) C_SKV.AdvanceTime(0.05) C_SKV.AdvanceTime(0.05)", "1 4"},
        {"C_Timer.After(0.1, fired) C_SKV.AdvanceTime(0.5)", "1 3"},
        {"C_Timer.After(0.7, fired) C_SKV.AdvanceTime(1, 0.1)", "1 7"},
        {"C_Timer.NewTimer(0.3, fired) C_SKV.AdvanceTime(1, 0.1)", "1 3"},
        {"C_Timer.NewTimedSignalMap(fired):SignalAfter('k', 0.1) C_SKV.AdvanceTime(0.5)", "1 3"},
    };
    for (const Case& c : cases) {
        // The cases share one world, so the timers left are cancelled after each; otherwise the
        // unlimited 0.1 s ticker of the first case would go on firing into the next counts.
        EXPECT_EQ(run_lua(world, "TICKS, FIRED, FIRST = 0, 0, nil " + c.expression +
                                     " for _, t in ipairs(__SKV_TIMERS) do t:Cancel() end "
                                     "return FIRED .. ' ' .. tostring(FIRST)"),
                  c.expected)
            << c.expression;
    }
}

// An animation as long as a whole number of steps finishes in the tick that
// reaches its end, not one later, though the steps sum to a hair under it.
TEST_F(BootstrapCSkv, AnAnimationOfWholeStepsFinishesInItsLastTick) {
    struct Animation {
        std::string duration;
        std::string advance;
    };
    // Ten steps of 0.1 add up to 0.99999999999999989 in doubles, the kind of sum that would leave
    // a one-second animation a hair short of its end.
    const std::vector<Animation> cases = {
        {"0.1", "0.1"}, {"0.5", "0.5"}, {"1", "1"}, {"1", "1, 0.1"}, {"0.9", "0.9, 0.1"}, {"0.3", "0.3, 0.05"},
    };
    for (const Animation& c : cases) {
        EXPECT_EQ(run_lua(world,
                          "local f = CreateFrame('Frame') local g = f:CreateAnimationGroup() "
                          "local a = g:CreateAnimation('Alpha') a:SetDuration(" +
                              c.duration +
                              ") "
                              "a:SetFromAlpha(1) a:SetToAlpha(0) g:Play() C_SKV.AdvanceTime(" +
                              c.advance +
                              ") "
                              "return tostring(g:IsPlaying()) .. ' ' .. tostring(g:IsDone())"),
                  "false true")
            << c.duration << " in " << c.advance;
    }
}

TEST_F(BootstrapCSkv, TimerDueAtTheEndOfAnAdvanceFiresWithinIt) {
    // The timer's callback reads the clock itself, so the last tick has to set the clock to its
    // target before it runs the timers that are due.
    run_lua(world, "C_Timer.After(1, function() FIRED = GetTime() end) T0 = GetTime() C_SKV.AdvanceTime(1)");
    EXPECT_EQ(evaluate(world, "FIRED == T0 + 1"), "true");
}

TEST_F(BootstrapCSkv, AdvanceTimeRefusesToNestAndAlwaysClearsItsFlag) {
    // A timer of 0 fires inside the next tick, which puts its call within the outer advance.
    // pcall, a C function, is the direct caller, so the message has no file and line in front.
    run_lua(world, "C_Timer.After(0, function() NESTED = select(2, pcall(C_SKV.AdvanceTime, 1)) end)");
    run_lua(world, "C_SKV.AdvanceTime(0.1)");
    EXPECT_EQ(evaluate(world, "NESTED"), "C_SKV.AdvanceTime: time is already advancing (called from a script it ran)");
    // The replaced tick raises in the middle of an advance. The flag must be gone afterwards, or
    // the next AdvanceTime would be refused as nested. The replacement stays in place, so this
    // step comes last.
    run_lua(world, "local tick = __SKV_TickSimulation __SKV_TickSimulation = function() error('boom', 0) end");
    EXPECT_EQ(run_lua(world, "C_SKV.AdvanceTime(1)"), "error: boom");
    EXPECT_EQ(evaluate(world, "__SKV_ADVANCING_TIME"), "nil");
}

// An addon's strict mode on the global table refuses the addon's own new
// globals and reads of undeclared ones; the client's state, which comes and
// goes as C_SKV and the tick run, never reaches it. Each case is a fresh
// world, made strict before the call.
TEST(BootstrapCSkvStrict, AnAddonsStrictGlobalTableLeavesTheClientsOwnStateAlone) {
    // In the timer case the four runs are one After, two ticker firings and one OnUpdate that
    // removes itself; the ticker then counts as cancelled, having used up its limit of 2.
    const Case cases[] = {
        {"C_SKV.Log('x') return C_SKV.Dump({ 1 })", "{ 1 = 1 }"},
        {"return tostring(C_SKV.Assert(true)) .. tostring(C_SKV.AssertEquals({ a = 1 }, { a = 1 }))", "truetrue"},
        {"return C_SKV.AssertError(function() error('raised', 0) end, 'rais')", "raised"},
        {"C_SKV.RegisterTest('t', function() end) C_SKV.BeforeEach(function() end) "
         "C_SKV.AfterEach(function() end) return #__SKV_REGISTERED_TESTS",
         "1"},
        {"local f = CreateFrame('Frame') local heard f:RegisterEvent('BAG_UPDATE') "
         "f:SetScript('OnEvent', function(_, event) heard = event end) C_SKV.FireEvent('BAG_UPDATE') return heard",
         "BAG_UPDATE"},
        {"C_ChatInfo.RegisterAddonMessagePrefix('P') "
         "return tostring(C_SKV.ReceiveAddonMessage('P', 'hi', 'WHISPER', 'Someone'))",
         "true"},
        {"return C_SKV.AdvanceTime(0.1)", "0.1"},
        {"local ran = 0 C_Timer.After(0, function() ran = ran + 1 end) "
         "local ticker = C_Timer.NewTicker(0.05, function() ran = ran + 1 end, 2) "
         "local f = CreateFrame('Frame') f:SetScript('OnUpdate', function(self) ran = ran + 1 self:SetScript('OnUpdate', nil) end) "
         "C_SKV.AdvanceTime(0.2) return ran .. tostring(ticker:IsCancelled())",
         "4true"},
        {"return C_SKV.GetState().groupSize", "1"},
        {"return select(2, pcall(function() C_SKV.SetWorld({}) end))",
         "A/strict.lua:1: C_SKV.SetWorld: the world can only be changed while SKV runs the tests"},
        {"return select(2, pcall(function() C_SKV.LoadScenario('x') end))",
         "A/strict.lua:1: C_SKV.LoadScenario: a scenario can only be loaded while SKV runs the tests"},
        // The addon's own globals still meet its strict mode.
        {"return select(2, pcall(function() NewGlobal = 1 end)) .. '|' .. select(2, pcall(function() return Undeclared end))",
         "A/strict.lua:1: strict: write NewGlobal|A/strict.lua:1: strict: read Undeclared"},
    };
    for (const Case& c : cases) {
        World world{std::string(bootstrap_source())};
        // Lua calls these two functions just for keys the table doesn't hold, so existing globals
        // still work. Level 2 blames the line that touched the global, which is how the last case
        // gets A/strict.lua:1.
        ASSERT_EQ(run_lua(world, "setmetatable(_G, { __index = function(_, k) error('strict: read ' .. k, 2) end, "
                                 "__newindex = function(_, k) error('strict: write ' .. k, 2) end })"),
                  "nil");
        EXPECT_EQ(run_lua(world, c.expression, "@A/strict.lua"), c.expected) << c.expression;
    }
}

// A test run under an addon's strict mode: the runner's and the test
// world's state stay the client's own.
TEST(BootstrapCSkvStrict, TestsRunUnderAnAddonsStrictGlobalTable) {
    World world{std::string(bootstrap_source())};
    ASSERT_EQ(run_lua(world, "setmetatable(_G, { __index = function(_, k) error('strict: read ' .. k, 2) end, "
                             "__newindex = function(_, k) error('strict: write ' .. k, 2) end })\n"
                             "C_SKV.RegisterTest('advances', function() C_SKV.AdvanceTime(0.5) end)\n"
                             "C_SKV.RegisterTest('fails', function() C_SKV.AssertEquals(1, 2) end)",
                      "@A/strict_test.lua"),
              "nil");
    EngineWorldState live;
    // The setup holds a pointer to live, so live must exist until the run ends. The results come
    // in the order of registration, the passing test first.
    auto results = run_registered_tests(world, TestWorldSetup{&live, std::nullopt}, std::nullopt, std::nullopt, {});
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[0].passed) << results[0].message.value_or("");
    EXPECT_FALSE(results[1].passed);
    EXPECT_EQ(results[1].message.value_or(""), "A/strict_test.lua:3: C_SKV.AssertEquals failed: expected 2, got 1");
}

TEST_F(BootstrapCSkv, SetWorldGoesThroughTheTestWorld) {
    // Putting a function in __SKV_TEST_WORLD is enough to make SetWorld go ahead; without it the
    // call is refused, as the misuse test shows. The function gets the operation name, and a false
    // with a message becomes an error at the caller's line.
    run_lua(world, "__SKV_TEST_WORLD = function(op, value) LAST_OP = op return false, 'no such key' end");
    EXPECT_EQ(run_lua(world, "C_SKV.SetWorld({ x = 1 })", "@A/t.lua"), "error: A/t.lua:1: C_SKV.SetWorld: no such key");
    EXPECT_EQ(evaluate(world, "LAST_OP"), "set");
}

TEST_F(BootstrapCSkv, AnEventHandlerErrorIsReportedOnceAndTheNextFrameStillHearsTheEvent) {
    lua_errors();
    run_lua(world, R"(
        HEARD = {}
        local a = { _addon = "A", _scripts = { OnEvent = function(self, event) error("handler broke") end } }
        local b = { _addon = "B", _scripts = { OnEvent = function(self, event, x) HEARD[#HEARD + 1] = event .. x end } }
        __SKV_RegisterFrameEvent(a, "PING")
        __SKV_RegisterFrameEvent(b, "PING"))", "@A/Frames.lua");
    run_lua(world, "C_SKV.FireEvent('PING', 1)");
    EXPECT_EQ(evaluate(world, "table.concat(HEARD, ',')"), "PING1");
    auto errors = lua_errors();
    ASSERT_EQ(errors.size(), 1u);
    // A match of rfind from position 0 can lie at the start alone, so this tests a prefix and
    // leaves the traceback open.
    EXPECT_EQ(errors[0].rfind("A/Frames.lua:3: handler broke\nstack traceback:", 0), 0u) << errors[0];
    run_lua(world, "C_SKV.FireEvent('PING', 2)");
    EXPECT_EQ(evaluate(world, "table.concat(HEARD, ',')"), "PING1,PING2");
    // A frame whose handler failed stays registered, so the second event gives one more error.
    EXPECT_EQ(lua_errors().size(), 1u);
}

// A handler's error carries the stack where it was raised: the addon's
// frames with their locals and upvalues, read without running any of the
// values' own code, long texts cut, and the program's own frames marked.
TEST_F(BootstrapCSkv, AHandlerErrorCarriesItsFramesWithTheirValues) {
    lua_errors();
    load_addon("MyAddon", {{"MyAddon/core.lua", R"(
local settings = { channel = "RAID" }
local hostile = setmetatable({ label = "raw" }, {
  __tostring = function() TOSTRING_RAN = true return "cooked" end,
  __index = function() INDEX_RAN = true end,
})
local function announce(target, count)
  local long = string.rep("a", 5000)
  local flag, ratio = true, 0.5
  local shown = hostile
  return target.name .. settings.channel
end
local f = CreateFrame("Frame")
f:RegisterEvent("BAG_UPDATE")
f:SetScript("OnEvent", function(self, event) announce(nil, 3) end))"}});
    run_lua(world, "C_SKV.FireEvent('BAG_UPDATE')");
    std::vector<VmLogRecord> errors;
    for (auto& record : world.take_pending_log_records()) {
        if (std::holds_alternative<DevLogCategory::LuaError>(record.category.value)) errors.push_back(std::move(record));
    }
    ASSERT_EQ(errors.size(), 1u);
    ASSERT_TRUE(errors[0].frames);
    const std::vector<CapturedFrame>& frames = *errors[0].frames;
    ASSERT_GE(frames.size(), 3u);
    EXPECT_LE(frames.size(), 24u);
    const CapturedFrame& raised = frames[0];
    EXPECT_EQ(raised.source, "MyAddon/core.lua");
    EXPECT_EQ(raised.line, 11);
    EXPECT_EQ(raised.function_name, "announce");
    EXPECT_FALSE(raised.own);
    // An absent name gives an entry with empty type and value, so the expectations fail with a
    // message instead of reading past the list.
    const auto value_of = [](const std::vector<CapturedVariable>& list, const std::string& name) -> CapturedVariable {
        for (const CapturedVariable& variable : list) {
            if (variable.name == name) return variable;
        }
        return {"(missing)", "", "", false};
    };
    struct LocalCase {
        const char* name;
        const char* type;
        const char* value;
        bool cause;
    };
    for (const LocalCase& c :
         {LocalCase{"target", "nil", "nil", true}, LocalCase{"count", "number", "3", false},
          LocalCase{"flag", "boolean", "true", false}, LocalCase{"ratio", "number", "0.5", false},
          LocalCase{"shown", "table", "{ label = \"raw\" }", false}}) {
        // Of these five locals just target carries is_nil, as the nil value whose indexing raised
        // the error.
        const CapturedVariable local = value_of(raised.locals, c.name);
        EXPECT_EQ(local.type, c.type) << c.name;
        EXPECT_EQ(local.value, c.value) << c.name;
        EXPECT_EQ(local.is_nil, c.cause) << c.name;
    }
    const CapturedVariable long_text = value_of(raised.locals, "long");
    EXPECT_EQ(long_text.value.rfind("\"aaaa", 0), 0u) << long_text.value;
    EXPECT_NE(long_text.value.find("(5000 bytes)"), std::string::npos) << long_text.value;
    EXPECT_LT(long_text.value.size(), 300u);
    EXPECT_EQ(value_of(raised.upvalues, "settings").value, "{ channel = \"RAID\" }");
    EXPECT_EQ(value_of(raised.upvalues, "hostile").value, "{ label = \"raw\" }");
    // rawget reads the two marks without waking a metamethod of the global table; nil for both
    // shows that neither __tostring nor __index of hostile ran during the capture.
    EXPECT_EQ(evaluate(world, "tostring(rawget(_G, 'TOSTRING_RAN'))"), "nil");
    EXPECT_EQ(evaluate(world, "tostring(rawget(_G, 'INDEX_RAN'))"), "nil");

    const CapturedFrame& handler = frames[1];
    EXPECT_EQ(handler.source, "MyAddon/core.lua");
    EXPECT_EQ(handler.line, 15);
    EXPECT_FALSE(handler.own);
    EXPECT_EQ(value_of(handler.locals, "event").value, "\"BAG_UPDATE\"");
    EXPECT_EQ(value_of(handler.upvalues, "announce").value, "function <MyAddon/core.lua:7>");
    // The dispatch that ran the handler is the program's own, and keeps no values.
    std::size_t own = 0;
    // Frames 0 and 1 are the addon's, so the search for the program's own frames starts at 2; the
    // count afterwards guards against a loop that checked nothing.
    for (std::size_t i = 2; i < frames.size(); ++i) {
        if (!frames[i].own) continue;
        ++own;
        EXPECT_TRUE(frames[i].locals.empty() && frames[i].upvalues.empty()) << frames[i].source;
    }
    EXPECT_GT(own, 0u);
}

TEST_F(BootstrapCSkv, EveryErrorThatReachesAHandlerIsLoggedOnce) {
    lua_errors();
    // Blizzard's script-errors window installs its handler.
    load_addon("Blizzard_ScriptErrors", {{"Blizzard_ScriptErrors/Errors.lua", R"(
        SEEN = {}
        seterrorhandler(function(e) SEEN[#SEEN + 1] = e end))"}});
    // A library hands its own error to the current handler, as localisation libraries do.
    load_addon("Lib", {{"Lib/Lib.lua", R"(
        function LibComplain(msg) geterrorhandler()(msg) end
        LibComplain("Lib: missing entry"))"}});
    // The library called the handler itself, with no error raised, yet the log gets one entry with
    // a stack that reaches Lib.lua:2, where the call stands, and the installed handler sees it
    // once.
    auto errors = lua_errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Lib: missing entry\nstack traceback:", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find("Lib/Lib.lua:2"), std::string::npos) << errors[0];
    EXPECT_EQ(evaluate(world, "#SEEN"), "1");

    // An addon's collector passes errors on to the handler it replaced: still one line each.
    load_addon("Collector", {{"Collector/Collector.lua", R"(
        local earlier = geterrorhandler()
        seterrorhandler(function(e) COLLECTED = (COLLECTED or 0) + 1 return earlier(e) end))"}});
    // One error is raised under the dispatch and one is handed to the handler directly. Both pass
    // the collector and then the earlier handler: COLLECTED goes from 0 to 2 and SEEN from 1 to 3.
    run_lua(world, "__SKV_SafeDispatchFor('A', function() error('two', 0) end)");
    run_lua(world, "LibComplain('three')", "@Lib/Later.lua");
    errors = lua_errors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].rfind("two\n", 0), 0u) << errors[0];
    EXPECT_EQ(errors[1].rfind("three\n", 0), 0u) << errors[1];
    EXPECT_EQ(evaluate(world, "COLLECTED .. ',' .. #SEEN"), "2,3");
    // The handler handed out and installed again is the collector itself, not a second layer.
    run_lua(world, "seterrorhandler(geterrorhandler()) geterrorhandler()('four')", "@Lib/Again.lua");
    EXPECT_EQ(lua_errors().size(), 1u);
    EXPECT_EQ(evaluate(world, "COLLECTED .. ',' .. #SEEN"), "3,4");

    // A failing handler still leaves the error in the log, once.
    run_lua(world, "seterrorhandler(function(e) error('handler fails') end)");
    run_lua(world, "__SKV_SafeDispatchFor('A', function() error('five', 0) end)");
    errors = lua_errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("five\n", 0), 0u) << errors[0];
    EXPECT_EQ(run_lua(world, "seterrorhandler(1)", "@A/x.lua"), "error: A/x.lua:1: Usage: seterrorhandler(errfunc)");
}

// A runaway handler of an event or a timer is stopped alone and named by its
// own file and line, though its message handler was stopped with it.
TEST_F(BootstrapCSkv, AScriptStoppedByTheTimeLimitNamesItsAddonsLine) {
    // The two loops differ: the event handler calls a method on each turn, while the timer's loop
    // is empty and calls nothing, so the stop can't depend on a call being made.
    load_addon("Looper", {{"Looper/Core.lua", R"(
        local f = CreateFrame("Frame")
        f:RegisterEvent("PLAYER_LOGIN")
        f:SetScript("OnEvent", function() while true do f:IsShown() end end)
        function LoopLater() C_Timer.After(0, function() while true do end end) end)"}});
    lua_errors();
    {
        // The braces bound the budget's lifetime: it is destroyed before the log is read and the
        // next step begins.
        ScriptDeadline budget(world.vm(), std::chrono::milliseconds(100));
        fire_game_event(world, default_engine_world_state(), "PLAYER_LOGIN");
    }
    auto errors = lua_errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Looper/Core.lua:4: Script ran past its time limit"), std::string::npos)
        << errors[0];

    run_lua(world, "LoopLater()");
    {
        ScriptDeadline budget(world.vm(), std::chrono::milliseconds(100));
        tick_simulation(world, 0.1, SimulationClockSpeed::Normal, true);
    }
    errors = lua_errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Looper/Core.lua:5: Script ran past its time limit"), std::string::npos)
        << errors[0];
}

// A handler spends a given time of the thread's processor with
// spin(milliseconds): the same share of its budget however busy the
// machine is.
void register_cpu_spin(World& world) {
    register_host_function(world.state(), "__test_cpu_ms", [](lua_State* L) -> HostResult {
        lua_pushnumber(L, std::chrono::duration<double, std::milli>(thread_cpu_time()).count());
        return 1;
    });
    // In a helper, ASSERT_EQ returns from the helper alone; the calling test is marked failed but
    // goes on.
    ASSERT_EQ(run_lua(world, "function spin(ms) local stop = __test_cpu_ms() + ms "
                             "while __test_cpu_ms() < stop do end end"),
              "nil");
}

// Each handler of a dispatch has a budget of its own: handlers that together
// take longer than one budget all run, and one that loops is still stopped,
// alone.
TEST_F(BootstrapCSkv, EachHandlerOfADispatchHasABudgetOfItsOwn) {
    register_cpu_spin(world);
    load_addon("Busy", {{"Busy/Core.lua", R"(
        BUSY = {}
        for i = 1, 4 do
            local f = CreateFrame("Frame")
            f:RegisterEvent("PLAYER_LOGIN")
            f:SetScript("OnEvent", function()
                if i == 3 then while true do end end
                spin(120)
                BUSY[#BUSY + 1] = i
            end)
        end)"}});
    lua_errors();
    {
        ScriptDeadline budget(world.vm(), std::chrono::milliseconds(200));
        fire_game_event(world, default_engine_world_state(), "PLAYER_LOGIN");
    }
    EXPECT_EQ(evaluate(world, "table.concat(BUSY, ' ')"), "1 2 4");
    auto errors = lua_errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Busy/Core.lua:7: Script ran past its time limit"), std::string::npos) << errors[0];
}

// What a handler calls counts within its own budget: a handler that fires
// events whose handlers together take longer is stopped, so no outside code
// runs on without end by handing its work to other handlers.
TEST_F(BootstrapCSkv, AHandlersBudgetCoversTheHandlersItCalls) {
    register_cpu_spin(world);
    // One inner handler needs 60 ms and would fit in 200 ms, but ten of them need 600 ms, so the
    // outer handler must be stopped before it sets OUTER_DONE.
    load_addon("Nest", {{"Nest/Core.lua", R"(
        NESTED = 0
        local inner = CreateFrame("Frame")
        inner:RegisterEvent("BAG_UPDATE")
        inner:SetScript("OnEvent", function() spin(60) NESTED = NESTED + 1 end)
        local outer = CreateFrame("Frame")
        outer:RegisterEvent("PLAYER_LOGIN")
        outer:SetScript("OnEvent", function()
            for _ = 1, 10 do __SKV_FireEvent("BAG_UPDATE") end
            OUTER_DONE = true
        end))"}});
    lua_errors();
    {
        ScriptDeadline budget(world.vm(), std::chrono::milliseconds(200));
        fire_game_event(world, default_engine_world_state(), "PLAYER_LOGIN");
    }
    EXPECT_EQ(evaluate(world, "OUTER_DONE"), "nil");
    EXPECT_LT(std::stoi(evaluate(world, "NESTED")), 10);
    EXPECT_FALSE(lua_errors().empty());
}

// Lua calls a message handler that a stop reaches, and every __gc, with its
// hooks off: a limit still stops a handler or a finalizer that loops, and
// the stop is named by the addon's line.
TEST_F(BootstrapCSkv, ALimitStopsALoopingMessageHandlerOrFinalizer) {
    // The three scripts loop in a message handler after an ordinary error, in one after a body
    // that was itself stopped, and in the finalizer of a collected proxy.
    for (const char* loop : {
             "xpcall(function() error('e') end, function() while true do end end)",
             "xpcall(function() while true do end end, function() while true do end end)",
             "local p = newproxy(true) getmetatable(p).__gc = function() while true do end end p = nil collectgarbage()",
         }) {
        lua_errors();
        std::string outcome;
        {
            ScriptDeadline budget(world.vm(), std::chrono::milliseconds(100));
            outcome = run_lua(world, loop, "@Loop/Core.lua");
        }
        // The stop may come back as the script's result or be logged as an error, so both are
        // joined before the search.
        for (const auto& error : lua_errors()) outcome += "\n" + error;
        EXPECT_NE(outcome.find("Loop/Core.lua:1: Script ran past its time limit"), std::string::npos) << loop << outcome;
    }
}

// A proxy's __gc runs, as ordinary code, after the collectgarbage that
// collected it or at the next tick; its metatable reads and writes as the
// game's. A message handler sees the stack the error was raised in.
TEST_F(BootstrapCSkv, AProxysFinalizerRunsAfterItsCollection) {
    // p must be set to nil, or the collection would leave the proxy alone. The finalizer receives
    // the proxy itself, hence userdata, and meta.__gc reads back as the same function that was
    // assigned. newproxy(p) makes a second proxy.
    EXPECT_EQ(run_lua(world, R"(
        local p = newproxy(true)
        local meta = getmetatable(p)
        local function gone(self) GONE = type(self) end
        meta.__index, meta.__gc = { x = 1 }, gone
        assert(p.x == 1 and getmetatable(p) == meta and meta.__gc == gone and newproxy(p) ~= p)
        p = nil
        collectgarbage()
        return GONE)"),
              "userdata");
    run_lua(world, "local p = newproxy(true) getmetatable(p).__gc = function() TICKED = true end");
    // This collection is started from C++, not by a script's collectgarbage, so the finalizer has
    // run by the end of the tick that follows.
    world.vm().collect_garbage();
    tick_simulation(world, 0.1, SimulationClockSpeed::Normal, true);
    EXPECT_EQ(evaluate(world, "TICKED"), "true");
    // Level 1 is the message handler and level 2 the function that raised, error itself. Seeing it
    // proves that the handler runs before the stack is unwound.
    EXPECT_EQ(run_lua(world, "return select(2, xpcall(function() error('e', 0) end, function(e) "
                             "return e .. ' ' .. debugstack(2, 1, 0) end))"),
              "e [C]: in function 'error'\n");
}

TEST_F(BootstrapCSkv, TaintAndSecureCalls) {
    // xpcall hands on extra arguments, a nil in the middle included, which is why the count is 3.
    // scrub keeps the number of values and turns the table into nil. securecall takes a global's
    // name as well as a function; an error inside it yields no values at all, but a wrong argument
    // type raises at the caller.
    std::vector<Case> cases = {
        {"return (function(...) return select('#', ...) end)(select(2, xpcall(function(...) return ... end, print, 1, nil, 3)))", "3"},
        {"return select(2, xpcall(function(a, b, c) return tostring(b) end, print, 1, nil, 3))", "nil"},
        {"return tostring(issecure())", "false"},
        {"return select('#', scrub('s', {}, nil))", "3"},
        {"return tostring(select(2, scrub('s', {}, nil)))", "nil"},
        {"local t = {} t.self = t local c = securecopy(t) return tostring(c.self == c and c ~= t)", "true"},
        {"function SecureTarget(a) return a + 1 end return securecall('SecureTarget', 1)", "2"},
        {"return select('#', securecall(function() error('x') end))", "0"},
        {"securecall(42)", "error: A/x.lua:1: Usage: securecall(function or name, ...)"},
        {"return tostring(C_CombatLog.DoesObjectMatchFilter(0x0511, 0x0511))", "true"},
        {"return tostring(C_Secrets.ShouldAurasBeSecret())", "false"},
    };
    for (const auto& c : cases) EXPECT_EQ(run_lua(world, c.expression, "@A/x.lua"), c.expected) << c.expression;
    run_lua(world, "function BlizzProbe() return issecure() end", "@Blizzard_Thing/Probe.lua");
    // The chunk names decide: the same question asked from A/x.lua is answered false, and here a
    // Blizzard_Thing function called from host.cpp answers true.
    EXPECT_EQ(run_lua(world, "return tostring(BlizzProbe())", "=host.cpp:1:1"), "true");
    EXPECT_EQ(run_lua(world, "securecall(function() forceinsecure() end) return tostring(issecure())", "=host.cpp:1:1"),
              "true");
    EXPECT_EQ(run_lua(world, "return tostring(__SKV_SecureBoundary(issecure))", "@A/x.lua"), "true");
    // A handler that secure code set on an addon's frame runs through the boundary.
    run_lua(world, "function SecureHandler(self) HANDLER_SECURE = issecure() end", "@Blizzard_Thing/Template.lua");
    // The note marks the handler as set by secure code. The event is then fired from an addon's
    // chunk, and the handler still has to run as secure.
    run_lua(world, R"(
        local frame = { _addon = "A", _scripts = { OnEvent = SecureHandler } }
        __SKV_NoteScriptTaint(frame, SecureHandler, true)
        __SKV_RegisterFrameEvent(frame, "SECURE_PING"))", "@A/x.lua");
    run_lua(world, "C_SKV.FireEvent('SECURE_PING')", "@A/x.lua");
    EXPECT_EQ(evaluate(world, "HANDLER_SECURE"), "true");
    // Variables come in order of declaration, and Lua's internal loop variables are left out of
    // the list.
    EXPECT_EQ(run_lua(world, "local n = 5 for i = 1, 1 do R = debuglocals(1) end return R", "@A/x.lua"), "n = 5\ni = 1");
}

// Each entry is a secure call of its own: an error in one is reported and
// the rest still run, a callee's forceinsecure stays inside, and the error's
// stack shows the range call where the addon made it.
TEST_F(BootstrapCSkv, SecureExecuteRangeCallsEveryEntrySecurely) {
    // The callback gets index, value and the extra argument. Entry 2 raises, so the sum is 1 * 1 *
    // 10 + 3 * 3 * 10 = 100.
    EXPECT_EQ(run_lua(world, R"(
        SUM = 0
        secureexecuterange({ 1, 2, 3 }, function(k, v, x)
          if v == 2 then error("boom") end
          SUM = SUM + k * v * x
        end, 10)
        return SUM)",
                      "@A/range.lua"),
              "100");
    auto errors = lua_errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("A/range.lua:4: boom"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("in function 'secureexecuterange'\n\tA/range.lua:3: in main chunk"), std::string::npos)
        << errors[0];
    EXPECT_EQ(run_lua(world,
                      "function RangeTarget(k, v) RANGE = (RANGE or 0) + v end "
                      "secureexecuterange({ 4, 5 }, 'RangeTarget') return RANGE",
                      "@A/x.lua"),
              "9");
    EXPECT_EQ(run_lua(world, "secureexecuterange({ 1 }, function() forceinsecure() end) return tostring(issecure())",
                      "=host.cpp:1:1"),
              "true");
}

TEST_F(BootstrapCSkv, CpuAndMemoryFigures) {
    EXPECT_EQ(evaluate(world, "GetAddOnCPUUsage('Nobody')"), "0");
    EXPECT_EQ(evaluate(world, "C_AddOnProfiler.GetApplicationMetric()"), "0");
    // Each dispatch is charged to the name it is given, with at least 2 ms spent. The memory
    // figure is written straight into its table, and the reset of processor times further down
    // leaves it at 12.
    run_lua(world, R"(
        local function spin() local t = __host_precise_ms() while __host_precise_ms() - t < 2 do end end
        __SKV_SafeDispatchFor("A", spin)
        __SKV_SafeDispatchFor("Blizzard_X", spin)
        __SKV_ADDON_MEM_KB.A = 12)");
    EXPECT_EQ(evaluate(world, "GetAddOnCPUUsage('A') >= 2"), "true");
    // Blizzard_X isn't counted in the overall figure, which equals A's alone, but it is part of
    // the application figure, which is therefore larger.
    EXPECT_EQ(evaluate(world, "C_AddOnProfiler.GetOverallMetric() == GetAddOnCPUUsage('A')"), "true");
    EXPECT_EQ(evaluate(world, "C_AddOnProfiler.GetApplicationMetric() > C_AddOnProfiler.GetOverallMetric()"), "true");
    run_lua(world, "ResetCPUUsage()");
    EXPECT_EQ(evaluate(world, "GetAddOnCPUUsage('A')"), "0");
    EXPECT_EQ(evaluate(world, "GetAddOnMemoryUsage('A')"), "12");
    // The sample's label starts with Event:, and GetEventCPUUsage finds it by the bare event name,
    // with one call counted.
    world.record_cpu_sample("Event: PLAYER_LOGIN", 3.5, 0);
    EXPECT_EQ(run_lua(world, "local ms, calls = GetEventCPUUsage('PLAYER_LOGIN') return ms .. '/' .. calls"), "3.5/1");
}

}  // namespace
}  // namespace skv::lua
