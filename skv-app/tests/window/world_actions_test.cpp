// The world panels' actions on a headless App with a small workspace addon
// that records the events it sees.
#include "skv/app/model/world_actions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <limits>

#include "event_recorder_fixture.h"
#include "frame_loop/frame_windows.h"
#include "headless_gui.h"
#include "item_id_watch.h"
#include "side_tabs/scenarios_tab/scenarios_tab.h"
#include "skv/app/model/fake_player_actions.h"
#include "skv/app/model/saved_variables_actions.h"
#include "skv/lua/world/world_operations.h"
#include "skv/app/loading/loading.h"
#include "skv/app/model/app.h"
#include "skv/app/model/simulation_actions.h"
#include "skv/core/world_state.h"
#include "skv/lua/vm/lua_calls.h"
#include "skv/lua/world/world.h"
#include "temp_folder.h"
#include "test_support.h"
#include "window_panels_fixture.h"

namespace skv {
namespace {

namespace fs = std::filesystem;

// Adds a view of the dev log to the event recorder. The tests check two trails: app_->dev_log for
// what the app reports, and seen() for what the addon received. Each seen() call returns only the
// events since the previous one, so its calls must stay in step with the actions.
class WorldActions : public test::EventRecorderTest {
protected:
    // Take the mark from entries.size() before the action. With nothing logged since then, the
    // result is empty.
    std::vector<std::string> lines_since(std::size_t mark) const {
        std::vector<std::string> lines;
        for (std::size_t i = mark; i < app_->dev_log.entries.size(); ++i) lines.push_back(app_->dev_log.entries[i].text);
        return lines;
    }
};

TEST_F(WorldActions, ProtectedCallEntersCombatFirstAndShowsTheConsole) {
    // Starts on another tab, so that finding the console active below proves the call switched to
    // it.
    app_->prefs.active_bottom_tab = BottomTab::Comms;
    const std::size_t mark = app_->dev_log.entries.size();
    protected_call_in_combat(*app_);
    EXPECT_TRUE(app_->world_state().in_combat_lockdown);
    EXPECT_EQ(app_->prefs.active_bottom_tab, BottomTab::DevLogConsole);
    const std::vector<std::string> lines = lines_since(mark);
    const auto regen = std::find_if(lines.begin(), lines.end(),
                                    [](const std::string& l) { return l.starts_with("Fired PLAYER_REGEN_DISABLED"); });
    const auto blocked = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("PlayerFrame:Hide()") != std::string::npos;
    });
    // Both lines must be found before their order is compared: if the blocked line were missing,
    // its iterator would be end() and the comparison below would still pass.
    ASSERT_NE(regen, lines.end()) << ::testing::PrintToString(lines);
    ASSERT_NE(blocked, lines.end()) << ::testing::PrintToString(lines);
    EXPECT_LT(regen, blocked);
    EXPECT_NE(seen().find("ADDON_ACTION_BLOCKED"), std::string::npos);
}

// One boss goes through a kill and then a wipe. Both end with the same event, whose last argument
// tells them apart: 1 for the kill, 0 for the wipe.
TEST_F(WorldActions, EncounterFromPullToKillAndWipe) {
    set_encounter_and_boss_target(*app_, EncounterState{2902, "Ulgrax", 16, 20, false});
    ASSERT_TRUE(app_->world_state().target);
    EXPECT_EQ(app_->world_state().target->name, "Ulgrax");
    // The target made for the boss takes the player's level, as the encounter carries none.
    EXPECT_EQ(app_->world_state().target->level, app_->world_state().player.level);
    // Discards the events from setting the encounter and target, so the exact comparison after the
    // pull sees only the pull.
    seen();
    pull_boss(*app_);
    EXPECT_TRUE(app_->world_state().active_encounter->in_progress);
    // Combat starts before the encounter does, and the kill below keeps the same pattern: combat
    // ends first, then the encounter.
    EXPECT_EQ(seen(), "PLAYER_REGEN_DISABLED:;ENCOUNTER_START:2902,Ulgrax,16,20;");
    EXPECT_EQ(app_->dev_log.entries.back().text, "Fired ENCOUNTER_START (2902, \"Ulgrax\", 16, 20).");
    end_encounter(*app_, true);
    EXPECT_EQ(app_->world_state().target->health_pct, 0);
    EXPECT_FALSE(app_->world_state().in_combat_lockdown);
    EXPECT_EQ(seen(), "PLAYER_REGEN_ENABLED:;ENCOUNTER_END:2902,Ulgrax,16,20,1;");
    pull_boss(*app_);
    end_encounter(*app_, false);
    // The kill left the target at 0 percent, so 100 here shows that the second attempt put its
    // health back.
    EXPECT_EQ(app_->world_state().target->health_pct, 100);
    EXPECT_NE(seen().find("ENCOUNTER_END:2902,Ulgrax,16,20,0;"), std::string::npos);
}

