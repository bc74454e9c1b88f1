/*
 * Schedules Lua callbacks in a world built from the bootstrap, moves its clock by hand and reads
 * back what ran. Nothing fires between the ticks a test asks for, so results don't depend on real
 * time. Each snippet is a chunk of its own, so what a callback records goes into globals that a
 * later `evaluate` reads. `run_lua` gives errors back as text, so where a test ignores its answer,
 * a snippet that failed shows up only in the checks after it.
 */
#include <gtest/gtest.h>

#include "bootstrap_test_support.h"

namespace skv::lua {
namespace {

using testing::Case;
using testing::evaluate;
using testing::run_lua;

// GoogleTest makes a new fixture for each test, so timers, globals and the clock start afresh with
// the world.
class BootstrapTimers : public ::testing::Test {
protected:
    World world{std::string(bootstrap_source())};
};

TEST_F(BootstrapTimers, ATickerFiresAtMostOncePerTick) {
    run_lua(world, "N = 0 C_Timer.NewTicker(1, function() N = N + 1 end, 3)");
    // Ten seconds in steps of one: the ticker fires on three ticks, uses up its three iterations
    // and leaves the timer list.
    run_lua(world, "C_SKV.AdvanceTime(10, 1)");
    EXPECT_EQ(evaluate(world, "N"), "3");
    EXPECT_EQ(evaluate(world, "#__SKV_TIMERS"), "0");
    run_lua(world, "M = 0 C_Timer.NewTicker(1, function() M = M + 1 end, 3)");
    // The same ten seconds as a single tick: ten intervals have passed, yet the ticker fires once
    // and doesn't catch up.
    run_lua(world, "C_SKV.AdvanceTime(10, 10)");
    EXPECT_EQ(evaluate(world, "M"), "1");
}

TEST_F(BootstrapTimers, TimersFireInCreationOrderAndCancelAtOnce) {
    run_lua(world, R"(
        ORDER = {}
        C_Timer.After(0.5, function() ORDER[#ORDER + 1] = "late" end)
        C_Timer.After(0.1, function() ORDER[#ORDER + 1] = "early" end)
        SELF = C_Timer.NewTicker(0.1, function(t) ORDER[#ORDER + 1] = "self" t:Cancel() end)
        C_Timer.NewTicker(0.1, function() ORDER[#ORDER + 1] = "never" end, 0))");
    // One second makes all the delays due in the same tick, so "late" runs before "early" because
    // it was created first. The second tick shows that the ticker cancelled from its own callback
    // stays silent, and the one made with 0 iterations runs in neither.
    run_lua(world, "__SKV_TickSimulation(1)");
    run_lua(world, "__SKV_TickSimulation(1)");
    EXPECT_EQ(evaluate(world, "table.concat(ORDER, ',')"), "late,early,self");
    EXPECT_EQ(evaluate(world, "SELF:IsCancelled()"), "true");
}

TEST_F(BootstrapTimers, ATimerMadeInACallbackWaitsForTheNextTick) {
    run_lua(world, "HITS = 0 C_Timer.After(0, function() C_Timer.After(0, function() HITS = HITS + 1 end) end)");
    // The outer callback runs in this tick and adds a timer with no delay. That one must wait, or
    // a callback that keeps rescheduling itself with 0 would never let the tick end.
    run_lua(world, "__SKV_TickSimulation(0.016)");
    EXPECT_EQ(evaluate(world, "HITS"), "0");
    run_lua(world, "__SKV_TickSimulation(0.016)");
    EXPECT_EQ(evaluate(world, "HITS"), "1");
    EXPECT_EQ(evaluate(world, "GetTickTime()"), "0.016");
}

TEST_F(BootstrapTimers, ATimerIsChargedToTheAddonThatMadeIt) {
    // The loading addon is cleared again before the tick, so the owner seen in the callback can
    // come only from what was noted when the timer was made.
    run_lua(world, "__SKV_CURRENT_LOADING_ADDON = 'A' C_Timer.After(0, function() OWNER = __SKV_CurrentAddon() end) __SKV_CURRENT_LOADING_ADDON = nil");
    run_lua(world, "__SKV_TickSimulation(0.1)");
    EXPECT_EQ(evaluate(world, "OWNER"), "A");
    // Asks only that an entry exists, since so short a callback may measure as next to nothing.
    EXPECT_EQ(evaluate(world, "__SKV_ADDON_CPU_MS.A ~= nil"), "true");
}

TEST_F(BootstrapTimers, SignalMapsFireByTimeThenKey) {
    run_lua(world, R"(
        FIRED = {}
        MAP = C_Timer.NewTimedSignalMap(function(key)
          FIRED[#FIRED + 1] = key
          if key == "a" then MAP:CancelSignal("b") end
        end)
        MAP:SignalAfter("b", 1)
        MAP:SignalAfter("a", 1)
        MAP:SignalAfter("c", 5))");
    // Both signals are due at 1001, one second after a clock that reads 1000, and the tie goes to
    // the smaller key although "b" was added first.
    EXPECT_EQ(run_lua(world, "local k, t = MAP:GetNextSignal() return k .. t"), "a1001");
    EXPECT_EQ(evaluate(world, "__SKV_SignalMapsWork()"), "1");
    // The clock reaches 1002, so "a" and "b" are both due. "a" runs first and cancels "b", which
    // must then not fire in the same tick; "c", due at 1005, is the one signal left.
    run_lua(world, "__SKV_TickSimulation(2)");
    EXPECT_EQ(evaluate(world, "table.concat(FIRED, ',')"), "a");
    EXPECT_EQ(evaluate(world, "MAP:GetSignalCount()"), "1");
    run_lua(world, "MAP:CancelAllSignals()");
    EXPECT_EQ(evaluate(world, "__SKV_SignalMapsWork()"), "nil");
}

// One addon's map with keys of mixed types must not stop the tick for the
// timers and maps of every other addon.
TEST_F(BootstrapTimers, SignalMapsWithMixedKeysKeepTheTickGoing) {
    // All five signals are due at the same time, so their order rests on the keys alone. Lua's `<`
    // raises an error between a number and a string or between two booleans, so keys of different
    // types have to be ordered by type name first: boolean, number, string, table.
    run_lua(world, R"(
        FIRED = {}
        local tableKey = {}
        MIXED = C_Timer.NewTimedSignalMap(function(key) FIRED[#FIRED + 1] = type(key) end)
        MIXED:SignalAfter("b", 1)
        MIXED:SignalAfter(2, 1)
        MIXED:SignalAfter(tableKey, 1)
        MIXED:SignalAfter(true, 1)
        MIXED:SignalAfter(1, 1)
        OTHER_RAN = false
        C_Timer.After(0.5, function() OTHER_RAN = true end))");
    EXPECT_EQ(evaluate(world, "(MIXED:GetNextSignal())"), "true");
    // An error in the tick would come back as "error: ..." in place of 'ticked'.
    EXPECT_EQ(run_lua(world, "__SKV_TickSimulation(2) return 'ticked'"), "ticked");
    EXPECT_EQ(evaluate(world, "table.concat(FIRED, ',')"), "boolean,number,number,string,table");
    EXPECT_EQ(evaluate(world, "OTHER_RAN"), "true");
    EXPECT_EQ(run_lua(world, "MIXED:SignalAt('x', 'soon')"),
              "error: console:1: bad argument #2 to 'SignalAt' (number expected, got string)");
    EXPECT_EQ(evaluate(world, "MIXED:HasSignal('x')"), "false");
    // A string that converts to a number is accepted as a time, as Lua's own functions do; 'soon'
    // above does not convert, and its refusal left no signal behind.
    run_lua(world, "MIXED:SignalAt('y', '1003')");
    EXPECT_EQ(evaluate(world, "MIXED:GetSignalTime('y')"), "1003");
}

TEST_F(BootstrapTimers, AddonMessagesLoopBack) {
    // Drains what is already pending so that the count of four below covers this test alone.
    world.take_pending_addon_messages();
    run_lua(world, R"(
        __SKV_WORLD_STATE.playerName = "Me"
        __SKV_WORLD_STATE.realmName = "Argent Dawn-EU"
        GOT = {}
        __SKV_RegisterEventCallback("CHAT_MSG_ADDON", function(event, prefix, text, chatType, sender)
          GOT[#GOT + 1] = prefix .. "|" .. text .. "|" .. chatType .. "|" .. sender
        end)
        C_ChatInfo.SendAddonMessage("NOPE", "x")
        C_ChatInfo.RegisterAddonMessagePrefix("ZED")
        C_ChatInfo.RegisterAddonMessagePrefix("ABC")
        C_ChatInfo.SendAddonMessage("ABC", "hi", "WHISPER", "Other")
        C_ChatInfo.SendAddonMessage("ABC", "yo", "PARTY", "Other"))");
    // The unregistered "NOPE" is not delivered. The sender is the player with the realm's space
    // and hyphen removed: "Argent Dawn-EU" becomes "ArgentDawnEU".
    EXPECT_EQ(evaluate(world, "table.concat(GOT, ';')"), "ABC|hi|WHISPER|Me-ArgentDawnEU;ABC|yo|PARTY|Me-ArgentDawnEU");
    EXPECT_EQ(evaluate(world, "table.concat(C_ChatInfo.GetRegisteredAddonMessagePrefixes(), ',')"), "ABC,ZED");
    EXPECT_EQ(evaluate(world, "C_SKV.ReceiveAddonMessage('NOPE', 'x', 'PARTY', 'Them')"), "false");
    auto messages = world.take_pending_addon_messages();
    // Three sent messages, "NOPE" among them, and the incoming one that was dropped. The first was
    // sent without a chat type and is recorded as "RAID"; the target is kept for the whisper and
    // left empty for the party message.
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0].direction, AddonMessageDirection::Sent);
    EXPECT_EQ(messages[0].chat_type, "RAID");
    EXPECT_EQ(messages[1].target, "Other");
    EXPECT_EQ(messages[2].target, "");
    EXPECT_EQ(messages[3].direction, AddonMessageDirection::Dropped);
    EXPECT_EQ(messages[3].reason, std::optional<std::string>("prefix not registered"));
}

// The game's C_Timer refuses a callback that isn't a function at the call,
// with a usage error at the caller's line (a tail call's too), rather than
// storing it to fail at a later tick in the program's own file. Nothing is
// kept of a refused call, so the next ticks run clean.
TEST_F(BootstrapTimers, ACallbackThatIsNotAFunctionIsRefusedAtTheCall) {
    const Case cases[] = {
        {"C_Timer.After(0.1, nil)", "Usage: C_Timer.After(seconds, callback)"},
        {"C_Timer.After(0.1)", "Usage: C_Timer.After(seconds, callback)"},
        {"C_Timer.After(0, 'print')", "Usage: C_Timer.After(seconds, callback)"},
        {"C_Timer.NewTicker(0.1, 'x', 1)", "Usage: C_Timer.NewTicker(seconds, callback [, iterations])"},
        {"C_Timer.NewTicker(0.1, {})", "Usage: C_Timer.NewTicker(seconds, callback [, iterations])"},
        {"C_Timer.NewTimer(0.1, 'x')", "Usage: C_Timer.NewTimer(seconds, callback)"},
        {"C_Timer.NewTimedSignalMap(nil)", "Usage: C_Timer.NewTimedSignalMap(callback)"},
        {"RunNextFrame(5)", "Usage: RunNextFrame(callback)"},
    };
    for (const Case& c : cases) {
        // Runs each call as a plain statement and as a tail call. In Lua 5.1 a tail call gives up
        // the caller's frame, which is where the line number would come from.
        for (const std::string form : {"", "return "}) {
            // The call sits on the chunk's second line, hence ":2:" in the expected text. The "@"
            // marks the chunk name as a file name and is not shown in messages.
            EXPECT_EQ(run_lua(world,
                              "local function schedule()\n  " + form + c.expression +
                                  "\nend\nlocal ok, answer = pcall(schedule)\nreturn answer",
                              "@Demo/schedule.lua"),
                      "Demo/schedule.lua:2: " + c.expected)
                << form << c.expression;
        }
    }
    EXPECT_EQ(evaluate(world, "#__SKV_TIMERS"), "0");
    run_lua(world, "C_SKV.AdvanceTime(1)");
    EXPECT_TRUE(world.take_pending_log_records().empty());

    // A function (Lua's or C's) is taken as ever.
    run_lua(world, "HITS = 0 C_Timer.After(0, function() HITS = HITS + 1 end) C_Timer.NewTimer(0, tostring) "
                   "C_Timer.NewTicker(0, function() HITS = HITS + 1 end, 1) RunNextFrame(function() HITS = HITS + 1 end)");
    run_lua(world, "C_SKV.AdvanceTime(0.1)");
    // Four callbacks were scheduled but `tostring` counts nothing, which leaves three hits.
    EXPECT_EQ(evaluate(world, "HITS"), "3");
}

}  // namespace
}  // namespace skv::lua
