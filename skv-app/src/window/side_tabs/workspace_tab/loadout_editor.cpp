#include "side_tabs/workspace_tab/loadout_editor.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "skv/addon_loader/load_order.h"
#include "skv/app/loading/loading.h"
#include "skv/app/loading/lookup_callbacks.h"
#include "skv/app/model/app.h"
#include "skv/app/settings/app_records.h"
#include "skv/core/ascii_text.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"
#include "skv/lua/world/world.h"
#include "theme/shell_paint.h"
#include "theme/theme.h"
#include "theme/themed_widgets.h"

namespace skv {

namespace {

constexpr FontId kLoadoutNoteFont{FontFamily::Proportional, 11.5f};
constexpr FontId kAddonsTxtFont{FontFamily::Proportional, 10.5f};
constexpr FontId kAddonTitleFont{FontFamily::PlexSansMedium, 12.5f};
constexpr FontId kAddonVersionFont{FontFamily::Proportional, 10.5f};

// addon_load_state's answers the rows tell apart.
constexpr int kLoadStateNever = 0;
constexpr int kLoadStateByLoadout = 2;

ButtonStyle loadout_dark_look() {
    ButtonStyle style = primary_button_style();
    style.label_font = {FontFamily::Proportional, 12.0f};
    style.fill = palette::kFaint;
    style.hover_fill = palette::kHovered;
    style.text = style.hover_text = palette::kText;
    style.height = 24;
    style.padding = 8;
    return style;
}

ButtonStyle loadout_accent_look() {
    ButtonStyle style = primary_button_style();
    style.label_font = {FontFamily::Proportional, 12.0f};
    style.height = 24;
    style.padding = 8;
    return style;
}

void hover_tip(const Response& response, const char* text) {
    if (response.hovered) ImGui::SetTooltip("%s", text);
}

// A row of buttons that goes on under itself where the next button would
// not fit beside the last.
struct ButtonRow {
    bool empty = true;
};

bool row_button(ButtonRow& row, std::string_view icon, std::string_view label, const ButtonStyle& style,
                const char* tip = nullptr) {
    const TextJob job = icon_label_job(icon, style.icon_font, label, style.label_font, style.text);
    const float width = styled_button_width(text_job_size(job).x, style.padding, 0.0f);
    if (!row.empty) {
        ImGui::SameLine();
        if (ImGui::GetContentRegionAvail().x < width) ImGui::NewLine();
    }
    row.empty = false;
    const Response response = styled_button(icon, label, style, 0.0f);
    if (tip != nullptr) hover_tip(response, tip);
    return response.clicked;
}

std::string lowered_filter(std::string_view text) { return unicode::to_lower_full(unicode::trim(text)); }

bool addon_matches_filter(const std::string& filter, const AddonEntry& entry) {
    return filter.empty() || unicode::to_lower_full(entry.name).find(filter) != std::string::npos ||
           unicode::to_lower_full(entry.title).find(filter) != std::string::npos;
}

void loadout_combo(const App& app, const LoadoutChoice& active, PanelIntents& intents) {
    std::vector<LoadoutChoice> choices = {LoadoutChoice::character(), LoadoutChoice::all(), LoadoutChoice::workspace()};
    for (const SavedLoadout& saved : app.load->saved_loadouts) choices.push_back(LoadoutChoice::saved(saved.name));
    const float width = std::clamp(std::floor(ImGui::GetContentRegionAvail().x), 80.0f, 260.0f);
    std::string preview = loadout_label(active);
    if (!app.load->loadout_editor_choices.empty()) preview = fmt::format("{} (modified)", preview);
    ImGui::SetNextItemWidth(width);
    if (!ImGui::BeginCombo("##addon_loadout", preview.c_str())) return;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::Selectable(loadout_label(choices[i]).c_str(), choices[i] == active)) {
            intents.command([choice = choices[i]](App& model) { switch_loadout(model, choice); });
        }
        ImGui::PopID();
    }
    ImGui::EndCombo();
}