TEST_F(WorldActions, ScenariosHealthRowKeepsThePlayerAlive) {
    UnitState player = app_->world_state().player;
    player.health_pct = 0;
    // The model itself accepts 0 percent, as the assertion after this confirms. The lower bound of
    // 1 therefore comes from drawing the sub-tab, not from the edit.
    edit_player(*app_, player, app_->world_state().realm_name, PlayerEdits{false, true, false});
    ASSERT_EQ(app_->world_state().player.health_pct, 0);
    test::HeadlessGui gui;
    ScenarioInputs inputs;
    test::HeadlessGui::begin_frame();
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({360, 2000});
    ImGui::Begin("units");
    test::ModelContext context(*app_);
    scenarios::units_sub_tab(inputs, *context, app_->world_state());
    ImGui::End();
    test::HeadlessGui::end_frame();
    // The result is checked after apply(), once the frame has ended. No input was given, so
    // drawing the row alone is enough to raise 0 to 1.
    context.apply();
    EXPECT_EQ(app_->world_state().player.health_pct, 1);
}

// The addon message goes out from the sender typed in the Chat section:
// the Social sub-tab has one Sender-Realm value for both.
TEST_F(WorldActions, AddonMessageTakesTheSenderTypedForChat) {
    test::HeadlessGui gui;
    test::ItemIdWatch watch;
    ScenarioInputs inputs;
    inputs.addon_prefix = "Demo";
    inputs.chat_sender = "Bob-Realm";
    // Draws one whole frame with the given mouse state. The mouse is set before begin_frame
    // because ImGui evaluates input at the start of a frame, and the window keeps the same place
    // and size so that a position found in one frame holds in the next.
    const auto frame = [&](ImVec2 pointer, bool pressed) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = pointer;
        io.MouseDown[0] = pressed;
        test::HeadlessGui::begin_frame();
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize({360, 2000});
        ImGui::Begin("social");
        test::ModelContext context(*app_);
        scenarios::social_sub_tab(inputs, *context, app_->world_state());
        ImGui::End();
        test::HeadlessGui::end_frame();
        context.apply();
    };
    // The first frame has the pointer outside everything, which is how ImGui marks an absent
    // mouse. It only lays out the widgets so that the watch can report where the button is.
    frame({-FLT_MAX, -FLT_MAX}, false);
    const std::optional<ImVec2> at = watch.centre_of("##action|Receive the addon message");
    ASSERT_TRUE(at);
    const std::size_t before = app_->messages.comms_log.size();
    // A click takes three frames: hover, press, release. An ImGui button normally triggers on
    // release over the item that was pressed, so the message is expected only after the last one.
    frame(*at, false);
    frame(*at, true);
    frame(*at, false);
    ASSERT_EQ(app_->messages.comms_log.size(), before + 1);
    EXPECT_EQ(app_->messages.comms_log.back().prefix, "Demo");
    EXPECT_EQ(app_->messages.comms_log.back().sender, "Bob-Realm");
    EXPECT_TRUE(watch.take_conflicts().empty());
}

TEST_F(WorldActions, CombatLogBurstWritesOneLine) {
    const std::size_t mark = app_->dev_log.entries.size();
    combat_log_burst(*app_);
    // The whole list is compared, so a separate line for any of the 50 events would fail the test.
    EXPECT_EQ(lines_since(mark),
              (std::vector<std::string>{
                  "Fired 50 COMBAT_LOG_EVENT_UNFILTERED events (no CombatLogGetCurrentEventInfo payload yet)."}));
}

// The next id is one above the highest in use, not one above the last entry: rolls 5 and 1 give 6
// in either order. An empty list starts at 1.
TEST(WorldActionRules, NextLootRollId) {
    const auto roll = [](std::uint32_t id) {
        LootRollEntry entry;
        entry.roll_id = id;
        return entry;
    };
    EXPECT_EQ(next_loot_roll_id({}), 1u);
    EXPECT_EQ(next_loot_roll_id({roll(1), roll(5)}), 6u);
    EXPECT_EQ(next_loot_roll_id({roll(5), roll(1)}), 6u);
}

