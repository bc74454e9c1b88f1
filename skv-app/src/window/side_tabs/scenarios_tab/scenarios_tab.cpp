/*
 * Draws the Scenarios tab: a strip that picks a sub-tab, the chosen sub-tab, and the profile and
 * snapshot rows below it; the unit sections are defined here as well. Sections read the simulated
 * world through a const reference and do not write to it. Edits go into per-frame copies or into
 * ScenarioInputs, whose text and numbers the fields edit in place. A click or a change then
 * becomes a command given to context.intents, which captures its values by copy so that it does
 * not depend on the locals of the frame. What the sections show follows the world, so a change
 * appears once its command has altered it.
 */
#include "side_tabs/scenarios_tab/scenarios_tab.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "side_tabs/scenarios_tab/scenario_widgets.h"
#include "theme/shell_paint.h"
#include "shell/hosted_pieces.h"
#include "shell/side_panel.h"
#include "skv/app/loading/loading.h"
#include "skv/app/model/app.h"
#include "skv/app/model/simulation_actions.h"
#include "skv/app/model/world_actions.h"
#include "skv/core/character_record.h"
#include "skv/lua/world/world.h"

namespace skv::scenarios {

namespace {

constexpr const char* kCompanion = "SKV_Companion";
// Serves both as the combo's closed text and as its first entry, so the two read alike.
constexpr const char* kNoCharacter = "None: SKV's player";
constexpr FontId kStripFont{FontFamily::PlexSansMedium, 12.0f};
constexpr FontId kIconFont{FontFamily::Proportional, 14.0f};
constexpr FontId kAuraFont{FontFamily::Monospace, 11.0f};
constexpr FontId kValueFont{FontFamily::Proportional, 12.5f};

// Each token is both the text in the list and the value written to class_name. The current class
// is matched by exact text, so a differently spelled one highlights no entry.
constexpr std::array<const char*, 13> kClassTokens = {"WARRIOR", "PALADIN", "HUNTER", "ROGUE",   "PRIEST",
                                                      "DEATHKNIGHT", "SHAMAN", "MAGE", "WARLOCK", "MONK",
                                                      "DRUID",   "DEMONHUNTER", "EVOKER"};

// Identifies a record by name and realm. The combo compares this key with prefs.character and
// passes it on as the pick; the longer label is only for display.
std::string character_key(const CharacterRecord& record) { return format_name_realm(record); }

// Gives text such as "Ayla — Draenor · 80 Mage"; class_file stands in when the record has no
// class_name.
std::string character_label(const CharacterRecord& record) {
    return fmt::format("{} \u2014 {} \u00B7 {} {}", record.name, record.realm, record.level,
                       record.class_name ? *record.class_name : record.class_file);
}

// Lets the user pick a recorded character or none. The pick is collected while the combo is drawn
// and sent as one command at the end of the box.
void character_section(PanelContext& context, const EngineWorldState& world) {
    const App& app = context.model;
    scenario_section_heading("Character", "");
    section_box([&] {
        // The outer optional says whether an entry was clicked in this frame, the inner one which:
        // an empty inner value means no recorded character. A single optional could not tell
        // "nothing clicked" from "None clicked".
        std::optional<std::optional<std::string>> pick;
        // The closed text comes from the loaded world, while the highlighted entry comes from the
        // preferences, so the two can differ until a pick has been loaded.
        const std::string shown = world.character ? character_label(*world.character) : kNoCharacter;
        if (ImGui::BeginCombo("##recorded_character", shown.c_str())) {
            if (ImGui::Selectable(kNoCharacter, !app.prefs.character)) pick = std::optional<std::string>();
            for (const CharacterRecord& record : app.companion.recorded_characters) {
                const std::string key = character_key(record);
                if (ImGui::Selectable(character_label(record).c_str(), app.prefs.character == key)) pick = key;
            }
            ImGui::EndCombo();
        }
        if (world.character) {
            // Begins with its own space, so that without client data the sentence still reads
            // "Recorded by" with a single space.
            const std::string on =
                world.character->client
                    ? fmt::format(" on {}.{}", world.character->client->version, world.character->client->build)
                    : std::string();
            note(fmt::format("Recorded{} by {}: the stats pane and stat calls answer as this character, and its own "
                             "CVars, chat windows, and Edit Mode layouts are read.",
                             on, kCompanion));
        } else if (!app.companion.recorded_characters.empty()) {
            note(fmt::format("{} character(s) recorded by {}; picking one loads it into the world.",
                             app.companion.recorded_characters.size(), kCompanion));
        } else {
            note(fmt::format("No characters recorded: log in with {} on a character to record it.", kCompanion));
        }
        // Clicking the entry that is already set sends nothing, which avoids a needless load. The
        // key may be moved out because pick is not read again.
        if (pick && *pick != app.prefs.character) {
            context.intents.command([key = std::move(*pick)](App& a) { pick_recorded_character(a, key); });
        }
    });
}

// Fields edit local copies of the player and realm, taken from the world on every draw. Only when
// something changed are the copies sent, with flags that say which part it was.
void player_section(PanelContext& context, const EngineWorldState& world) {
    scenario_section_heading("Player", "");
    UnitState player = world.player;
    std::string realm = world.realm_name;
    bool identity_changed = false, health_changed = false, power_changed = false;
    section_box([&] {
        // While a recorded character is in the world, name, realm, class and level cannot be
        // edited here. The disabled block ends before the sliders, so health and power remain
        // adjustable.
        ImGui::BeginDisabled(world.character.has_value());
        if (begin_label_grid("##player_grid", 60.0f)) {
            grid_row("Name");
            identity_changed |= themed_text_edit(player.name, "Name").changed;
            grid_row("Realm");
            identity_changed |= themed_text_edit(realm, "Realm").changed;
            grid_row("Class");
            if (ImGui::BeginCombo("##player_class", player.class_name.c_str())) {
                for (const char* token : kClassTokens) {
                    if (ImGui::Selectable(token, player.class_name == token)) {
                        player.class_name = token;
                        identity_changed = true;
                    }
                }
                ImGui::EndCombo();
            }
            grid_row("Level");
            identity_changed |= drag_u32("##player_level", player.level, 1, 90);
            ImGui::EndTable();
        }
        ImGui::EndDisabled();
        // A living player has some health: the lowest the row offers is 1%.
        const std::uint8_t health_before = player.health_pct;
        shell::percentage_slider_row("Health", "UNIT_HEALTH player", player.health_pct, 1, 100);
        health_changed = player.health_pct != health_before;
        const std::uint8_t power_before = player.power_pct;
        shell::percentage_slider_row("Power", "UNIT_POWER_UPDATE player", player.power_pct, 0, 100);
        power_changed = player.power_pct != power_before;
    });
    // Without this return a command would be sent on every frame, even when nobody touches the
    // section.
    if (!identity_changed && !health_changed && !power_changed) return;
    // Dragging only Power from 100 to 60 gives {false, false, true}, although the whole player is
    // sent along.
    const PlayerEdits edits{identity_changed, health_changed, power_changed};
    context.intents.command([player, realm, edits](App& app) { edit_player(app, player, realm, edits); });
}

void group_section(PanelContext& context, const EngineWorldState& world) {
    scenario_section_heading("Group", "GROUP_ROSTER_UPDATE");
    section_box([&] {
        // Segments and values are parallel arrays: the index of the clicked segment selects the
        // composition, so any entry added or moved must change in both.
        static const std::vector<Segment> segments = {{"Solo", "", ""}, {"Party", "", ""}, {"Raid 20", "", ""},
                                                      {"Raid 40", "", ""}};
        constexpr std::array<GroupComposition, 4> values = {GroupComposition::Solo, GroupComposition::Party5,
                                                            GroupComposition::MythicRaid20, GroupComposition::Raid40};
        // find returns the end for a composition that is not listed, which gives index 4, one past
        // the last segment. The size check after the click keeps such an index from reading
        // outside values.
        std::optional<std::size_t> selected =
            static_cast<std::size_t>(std::find(values.begin(), values.end(), world.group_composition) - values.begin());
        // A separate ID scope keeps the segments of this control apart from those of other
        // segmented controls in the window.
        ImGui::PushID("group");
        if (segmented_control_fill(segments, selected, {FontFamily::Proportional, 12.0f}, kIconFont).clicked &&
            selected && *selected < values.size()) {
            const GroupComposition group = values[*selected];
            context.intents.command([group](App& app) { set_group_composition(app, group); });
        }
        ImGui::PopID();
        // Counts only the fake players marked in_group: with five of them, two marked, the note
        // says 2.
        const auto in_group = static_cast<std::size_t>(std::count_if(
            world.fake_players.begin(), world.fake_players.end(), [](const FakePlayer& p) { return p.in_group; }));
        if (in_group > 0) {
            note(fmt::format("{} fake player(s) are in the group: the roster is you and them (a raid when there are "
                             "six or more, or with a raid size above).",
                             in_group));
        } else {
            note("Only the group size is simulated; add fake players for members the roster APIs can name.");
        }
    });
}

// The box shows the world's current target above the fields for the next one. Typing changes only
// the inputs; the world's target is left alone until a row below is clicked.
void target_section(ScenarioInputs& inputs, PanelContext& context, const EngineWorldState& world) {
    scenario_section_heading("Target", "PLAYER_TARGET_CHANGED");
    section_box([&] {
        if (world.target) {
            themed_label(kValueFont, palette::kText, fmt::format("{} \u00B7 level {}", world.target->name,
                                                                 world.target->level));
        } else {
            note("No target");
        }
        ImGui::SetNextItemWidth(std::min(150.0f, ImGui::GetContentRegionAvail().x));
        themed_text_edit(inputs.target_name, "Target name");
        // The 90 here is the width given to the level field just after it; the two must stay equal
        // for the room test to be right.
        same_line_if_room(90.0f);
        ImGui::SetNextItemWidth(90.0f);
        drag_u32("##target_level", inputs.target_level, 1, 90, "lvl %u");
    });
    // The trimmed name both enables the row and is what gets sent: "  Boss " sets "Boss", and a
    // field of spaces leaves the row disabled.
    const std::string name = trimmed(inputs.target_name);
    if (event_action_row("\xEE\x87\x98", rgb(0x6FB3D2), "Set target", "PLAYER_TARGET_CHANGED", !name.empty())) {
        context.intents.command([name, level = inputs.target_level](App& app) { set_target(app, name, level); });
    }
    if (event_action_row("\xEE\x93\xB6", palette::kMutedText, "Clear target", "PLAYER_TARGET_CHANGED",
                         world.target.has_value())) {
        context.intents.command(clear_target);
    }
}

// Lists the auras the world's player has now, then edits the next one to apply in the inputs. An
// applied aura joins the list once the command has changed the world.
void auras_section(ScenarioInputs& inputs, PanelContext& context, const EngineWorldState& world) {
    scenario_section_heading("Auras", "UNIT_AURA");
    section_box([&] {
        for (const AuraEntry& aura : world.player.auras) {
            themed_label(kAuraFont, aura.is_helpful ? palette::kSuccess : palette::kWarning,
                         fmt::format("{} \u00B7 {} \u00B7 {}", aura.name, aura.spell_id,
                                     aura.is_helpful ? "buff" : "debuff"));
        }
        if (world.player.auras.empty()) note("No auras on the player.");
        ImGui::SetNextItemWidth(110.0f);
        // The range covers all 32-bit values. 0 can be entered, but it counts as "no spell" and
        // keeps the apply row disabled.
        drag_u32("##aura_spell", inputs.aura_spell_id, 0, 4294967295u, "spell %u");
        same_line_if_room(110.0f);
        ImGui::SetNextItemWidth(110.0f);
        themed_text_edit(inputs.aura_name, "Spell name");
        same_line_if_room(styled_checkbox_width("Buff"));
        styled_checkbox(inputs.aura_is_helpful, "Buff");
    });
    const std::string name = trimmed(inputs.aura_name);
    if (event_action_row("\xEE\x88\x90", palette::kWarning, "Apply to player", "UNIT_AURA",
                         inputs.aura_spell_id != 0 && !name.empty())) {
        // Built from the inputs at the moment of the click, so later typing does not alter an aura
        // that has already been sent.
        AuraEntry aura{inputs.aura_spell_id, name, inputs.aura_is_helpful};
        context.intents.command([aura](App& app) { apply_player_aura(app, aura); });
    }
    // Enabled only while there is something to clear.
    if (event_action_row("\xEE\xB1\x94", palette::kMutedText, "Clear auras", "UNIT_AURA",
                         !world.player.auras.empty())) {
        context.intents.command(clear_player_auras);
    }
}

// Shows the active sub-tab from the preferences and writes a new choice back through edit_prefs,
// so the selection lives there and not in the panel.
void sub_tab_strip(PanelContext& context) {
    // The position of a segment is cast to and from ScenarioTab, so this order must follow the
    // enum's values; a segment put in the middle would make the later ones open the wrong sub-tab.
    static const std::vector<Segment> segments = {
        {"Combat", "", "Combat lockdown, encounters, and loot rolls"},
        {"Units", "", "Target, group, and auras"},
        {"Social", "", "Chat and addon messages"},
        {"Economy", "", "Money, mail, bags, and the auction house"}};
    std::optional<std::size_t> selected = static_cast<std::size_t>(context.model.prefs.active_scenario_tab);
    ImGui::PushID("scenario_strip");
    if (segmented_control_fill(segments, selected, kStripFont, kIconFont).clicked && selected) {
        const auto tab = static_cast<ScenarioTab>(*selected);
        context.intents.edit_prefs([tab](UserPrefs& prefs) { prefs.active_scenario_tab = tab; });
    }
    ImGui::PopID();
}

}  // namespace

// The modulo keeps the index within the seven names for any byte: 4 gives "Epic", and 7 starts
// again at "Poor".
const char* quality_name(std::uint8_t quality) {
    static constexpr std::array<const char*, 7> kNames = {"Poor", "Common", "Uncommon", "Rare",
                                                          "Epic", "Legendary", "Artifact"};
    return kNames[quality % kNames.size()];
}

// Only the target and aura sections take the inputs, since they hold entries that are not in the
// world yet; the other three work from the world and the model alone.
void units_sub_tab(ScenarioInputs& inputs, PanelContext& context, const EngineWorldState& world) {
    character_section(context, world);
    shell::vertical_space(10);
    player_section(context, world);
    shell::vertical_space(10);
    group_section(context, world);
    shell::vertical_space(10);
    target_section(inputs, context, world);
    shell::vertical_space(10);
    auras_section(inputs, context, world);
}

// Drawn under every sub-tab. The name field feeds both the save and the load button, and the chips
// below are shortcuts that fill it in.
void profile_rows(ScenarioInputs& inputs, PanelContext& context) {
    const App& app = context.model;
    shell::vertical_space(10);
    ImGui::Separator();
    shell::vertical_space(12);
    section_label("Scenario profiles");
    shell::vertical_space(4);
    const ButtonStyle icon_look = neutral_button_style(26);
    // The field leaves the row room for its two buttons.
    const float buttons = styled_button_natural_width("\xEE\x89\x88", "", icon_look) +
                          styled_button_natural_width("\xEE\x89\x96", "", icon_look) +
                          2 * ImGui::GetStyle().ItemSpacing.x;
    // With 300 available, two buttons 26 wide and a spacing of 8, the field gets 300 - 68 = 232.
    // It never goes below 80, so in a very narrow panel the buttons may run past the edge.
    ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x - buttons, 80.0f));
    themed_text_edit(inputs.profile_name, "Profile name");
    ImGui::SameLine();
    if (scenario_button("\xEE\x89\x88", "", icon_look, true, "Save to disk")) {
        context.intents.command([name = inputs.profile_name](App& a) { (void)write_scenario_profile_file(a, name); });
    }
    ImGui::SameLine();
    if (scenario_button("\xEE\x89\x96", "", icon_look, true, "Load from disk")) {
        context.intents.command([name = inputs.profile_name](App& a) { load_scenario_profile_into_world(a, name); });
    }
    if (!app.scenario_profiles.empty()) {
        ButtonStyle chip = ghost_button_style(20);
        chip.border = palette::kTransparent;
        chip.hover_border = palette::kTransparent;
        chip.hover_fill = palette::kHovered;
        chip.label_font = {FontFamily::Proportional, 11.0f};
        // Taken before the first chip, while the cursor is still at the start of the row, and used
        // as the limit for every chip after it.
        const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4, 4));
        for (std::size_t i = 0; i < app.scenario_profiles.size(); ++i) {
            const std::string& name = app.scenario_profiles[i];
            // SameLine moves the cursor to where the chip would start, and NewLine takes that back
            // if it would not fit. With the limit at 300, a chip 70 wide starting at 240 would end
            // at 310, so it wraps. The first chip is never wrapped.
            if (i > 0) {
                ImGui::SameLine();
                const float width = shell::text_size(chip.label_font, name).x + 2 * chip.padding;
                if (ImGui::GetCursorScreenPos().x + width > right) ImGui::NewLine();
            }
            // A chip only copies its name into the field; nothing is loaded or saved until one of
            // the buttons above is clicked.
            if (styled_button("", name, chip, 0.0f).clicked) inputs.profile_name = name;
        }
        ImGui::PopStyleVar();
    }
    shell::vertical_space(4);
    const ButtonStyle look = neutral_button_style(24);
    if (scenario_button("\xEE\x84\x8E", "Snapshot", look, true, "Keep a copy of the world state in memory")) {
        context.intents.command(take_world_snapshot);
    }
    same_line_if_room(styled_button_natural_width("\xEE\x86\xA0", "Restore", look));
    // Disabled until a snapshot exists, so the command is not sent with nothing to restore.
    if (scenario_button("\xEE\x86\xA0", "Restore", look, app.world_snapshot.has_value())) {
        context.intents.command(restore_world_snapshot);
    }
    same_line_if_room(styled_button_natural_width("\xEE\xB1\x94", "Reset", look));
    if (scenario_button("\xEE\xB1\x94", "Reset", look, true,
                        "Solo level-80 character, out of combat, no target, encounter, loot, or mail")) {
        context.intents.command(reset_simulated_world);
    }
}