void last_load_line(const LoadoutOutcome& outcome) {
    if (outcome.note) {
        themed_label(kLoadoutNoteFont, palette::kWarning, *outcome.note, true);
    } else if (outcome.addons_txt) {
        themed_label(kAddonsTxtFont, palette::kFaintText, utf8_of_path(*outcome.addons_txt));
        if (ImGui::IsItemHovered()) {
            ImGui::SetTooltip(
                "The character's addon list (read-only): its changes save only into a loadout of your own");
        }
    }
}

void loadout_action_row(LoadoutEditorState& state, const App& app, const LoadoutChoice& active, PanelIntents& intents) {
    const std::size_t pending = app.load->loadout_editor_extra.size();
    const bool saved = active.kind == LoadoutChoice::Kind::Saved;
    const bool modified = !app.load->loadout_editor_choices.empty();
    const std::string label = loadout_label(active);
    ButtonRow row;
    if (pending > 0 && row_button(row, "\xEE\x86\x82", fmt::format("Apply ({})", pending), loadout_accent_look(),
                                  "Reload with these changes")) {
        intents.command([](App& model) { apply_addon_changes(model); });
    }
    if (saved && (modified || pending > 0) &&
        row_button(row, "\xEE\x89\x88", "Save", loadout_dark_look(), "Save the changes into this loadout")) {
        intents.command(save_active_loadout);
    }
    if (row_button(row, "\xEE\x88\xB6", "Save as\u2026", loadout_dark_look(), "Save these addons as a new loadout")) {
        state.name_dialog = LoadoutEditorState::NameDialog{LoadoutNameMode::SaveAs, ""};
    }
    if (saved && row_button(row, "", "Rename", loadout_dark_look())) {
        state.name_dialog = LoadoutEditorState::NameDialog{LoadoutNameMode::Rename, label};
    }
    if (saved && row_button(row, "", "Duplicate", loadout_dark_look())) {
        state.name_dialog = LoadoutEditorState::NameDialog{LoadoutNameMode::Duplicate, fmt::format("{} copy", label)};
    }
    if (saved) {
        ButtonStyle icon_only = loadout_dark_look();
        icon_only.padding = 6;
        if (row_button(row, "\xEE\x92\xA6", "", icon_only, "Delete this loadout"))
            intents.command(delete_active_loadout);
    }
    const bool has_character = app.load->world_state.character.has_value();
    if (has_character && (active.kind != LoadoutChoice::Kind::Character || modified) &&
        row_button(row, "\xEE\x80\xB8", "Character's", loadout_dark_look(),
                   "Reset to the picked character's addons (its AddOns.txt)")) {
        intents.command([](App& model) { switch_loadout(model, LoadoutChoice::character()); });
    }
}

void loadout_naming_row(LoadoutEditorState& state, const App& app, PanelIntents& intents) {
    LoadoutEditorState::NameDialog& dialog = *state.name_dialog;
    ImGui::PushID("loadout_name");
    themed_text_edit(dialog.text, "Loadout name");
    const bool entered = ImGui::IsItemDeactivated() && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter));
    const std::optional<std::string> error = loadout_name_error(app, dialog.mode, dialog.text);
    const bool can_confirm = !unicode::trim(dialog.text).empty() && !error;
    const char* confirm_label = dialog.mode == LoadoutNameMode::SaveAs   ? "Save as"
                                : dialog.mode == LoadoutNameMode::Rename ? "Rename"
                                                                         : "Duplicate";
    ImGui::BeginDisabled(!can_confirm);
    const bool confirmed = ImGui::Button(confirm_label) || (entered && can_confirm);
    ImGui::EndDisabled();
    ImGui::SameLine();
    const bool cancelled = ImGui::Button("Cancel");
    if (error) themed_label(kLoadoutNoteFont, palette::kWarning, *error);
    ImGui::PopID();
    if (confirmed && can_confirm) {
        intents.command(
            [mode = dialog.mode, text = dialog.text](App& model) { confirm_loadout_name(model, mode, text); });
        state.name_dialog.reset();
    } else if (cancelled) {
        state.name_dialog.reset();
    }
}