TEST_F(WorldActions, LootRollOpensTheWindowAndPassRollsZero) {
    LootRollEntry roll;
    roll.item_id = 19019;
    roll.item_name = "Thunderfury";
    roll.item_level = 80;
    start_loot_roll(*app_, roll);
    // The same roll is started twice without an id. The second one gets id 2 and becomes the
    // active roll, while the first stays in the world's list.
    start_loot_roll(*app_, roll);
    ASSERT_EQ(app_->world_state().active_loot_rolls.size(), 2u);
    ASSERT_TRUE(app_->loot_rolls.active_loot_roll);
    EXPECT_EQ(app_->loot_rolls.active_loot_roll->roll_id, 2u);
    EXPECT_EQ(app_->dev_log.entries.back().text, "Fired START_LOOT_ROLL (2, 60000).");

    // Pass is the last choice offered and has roll type 0, which is the second argument in the
    // RollOnLoot line below.
    const std::vector<LootRollChoice> choices = loot_roll_choices();
    ASSERT_EQ(choices.size(), 4u);
    EXPECT_EQ(choices.back().roll_type, 0);
    apply_loot_roll_choice(*app_, choices.back());
    EXPECT_FALSE(app_->loot_rolls.active_loot_roll);
    EXPECT_EQ(app_->dev_log.entries.back().text, "RollOnLoot(2, 0) for [Thunderfury] (Pass).");

    // Uses the last item rolled for, even though passing has already closed the active roll. The
    // log then holds two entries, newest first, so the received one is at the front.
    receive_last_loot(*app_);
    ASSERT_EQ(app_->loot_rolls.loot_roll_log.size(), 2u);
    EXPECT_EQ(app_->loot_rolls.loot_roll_log.front(), (LootRollLogEntry{"[Thunderfury]", "Received"}));
    EXPECT_NE(seen().find("CHAT_MSG_LOOT:You receive loot: "), std::string::npos);
}

// Each bag gets its own event in the order given, and a single delayed event closes the batch.
TEST_F(WorldActions, BagUpdatesFireEachBagThenDelayed) {
    const std::size_t mark = app_->dev_log.entries.size();
    fire_bag_updates(*app_, {0, 4});
    EXPECT_EQ(lines_since(mark), (std::vector<std::string>{"Fired BAG_UPDATE (0).", "Fired BAG_UPDATE (4).",
                                                           "Fired BAG_UPDATE_DELAYED."}));
    EXPECT_EQ(seen(), "BAG_UPDATE:0;BAG_UPDATE:4;BAG_UPDATE_DELAYED:;");
}

TEST_F(WorldActions, BagEditsFireForTheBagsTheyTouch) {
    // Starts from the current sizes, so only bags 0 and 2 differ and only they fire.
    std::array<std::uint32_t, kBagCount> sizes = app_->world_state().bags.slots;
    sizes[0] = 20;
    sizes[2] = 4;
    apply_bag_sizes(*app_, sizes);
    EXPECT_EQ(seen(), "BAG_UPDATE:0;BAG_UPDATE:2;BAG_UPDATE_DELAYED:;");
    // Each add is a batch of its own and ends with its own delayed event, unlike the resize above
    // and the emptying below, which cover two bags with one.
    add_item_to_bag(*app_, 0, 6948, 1);
    add_item_to_bag(*app_, 2, 6948, 1);
    add_item_to_bag(*app_, 1, 6948, 1);  // bag 1 has no slots: nothing fires
    EXPECT_EQ(seen(), "BAG_UPDATE:0;BAG_UPDATE_DELAYED:;BAG_UPDATE:2;BAG_UPDATE_DELAYED:;");
    empty_bags(*app_);
    EXPECT_EQ(seen(), "BAG_UPDATE:0;BAG_UPDATE:2;BAG_UPDATE_DELAYED:;");
    EXPECT_TRUE(app_->world_state().bags.items.empty());
}

TEST(WorldActionRules, FormatMoney) {
    // Parts that are zero are left out, so 10050 shows no silver, but a total of zero still prints
    // "0c". For 12345 the split is 1 * 10000 + 23 * 100 + 45.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0c"}, {10000, "1g"}, {10050, "1g 50c"}, {100, "1s"}, {12345, "1g 23s 45c"}, {1234567, "123g 45s 67c"}};
    for (const auto& [copper, text] : cases) EXPECT_EQ(format_money(copper), text) << copper;
}

