/*
 * Draws a panel for editing, importing, flushing and wiping an addon's saved variables and for
 * walking Lua tables in the running world. Each draw empties the record of shown items, takes the
 * App's text again if it has changed, then lays out the editor, the action buttons and the
 * explorer. The App is read but not changed directly: a click hands context.intents a command that
 * receives the App. Typed text, the explored path and the pending wipe question outlive a frame in
 * SavedTabState.
 */
#include "side_tabs/saved_variables_tab/saved_tab.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <imgui.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "shell/side_panel.h"
#include "skv/addon_loader/addon_discovery.h"
#include "skv/app/loading/loading.h"
#include "skv/app/model/app.h"
#include "skv/app/model/install_actions.h"
#include "skv/app/model/reload_actions.h"
#include "skv/app/model/saved_variables_actions.h"
#include "skv/core/utf8_path.h"
#include "skv/lua/world/console_queries.h"
#include "skv/lua/world/world.h"
#include "theme/button_looks.h"
#include "theme/shell_paint.h"
#include "theme/themed_widgets.h"

namespace skv {

namespace {

// Each entry is both a button's label and the path that button puts in the explorer, so a new one
// has to be a table path and not a display name.
constexpr std::array<const char*, 4> kExplorerRoots = {"_G", "C_SKV", "LibStub.libs", "UIParent"};
constexpr FontId kSavedRowFont{FontFamily::Proportional, 11.0f};

// A button whose label and place the tab's shown items keep.
bool shown_button(ShownItems& shown, std::string_view icon, std::string_view label, const ButtonStyle& look,
                  bool enabled = true) {
    ImGui::BeginDisabled(!enabled);
    const Response response = styled_button(icon, label, look, 0.0f);
    ImGui::EndDisabled();
    // Recorded after drawing, since the rectangle comes from the drawn button. Disabled buttons
    // are recorded too, with their state.
    shown.control(std::string(label), response.rect, enabled);
    return response.clicked;
}

// Acts on the last item submitted, so call it right after the button it describes. Passing the
// text through "%s" keeps a percent sign in it from being read as a format.
void labelled_hover(const char* text) {
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text);
}

// Needs state.editor_text to be set, which saved_tab does before calling. Typing changes that
// string in place; the App sees it when Apply & hydrate is pressed.
void saved_variable_editor(SavedTabState& state, ShownItems& shown, PanelContext& context, const std::string& name) {
    shell::vertical_space(12);
    section_label(name);
    shell::vertical_space(4);
    // The App's text is the editor's until the developer types; an import
    // or a wipe puts a new text there, which the editor then takes.
    std::string& text = *state.editor_text;
    ImGui::PushStyleColor(ImGuiCol_FrameBg, palette::kDeepest.packed());
    // ImGui writes straight into the string's own storage. The size passed is capacity plus one
    // because the terminating null sits beyond the capacity.
    ImGui::InputTextMultiline("##saved_variable_text", text.data(), text.capacity() + 1,
                              ImVec2(-1.0f, ImGui::GetTextLineHeight() * 6 + 8),
                              ImGuiInputTextFlags_CallbackResize,
                              [](ImGuiInputTextCallbackData* data) {
                                  auto* target = static_cast<std::string*>(data->UserData);
                                  if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
                                      // Resizing may move the string's storage, so Buf must be
                                      // pointed at the new data afterwards or ImGui would go on
                                      // writing to the old block.
                                      target->resize(static_cast<std::size_t>(data->BufTextLen));
                                      data->Buf = target->data();
                                  }
                                  return 0;
                              },
                              &text);
    ImGui::PopStyleColor();
    if (shown_button(shown, "\xEE\x86\x82", "Apply & hydrate", secondary_button_style())) {
        // Name and text are captured by value, so the command carries the text as it was at the
        // click and holds no reference into the panel's state.
        context.intents.command([name, text](App& a) { apply_and_hydrate_saved_variable(a, name, text); });
    }
    labelled_hover("Writes the sandbox copy and hot reloads with it in _G");
    ImGui::SameLine();
    if (shown_button(shown, "\xEE\x89\x88", "Flush to disk", secondary_button_style())) {
        context.intents.command(reload_ui);
    }
    labelled_hover("Full /reload: the running addon's values are written to disk");
}