void out_of_date_option(const PanelContext& context, PanelIntents& intents) {
    const std::optional<std::string> value =
        context.world != nullptr ? context.world->lookup_cvar("checkAddonVersion") : std::nullopt;
    bool load = !(value && ascii::trim(*value) == "1");
    const Response response = styled_checkbox(load, "Load out of date addons");
    hover_tip(response, !value ? "The checkAddonVersion CVar has no value (record the CVar defaults with the companion "
                                 "addon), so out of date addons load"
                               : "The client's checkAddonVersion CVar, for this session: a mount or a character pick "
                                 "reads the saved one again, and SKV never writes it to the WTF folder");
    if (response.changed) {
        intents.command([load](App& model) { set_out_of_date_addons_loading(model, load); });
    }
}

void addon_row(const App& app, const AddonEntry& entry, std::optional<std::pair<std::string, bool>>& toggled,
               std::optional<std::string>& enable_dependency) {
    const AppLoadState& load = *app.load;
    const int state = addon_load_state(entry);
    const auto pending = load.loadout_editor_extra.find(entry.name);
    bool shown = pending != load.loadout_editor_extra.end() ? pending->second : entry.enabled;
    ImGui::PushID(entry.name.c_str());
    shell::vertical_space(2);
    ImGui::Dummy({3, 1});
    ImGui::SameLine(0, 0);
    if (state == kLoadStateByLoadout) {
        if (checkbox_square(shown).changed) toggled = std::pair(entry.name, shown);
    } else {
        ImGui::Dummy({14, 14});
    }
    ImGui::SameLine();
    ImGui::BeginGroup();
    themed_label(kAddonTitleFont, palette::kText, entry.title.empty() ? entry.name : entry.title);
    ImGui::SameLine();
    themed_label(kAddonVersionFont, palette::kFaintText, declared_toc_version(entry));
    if (entry.origin == AddonOrigin::Workspace || entry.origin == AddonOrigin::WorkspaceOverride) {
        themed_label(kLoadoutNoteFont, palette::kMutedText, "Workspace addon: always loads");
    } else if (state == kLoadStateNever) {
        themed_label(kLoadoutNoteFont, palette::kMutedText, "Used in game only: records the live client");
    }
    if (entry.load_state) {
        themed_label(kLoadoutNoteFont, palette::kWarning,
                     fmt::format("\xEE\x93\xA0  Doesn't load: {}", addon_problem_text(*entry.load_state)), true);
        if (*entry.load_state == "DEP_DISABLED") {
            for (const std::string& dependency : entry.required_deps) {
                const AddonEntry* found = find_addon(load.registry, dependency);
                if (found == nullptr || found->enabled || addon_load_state(*found) != kLoadStateByLoadout) continue;
                if (styled_button("", fmt::format("Enable {}", found->name), loadout_dark_look(), 0.0f).clicked) {
                    enable_dependency = found->name;
                }
                break;
            }
        }
    }
    if (const auto session = load.run_enable_changes.find(entry.name); session != load.run_enable_changes.end()) {
        themed_label(kLoadoutNoteFont, palette::kHyperlink,
                     fmt::format("{} by an addon this session", session->second ? "Enabled" : "Disabled"));
    }
    if (pending != load.loadout_editor_extra.end()) {
        themed_label(kLoadoutNoteFont, palette::kAccent,
                     fmt::format("{} after Apply", pending->second ? "Loads" : "Off"));
    }
    if (!entry.notes.empty()) themed_label(kLoadoutNoteFont, palette::kMutedText, entry.notes, true);
    ImGui::EndGroup();
    shell::vertical_space(4);
    ImGui::PopID();
}

}  // namespace