TEST(WorldActionRules, MoneyPartsSaturateInsteadOfWrapping) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(money_from_parts(5, 0, 0), 50000u);
    EXPECT_EQ(money_from_parts(1, 2, 3), 10203u);
    // One gold more than fits overflows in the multiplication by 10000. In the next case the gold
    // still fits and leaves room for 1615 copper, but 99 silver and 99 copper add 9999, so the
    // overflow happens in the sum. Both must stop at the maximum, not wrap to a small amount.
    EXPECT_EQ(money_from_parts(kMax / 10000 + 1, 0, 0), kMax);
    EXPECT_EQ(money_from_parts(kMax / 10000, 99, 99), kMax);
    EXPECT_EQ(money_from_parts(kMax, kMax, kMax), kMax);
}

TEST_F(WorldActions, MailboxAndMailFireTheirEventsInOrder) {
    toggle_mailbox(*app_);
    EXPECT_TRUE(app_->world_state().mailbox_open);
    const std::string opened = seen();
    // Only the start is compared, because the interaction event carries arguments after its name.
    EXPECT_TRUE(opened.starts_with("MAIL_SHOW:;PLAYER_INTERACTION_MANAGER_FRAME_SHOW:")) << opened;
    toggle_mailbox(*app_);
    EXPECT_TRUE(seen().starts_with("MAIL_CLOSED:;PLAYER_INTERACTION_MANAGER_FRAME_HIDE:"));
    receive_mail(*app_, MailItem{"Bob", "hi", money_from_parts(1, 0, 0), std::nullopt});
    EXPECT_EQ(app_->world_state().inbox_mails.back().gold_copper, 10000u);
    // The mail arrives with the mailbox closed again and still fires both events, the pending
    // notice first.
    EXPECT_EQ(seen(), "UPDATE_PENDING_MAIL:;MAIL_INBOX_UPDATE:;");
}

// The same message takes three forms: the dev log quotes it and escapes its inner quotes, the chat
// line shows the display text as passed in, and the addon receives the raw message and sender.
TEST_F(WorldActions, ChatEventLogsQuotedAndKeepsTheNoticeWithoutBlizzardsChat) {
    const std::size_t lines = app_->messages.chat_lines.size();
    fire_chat_event_and_log(*app_, "CHAT_MSG_GUILD", "say \"hi\"", "Bob-Realm", "[GUILD] [Bob-Realm]: say \"hi\"",
                            {0x34, 0xD3, 0x99, 0xFF});
    EXPECT_EQ(app_->dev_log.entries.back().text, R"(Fired CHAT_MSG_GUILD ("say \"hi\"", "Bob-Realm").)");
    ASSERT_EQ(app_->messages.chat_lines.size(), lines + 1);
    EXPECT_EQ(app_->messages.chat_lines.back().text, "[GUILD] [Bob-Realm]: say \"hi\"");
    EXPECT_TRUE(seen().starts_with("CHAT_MSG_GUILD:say \"hi\",Bob-Realm,"));
}

TEST_F(WorldActions, ResetKeepsEditModeAndClosesTheLootRoll) {
    EngineWorldState& world = app_->world_state();
    // The one piece of state set here that has to survive the reset. Everything set up after it is
    // expected to be gone.
    world.edit_mode.sources = {"layouts.txt"};
    set_target(*app_, "Boss", 80);
    apply_player_aura(*app_, AuraEntry{1459, "Arcane Intellect", true});
    receive_mail(*app_, MailItem{"Bob", "", 0, std::nullopt});
    LootRollEntry roll;
    roll.item_id = 1;
    roll.item_name = "Sword";
    start_loot_roll(*app_, roll);
    reset_simulated_world(*app_);
    EXPECT_FALSE(app_->world_state().target);
    EXPECT_TRUE(app_->world_state().player.auras.empty());
    EXPECT_TRUE(app_->world_state().inbox_mails.empty());
    EXPECT_TRUE(app_->world_state().active_loot_rolls.empty());
    // The active roll is kept in the app and not in the world state, so resetting the world alone
    // would leave its window open on a roll that no longer exists.
    EXPECT_FALSE(app_->loot_rolls.active_loot_roll);
    EXPECT_EQ(app_->world_state().edit_mode.sources, std::vector<std::string>{"layouts.txt"});
    EXPECT_EQ(app_->dev_log.entries.back().text, "Reset the simulated world to its neutral default.");
}

