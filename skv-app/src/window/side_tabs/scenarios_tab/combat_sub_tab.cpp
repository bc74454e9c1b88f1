/*
 * Draws the combat controls of a simulated game world: lockdown, a boss encounter, loot rolls and
 * a recorded timeline. Each section reads the current EngineWorldState to choose labels and enable
 * buttons, keeps typed values in ScenarioInputs, and sends changes as commands through
 * context.intents, so the world itself is read-only here. A game catalog, when there is one,
 * supplies searches that fill the inputs; without it the IDs and names can still be typed.
 */
#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

#include "side_tabs/scenarios_tab/scenario_widgets.h"
#include "side_tabs/scenarios_tab/scenarios_tab.h"
#include "shell/hosted_pieces.h"
#include "theme/shell_paint.h"
#include "theme/themed_widgets.h"
#include "skv/app/model/app.h"
#include "skv/app/model/world_actions.h"
#include "skv/casc/game_catalog.h"
#include "skv/core/unicode_text.h"
#include "skv/lua/world/world.h"

namespace skv::scenarios {

namespace {

constexpr FontId kStatusFont{FontFamily::PlexSansMedium, 12.5f};
constexpr FontId kMonoNote{FontFamily::Monospace, 11.0f};
// Limits how many rows are built for a broad query. The cut comes after sorting, so the lowest
// encounter IDs are the ones kept.
constexpr std::size_t kMostEncounterHits = 60;

// Button text, colour and event name all follow the world's lockdown flag, not a flag of the
// panel's own, so they change once the world does.
void combat_lockdown_section(PanelContext& context, const EngineWorldState& world) {
    scenario_section_heading("Combat lockdown", "");
    // Set inside the box's callback and acted on after the box has been drawn.
    bool toggle = false;
    section_box([&] {
        const bool in_combat = world.in_combat_lockdown;
        // The box's inner right edge: its body starts at the inner left
        // edge, as wide as the item width the box sets.
        const float inner_right = ImGui::GetCursorScreenPos().x + ImGui::CalcItemWidth();
        // Grouping makes the two status lines a single item, so the button that follows is placed
        // beside both and not beside the second line.
        ImGui::BeginGroup();
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 1));
        themed_label(kStatusFont, palette::kText, in_combat ? "In combat" : "Out of combat");
        themed_label(kMonoNote, palette::kFaintText,
                     fmt::format("InCombatLockdown() = {}", in_combat ? "true" : "false"));
        ImGui::PopStyleVar();
        ImGui::EndGroup();
        const ButtonStyle look = in_combat ? neutral_button_style(28) : danger_button_style(28);
        const std::string_view label = in_combat ? "Leave combat" : "Enter combat";
        // At the box's right edge, or under the state where the two don't fit side by side.
        same_line_at_right(styled_button_natural_width("", label, look), inner_right);
        toggle = scenario_button("", label, look, true, in_combat ? "PLAYER_REGEN_ENABLED" : "PLAYER_REGEN_DISABLED");
    });
    if (toggle) context.intents.command(toggle_combat_lockdown);
    // Stays enabled out of combat too, so both outcomes of the call can be tried.
    if (event_action_row("\xEE\x93\xA0", palette::kWarning, "Protected call in combat", "ADDON_ACTION_BLOCKED", true,
                         "Calls PlayerFrame:Hide() from addon code; fires ADDON_ACTION_BLOCKED if InCombatLockdown() "
                         "is true")) {
        context.intents.command(protected_call_in_combat);
    }
}