std::string addon_problem_text(std::string_view code) {
    if (code == "DEP_MISSING") return "a required dependency isn't installed";
    if (code == "DEP_DISABLED") return "a required dependency is disabled";
    if (code == "INTERFACE_VERSION") return "out of date";
    if (code == "DEP_INTERFACE_VERSION") return "a dependency is out of date";
    if (code.starts_with("DEP_")) return fmt::format("a dependency doesn't load ({})", code.substr(4));
    return std::string(code);
}

std::string empty_addon_list_note(std::string_view filter) {
    const std::string_view typed = unicode::trim(filter);
    if (typed.empty()) return "No addons found in the installed client's Interface/AddOns.";
    return fmt::format("No addon matches the filter \"{}\".", typed);
}

void loadout_editor(LoadoutEditorState& state, PanelContext& context) {
    const App& app = context.model;
    if (!app.load) return;
    PanelIntents& intents = context.intents;
    const LoadoutChoice active = active_loadout_choice(app);

    shell::vertical_space(12);
    section_label("Addon loadout");
    shell::vertical_space(4);
    loadout_combo(app, active, intents);
    last_load_line(app.load->loadout_outcome);
    shell::vertical_space(2);
    loadout_action_row(state, app, active, intents);
    if (state.name_dialog) {
        shell::vertical_space(2);
        loadout_naming_row(state, app, intents);
    }
    shell::vertical_space(4);
    out_of_date_option(context, intents);
    shell::vertical_space(6);
    themed_text_edit(state.addon_filter, "Filter addons");
    const std::string filter = lowered_filter(state.addon_filter);

    const auto bulk = [&](bool enabled) {
        std::vector<std::string> names;
        for (const auto& [name, entry] : app.load->registry.addons) {
            if (addon_load_state(entry) == kLoadStateByLoadout && addon_matches_filter(filter, entry))
                names.push_back(name);
        }
        intents.command([names, enabled](App& model) { stage_addon_changes(model, names, enabled); });
    };
    ButtonRow bulk_row;
    if (row_button(bulk_row, "", "Enable all", loadout_dark_look())) bulk(true);
    if (row_button(bulk_row, "", "Disable all", loadout_dark_look())) bulk(false);
    shell::vertical_space(4);

    std::optional<std::pair<std::string, bool>> toggled;
    std::optional<std::string> enable_dependency;
    bool drew_row = false;
    for (const auto& [name, entry] : app.load->registry.addons) {
        if (entry.origin == AddonOrigin::Blizzard || !addon_matches_filter(filter, entry)) continue;
        addon_row(app, entry, toggled, enable_dependency);
        drew_row = true;
    }
    for (const std::string& name : app.load->registry.overridden_installed) {
        ImGui::Dummy({20, 1});
        ImGui::SameLine(0, 0);
        themed_label(kLoadoutNoteFont, palette::kFaintText, name);
        const ImVec2 min = ImGui::GetItemRectMin();
        const ImVec2 max = ImGui::GetItemRectMax();
        const float middle = std::floor((min.y + max.y) / 2);
        ImGui::GetWindowDrawList()->AddLine({min.x, middle}, {max.x, middle}, palette::kFaintText.packed());
        ImGui::SameLine();
        themed_label(kLoadoutNoteFont, palette::kWarning, "Overridden by the workspace");
        drew_row = true;
    }
    if (!drew_row) themed_label(kLoadoutNoteFont, palette::kFaintText, empty_addon_list_note(state.addon_filter), true);

    if (toggled) {
        intents.command([toggled = *toggled](App& model) { stage_addon_change(model, toggled.first, toggled.second); });
    }
    if (enable_dependency) {
        intents.command([name = *enable_dependency](App& model) { stage_addon_change(model, name, true); });
    }
}

}  // namespace skv
