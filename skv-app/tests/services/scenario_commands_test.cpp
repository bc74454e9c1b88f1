// The Scenarios and Fake players tabs' commands on a headless App whose
// workspace is one small addon that records the events it sees.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "skv/app/loading/loading.h"
#include "skv/app/model/app.h"
#include "skv/app/model/fake_player_actions.h"
#include "skv/app/model/loadouts.h"
#include "skv/app/model/world_actions.h"
#include "skv/lua/vm/lua_calls.h"
#include "skv/lua/world/world.h"
#include "event_recorder_fixture.h"
#include "test_support.h"

namespace skv {
namespace {


using ScenarioCommands = test::EventRecorderTest;

TEST_F(ScenarioCommands, PlayerEditsWriteEveryFieldAndFollowUpOnlyWhatChanged) {
    struct Case {
        PlayerEdits edits;
        const char* events;
        bool identity_in_lua;
    };
    const Case cases[] = {
        {{false, false, false}, "", false},
        {{true, false, false}, "", true},
        {{false, true, false}, "UNIT_HEALTH:player;", true},
        {{false, false, true}, "UNIT_POWER_UPDATE:player,{};", true},
        {{false, true, true}, "UNIT_HEALTH:player;UNIT_POWER_UPDATE:player,{};", true},
    };
    std::uint32_t level = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.events);
        const std::string before = answer("UnitName('player')");
        UnitState player = app_->world_state().player;
        player.name = "Jaina" + std::to_string(level);
        player.class_name = "MAGE";
        player.level = ++level;
        player.health_pct = 40;
        player.power_pct = 60;
        edit_player(*app_, player, "Kul Tiras", c.edits);
        const EngineWorldState& state = app_->world_state();
        EXPECT_EQ(state.player.name, player.name);
        EXPECT_EQ(state.player.class_name, "MAGE");
        EXPECT_EQ(state.player.level, level);
        EXPECT_EQ(state.player.health_pct, 40);
        EXPECT_EQ(state.player.power_pct, 60);
        EXPECT_EQ(state.realm_name, "Kul Tiras");
        // The power event carries the token the world answers for the player now.
        const std::string token = answer("select(2, UnitPowerType('player')) or ''");
        EXPECT_EQ(seen(), fmt::format(fmt::runtime(c.events), token));
        EXPECT_EQ(answer("UnitName('player')"), c.identity_in_lua ? player.name : before);
    }
}

TEST_F(ScenarioCommands, TargetHealthFiresForTheTargetAndNeedsOne) {
    set_target_health(*app_, 30);
    EXPECT_FALSE(app_->world_state().target);
    EXPECT_EQ(seen(), "");

    set_target(*app_, "Ragnaros", 63);
    seen();
    set_target_health(*app_, 30);
    ASSERT_TRUE(app_->world_state().target);
    EXPECT_EQ(app_->world_state().target->health_pct, 30);
    EXPECT_EQ(seen(), "UNIT_HEALTH:target;");
    EXPECT_EQ(app_->dev_log.entries.back().text, "Fired UNIT_HEALTH (\"target\").");
}

TEST_F(ScenarioCommands, NetworkLatencyIsWhatGetNetStatsAnswersWithoutAnEvent) {
    set_network_latency(*app_, NetworkState{40, 85});
    EXPECT_EQ(app_->world_state().network, (NetworkState{40, 85}));
    EXPECT_EQ(answer("select(3, GetNetStats()) .. ',' .. select(4, GetNetStats())"), "40,85");
    EXPECT_EQ(seen(), "");
}

TEST_F(ScenarioCommands, AuctionResultsAreAddedRemovedByIndexAndClearedSilently) {
    const auto& results = app_->world_state().auction_house.browse_results;
    add_auction_result(*app_, AuctionBrowseResult{2589, 0, 150, 20, false});
    add_auction_result(*app_, AuctionBrowseResult{19019, 80, 990000, 1, false});
    add_auction_result(*app_, AuctionBrowseResult{6948, 0, 1, 1, false});
    remove_auction_result(*app_, 1);
    remove_auction_result(*app_, 5);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].item_id, 2589u);
    EXPECT_EQ(results[1].item_id, 6948u);
    clear_auction_results(*app_);
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(seen(), "");
}

TEST_F(ScenarioCommands, TypedReplyStaysWithItsWaitingMessage) {
    auto& inbox = app_->messages.fake_player_inbox;
    inbox.push_back(FakePlayerInboxEntry{"Thrall", {}, ""});
    inbox.push_back(FakePlayerInboxEntry{"Jaina", {}, ""});
    set_awaiting_reply_text(*app_, 1, "ack 2");
    set_awaiting_reply_text(*app_, 2, "lost");
    EXPECT_EQ(inbox[0].reply, "");
    EXPECT_EQ(inbox[1].reply, "ack 2");
}

TEST_F(ScenarioCommands, PickingACharacterSwitchesToItsLoadoutAndReloadsAsIt) {
    CharacterRecord thrall;
    thrall.name = "Thrall";
    thrall.realm = "Draenor";
    thrall.class_file = "SHAMAN";
    thrall.level = 70;
    app_->companion.recorded_characters.push_back(thrall);
    set_loadout_choice(*app_, LoadoutChoice::workspace());
    const std::size_t mark = app_->dev_log.entries.size();

    pick_recorded_character(*app_, std::string("Thrall-Draenor"));
    EXPECT_EQ(app_->prefs.character, "Thrall-Draenor");
    EXPECT_EQ(active_loadout_choice(*app_), LoadoutChoice::character());
    ASSERT_TRUE(app_->world_state().character);
    EXPECT_EQ(app_->world_state().character->name, "Thrall");
    EXPECT_EQ(answer("UnitName('player')"), "Thrall");
    bool reloaded = false;
    for (std::size_t i = mark; i < app_->dev_log.entries.size(); ++i) {
        reloaded |= app_->dev_log.entries[i].text.starts_with("character picked -> Rebuilt");
    }
    EXPECT_TRUE(reloaded);

    set_loadout_choice(*app_, LoadoutChoice::workspace());
    pick_recorded_character(*app_, std::nullopt);
    EXPECT_FALSE(app_->prefs.character);
    EXPECT_FALSE(app_->world_state().character);
    EXPECT_EQ(active_loadout_choice(*app_), LoadoutChoice::workspace());
}

}  // namespace
}  // namespace skv
