#include "side_tabs/workspace_tab/workspace_tab.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "dock/status_bar_rules.h"
#include "platform/folder_picker.h"
#include "shell/side_panel.h"
#include "shell/workspace_dialog_parts.h"
#include "side_tabs/workspace_tab/agent_notes.h"
#include "side_tabs/workspace_tab/workspace_file_index.h"
#include "skv/addon_loader/addon_discovery.h"
#include "skv/app/loading/loading.h"
#include "skv/app/model/app.h"
#include "skv/app/model/install_actions.h"
#include "skv/app/model/reload_actions.h"
#include "skv/app/model/workspace_actions.h"
#include "skv/app/model/settings_actions.h"
#include "skv/core/ascii_text.h"
#include "skv/core/utf8_path.h"
#include "skv/lua/world/world.h"
#include "skv/lua/world/world_operations.h"
#include "theme/button_looks.h"
#include "theme/icons.h"
#include "theme/shell_paint.h"
#include "theme/themed_widgets.h"

namespace skv::shell {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFloppyIcon = "\xEE\x89\x88";      // floppy-disk
constexpr std::string_view kRescanIcon = "\xEE\x82\x94";      // arrows-clockwise

constexpr FontId kNoteFont{FontFamily::Proportional, 11.5f};

ButtonStyle tool_look() {
    ButtonStyle style = tool_button_style();
    style.height = 24;
    return style;
}

void section_start(std::string_view caption) {
    vertical_space(12);
    section_label(caption);
    vertical_space(4);
}

// The heading with the watch indicator at its right end.
void card_heading(bool watching, float width) {
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const TextJob heading =
        styled_text_job("Active workspace", {FontFamily::SairaSemibold, 11.0f}, palette::kAccent, 0.1f);
    const Vec2 heading_size = text_job_size(heading);
    const std::string_view state = watching ? "Watching" : "Not watching";
    const Rgba colour = watching ? palette::kSuccess : palette::kFaintText;
    const ImVec2 state_size = text_size(kNoteFont, state);
    const float row_height = std::max(heading_size.y, state_size.y);

    ImDrawList* painter = ImGui::GetWindowDrawList();
    paint_text_job(painter, {start.x, start.y + (row_height - heading_size.y) / 2}, heading);
    const float text_x = start.x + width - state_size.x;
    paint_text(painter, {text_x, start.y + (row_height - state_size.y) / 2}, kNoteFont, colour, state);
    painter->AddCircleFilled(ImVec2(text_x - ImGui::GetStyle().ItemSpacing.x - 3, start.y + row_height / 2), 3,
                             colour.packed());
    ImGui::Dummy(ImVec2(std::max(width, 1.0f), row_height));
}

struct CardActions {
    bool simulate_save = false;
    bool rescan = false;
};

}  // namespace

WorkspaceCardName workspace_card_name(const App& app, const AddonEntry* addon) {
    if (addon != nullptr) return {addon->name, ""};
    const std::optional<std::string> why = why_no_workspace_addon(app);
    if (!why || *why == kNoTocInWorkspace || why->empty()) return {"No addon .toc in workspace", ""};
    return {"No addon SKV can read", ascii::to_upper((*why)[0]) + why->substr(1) + "."};
}

namespace {

CardActions workspace_card(WorkspaceTabState& state, PanelContext& context, const AddonEntry* addon) {
    const App& app = context.model;
    // Asked while the tab shows, when the status bar's readings refresh:
    // the name travels as a Lua value, so an addon name can never become
    // code in the world.
    lua::AddonUsage usage;
    if (addon != nullptr && context.world != nullptr) {
        std::optional<WorkspaceTabState::UsageReading>& shown = state.usage;
        const double now = ImGui::GetTime();
        if (!shown || shown->addon != addon->name || dock::steady_refresh_due(shown->read_at, now)) {
            const lua::AddonUsage read = lua::read_addon_cpu_and_memory(*context.world, addon->name);
            shown = WorkspaceTabState::UsageReading{addon->name, now, read.cpu_ms, read.memory_kb};
            context.intents.pump_world();
        }
        usage = {shown->cpu_ms, shown->memory_kb};
    }

    // The card's height is known only once its content is laid out, so the
    // content goes on the upper channel and the frame under it afterwards.
    constexpr float kMargin = 10;
    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->ChannelsSplit(2);
    painter->ChannelsSetCurrent(1);
    const ImVec2 frame_min = ImGui::GetCursorScreenPos();
    const float frame_width = std::max(ImGui::GetContentRegionAvail().x, 2 * kMargin + 1);
    ImGui::SetCursorScreenPos(ImVec2(frame_min.x + kMargin, frame_min.y + kMargin));
    ImGui::BeginGroup();
    ImGui::PushItemWidth(frame_width - 2 * kMargin);
    ImGui::PushClipRect(frame_min, ImVec2(frame_min.x + frame_width - kMargin, FLT_MAX), true);
    const float inner_width = frame_width - 2 * kMargin;
    CardActions actions;
    {
        card_heading(app.workspace_watcher.has_value() && app.prefs.auto_watch_workspace, inner_width);

        const WorkspaceCardName name = workspace_card_name(app, addon);
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + inner_width);
        themed_label({FontFamily::PlexSansSemibold, 16.0f}, palette::kText, name.name, true);
        ImGui::PopTextWrapPos();
        // A .toc without a Version line shows none, not the client's default.
        if (const std::string version = addon != nullptr ? declared_toc_version(*addon) : std::string();
            !version.empty()) {
            ImGui::SameLine();
            themed_label({FontFamily::Monospace, 11.0f}, palette::kFaintText, version);
        }
        if (!app.workspace_path.empty()) {
            truncated_label({FontFamily::Monospace, 10.5f}, palette::kFaintText, app.workspace_path, inner_width);
        }
        if (!name.note.empty()) {
            ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + inner_width);
            themed_label(kNoteFont, palette::kWarning, name.note, true);
            ImGui::PopTextWrapPos();
        }