// Offers catalog encounters by boss or instance name. Picking one fills the encounter ID and name
// and clears the query, which hides the list on the next draw; difficulty and group size keep
// their values.
void encounter_search(ScenarioInputs& inputs, const Db2GameCatalog* catalog) {
    if (catalog == nullptr || catalog->journal_encounters.empty()) {
        note("Type the encounter ID and name (the Adventure Guide list needs a mounted install).");
        return;
    }
    themed_text_edit(inputs.encounter_search,
                     fmt::format("Search {} Adventure Guide bosses or raids", catalog->journal_encounters.size()));
    // The query is trimmed and lowercased, and the names are lowercased below, so case doesn't
    // matter. A query of spaces alone counts as empty and lists nothing.
    const std::string query = unicode::to_lower_full(unicode::trim(inputs.encounter_search));
    if (query.empty()) return;
    // Pointers into the catalog's map, valid as long as the catalog is; the caller holds it for
    // the whole draw.
    std::vector<const JournalEncounterInfo*> hits;
    for (const auto& [id, encounter] : catalog->journal_encounters) {
        const auto instance = catalog->journal_instances.find(encounter.instance_id);
        // An encounter whose instance isn't in the catalog gets an empty instance name and can
        // still match by its own name.
        const std::string instance_name = instance != catalog->journal_instances.end() ? instance->second.name : "";
        if (unicode::to_lower_full(encounter.name).find(query) != std::string::npos ||
            unicode::to_lower_full(instance_name).find(query) != std::string::npos) {
            hits.push_back(&encounter);
        }
    }
    // Sorted before the cut so the result doesn't depend on the map's order: of 75 hits, the 60
    // with the lowest IDs remain.
    std::sort(hits.begin(), hits.end(), [](const auto* a, const auto* b) { return a->id < b->id; });
    if (hits.size() > kMostEncounterHits) hits.resize(kMostEncounterHits);
    const float height = std::min(120.0f, static_cast<float>(hits.size()) * ImGui::GetTextLineHeightWithSpacing() + 4);
    if (ImGui::BeginChild("##encounter_hits", ImVec2(0, height))) {
        for (const JournalEncounterInfo* hit : hits) {
            const auto instance = catalog->journal_instances.find(hit->instance_id);
            const std::string label =
                fmt::format("{} \u2014 {} \u00B7 {}##{}",
                            instance != catalog->journal_instances.end() ? instance->second.name : "", hit->name,
                            hit->id, hit->id);
            if (ImGui::Selectable(label.c_str())) {
                inputs.encounter_id = hit->id;
                inputs.encounter_name = hit->name;
                inputs.encounter_search.clear();
            }
        }
    }
    // EndChild is due whatever BeginChild returned, unlike EndTable or EndPopup, so it stands
    // outside the condition.
    ImGui::EndChild();
}

