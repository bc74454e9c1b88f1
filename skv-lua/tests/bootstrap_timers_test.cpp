#include <gtest/gtest.h>

#include "bootstrap_test_support.h"

namespace skv::lua {
namespace {

using testing::Case;
using testing::evaluate;
using testing::run_lua;

class BootstrapTimers : public ::testing::Test {
protected:
    World world{std::string(bootstrap_source())};
};

TEST_F(BootstrapTimers, ATickerFiresAtMostOncePerTick) {
    run_lua(world, "N = 0 C_Timer.NewTicker(1, function() N = N + 1 end, 3)");
    run_lua(world, "C_SKV.AdvanceTime(10, 1)");
    EXPECT_EQ(evaluate(world, "N"), "3");
    EXPECT_EQ(evaluate(world, "#__SKV_TIMERS"), "0");
    run_lua(world, "M = 0 C_Timer.NewTicker(1, function() M = M + 1 end, 3)");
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
    run_lua(world, "__SKV_TickSimulation(1)");
    run_lua(world, "__SKV_TickSimulation(1)");
    EXPECT_EQ(evaluate(world, "table.concat(ORDER, ',')"), "late,early,self");
    EXPECT_EQ(evaluate(world, "SELF:IsCancelled()"), "true");
}

TEST_F(BootstrapTimers, ATimerMadeInACallbackWaitsForTheNextTick) {
    run_lua(world, "HITS = 0 C_Timer.After(0, function() C_Timer.After(0, function() HITS = HITS + 1 end) end)");
    run_lua(world, "__SKV_TickSimulation(0.016)");
    EXPECT_EQ(evaluate(world, "HITS"), "0");
    run_lua(world, "__SKV_TickSimulation(0.016)");
    EXPECT_EQ(evaluate(world, "HITS"), "1");
    EXPECT_EQ(evaluate(world, "GetTickTime()"), "0.016");
}

TEST_F(BootstrapTimers, ATimerIsChargedToTheAddonThatMadeIt) {
    run_lua(world, "__SKV_CURRENT_LOADING_ADDON = 'A' C_Timer.After(0, function() OWNER = __SKV_CurrentAddon() end) __SKV_CURRENT_LOADING_ADDON = nil");
    run_lua(world, "__SKV_TickSimulation(0.1)");
    EXPECT_EQ(evaluate(world, "OWNER"), "A");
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
    EXPECT_EQ(run_lua(world, "local k, t = MAP:GetNextSignal() return k .. t"), "a1001");
    EXPECT_EQ(evaluate(world, "__SKV_SignalMapsWork()"), "1");
    run_lua(world, "__SKV_TickSimulation(2)");
    EXPECT_EQ(evaluate(world, "table.concat(FIRED, ',')"), "a");
    EXPECT_EQ(evaluate(world, "MAP:GetSignalCount()"), "1");
    run_lua(world, "MAP:CancelAllSignals()");
    EXPECT_EQ(evaluate(world, "__SKV_SignalMapsWork()"), "nil");
}

// One addon's map with keys of mixed types must not stop the tick for the
// timers and maps of every other addon.
TEST_F(BootstrapTimers, SignalMapsWithMixedKeysKeepTheTickGoing) {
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
    EXPECT_EQ(run_lua(world, "return type(__SKV_TickSimulation(2)) == 'number' and 'ticked'"), "ticked");
    EXPECT_EQ(evaluate(world, "table.concat(FIRED, ',')"), "boolean,number,number,string,table");
    EXPECT_EQ(evaluate(world, "OTHER_RAN"), "true");
    EXPECT_EQ(run_lua(world, "MIXED:SignalAt('x', 'soon')"),
              "error: console:1: bad argument #2 to 'SignalAt' (number expected, got string)");
    EXPECT_EQ(evaluate(world, "MIXED:HasSignal('x')"), "false");
    run_lua(world, "MIXED:SignalAt('y', '1003')");
    EXPECT_EQ(evaluate(world, "MIXED:GetSignalTime('y')"), "1003");
}

TEST_F(BootstrapTimers, AddonMessagesLoopBack) {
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
    EXPECT_EQ(evaluate(world, "table.concat(GOT, ';')"), "ABC|hi|WHISPER|Me-ArgentDawnEU;ABC|yo|PARTY|Me-ArgentDawnEU");
    EXPECT_EQ(evaluate(world, "table.concat(C_ChatInfo.GetRegisteredAddonMessagePrefixes(), ',')"), "ABC,ZED");
    EXPECT_EQ(evaluate(world, "C_SKV.ReceiveAddonMessage('NOPE', 'x', 'PARTY', 'Them')"), "false");
    auto messages = world.take_pending_addon_messages();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0].direction, AddonMessageDirection::Sent);
    EXPECT_EQ(messages[0].chat_type, "RAID");
    EXPECT_EQ(messages[1].target, "Other");
    EXPECT_EQ(messages[2].target, "");
    EXPECT_EQ(messages[3].direction, AddonMessageDirection::Dropped);
    EXPECT_EQ(messages[3].reason, std::optional<std::string>("prefix not registered"));
}

}  // namespace
}  // namespace skv::lua