        vertical_space(4);
        constexpr float kTileGap = 6;
        const float tile_width = std::max((inner_width - 2 * kTileGap) / 3, 1.0f);
        show_card_frame(tile_width, "CPU", cpu_tile_text(usage.cpu_ms));
        ImGui::SameLine(0, kTileGap);
        show_card_frame(tile_width, "Memory", memory_tile_text(usage.memory_kb));
        ImGui::SameLine(0, kTileGap);
        show_card_frame(tile_width, "Files", files_tile_text(state.file_index));

        if (addon != nullptr && addon->origin == AddonOrigin::WorkspaceOverride) {
            vertical_space(2);
            themed_label(kNoteFont, palette::kWarning, std::string(icons::kStack) + "  Overrides installed copy");
        }
        const std::size_t workspace_errors = app.load ? app.load->workspace_error_count : 0;
        const std::size_t all_errors = app.load ? app.load->load_errors.size() : 0;
        for (const std::string& notice : load_error_notices(workspace_errors, all_errors)) {
            vertical_space(2);
            themed_label(kNoteFont, palette::kError, std::string(icons::kWarning) + "  " + notice, true);
        }

        vertical_space(4);
        const Response save = styled_button(kFloppyIcon, "Simulate save", tool_look(), 0);
        if (save.hovered) ImGui::SetTooltip("Hot reload as if a workspace file was saved");
        ImGui::SameLine();
        const Response rescan = styled_button(kRescanIcon, "Rescan", tool_look(), 0);
        if (rescan.hovered) ImGui::SetTooltip("Rescan the workspace and the installed client's Interface/AddOns");
        actions = {save.clicked, rescan.clicked};
    }
    ImGui::PopClipRect();
    ImGui::PopItemWidth();
    ImGui::EndGroup();
    const ImVec2 frame_max{frame_min.x + frame_width, ImGui::GetItemRectMax().y + kMargin};
    painter->ChannelsSetCurrent(0);
    painter->AddRectFilled(frame_min, frame_max, palette::kFaint.packed(), 5);
    painter->AddRect(ImVec2(frame_min.x + 0.5f, frame_min.y + 0.5f), ImVec2(frame_max.x - 0.5f, frame_max.y - 0.5f),
                     palette::kStrongBorder.packed(), 5);
    painter->ChannelsMerge();
    ImGui::SetCursorScreenPos(frame_min);
    ImGui::Dummy(ImVec2(frame_width, frame_max.y - frame_min.y));
    return actions;
}

void workspace_folder_row(WorkspaceTabState& state, const App& app, PanelIntents& intents) {
    section_start("Workspace folder");
    ButtonStyle browse = secondary_button_style();
    browse.padding = 6;
    const Response button = styled_button(icons::kFolderOpen, "", browse, 26);
    if (button.hovered) ImGui::SetTooltip("Browse for the addon folder you are developing");
    if (button.clicked) browse_for_workspace(app, state.folder_picker_error, intents);
    ImGui::SameLine();
    // The field edits a copy: the model's folder changes with the intent.
    std::string typed = app.chosen_workspace_path;
    if (themed_text_edit(typed, "Addon folder").changed) {
        intents.command([typed](App& model) { choose_workspace_path(model, typed); });
    }
    // Enter applies the typed folder, as Rescan does.
    if (app.world && ImGui::IsItemDeactivated() &&
        (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)) ||
         ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter)))) {
        intents.command(rescan_directories);
    }
    if (state.folder_picker_error) themed_label(kNoteFont, palette::kError, *state.folder_picker_error, true);
}

