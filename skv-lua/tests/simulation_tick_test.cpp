#include "skv/lua/world/simulation_tick.h"

#include <gtest/gtest.h>

#include "bootstrap_test_support.h"
#include "skv/lua/load/login_sequence.h"

namespace skv::lua {
namespace {

using testing::evaluate;
using testing::run_lua;

class SimulationTick : public ::testing::Test {
protected:
    World world{std::string(bootstrap_source())};
    EngineWorldState state;

    void SetUp() override {
        // A tick that reports how many callbacks it fired: FIRE of them.
        ASSERT_EQ(run_lua(world, "FIRE = 0 CLOCK = 1000 function __SKV_TickSimulation(dt) CLOCK = CLOCK + dt "
                                 "return FIRE end"),
                  "nil");
    }

    double clock() { return std::stod(evaluate(world, "CLOCK")); }
};

TEST_F(SimulationTick, ScalesTheDeltaByTheClockSpeed) {
    EXPECT_EQ(tick_simulation(world, 0.1, SimulationClockSpeed::Quarter, false), 0u);
    EXPECT_DOUBLE_EQ(world.simulated_time(), 0.025);
    EXPECT_DOUBLE_EQ(clock(), 1000.025);
    tick_simulation(world, 0.5, SimulationClockSpeed::Paused, false);
    EXPECT_DOUBLE_EQ(world.simulated_time(), 0.025);
    EXPECT_DOUBLE_EQ(clock(), 1000.025);
    tick_simulation(world, 0.0166, SimulationClockSpeed::Paused, true);
    EXPECT_DOUBLE_EQ(world.simulated_time(), 0.025 + 0.0166);
    tick_simulation(world, 1, SimulationClockSpeed::Normal, false);
    EXPECT_DOUBLE_EQ(clock(), 1001.0416);
}

TEST_F(SimulationTick, SamplesOnlyATickThatFiredSomething) {
    tick_simulation(world, 0.1, SimulationClockSpeed::Normal, false);
    EXPECT_FALSE(world.cpu_samples().samples().contains("OnUpdate + C_Timer Tick"));
    ASSERT_EQ(run_lua(world, "FIRE = 2"), "nil");
    EXPECT_EQ(tick_simulation(world, 0.1, SimulationClockSpeed::Normal, false), 2u);
    EXPECT_EQ(world.cpu_samples().samples().at("OnUpdate + C_Timer Tick").calls, 1u);
    ASSERT_EQ(run_lua(world, "FIRE = -1"), "nil");
    EXPECT_EQ(tick_simulation(world, 0.1, SimulationClockSpeed::Normal, false), 0u);
    ASSERT_EQ(run_lua(world, "__SKV_TickSimulation = nil"), "nil");
    EXPECT_EQ(tick_simulation(world, 0.1, SimulationClockSpeed::Normal, false), 0u);
    EXPECT_DOUBLE_EQ(world.simulated_time(), 0.4);
}

TEST_F(SimulationTick, ReadsScheduledWork) {
    ASSERT_EQ(run_lua(world, "function __SKV_ScheduledWork() return 1, 2.5 end"), "nil");
    EXPECT_EQ(run_scheduled_work(world), (ScheduledWork{true, 2.5}));
    ASSERT_EQ(run_lua(world, "function __SKV_ScheduledWork() return false, nil end"), "nil");
    EXPECT_EQ(run_scheduled_work(world), (ScheduledWork{false, std::nullopt}));
    ASSERT_EQ(run_lua(world, "function __SKV_ScheduledWork() error('x') end"), "nil");
    EXPECT_EQ(run_scheduled_work(world), (ScheduledWork{false, std::nullopt}));
}

TEST_F(SimulationTick, ChatAndAddonMessagesSeeTheSyncedMirror) {
    ASSERT_EQ(run_lua(world, "function __SKV_FireChatEvent(e, t, s, g) CHAT = e .. '|' .. t .. '|' .. s .. '|' .. "
                             "tostring(g) .. '|' .. __SKV_WORLD_STATE.fakePlayers[1].guid end "
                             "function __SKV_ReceiveAddonMessage(p, t, c, s, tg) MSG = table.concat({p, t, c, s, tg}, "
                             "'|') .. '|' .. __SKV_WORLD_STATE.money error('handler') end"),
              "nil");
    state.fake_players = {new_fake_player("Ann", "Elsewhere", "MAGE")};
    state.money_copper = 9;
    fire_chat_event(world, state, "CHAT_MSG_WHISPER", "hi", "Ann-Elsewhere");
    EXPECT_EQ(evaluate(world, "CHAT"), "CHAT_MSG_WHISPER|hi|Ann-Elsewhere|nil|Player-0000-00000002");
    deliver_addon_message(world, state, "UNKNOWN", "x", "WHISPER", "Ann", "");
    EXPECT_EQ(evaluate(world, "MSG"), "UNKNOWN|x|WHISPER|Ann||9");
    EXPECT_EQ(world.cpu_samples().samples().at("Event: CHAT_MSG_ADDON").calls, 1u);
    EXPECT_EQ(world.cpu_samples().samples().at("Event: CHAT_MSG_WHISPER").calls, 1u);
}

TEST_F(SimulationTick, ANoticeIsShownOnlyWhenTheChatFrameTakesIt) {
    EXPECT_FALSE(post_chat_notice(world, "hello", 1, 1, 0));
    ASSERT_EQ(run_lua(world, "function __SKV_ChatNotice(t, r, g, b) NOTICE = t .. r .. g .. b return true end"), "nil");
    EXPECT_TRUE(post_chat_notice(world, "hello", 1, 0.5f, 0));
    EXPECT_EQ(evaluate(world, "NOTICE"), "hello10.50");
}

TEST_F(SimulationTick, GameEventsSyncTheMirrorAndCountTheirSample) {
    ASSERT_EQ(run_lua(world, "function __SKV_FireEvent(e) SEEN = e .. __SKV_WORLD_STATE.money end"), "nil");
    state.money_copper = 4;
    fire_game_event(world, state, "PLAYER_MONEY");
    EXPECT_EQ(evaluate(world, "SEEN"), "PLAYER_MONEY4");
    EXPECT_EQ(world.cpu_samples().samples().at("Event: PLAYER_MONEY").calls, 1u);
}

}  // namespace
}  // namespace skv::lua