// Works in two stages. The upper part prepares an encounter from the inputs and sends it; the
// lower part appears once the world has an active encounter and shows the world's values, not the
// inputs.
void encounter_section(ScenarioInputs& inputs, PanelContext& context, const EngineWorldState& world,
                       const Db2GameCatalog* catalog) {
    scenario_section_heading("Encounter", "");
    encounter_search(inputs, catalog);
    section_box([&] {
        // Returning here skips the rows and EndTable together, since a table that didn't begin
        // must not be ended.
        if (!begin_label_grid("##encounter_grid", 90.0f)) return;
        grid_row("Encounter ID");
        drag_u32("##encounter_id", inputs.encounter_id, 0, 4294967295u);
        grid_row("Name");
        themed_text_edit(inputs.encounter_name, "Boss name");
        grid_row("Difficulty ID");
        drag_u32("##encounter_difficulty", inputs.encounter_difficulty_id, 0, 4294967295u);
        grid_row("Group size");
        // The limits are std::uint8_t because ImGui reads them through untyped pointers as the
        // same type as the value. AlwaysClamp applies them to typed numbers as well, so entering
        // 50 gives 40.
        constexpr std::uint8_t kSmallest = 1, kLargest = 40;
        drag_or_type_scalar("##encounter_size", ImGuiDataType_U8, &inputs.encounter_group_size, 0.25f, &kSmallest,
                            &kLargest, "%u", ImGuiSliderFlags_AlwaysClamp);
        ImGui::EndTable();
    });
    // The trimmed name is both what enables the button and what is sent, so a name of spaces can't
    // be set.
    const std::string name = trimmed(inputs.encounter_name);
    if (scenario_button("\xEE\x87\x98", "Set encounter & boss target", neutral_button_style(24),
                        inputs.encounter_id != 0 && !name.empty())) {
        EncounterState encounter{inputs.encounter_id, name, inputs.encounter_difficulty_id, inputs.encounter_group_size,
                                 false};
        // Captured by value, so editing the fields afterwards doesn't alter an encounter already
        // sent.
        context.intents.command([encounter](App& app) { set_encounter_and_boss_target(app, encounter); });
    }
    // Measured with the same label and style as the button below; change them together, or the
    // check for room will use the wrong width.
    same_line_if_room(styled_button_natural_width("", "Clear", ghost_button_style(24)));
    if (scenario_button("", "Clear", ghost_button_style(24), world.active_encounter.has_value())) {
        context.intents.command(clear_encounter);
    }
    // From here on an active encounter is required, and the reference below relies on this check.
    if (!world.active_encounter) return;
    const EncounterState& encounter = *world.active_encounter;
    shell::vertical_space(4);
    section_box([&] {
        themed_label(kStatusFont, palette::kText, encounter.encounter_name);
        themed_label(kMonoNote, palette::kFaintText,
                     fmt::format("ID {} \u00B7 difficulty {} \u00B7 {} players{}", encounter.encounter_id,
                                 encounter.difficulty_id, encounter.group_size,
                                 encounter.in_progress ? " \u00B7 in progress" : ""));
        // Leaves the box's callback, not the section: without a target the health slider is
        // missing, but the action rows below still draw.
        if (!world.target) return;
        // The slider edits a copy because the world is const. A command is sent when the copy ends
        // up different, so an untouched slider sends nothing.
        std::uint8_t health = world.target->health_pct;
        shell::percentage_slider_row("Boss health", "UNIT_HEALTH", health, 0, 100);
        if (health != world.target->health_pct) {
            context.intents.command([health](App& app) { set_target_health(app, health); });
        }
    });
    // Pulling needs an encounter that isn't in progress, while Kill boss and Wipe need one that
    // is, so the start and end actions are never enabled together.
    if (event_action_row("\xEE\x8F\x90", palette::kHyperlink, "Pull boss", "ENCOUNTER_START", !encounter.in_progress)) {
        context.intents.command(pull_boss);
    }
    if (event_action_row("\xEE\xA0\x82", palette::kHyperlink, "Combat log burst \u00D750", "CLEU", true)) {
        context.intents.command(combat_log_burst);
    }
    if (event_action_row("\xEE\x99\xBE", palette::kAccent, "Kill boss", "ENCOUNTER_END", encounter.in_progress)) {
        // Kill and wipe share end_encounter and the ENCOUNTER_END label; the flag is true for a
        // kill and false for a wipe.
        context.intents.command([](App& app) { end_encounter(app, true); });
    }
    if (event_action_row("\xEE\x93\xB8", palette::kError, "Wipe", "ENCOUNTER_END", encounter.in_progress)) {
        context.intents.command([](App& app) { end_encounter(app, false); });
    }
}