// Entry point of the tab's drawing, run once per frame. The strip comes first and the profile rows
// last, whichever sub-tab is active.
void scenarios_tab(ScenarioInputs& inputs, PanelContext& context) {
    const App& app = context.model;
    // Has to come before anything reads app.load, which is dereferenced just below and is empty
    // until a load has run.
    if (context.world == nullptr || !app.load) {
        note("The simulated world appears once the first load has run.");
        return;
    }
    const EngineWorldState& world = app.load->world_state;
    shell::vertical_space(6);
    sub_tab_strip(context);
    shell::vertical_space(8);
    // There is no default case, so a compiler can warn when a new ScenarioTab value is left out
    // here.
    switch (app.prefs.active_scenario_tab) {
    case ScenarioTab::CombatLoot: combat_sub_tab(inputs, context, world); break;
    case ScenarioTab::UnitsGroup: units_sub_tab(inputs, context, world); break;
    case ScenarioTab::SocialAddonComm: social_sub_tab(inputs, context, world); break;
    case ScenarioTab::EconomyInventory: economy_sub_tab(inputs, context, world); break;
    }
    profile_rows(inputs, context);
}

}  // namespace skv::scenarios

namespace skv {

ScenariosPanel::ScenariosPanel()
    : look_(shell::side_tab_look(SidePanelTab::Scenarios, "Scenarios", "Scenarios", "\xEE\x96\xBA")) {}  // sword

// The parameter is unnamed because building the panel needs nothing from the model. The caller
// owns the returned panel.
std::unique_ptr<Panel> make_scenarios_tab_panel(App&) { return std::make_unique<ScenariosPanel>(); }

}  // namespace skv