TEST_F(WorldActions, SnapshotRestoresTheSameWorldTwice) {
    app_->world_state().money_copper = 777;
    take_world_snapshot(*app_);
    EXPECT_TRUE(app_->dev_log.entries.back().text.starts_with("Saved EngineWorldState scenario snapshot ("));
    app_->world_state().money_copper = 1;
    restore_world_snapshot(*app_);
    EXPECT_EQ(app_->world_state().money_copper, 777u);
    // Changes the money again before the second restore. Getting 777 back once more shows that
    // restoring neither uses up the snapshot nor ties it to the live world.
    app_->world_state().money_copper = 2;
    restore_world_snapshot(*app_);
    EXPECT_EQ(app_->world_state().money_copper, 777u);
}

TEST_F(WorldActions, ProfilesSaveUnderTheirNameAndLoadKeepsEditMode) {
    app_->world_state().money_copper = 4242;
    // An empty name falls back to "custom_profile". Saving also updates the list of known
    // profiles, with no separate refresh.
    ASSERT_TRUE(write_scenario_profile_file(*app_, ""));
    EXPECT_TRUE(fs::exists(dir_ / "data" / "profiles" / "custom_profile.json"));
    EXPECT_EQ(app_->scenario_profiles, std::vector<std::string>{"custom_profile"});

    app_->world_state().money_copper = 0;
    // Set after saving, so the profile cannot contain it. Loading must replace the money but leave
    // this value in place.
    app_->world_state().edit_mode.sources = {"kept.txt"};
    load_scenario_profile_into_world(*app_, "custom_profile");
    EXPECT_EQ(app_->world_state().money_copper, 4242u);
    EXPECT_EQ(app_->world_state().edit_mode.sources, std::vector<std::string>{"kept.txt"});
    EXPECT_FALSE(app_->prefs.character);

    // A copy of the whole world, so that a failed load is shown to change no field at all, not
    // just the money.
    const EngineWorldState before = app_->world_state();
    load_scenario_profile_into_world(*app_, "missing");
    EXPECT_EQ(app_->world_state(), before);
    EXPECT_TRUE(app_->dev_log.entries.back().text.starts_with("Failed to load scenario profile 'missing' from "));
}


// Only the sender is trimmed. The message keeps its spaces, so two typed spaces after the
// separator's own give three after the colon.
TEST(WorldActionRules, ReceivedChatLineTrimsTheSender) {
    EXPECT_EQ(scenarios::received_chat_line("GUILD", " Bob-Realm ", "hi"), "[GUILD] [Bob-Realm]: hi");
    EXPECT_EQ(scenarios::received_chat_line("SAY", "Al", "  "), "[SAY] [Al]:   ");
}

// The number in brackets is the category's id. A category without a canvas name is shown as
// VerticalLayout, and without an active category the first line says None.
TEST(WorldActionRules, AddonSettingsLines) {
    lua::SettingsCategoryList list;
    EXPECT_EQ(addon_settings_lines(list), std::vector<std::string>{"Active Category: None"});
    list.active = "MyAddon";
    list.categories = {{"MyAddon", "MyAddonOptions", 3}, {"Other", std::nullopt, 4}};
    EXPECT_EQ(addon_settings_lines(list),
              (std::vector<std::string>{"Active Category: MyAddon", "\u2022 [#3] MyAddon (Canvas: MyAddonOptions)",
                                        "\u2022 [#4] Other (Canvas: VerticalLayout)"}));
}