// A picked item fills ID, name, quality and level together. Typing an ID changes the ID alone, and
// the catalog's values for it are then offered through Use.
void loot_section(ScenarioInputs& inputs, PanelContext& context, const EngineWorldState& world,
                  const std::shared_ptr<const Db2GameCatalog>& catalog) {
    scenario_section_heading("Loot rolls", "");
    if (const std::optional<ItemInfo> picked =
            show_item_search("loot_item_search", inputs.loot_item_search, inputs.item_names, catalog,
                             context.model.install.storage != nullptr)) {
        inputs.loot_item_name = picked->name;
        inputs.loot_item_quality = picked->quality;
        inputs.loot_item_level = picked->item_level;
        inputs.loot_item_id = picked->id;
    }
    const ItemInfo* item = nullptr;
    if (catalog != nullptr) {
        // Looked up after the search above, so an item picked in this draw is found at once. An ID
        // changed in the box below is looked up on the next draw.
        const auto found = catalog->items.find(inputs.loot_item_id);
        if (found != catalog->items.end()) item = &found->second;
    }
    section_box([&] {
        if (begin_label_grid("##loot_grid", 90.0f)) {
            grid_row("Item ID");
            drag_u32("##loot_item_id", inputs.loot_item_id, 0, 4294967295u);
            grid_row("Name");
            themed_text_edit(inputs.loot_item_name, "Item name");
            grid_row("Quality");
            if (ImGui::BeginCombo("##loot_quality", quality_name(inputs.loot_item_quality))) {
                // Offers qualities 0 to 6.
                for (std::uint8_t q = 0; q < 7; ++q) {
                    if (ImGui::Selectable(quality_name(q), inputs.loot_item_quality == q)) inputs.loot_item_quality = q;
                }
                ImGui::EndCombo();
            }
            grid_row("Item level");
            drag_u32("##loot_item_level", inputs.loot_item_level, 0, 4294967295u);
            ImGui::EndTable();
        }
        if (item != nullptr) {
            note(fmt::format("ItemSparse: {} ({}, item level {})", item->name, quality_name(item->quality),
                             item->item_level));
            same_line_if_room(styled_button_natural_width("", "Use", neutral_button_style(20)));
            if (scenario_button("", "Use", neutral_button_style(20))) {
                // Overwrites whatever was typed with the catalog's values.
                inputs.loot_item_id = item->id;
                inputs.loot_item_name = item->name;
                inputs.loot_item_quality = item->quality;
                inputs.loot_item_level = item->item_level;
            }
        } else if (catalog != nullptr && !catalog->items.empty() && inputs.loot_item_id != 0) {
            note("Not in ItemSparse; describe the item yourself.");
        }
    });
    const std::string name = trimmed(inputs.loot_item_name);
    if (event_action_row("\xEE\x87\xAE", rgb(0xB7A0E0), "Start a loot roll", "START_LOOT_ROLL",
                         inputs.loot_item_id != 0 && !name.empty())) {
        LootRollEntry roll;
        roll.item_id = inputs.loot_item_id;
        roll.item_name = name;
        roll.quality = inputs.loot_item_quality;
        roll.item_level = inputs.loot_item_level;
        // The roll carries the name, quality and level from the inputs, even where they differ
        // from the catalog. The icon has no input: it comes from the catalog, or is 0 for an
        // unknown item.
        roll.icon_file_id = item != nullptr ? item->icon : 0;
        context.intents.command([roll](App& app) { start_loot_roll(app, roll); });
    }
    if (event_action_row("\xEE\x89\xB6", rgb(0xB7A0E0), "You receive the last item", "CHAT_MSG_LOOT",
                         !world.active_loot_rolls.empty())) {
        context.intents.command(receive_last_loot);
    }
}

}  // namespace

// Draws the four sections in order. It dereferences context.world, so the caller must have a
// world.
void combat_sub_tab(ScenarioInputs& inputs, PanelContext& context, const EngineWorldState& world) {
    // This shared pointer keeps the catalog alive for the whole draw; the raw pointers that the
    // sections take into it depend on that.
    const std::shared_ptr<const Db2GameCatalog> catalog = context.world->clone_game_catalog();
    combat_lockdown_section(context, world);
    shell::vertical_space(10);
    encounter_section(inputs, context, world, catalog.get());
    shell::vertical_space(10);
    loot_section(inputs, context, world, catalog);
    shell::vertical_space(10);
    recorded_timeline_section(context);
}

}  // namespace skv::scenarios