// Lists one table level at a time. The root buttons, the text field and the table rows all write
// state.path, which must already hold a value; without a world the buttons and field still draw,
// but no rows do.
void explorer(SavedTabState& state, PanelContext& context) {
    shell::vertical_space(12);
    section_label("Table explorer");
    shell::vertical_space(4);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4, 4));
    for (std::size_t i = 0; i < kExplorerRoots.size(); ++i) {
        if (i > 0) ImGui::SameLine();
        ButtonStyle small = secondary_button_style();
        small.height = 20;
        if (styled_button("", kExplorerRoots[i], small, 0.0f).clicked) state.path = kExplorerRoots[i];
    }
    ImGui::PopStyleVar();
    themed_text_edit(*state.path, "Lua table path, e.g. MyAddonDB");
    shell::vertical_space(4);
    if (context.world == nullptr) return;
    // A copy, because a click in the row loop replaces state.path while the remaining rows still
    // belong to the table listed here. The newly chosen table is listed on the next draw.
    const std::string path = *state.path;
    auto rows = lua::list_table_entries(*context.world, path);
    if (!rows) {
        themed_label(kSavedRowFont, palette::kError, rows.error(), true);
        return;
    }
    if (rows->empty()) {
        themed_label({FontFamily::Proportional, 12.5f}, palette::kFaintText, "Empty table.");
        return;
    }
    for (const lua::TableEntryRow& row : *rows) {
        // A key "scale" of type "number" with preview "1.5" reads "scale (number) = 1.5". Rows of
        // type "table" go on to become clickable; others stay plain labels.
        const std::string line = fmt::format("{} ({}) = {}", row.key, row.vtype, row.preview);
        if (row.vtype != "table") {
            themed_label(kSavedRowFont, rgb(0xCFC8BB), line);
            continue;
        }
        ImGui::PushStyleColor(ImGuiCol_Text, palette::kHyperlink.packed());
        const bool open = ImGui::Selectable(fmt::format("\xEE\x84\xBA  {}##{}", line, row.key).c_str());
        ImGui::PopStyleColor();
        labelled_hover("Open this table");
        if (open) state.path = child_table_path(path, row.key);
    }
}

// The question before Wipe all, naming what goes; only its buttons end it.
void wipe_question(SavedTabState& state, ShownItems& shown, PanelContext& context,
                   const std::vector<std::string>& names) {
    constexpr const char* kPopup = "##skv_wipe_saved_variables";
    // Reopened on each draw while wipe_asked is set, so closing the popup by other means doesn't
    // answer the question. OpenPopup and BeginPopupModal must run at the same ID level to mean the
    // same popup.
    if (!ImGui::IsPopupOpen(kPopup)) ImGui::OpenPopup(kPopup);
    // EndPopup may be called only after this returns true, hence the early return.
    if (!ImGui::BeginPopupModal(kPopup, nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                                     ImGuiWindowFlags_NoMove)) {
        return;
    }
    const std::string title = "Wipe the workspace SavedVariables?";
    // With one name, MyAddonDB, this begins "Deletes MyAddonDB and its file in"; with two, the
    // names are joined by a comma and followed by "their files". The load is dereferenced here,
    // which saved_tab's early return allows.
    const std::string detail = fmt::format(
        "Deletes {} and {} in {}, then reloads as on a fresh install. Blizzard's and other addons' SavedVariables "
        "stay.",
        fmt::join(names, ", "), names.size() == 1 ? "its file" : "their files",
        utf8_of_path(context.model.load->saved_variables_folder));
    ImGui::BeginGroup();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 340.0f);
    // An empty item that holds the auto-sized window at 340 wide; the wrap position alone would
    // limit the text without widening the window.
    ImGui::Dummy(ImVec2(340.0f, 0));
    themed_label({FontFamily::PlexSansSemibold, 13.0f}, palette::kText, title.c_str());
    themed_label({FontFamily::Proportional, 12.5f}, palette::kMutedText, detail.c_str(), true);
    shown.text(title);
    shown.text(detail);
    ImGui::Dummy(ImVec2(0, 8));
    ButtonStyle wipe = secondary_button_style();
    wipe.fill = palette::kError;
    wipe.hover_fill = palette::kError;
    wipe.text = wipe.hover_text = palette::kText;
    wipe.height = 26;
    const bool wiped = shown_button(shown, "", "Wipe", wipe);
    ImGui::SameLine();
    ButtonStyle cancel = secondary_button_style();
    cancel.fill = cancel.hover_fill = palette::kTransparent;
    cancel.text = palette::kMutedText;
    cancel.hover_text = palette::kText;
    cancel.height = 26;
    const bool cancelled = shown_button(shown, "", "Cancel", cancel);
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();
    if (wiped || cancelled) {
        // The flag has to be cleared along with the popup, or the next draw would open the
        // question again.
        state.wipe_asked = false;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
    if (wiped) context.intents.command(wipe_workspace_saved_variables);
}