TEST(WorldActionRules, NewFakePlayerNamesAreTrimmedAndDistinct) {
    const std::vector<FakePlayer> players = {new_fake_player("Bob", "", "MAGE")};
    struct Case {
        const char* typed;
        std::optional<std::string> name;
    };
    // The typed name is trimmed first and then compared without regard to case, so " BOB " clashes
    // with the existing Bob. A clash and a blank name both give nullopt.
    const Case cases[] = {{"  Alice ", "Alice"}, {"bob", std::nullopt}, {" BOB ", std::nullopt}, {"   ", std::nullopt},
                          {"", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(new_fake_player_name(players, c.typed), c.name) << c.typed;
}

// A roster event is due only when the group changes as others see it. The edits build on each
// other: each starts from the state the previous one left.
TEST_F(WorldActions, FakePlayerRosterChangesFireOnlyForTheGroup) {
    add_fake_player(*app_, "Alice", " ", "MAGE");
    ASSERT_EQ(app_->world_state().fake_players.size(), 1u);
    const FakePlayer alice = app_->world_state().fake_players.front();
    EXPECT_EQ(alice.realm, "");
    EXPECT_TRUE(alice.in_group && alice.online);
    EXPECT_EQ(seen(), "GROUP_ROSTER_UPDATE:;");

    FakePlayer edited = alice;
    // Latency is not visible to the group, so this edit stays silent.
    edited.reply_latency_ms = 400;
    edit_fake_player(*app_, edited);
    EXPECT_EQ(seen(), "");
    edited.online = false;
    edit_fake_player(*app_, edited);
    EXPECT_EQ(seen(), "GROUP_ROSTER_UPDATE:;");
    // Leaving the group fires although the player is already offline, since the membership itself
    // changed.
    edited.in_group = false;
    edit_fake_player(*app_, edited);
    EXPECT_EQ(seen(), "GROUP_ROSTER_UPDATE:;");
    // The same online flag that fired above is silent now, because the player is no longer in the
    // group.
    edited.online = true;
    edit_fake_player(*app_, edited);
    EXPECT_EQ(seen(), "");

    // A message still waiting for this player must go with them, or it would remain for a name
    // that no longer exists. The removal fires nothing, as the player had already left the group.
    app_->messages.fake_player_inbox.push_back({"Alice", {}, ""});
    remove_fake_player(*app_, "Alice");
    EXPECT_TRUE(app_->world_state().fake_players.empty());
    EXPECT_TRUE(app_->messages.fake_player_inbox.empty());
    EXPECT_EQ(seen(), "");
    EXPECT_EQ(app_->dev_log.entries.back().text, "Removed fake player Alice.");
}

TEST_F(WorldActions, LastTrafficIsTheNewestRecordToOrFromThePlayersFullName) {
    const auto record = [](std::string text, std::string sender, std::string target) {
        lua::AddonMessageRecord r;
        r.text = std::move(text);
        r.sender = std::move(sender);
        r.target = std::move(target);
        return r;
    };
    EXPECT_EQ(last_fake_player_traffic(*app_, "Alice"), nullptr);
    // The log runs from oldest to newest. "Alicea-Realm" and the bare "Alice" come later but do
    // not match the full name Alice-Realm, so the newest match is the second record, found through
    // its target and not its sender.
    app_->messages.comms_log = {record("from", "Alice-Realm", ""), record("to", "Me-Realm", "Alice-Realm"),
                                record("longer name", "Alicea-Realm", ""), record("bare name", "Alice", "")};
    const lua::AddonMessageRecord* last = last_fake_player_traffic(*app_, "Alice");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->text, "to");
    EXPECT_EQ(last_fake_player_traffic(*app_, "Bob"), nullptr);
}

TEST_F(WorldActions, EchoOnAWhisperIsQueuedAfterThePlayersLatency) {
    // Keeps the default latency, which is where the 0.2 seconds in the due time below come from.
    add_fake_player(*app_, "Alice", "", "MAGE");
    lua::AddonMessageRecord message;
    message.prefix = "DEMO";
    message.text = "ping";
    message.chat_type = "WHISPER";
    app_->messages.fake_player_inbox.push_back({"Alice", message, ""});
    app_->messages.fake_player_inbox.push_back({"Nobody", message, ""});
    const double now = app_->world->simulated_time();
    // Both calls use index 0 because answering removes the entry, which moves the message for
    // "Nobody" to the front. That one is removed as well, though it gets no reply.
    answer_awaiting_reply(*app_, 0, message.text);
    answer_awaiting_reply(*app_, 0, message.text);  // no such player: nothing queued
    EXPECT_TRUE(app_->messages.fake_player_inbox.empty());
    ASSERT_EQ(app_->messages.pending_addon_messages.size(), 1u);
    const PendingAddonMessage& queued = app_->messages.pending_addon_messages.front();
    const EngineWorldState& world = app_->world_state();
    EXPECT_EQ(queued.text, "ping");
    EXPECT_EQ(queued.channel, "WHISPER");
    EXPECT_EQ(queued.sender, "Alice-" + world.realm_name);
    // The reply goes back to the player under a full name whose realm has its spaces removed,
    // while the expected sender above uses the realm name unchanged.
    std::string realm = world.realm_name;
    std::erase(realm, ' ');
    EXPECT_EQ(queued.target, world.player.name + "-" + realm);
    // Due times are counted on the simulated clock, so the test reads that clock beforehand and
    // does not need to wait.
    EXPECT_DOUBLE_EQ(queued.due_at, now + 0.2);
    EXPECT_DOUBLE_EQ(queued.queued_at, now);
}


// A parent of "_G" or only spaces means the top level, where the key stands alone. Any other
// parent is trimmed and the key is added as a quoted index, with its inner quotes escaped so that
// the path stays valid Lua.
TEST(WorldActionRules, ChildTablePaths) {
    EXPECT_EQ(child_table_path("_G", "MyAddonDB"), "MyAddonDB");
    EXPECT_EQ(child_table_path("  ", "MyAddonDB"), "MyAddonDB");
    EXPECT_EQ(child_table_path(" MyAddonDB ", "profiles"), "MyAddonDB[\"profiles\"]");
    EXPECT_EQ(child_table_path("A", "say \"x\""), "A[\"say \\\"x\\\"\"]");
}

TEST_F(WorldActions, WipeKeepsOtherFilesAndApplyLogsAFailedWrite) {
    const fs::path folder = app_->load->saved_variables_folder;
    // The other addon's variable exists both in memory and as a file. The wipe may clear only what
    // the workspace declares, so that file and the unrelated text file must remain.
    app_->load->saved_variables["OtherAddonDB"] = "{}";
    test::write_file(folder / "OtherAddonDB.lua", "{}\n");
    test::write_file(folder / "notes.txt", "keep me");
    wipe_workspace_saved_variables(*app_);
    EXPECT_TRUE(fs::exists(folder / "OtherAddonDB.lua"));
    EXPECT_TRUE(fs::exists(folder / "notes.txt"));
    EXPECT_EQ(app_->saved_variables.saved_variables_text, "{}");
    // Searches the whole log, so the message does not have to be the last line.
    EXPECT_TRUE(std::any_of(app_->dev_log.entries.begin(), app_->dev_log.entries.end(), [&](const auto& entry) {
        return entry.text == "Wiped the workspace SavedVariables (none declared) in " + folder.string() +
                                 " -> Testing fresh install state.";
    }));

    // A file where the folder should be: the write fails and says so.
    fs::remove_all(folder);
    // A regular file now has the folder's path, so nothing can be created under it.
    test::write_file(folder, "not a folder");
    apply_and_hydrate_saved_variable(*app_, "RecDB", "{ n = 1 }");
    // The new value is in memory although it could not be written to disk. The failure is reported
    // only through the error line checked next.
    EXPECT_EQ(app_->load->saved_variables.at("RecDB"), "{ n = 1 }");
    EXPECT_TRUE(std::any_of(app_->dev_log.entries.begin(), app_->dev_log.entries.end(), [&](const auto& entry) {
        return std::holds_alternative<DevLogCategory::LuaError>(entry.category.value) &&
               entry.text.starts_with("Failed to write SavedVariables in " + folder.string() + ": ");
    }));
}

TEST_F(WorldActions, WipeThatCannotWriteLogsAnErrorAndStillReloads) {
    const fs::path folder = app_->load->saved_variables_folder;
    fs::remove_all(folder);
    test::write_file(folder, "not a folder");
    // Taken after the setup, so only lines logged by the wipe itself can satisfy the two searches
    // below.
    const std::size_t mark = app_->dev_log.entries.size();
    wipe_workspace_saved_variables(*app_);
    // The variables in memory are cleared even though the files could not be.
    EXPECT_TRUE(app_->load->saved_variables.empty());
    const auto& entries = app_->dev_log.entries;
    EXPECT_TRUE(std::any_of(entries.begin() + static_cast<std::ptrdiff_t>(mark), entries.end(), [&](const auto& entry) {
        return std::holds_alternative<DevLogCategory::LuaError>(entry.category.value) &&
               entry.text.starts_with("Failed to wipe SavedVariables in " + folder.string() + ": ");
    }));
    // The wipe does not stop at the error: the line that announces the wipe must appear in
    // addition to the failure, not in place of it.
    const std::vector<std::string> lines = lines_since(mark);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.starts_with("Wiped SavedVariables -> "); }))
        << ::testing::PrintToString(lines);
}

}  // namespace
}  // namespace skv