void agent_notes_section(WorkspaceTabState& state, PanelIntents& intents, const AddonEntry* addon) {
    section_start("Agent notes");
    themed_label(kNoteFont, palette::kFaintText,
                  "Add an AGENTS.md telling coding agents this addon is tested with SKV: where the tests go and how "
                  "to run them.",
                  true);
    ImGui::BeginDisabled(addon == nullptr);
    const bool clicked = styled_button(icons::kFileText, "Add agent notes to this addon", tool_look(), 0).clicked;
    ImGui::EndDisabled();
    if (clicked && addon != nullptr) {
        std::string message = agent_notes_message(addon->folder, write_agent_notes(addon->folder, addon->name));
        intents.log(DevLogCategory{DevLogCategory::Workspace{}}, message);
        state.agent_notes_message = std::move(message);
    }
    if (state.agent_notes_message) themed_label(kNoteFont, palette::kFaintText, *state.agent_notes_message, true);
}

void patch_report_section(PanelIntents& intents) {
    section_start("Patch impact report");
    themed_label(kNoteFont, palette::kFaintText,
                  "Compare two installed clients' API documentation and see which changes this addon uses.", true);
    if (styled_button(icons::kFileText, "Open the report", tool_look(), 0).clicked) intents.open_patch_report();
}

}  // namespace

std::string cpu_tile_text(double cpu_ms) { return fmt::format("{:.2f} ms", cpu_ms); }
std::string memory_tile_text(double memory_kb) { return fmt::format("{:.0f} KB", memory_kb); }

std::vector<std::string> load_error_notices(std::size_t workspace_errors, std::size_t all_errors) {
    std::vector<std::string> notices;
    if (workspace_errors > 0) notices.push_back(fmt::format("{} load error(s); see the console", workspace_errors));
    if (all_errors > workspace_errors) {
        notices.push_back(fmt::format("{} load error(s) in other addons", all_errors - workspace_errors));
    }
    return notices;
}

void browse_for_workspace(const App& app, std::optional<std::string>& picker_error, PanelIntents& intents) {
    if (!app.folder_picker) return;
    const std::optional<fs::path> start = picker_start_folder(app.chosen_workspace_path);
    ask_for_folder(app, intents, picker_error, "Select the addon folder you are developing (or a folder of addons)",
                   start, [](const fs::path& picked, const App&, PanelIntents& later) {
                       later.command(
                           [folder = utf8_of_path(picked)](App& model) { choose_workspace_folder(model, folder); });
                   });
}

std::string files_tile_text(const std::optional<WorkspaceFileIndex>& index) {
    if (!index) return "\xE2\x80\x93";
    return std::to_string(std::count_if(index->entries.begin(), index->entries.end(),
                                        [](const FileIndexEntry& entry) { return !entry.is_folder; }));
}

}  // namespace skv::shell

namespace skv {

WorkspacePanel::WorkspacePanel()
    : look_(shell::side_tab_look(SidePanelTab::Workspace, "Workspace", "Workspace & addons", icons::kFolders)) {}

std::optional<std::string> WorkspacePanel::badge(const App& model) const {
    if (!model.load || model.load->load_errors.empty()) return std::nullopt;
    return std::to_string(model.load->load_errors.size());
}

void WorkspacePanel::draw(PanelContext& context) {
    const App& app = context.model;
    PanelIntents& intents = context.intents;
    shell::vertical_space(6);
    const AddonEntry* addon = app.load ? first_workspace_addon(app) : nullptr;
    refresh_workspace_file_index(state_.file_index, app, intents);
    const shell::CardActions card = shell::workspace_card(state_, context, addon);
    if (app.world && card.simulate_save) intents.reload("Simulated save");
    if (app.world && card.rescan) intents.command(rescan_directories);

    shell::workspace_folder_row(state_, app, intents);
    loadout_editor(state_.loadout_editor, context);
    shell::agent_notes_section(state_, intents, addon);
    shell::patch_report_section(intents);
}

void WorkspacePanel::on_event(const AppEvent& event, const App&) {
    if (const auto* answered = std::get_if<FolderPickAnswered>(&event)) state_.folder_picker_error = answered->error;
}

std::unique_ptr<Panel> make_workspace_tab_panel(App&) { return std::make_unique<WorkspacePanel>(); }

}  // namespace skv
