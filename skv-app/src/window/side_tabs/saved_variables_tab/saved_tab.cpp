// The SavedVariables side tab: the workspace addon's first saved variable
// as the sandbox holds it, written back and hot reloaded, flushed, imported
// from the client or wiped; and a table explorer over the running world.

#include <fmt/format.h>
#include <imgui.h>

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "theme/shell_paint.h"
#include "shell/side_panel.h"
#include "skv/addon_loader/addon_discovery.h"
#include "skv/app/loading/loading.h"
#include "skv/app/model/app.h"
#include "skv/app/model/app_commands.h"
#include "skv/app/model/saved_variables_actions.h"
#include "skv/lua/world/console_queries.h"
#include "skv/lua/world/world.h"
#include "theme/button_looks.h"

namespace skv {

namespace {

constexpr std::array<const char*, 4> kExplorerRoots = {"_G", "C_SKV", "LibStub.libs", "UIParent"};
constexpr FontId kSavedRowFont{FontFamily::Proportional, 11.0f};

struct SavedTabState {
    std::optional<std::string> editor_text;
    // The App's text when the editor last took it.
    std::string taken_text;
    std::optional<std::string> path;
};

void labelled_hover(const char* text) {
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text);
}

void saved_variable_editor(SavedTabState& state, PanelContext& context, const std::string& name) {
    const App& app = context.model;
    shell::vertical_space(12);
    section_label(name);
    shell::vertical_space(4);
    // The App's text is the editor's until the developer types; an import
    // or a wipe puts a new text there, which the editor then takes.
    std::string& text = *state.editor_text;
    ImGui::PushStyleColor(ImGuiCol_FrameBg, palette::kDeepest.packed());
    ImGui::InputTextMultiline("##saved_variable_text", text.data(), text.capacity() + 1,
                              ImVec2(-1.0f, ImGui::GetTextLineHeight() * 6 + 8),
                              ImGuiInputTextFlags_CallbackResize,
                              [](ImGuiInputTextCallbackData* data) {
                                  auto* target = static_cast<std::string*>(data->UserData);
                                  if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
                                      target->resize(static_cast<std::size_t>(data->BufTextLen));
                                      data->Buf = target->data();
                                  }
                                  return 0;
                              },
                              &text);
    ImGui::PopStyleColor();
    if (styled_button("\xEE\x86\x82", "Apply & hydrate", secondary_button_style(), 0.0f).clicked) {
        context.intents.command([name, text](App& a) { apply_and_hydrate_saved_variable(a, name, text); });
    }
    labelled_hover("Writes the sandbox copy and hot reloads with it in _G");
    ImGui::SameLine();
    if (styled_button("\xEE\x89\x88", "Flush to disk", secondary_button_style(), 0.0f).clicked) {
        context.intents.command(reload_ui);
    }
    labelled_hover("Full /reload: the running addon's values are written to disk");
    (void)app;
}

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

void saved_tab(SavedTabState& state, PanelContext& context) {
    const App& app = context.model;
    if (!app.load) return;
    if (!state.editor_text || state.taken_text != app.saved_variables.saved_variables_text) {
        state.editor_text = app.saved_variables.saved_variables_text;
        state.taken_text = app.saved_variables.saved_variables_text;
    }
    if (!state.path) state.path = app.saved_variables.saved_variables_root;
    const AddonEntry* addon = first_workspace_addon(app);
    if (addon != nullptr && !addon->saved_variables.empty()) {
        saved_variable_editor(state, context, addon->saved_variables.front());
    } else {
        shell::vertical_space(6);
        themed_label({FontFamily::Proportional, 12.5f}, palette::kFaintText,
                     "The workspace addon declares no ## SavedVariables.");
    }
    shell::vertical_space(4);
    if (styled_button("\xEE\x88\x8C", "Import WTF", secondary_button_style(), 0.0f).clicked) {
        context.intents.command(import_wtf_saved_variables);
    }
    labelled_hover("Imports the workspace addon's file from the client's WTF/Account/*/SavedVariables");
    ImGui::SameLine();
    ButtonStyle wipe = secondary_button_style();
    wipe.text = wipe.hover_text = palette::kError;
    if (styled_button("\xEE\x92\xA6", "Wipe all", wipe, 0.0f).clicked) context.intents.command(wipe_sandbox_saved_variables);
    labelled_hover("Deletes every sandbox SavedVariables file and hot reloads, like a fresh install");
    explorer(state, context);
}

class SavedPanel final : public Panel {
public:
    SavedPanel()
        : look_(shell::side_tab_look(SidePanelTab::Saved, "SavedVariables", "SavedVariables", "\xEE\x87\x9E")) {
    }  // database

    const PanelLook& look() const override { return look_; }
    void draw(PanelContext& context) override { saved_tab(state_, context); }

private:
    PanelLook look_;
    SavedTabState state_;
};

}  // namespace

std::unique_ptr<Panel> make_saved_tab_panel(App&) { return std::make_unique<SavedPanel>(); }

}  // namespace skv
