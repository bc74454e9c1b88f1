// The Settings tab's "Game UI" section: whether Blizzard's UI is loaded,
// the stand-ins' outlines and Blizzard's error frame, and the simulated
// client's Edit Mode layouts: the active one per specialization, its share
// string, and importing a share string as a new layout.

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "side_tabs/settings_tab/game_ui_layouts.h"
#include "side_tabs/settings_tab/settings_sections.h"
#include "skv/app/loading/loading.h"
#include "skv/app/model/app.h"
#include "skv/core/edit_mode.h"
#include "skv/core/edit_mode_share_string.h"
#include "skv/core/unicode_text.h"
#include "skv/lua/vm/lua_calls.h"
#include "skv/lua/world/world.h"

namespace skv {

namespace {

// Draws the Game UI part of the settings and holds the arithmetic that maps one running layout
// number onto three stores: a bare count of presets, a vector of account layouts and a vector of
// character layouts. The drawing functions read the model through a const reference and change it
// by queueing commands, so what a command needs is captured by value. An import works on a copy of
// the state, which is handed over once it has succeeded. The total here is summed in 64 bits and
// clamped to the 32-bit range that layout numbers use.
std::int32_t layout_total(const EditModeState& state) {
    const std::int64_t total = std::int64_t{state.preset_layouts} + static_cast<std::int64_t>(state.account_layouts.size()) +
                               static_cast<std::int64_t>(state.character_layouts.size());
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(total, 0, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

// The suffix follows from where the number falls against two running bounds. With 2 presets and 3
// account layouts, 1 and 2 are presets, 3 to 5 are account layouts and 6 upward are character
// layouts. The number isn't checked against the total, so one past the end is labelled as a
// character layout too.
std::string format_edit_mode_layout_label(const EditModeState& state, lua::World* world, std::int32_t index) {
    const std::string name = lookup_edit_mode_layout_name(state, world, index);
    const std::int64_t presets = state.preset_layouts;
    const std::int64_t accounts = presets + static_cast<std::int64_t>(state.account_layouts.size());
    if (index <= presets) return name + " (preset)";
    if (index <= accounts) return name;
    return name + " (character)";
}

// A spec index beyond the slots also answers 1, as when there are no slots at all. The bound is
// tested before the element is read, so the order of the two conditions matters.
std::int32_t current_edit_mode_layout(const EditModeState& state) {
    if (state.spec < state.active_layouts.size() && state.active_layouts[state.spec] >= 2) {
        return state.active_layouts[state.spec];
    }
    return 1;
}

// One label per slot, in slot order, so a label's position is the slot number that spec_row
// compares with state.spec and sends back. The text counts from 1 while the position counts from
// 0: slot 0 reads as Spec 1.
std::vector<std::string> list_spec_slot_labels(const EditModeState& state, lua::World* world) {
    std::vector<std::string> labels;
    for (std::size_t i = 0; i < state.active_layouts.size(); ++i) {
        const std::int32_t layout = state.active_layouts[i] <= 0 ? 1 : state.active_layouts[i];
        labels.push_back(fmt::format("Spec {}: {}", i + 1, lookup_edit_mode_layout_name(state, world, layout)));
    }
    return labels;
}

// Every refusal returns before the state is changed, so a failed import leaves it as it was. The
// order of the checks decides which message shows when a form has several problems: an empty name
// comes before a duplicate, a duplicate before an unreadable share string.
Result<EditModeImport, std::string> import_edit_mode_layout(EditModeState& state, lua::World* world,
                                                            const EditModeImportForm& form) {
    const std::string name(unicode::trim(form.name_text));
    if (name.empty()) return unexpected(std::string("Name the new layout."));
    const auto taken = [&](const std::vector<EditModeLayout>& layouts) {
        return std::any_of(layouts.begin(), layouts.end(), [&](const EditModeLayout& layout) { return layout.name == name; });
    };
    bool duplicate = taken(state.account_layouts) || taken(state.character_layouts);
    // The state knows presets as a count, so their names have to be looked up one at a time. The
    // loop stops at the first match and is skipped when a stored layout already has the name.
    for (std::int32_t i = 1; !duplicate && i <= state.preset_layouts; ++i) {
        duplicate = lookup_edit_mode_layout_name(state, world, i) == name;
    }
    if (duplicate) return unexpected(fmt::format("A layout is already named {}.", name));
    auto systems = decode_edit_mode_share_string(unicode::trim(form.share_text));
    if (!systems) return unexpected(fmt::format("Not a share string SKV reads: {}.", systems.error().text()));

    // Every index is a signed 32-bit value; a store so large that the new
    // index would not be one is refused rather than wrapped.
    const std::int64_t presets = state.preset_layouts;
    const std::int64_t accounts = static_cast<std::int64_t>(state.account_layouts.size());
    const std::int64_t characters = static_cast<std::int64_t>(state.character_layouts.size());
    // A new layout goes at the end of its own group. With 2 presets, 3 account and 4 character
    // layouts, a character layout becomes 10 and an account layout becomes 6, the number the first
    // character layout had until now.
    const std::int64_t index = form.character_only ? presets + accounts + characters + 1 : presets + accounts + 1;
    if (index > std::numeric_limits<std::int32_t>::max() - 1 || index < 1) {
        return unexpected(std::string("Edit Mode has no room for another layout."));
    }
    EditModeLayout layout{name, 0, std::move(*systems)};
    if (form.character_only) {
        state.character_layouts.push_back(std::move(layout));
    } else {
        state.account_layouts.push_back(std::move(layout));
    }
    // An account layout pushes the character layouts up, so slots pointing at them must follow or
    // they would switch to a neighbour. With a new index of 6, slots holding 2, 6 and 8 become 2,
    // 7 and 9. A new character layout comes last, so slots that hold existing layout numbers stay
    // put.
    for (std::int32_t& active : state.active_layouts) {
        if (active >= index) active += 1;
    }
    return EditModeImport{static_cast<std::int32_t>(index), name, form.character_only};
}

namespace settings_tab {

namespace {

constexpr std::string_view kCopyIcon = "\xEE\x9C\x90";      // U+E710 copy
constexpr std::string_view kImportIcon = "\xEE\x88\x8C";    // U+E20C download-simple
constexpr std::string_view kLayoutNameHint = "Layout name";
// A text field's padding on each side, and a little room to type beyond its hint.
constexpr float kFieldPadding = 8;
constexpr float kFieldSlack = 12;

// Whole pixels, held between 80 and 200: room of 250.7 gives 200, 143.6 gives 143, and 63.4 gives
// 80, which is then wider than the room left.
float selector_width() { return std::clamp(std::floor(ImGui::GetContentRegionAvail().x), 80.0f, 200.0f); }

void switches(SettingsUi& ui) {
    const App& app = ui.context.model;
    PanelIntents& intents = ui.context.intents;
    if (pref_checkbox(ui, &UserPrefs::load_blizzard_ui, "Load Blizzard's UI from the install",
                      "Unit frames, action bars, minimap, and chat from the mounted install; off, or without an "
                      "install, SKV draws outline stand-ins")) {
        // The prefs still hold the value from before the click.
        intents.reload(app.prefs.load_blizzard_ui ? "Blizzard UI off" : "Blizzard UI on");
    }
    ImGui::Dummy(ImVec2(0, 2));
    pref_checkbox(ui, &UserPrefs::show_stand_ins, "Outline the Blizzard stand-ins",
                  "Where PlayerFrame, TargetFrame, and MinimapCluster sit when Blizzard's UI isn't loaded");
    ImGui::Dummy(ImVec2(0, 2));
    // The checkbox edits this local copy, since the model is const here; the command captures the
    // new value and applies it later.
    bool error_frame = app.prefs.show_blizzard_error_frame;
    const Response errors = checkbox(ui, error_frame, "Show Blizzard's Lua error frame");
    if (errors.hovered) {
        ImGui::SetTooltip("Blizzard's own error popup in the game screen, when your scriptErrors CVar is on (as in the "
                          "client). Off, it stays hidden; the Errors tab lists every error either way");
    }
    if (errors.changed) {
        intents.command([error_frame](App& model) { set_blizzard_error_frame_shown(model, error_frame); });
    }
}

void active_layout_row(SettingsUi& ui, const EditModeState& state) {
    lua::World* world = ui.context.world;
    const std::int32_t current = current_edit_mode_layout(state);
    coloured(ui, 11.5f, palette::kFaintText, "Active layout");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(selector_width());
    const std::string shown = format_edit_mode_layout_label(state, world, current);
    ui.shown.text("active layout " + shown);
    std::optional<std::int32_t> chosen;
    if (ImGui::BeginCombo("##edit_mode_active_layout", shown.c_str())) {
        for (std::int32_t i = 1; i <= layout_total(state); ++i) {
            if (ImGui::Selectable(format_edit_mode_layout_label(state, world, i).c_str(), i == current)) chosen = i;
        }
        ImGui::EndCombo();
    }
    if (!chosen || *chosen == current) return;
    ui.context.intents.command([index = *chosen](App& model) { set_active_edit_mode_layout(model, index); });
}

// A layout held in the state is encoded here; for a number without one, the simulated client's Lua
// is asked. Either way the outcome ends up in text, as the string or as the reason there is none,
// and the end of the function copies the one or logs the other.
void copy_share_string(SettingsUi& ui, const EditModeState& state) {
    const Response copy = button(ui, "", fmt::format("{} Copy share string", kCopyIcon), settings_secondary(24, 8));
    if (copy.hovered) ImGui::SetTooltip("Copies the active layout as Edit Mode's Share > Copy to Clipboard does");
    if (!copy.clicked) return;
    lua::World* world = ui.context.world;
    const std::int32_t current = current_edit_mode_layout(state);
    const std::string name = lookup_edit_mode_layout_name(state, world, current);
    Result<std::string, std::string> text = unexpected(std::string());
    if (const EditModeLayout* layout = edit_mode_layout_at(state, current)) {
        auto encoded = encode_edit_mode_share_string(*layout);
        text = encoded ? Result<std::string, std::string>(*encoded)
                       : Result<std::string, std::string>(unexpected(encoded.error().text()));
    } else if (world != nullptr) {
        // rawget reads the global without running a metamethod on _G, and the chain of "and"
        // yields nil when the manager is absent or has no layout at that number. A nil isn't a
        // string, so it ends in the message about Blizzard's UI below.
        const std::string code = fmt::format(
            "local presets = rawget(_G, 'EditModePresetLayoutManager') local layout = presets and "
            "presets:GetCopyOfPresetLayouts()[{}] return layout and C_EditMode.ConvertLayoutInfoToString(layout)",
            current);
        auto ran = lua::run_lua_text(world->vm(), code, "=SKV_Settings", 1);
        if (!ran) {
            text = unexpected(ran.error().text());
        } else if (!ran->empty() && ran->front().is_string()) {
            text = ran->front().as_string();
        } else {
            text = unexpected(std::string("the preset layouts come from Blizzard's UI, which isn't loaded"));
        }
    } else {
        text = unexpected(std::string("the preset layouts come from Blizzard's UI, which isn't loaded"));
    }
    if (text) {
        ImGui::SetClipboardText(text->c_str());
        ui.context.intents.log(kEventLine, fmt::format("Copied the share string of Edit Mode layout {}.", name));
    } else {
        ui.context.intents.log(kEngineLine, fmt::format("Edit Mode layout {} has no share string: {}.", name, text.error()));
    }
}

void import_form(SettingsUi& ui, const EditModeState& state) {
    EditModeImportForm& form = ui.state.import_form;
    ImGui::PushID("##edit_mode_import");
    themed_text_edit(form.share_text, "Share string");
    const Response import = button(ui, "", fmt::format("{} Import", kImportIcon), settings_secondary(24, 8));
    if (import.hovered) ImGui::SetTooltip("Adds the layout and makes it active, as Edit Mode's Import does");
    // A row too narrow for the check box or for the name's hint whole puts
    // them on lines of their own rather than cut them at the panel's edge.
    const ImGuiStyle& style = ImGui::GetStyle();
    same_line_if_room(ImGui::GetFrameHeight() + style.ItemInnerSpacing.x + ImGui::CalcTextSize("Character").x);
    ImGui::Checkbox("Character", &form.character_only);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Only this character's layouts (else the account's)");
    const float hint_width =
        ImGui::CalcTextSize(kLayoutNameHint.data(), kLayoutNameHint.data() + kLayoutNameHint.size()).x;
    // Room for the hint, 8 points of padding on each side and 12 to spare: a hint 70 wide asks for
    // 98.
    same_line_if_room(hint_width + 2 * kFieldPadding + kFieldSlack);
    ui.shown.control(std::string(kLayoutNameHint), themed_text_edit(form.name_text, kLayoutNameHint).rect, true);
    ImGui::PopID();
    if (!import.clicked) return;
    // The model can't be written while drawing, so the import runs on a copy. A refusal drops the
    // copy and keeps the typed form with its message; success sends the whole changed state along
    // with the new layout's number, name and kind.
    EditModeState changed = state;
    auto imported = import_edit_mode_layout(changed, ui.context.world, form);
    if (!imported) {
        form.error = imported.error();
        return;
    }
    // Clears the typed text and any earlier message. This has to come after the import, which
    // reads the form; the result carries its own copy of the name.
    form = EditModeImportForm{};
    ui.context.intents.command([changed = std::move(changed), imported = *imported](App& model) {
        add_imported_edit_mode_layout(model, changed, imported.index, imported.name, imported.character);
    });
}

void spec_row(SettingsUi& ui, const EditModeState& state) {
    const std::vector<std::string> labels = list_spec_slot_labels(state, ui.context.world);
    coloured(ui, 11.5f, palette::kFaintText, "Specialization");
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Each specialization slot has its own active layout");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(selector_width());
    // A spec index beyond the slots leaves the combo's preview blank instead of reading past the
    // labels.
    const std::string shown = state.spec < labels.size() ? labels[state.spec] : std::string();
    std::optional<std::uint64_t> picked;
    if (ImGui::BeginCombo("##edit_mode_spec", shown.c_str())) {
        for (std::size_t i = 0; i < labels.size(); ++i) {
            if (ImGui::Selectable(labels[i].c_str(), i == state.spec)) picked = i;
        }
        ImGui::EndCombo();
    }
    if (!picked || *picked == state.spec) return;
    ui.context.intents.command([slot = *picked](App& model) { set_edit_mode_spec(model, slot); });
}

}  // namespace

void game_ui_section(SettingsUi& ui) {
    section_start(ui, "Game UI");
    switches(ui);
    const App& app = ui.context.model;
    // The Edit Mode state belongs to a load, so without one the section ends after the switches.
    if (!app.load) return;
    const EditModeState& state = app.load->world_state.edit_mode;
    ImGui::Dummy(ImVec2(0, 6));
    const std::string summary =
        state.sources.empty()
            ? std::string("Edit Mode: no layouts read from the install's WTF folder; Blizzard's preset layouts apply.")
            : fmt::format("Edit Mode: {} account and {} character layout(s) from the WTF folder.",
                          state.account_layouts.size(), state.character_layouts.size());
    coloured(ui, 11.5f, palette::kFaintText, summary);
    if (ImGui::IsItemHovered() && !state.sources.empty()) {
        ImGui::SetTooltip("%s", fmt::format("{}", fmt::join(state.sources, "\n")).c_str());
    }
    active_layout_row(ui, state);
    copy_share_string(ui, state);
    import_form(ui, state);
    // Drawn after the form has handled its click, so a refusal shows in the same frame.
    if (ui.state.import_form.error) coloured(ui, 11.5f, palette::kError, *ui.state.import_form.error);
    if (!state.active_layouts.empty()) spec_row(ui, state);
}

}  // namespace settings_tab

}  // namespace skv