// Draws nothing until the App has a load, which the later steps rely on. It also fills the
// optional editor text and path before the functions that dereference them run.
void saved_tab(SavedTabState& state, ShownItems& shown, PanelContext& context) {
    const App& app = context.model;
    if (!app.load) return;
    // Typing changes editor_text but not taken_text, so edits survive while the App's text stays
    // the same. If the App holds "A" and the developer types "B", "B" stays; once the App holds
    // "C", it differs from the taken "A" and replaces "B".
    if (!state.editor_text || state.taken_text != app.saved_variables.saved_variables_text) {
        state.editor_text = app.saved_variables.saved_variables_text;
        state.taken_text = app.saved_variables.saved_variables_text;
    }
    // Filled once from the App; after that the path belongs to the explorer.
    if (!state.path) state.path = app.saved_variables.saved_variables_root;
    const AddonEntry* addon = first_workspace_addon(app);
    if (addon != nullptr && !addon->saved_variables.empty()) {
        // The editor covers the first variable of the first workspace addon, while Wipe all below
        // acts on the whole list of names.
        saved_variable_editor(state, shown, context, addon->saved_variables.front());
    } else {
        shell::vertical_space(6);
        themed_label({FontFamily::Proportional, 12.5f}, palette::kFaintText,
                     "The workspace addon declares no ## SavedVariables.");
    }
    shell::vertical_space(4);
    if (shown_button(shown, "\xEE\x88\x8C", "Import WTF", secondary_button_style())) {
        context.intents.command(import_wtf_saved_variables);
    }
    labelled_hover("Imports the workspace addon's file from the client's WTF/Account/*/SavedVariables");
    ImGui::SameLine();
    // Only the workspace addons' variables are this tab's: Blizzard's and
    // other addons' files are no test of a fresh install of the addon.
    const std::vector<std::string> names = workspace_saved_variable_names(app);
    ButtonStyle wipe = secondary_button_style();
    wipe.text = wipe.hover_text = palette::kError;
    if (shown_button(shown, "\xEE\x92\xA6", "Wipe all", wipe, !names.empty())) state.wipe_asked = true;
    labelled_hover("Deletes the workspace addons' SavedVariables and hot reloads, like a fresh install");
    // The names are checked again because they can run out while the question is pending; it is
    // then left undrawn, with wipe_asked still set.
    if (state.wipe_asked && !names.empty()) wipe_question(state, shown, context, names);
    explorer(state, context);
}

}  // namespace

SavedTabPanel::SavedTabPanel()
    : look_(shell::side_tab_look(SidePanelTab::Saved, "SavedVariables", "SavedVariables", "\xEE\x87\x9E")) {
}  // database

void SavedTabPanel::draw(PanelContext& context) {
    // Cleared first so the record describes this draw alone and doesn't grow from frame to frame.
    shown_.clear();
    saved_tab(state_, shown_, context);
}

std::unique_ptr<Panel> make_saved_tab_panel(App&) { return std::make_unique<SavedTabPanel>(); }

}  // namespace skv
