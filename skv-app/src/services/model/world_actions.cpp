#include "skv/app/model/world_actions.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>

#include "skv/app/companion/character_choice.h"
#include "skv/app/loading/loading.h"
#include "skv/app/model/app.h"
#include "skv/app/model/install_actions.h"
#include "skv/app/model/reload_actions.h"
#include "skv/app/model/loadouts.h"
#include "skv/core/bag_contents.h"
#include "skv/core/character_record.h"
#include "skv/core/json_text_reader.h"
#include "skv/core/name_rules.h"
#include "skv/core/scenario_profiles.h"
#include "skv/core/utf8_path.h"
#include "skv/core/world_state.h"
#include "skv/lua/frames/frame_bridge.h"
#include "skv/lua/load/login_sequence.h"
#include "skv/lua/vm/lua_calls.h"
#include "skv/lua/vm/lua_snippet.h"
#include "skv/lua/world/simulation_tick.h"
#include "skv/lua/world/world.h"
#include "skv/lua/world/world_state_mirror.h"

namespace skv {

namespace {

namespace fs = std::filesystem;


constexpr std::array<std::uint8_t, 4> kEnterCombatColour = {0xF8, 0x71, 0x71, 0xFF};
constexpr std::array<std::uint8_t, 4> kLeaveCombatColour = {0x34, 0xD3, 0x99, 0xFF};
constexpr std::array<std::uint8_t, 4> kLootNoticeColour = {0xC0, 0x84, 0xFC, 0xFF};
constexpr std::uint64_t kMaxMoney = std::numeric_limits<std::uint64_t>::max();

std::uint64_t saturating_multiply(std::uint64_t a, std::uint64_t b) {
    if (a != 0 && b > kMaxMoney / a) return kMaxMoney;
    return a * b;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) { return b > kMaxMoney - a ? kMaxMoney : a + b; }

std::string argument_text(const JsonValue& value) {
    switch (value.kind()) {
    case JsonValue::Kind::Bool: return value.as_bool() ? "true" : "false";
    case JsonValue::Kind::Unsigned: return std::to_string(value.as_unsigned());
    case JsonValue::Kind::Signed: return std::to_string(value.as_signed());
    case JsonValue::Kind::Float: return fmt::format("{}", value.as_float());
    case JsonValue::Kind::String: return lua::quote_lua_string(value.as_string());
    default: return "nil";
    }
}

std::vector<JsonValue> encounter_args(const EncounterState& encounter) {
    return {JsonValue(encounter.encounter_id), JsonValue(encounter.encounter_name), JsonValue(encounter.difficulty_id),
            JsonValue(std::uint32_t{encounter.group_size})};
}

// The first result of a Lua expression the world answers now; null when it
// fails.
JsonValue world_answer(App& app, std::string_view expression) {
    auto answers = lua::run_lua_text(app.world->vm(), "return " + std::string(expression), "=SKV_WorldPanel", 1);
    if (!answers || answers->empty()) return JsonValue();
    return std::move(answers->front());
}

void sync(App& app) { lua::sync_world_state(*app.world, app.world_state()); }

bool edit_mode_is_empty(const EditModeState& state) {
    return state.account_settings.empty() && state.account_layouts.empty() && state.character_layouts.empty() &&
           state.active_layouts.empty() && state.sources.empty();
}

}  // namespace

std::string lua_arguments_text(const std::vector<JsonValue>& args) {
    std::string text;
    for (const JsonValue& value : args) {
        if (!text.empty()) text += ", ";
        text += argument_text(value);
    }
    return text;
}

void fire_event_and_log(App& app, const std::string& event, const std::vector<JsonValue>& args) {
    lua::fire_game_event(*app.world, app.world_state(), event, args);
    pump_vm(app);
    push_dev_log(app, kEventLine,
                 args.empty() ? fmt::format("Fired {}.", event)
                              : fmt::format("Fired {} ({}).", event, lua_arguments_text(args)));
}

void fire_chat_event_and_log(App& app, const std::string& event, const std::string& text, const std::string& sender,
                             std::string notice, std::array<std::uint8_t, 4> colour) {
    lua::fire_chat_event(*app.world, app.world_state(), event, text, sender);
    pump_vm(app);
    push_dev_log(app, kEventLine,
                 fmt::format("Fired {} ({}, {}).", event, lua::quote_lua_string(text), lua::quote_lua_string(sender)));
    if (app.world->blizzard_ui()) return;
    app.messages.chat_lines.push_back({std::move(notice), colour});
    if (app.messages.chat_lines.size() > kChatLinesCap) app.messages.chat_lines.erase(app.messages.chat_lines.begin());
}

void toggle_combat_lockdown(App& app) {
    EngineWorldState& state = app.world_state();
    state.in_combat_lockdown = !state.in_combat_lockdown;
    const bool entered = state.in_combat_lockdown;
    lua::fire_game_event(*app.world, state, entered ? "PLAYER_REGEN_DISABLED" : "PLAYER_REGEN_ENABLED");
    pump_vm(app);
    push_dev_log(app, kEventLine,
                 entered ? "Fired PLAYER_REGEN_DISABLED -> InCombatLockdown() is now TRUE (Protected frames locked)."
                         : "Fired PLAYER_REGEN_ENABLED -> InCombatLockdown() is now FALSE.");
    show_chat_notice_string(app,
                            entered ? "[Combat]: You are now in combat (PLAYER_REGEN_DISABLED)."
                                    : "[Combat]: You have left combat (PLAYER_REGEN_ENABLED).",
                            entered ? kEnterCombatColour : kLeaveCombatColour);
}

void fire_bag_updates(App& app, const std::vector<std::uint8_t>& bags) {
    for (std::uint8_t bag : bags) fire_event_and_log(app, "BAG_UPDATE", {JsonValue(std::uint32_t{bag})});
    fire_event_and_log(app, "BAG_UPDATE_DELAYED");
}

std::string format_money(std::uint64_t copper) {
    std::string text;
    const auto part = [&text](std::uint64_t amount, char unit) {
        if (!text.empty()) text += ' ';
        text += std::to_string(amount);
        text += unit;
    };
    if (copper >= 10000) part(copper / 10000, 'g');
    if ((copper / 100) % 100 != 0) part((copper / 100) % 100, 's');
    if (copper % 100 != 0 || text.empty()) part(copper % 100, 'c');
    return text;
}

std::uint64_t money_from_parts(std::uint64_t gold, std::uint64_t silver, std::uint64_t copper) {
    return saturating_add(saturating_add(saturating_multiply(gold, 10000), saturating_multiply(silver, 100)), copper);
}

void protected_call_in_combat(App& app) {
    if (!app.world_state().in_combat_lockdown) toggle_combat_lockdown(app);
    sync(app);
    // Its failure is the point: the lockdown rule reports the blocked call
    // through the world's diagnostics, which the pump brings in.
    (void)lua::run_lua_text(app.world->vm(), "PlayerFrame:Hide()", "@SKV_ProtectedCallTest/ProtectedCall.lua");
    pump_vm(app);
    app.prefs.active_bottom_tab = BottomTab::DevLogConsole;
    app.prefs.bottom_dock_open = true;
}

void set_encounter_and_boss_target(App& app, EncounterState encounter) {
    EngineWorldState& state = app.world_state();
    encounter.in_progress = false;
    state.target = UnitState{"target", encounter.encounter_name, "", state.player.level, 100, 100, {}};
    const std::string line = fmt::format("Active encounter set to '{}' (ID {}, difficulty {}).",
                                         encounter.encounter_name, encounter.encounter_id, encounter.difficulty_id);
    state.active_encounter = std::move(encounter);
    sync(app);
    push_dev_log(app, kEngineLine, line);
}

void clear_encounter(App& app) {
    app.world_state().active_encounter.reset();
    app.world_state().target.reset();
    sync(app);
}

void pull_boss(App& app) {
    if (!app.world_state().active_encounter) return;
    if (!app.world_state().in_combat_lockdown) toggle_combat_lockdown(app);
    EngineWorldState& state = app.world_state();
    if (state.target) state.target->health_pct = 100;
    state.active_encounter->in_progress = true;
    fire_event_and_log(app, "ENCOUNTER_START", encounter_args(*state.active_encounter));
}

void end_encounter(App& app, bool killed) {
    if (!app.world_state().active_encounter) return;
    EngineWorldState& state = app.world_state();
    if (state.target) state.target->health_pct = killed ? 0 : 100;
    state.active_encounter->in_progress = false;
    if (state.in_combat_lockdown) toggle_combat_lockdown(app);
    std::vector<JsonValue> args = encounter_args(*app.world_state().active_encounter);
    args.emplace_back(std::uint32_t{killed ? 1u : 0u});
    fire_event_and_log(app, "ENCOUNTER_END", args);
}

void combat_log_burst(App& app) {
    for (int i = 0; i < 50; ++i) lua::fire_game_event(*app.world, app.world_state(), "COMBAT_LOG_EVENT_UNFILTERED");
    pump_vm(app);
    push_dev_log(app, kEventLine,
                 "Fired 50 COMBAT_LOG_EVENT_UNFILTERED events (no CombatLogGetCurrentEventInfo payload yet).");
}

std::vector<LootRollChoice> loot_roll_choices() {
    return {{1, "\U0001F3B2 Need"}, {2, "\U0001FA99 Greed"}, {4, "\u2728 Transmog"}, {0, "Pass"}};
}

std::uint32_t next_loot_roll_id(const std::vector<LootRollEntry>& rolls) {
    std::uint32_t largest = 0;
    for (const LootRollEntry& roll : rolls) largest = std::max(largest, roll.roll_id);
    return largest + 1;
}

void start_loot_roll(App& app, LootRollEntry roll) {
    EngineWorldState& state = app.world_state();
    roll.roll_id = next_loot_roll_id(state.active_loot_rolls);
    roll.resolved_choice.reset();
    roll.winning_roll.reset();
    roll.duration_ms = 60000;
    app.loot_rolls.active_loot_roll =
        PendingLootRoll{roll.roll_id, roll.item_name, loot_roll_choices(), roll.item_id, roll.item_level};
    state.active_loot_rolls.push_back(roll);
    if (FrameRecord* frame = app.frames.find("GroupLootFrame1")) frame->shown = true;
    fire_event_and_log(app, "START_LOOT_ROLL", {JsonValue(roll.roll_id), JsonValue(roll.duration_ms)});
}

void receive_last_loot(App& app) {
    const EngineWorldState& state = app.world_state();
    if (state.active_loot_rolls.empty()) return;
    const LootRollEntry roll = state.active_loot_rolls.back();
    const std::string link = format_item_link(roll);
    app.loot_rolls.loot_roll_log.insert(app.loot_rolls.loot_roll_log.begin(), {"[" + roll.item_name + "]", "Received"});
    fire_chat_event_and_log(app, "CHAT_MSG_LOOT", fmt::format("You receive loot: {}.", link), state.player.name,
                            fmt::format("[Loot]: You receive loot: [{}].", roll.item_name), kLootNoticeColour);
}

void edit_player(App& app, const UnitState& player, const std::string& realm, PlayerEdits edits) {
    EngineWorldState& state = app.world_state();
    state.player.name = player.name;
    state.player.class_name = player.class_name;
    state.player.level = player.level;
    state.player.health_pct = player.health_pct;
    state.player.power_pct = player.power_pct;
    state.realm_name = realm;
    if (edits.identity) sync(app);
    if (edits.health) fire_event_and_log(app, "UNIT_HEALTH", {JsonValue("player")});
    if (edits.power) fire_player_power_update(app);
}

void set_target(App& app, const std::string& name, std::uint32_t level) {
    app.world_state().target = UnitState{"target", name, "", level, 100, 100, {}};
    fire_event_and_log(app, "PLAYER_TARGET_CHANGED");
}

void clear_target(App& app) {
    app.world_state().target.reset();
    fire_event_and_log(app, "PLAYER_TARGET_CHANGED");
}

void set_target_health(App& app, std::uint8_t health_pct) {
    if (!app.world_state().target) return;
    app.world_state().target->health_pct = health_pct;
    fire_event_and_log(app, "UNIT_HEALTH", {JsonValue("target")});
}

void apply_player_aura(App& app, AuraEntry aura) {
    app.world_state().player.auras.push_back(std::move(aura));
    fire_event_and_log(app, "UNIT_AURA", {JsonValue("player")});
}

void clear_player_auras(App& app) {
    app.world_state().player.auras.clear();
    fire_event_and_log(app, "UNIT_AURA", {JsonValue("player")});
}

void set_group_composition(App& app, GroupComposition group) {
    app.world_state().group_composition = group;
    fire_event_and_log(app, "GROUP_ROSTER_UPDATE");
}

void fire_player_power_update(App& app) {
    sync(app);
    JsonValue token = world_answer(app, "(select(2, UnitPowerType('player')))");
    fire_event_and_log(app, "UNIT_POWER_UPDATE",
                       {JsonValue("player"), JsonValue(token.is_string() ? token.as_string() : std::string())});
}

void set_network_latency(App& app, NetworkState network) {
    app.world_state().network = network;
    sync(app);
}

void set_money(App& app, std::uint64_t copper) {
    app.world_state().money_copper = copper;
    fire_event_and_log(app, "PLAYER_MONEY");
}

void toggle_mailbox(App& app) {
    EngineWorldState& state = app.world_state();
    state.mailbox_open = !state.mailbox_open;
    const bool opened = state.mailbox_open;
    fire_event_and_log(app, opened ? "MAIL_SHOW" : "MAIL_CLOSED");
    sync(app);
    JsonValue mail_info = world_answer(app, "Enum.PlayerInteractionType and Enum.PlayerInteractionType.MailInfo");
    fire_event_and_log(app,
                       opened ? "PLAYER_INTERACTION_MANAGER_FRAME_SHOW" : "PLAYER_INTERACTION_MANAGER_FRAME_HIDE",
                       {std::move(mail_info)});
}

void receive_mail(App& app, MailItem mail) {
    app.world_state().inbox_mails.push_back(std::move(mail));
    fire_event_and_log(app, "UPDATE_PENDING_MAIL");
    fire_event_and_log(app, "MAIL_INBOX_UPDATE");
}

void toggle_auction_house(App& app) {
    AuctionHouseState& house = app.world_state().auction_house;
    house.open = !house.open;
    fire_event_and_log(app, house.open ? "AUCTION_HOUSE_SHOW" : "AUCTION_HOUSE_CLOSED");
}

void add_auction_result(App& app, AuctionBrowseResult result) {
    app.world_state().auction_house.browse_results.push_back(std::move(result));
}

void remove_auction_result(App& app, std::size_t index) {
    auto& results = app.world_state().auction_house.browse_results;
    if (index < results.size()) results.erase(results.begin() + static_cast<std::ptrdiff_t>(index));
}

void clear_auction_results(App& app) { app.world_state().auction_house.browse_results.clear(); }

void apply_bag_sizes(App& app, const std::array<std::uint32_t, kBagCount>& sizes) {
    std::vector<std::uint8_t> changed;
    BagContents& bags = app.world_state().bags;
    for (std::uint8_t bag = 0; bag < kBagCount; ++bag) {
        if (bags.slots[bag] == sizes[bag]) continue;
        set_bag_size(bags, bag, sizes[bag]);
        changed.push_back(bag);
    }
    if (!changed.empty()) fire_bag_updates(app, changed);
}

void add_item_to_bag(App& app, std::uint8_t bag, std::uint32_t item_id, std::uint32_t count) {
    if (add_bag_item(app.world_state().bags, bag, item_id, count)) fire_bag_updates(app, {bag});
}

void remove_item_from_bag(App& app, std::uint8_t bag, std::uint32_t slot) {
    if (remove_bag_item(app.world_state().bags, bag, slot)) fire_bag_updates(app, {bag});
}

void empty_bags(App& app) {
    BagContents& bags = app.world_state().bags;
    std::vector<std::uint8_t> touched;
    for (const BagItem& item : bags.items) touched.push_back(item.bag);
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    bags.items.clear();
    if (!touched.empty()) fire_bag_updates(app, touched);
}

void pick_recorded_character(App& app, std::optional<std::string> key) {
    if (key && key != app.prefs.character) set_loadout_choice(app, LoadoutChoice::character());
    app.prefs.character = std::move(key);
    apply_character_choice(app.world_state(), app.prefs.character, app.companion.recorded_characters, app.dev_log);
    apply_wtf_data(app);
    request_reload(app, "character picked");
}

void load_scenario_profile_into_world(App& app, const std::string& name) {
    const fs::path folder = app.data_dir / "profiles";
    auto loaded = load_scenario_profile(folder, name);
    if (!loaded) {
        push_dev_log(app, kLuaErrorLine,
                     fmt::format("Failed to load scenario profile '{}' from {}: {}", name, utf8_of_path(folder),
                                 loaded.error().text()));
        return;
    }
    EngineWorldState world = std::move(*loaded);
    if (edit_mode_is_empty(world.edit_mode)) world.edit_mode = std::move(app.world_state().edit_mode);
    if (world.character) {
        app.prefs.character = format_name_realm(*world.character);
    } else {
        app.prefs.character.reset();
    }
    app.world_state() = std::move(world);
    app.world->set_edit_mode_state(app.world_state().edit_mode);
    sync(app);
    push_dev_log(app, kWorkspaceLine, fmt::format("Loaded scenario profile '{}' from {}.", name, utf8_of_path(folder)));
}

void take_world_snapshot(App& app) {
    std::string json = engine_world_state_json(app.world_state());
    const std::size_t bytes = json.size();
    app.world_snapshot = std::move(json);
    push_dev_log(app, kEngineLine, fmt::format("Saved EngineWorldState scenario snapshot ({} bytes JSON).", bytes));
}

void restore_world_snapshot(App& app) {
    if (!app.world_snapshot) return;
    auto world = deserialize_engine_world_state(*app.world_snapshot);
    if (!world) return;
    app.world_state() = std::move(*world);
    sync(app);
    push_dev_log(app, kEngineLine, "Restored EngineWorldState from saved JSON scenario snapshot.");
}

void reset_simulated_world(App& app) {
    reset_engine_world_state(app.world_state());
    app.loot_rolls.active_loot_roll.reset();
    sync(app);
    push_dev_log(app, kEngineLine, "Reset the simulated world to its neutral default.");
}

}  // namespace skv
