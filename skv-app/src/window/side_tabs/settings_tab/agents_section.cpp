// The Settings tab's "Workspace" and "Coding agents" sections: the addon
// folder and hot reload, the tools allowed for good per workspace, how the
// Agent panel opens a turn's activity, and the setup of a coding agent of
// the developer's own choosing against Skarvel's tool server.

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "agent_requests/agent_requests.h"
#include "platform/file_explorer.h"
#include "platform/installer_process.h"
#include "side_tabs/settings_tab/settings_sections.h"
#include "side_tabs/workspace_tab/workspace_tab.h"
#include "skv/app/agent/agent.h"
#include "skv/app/agent_tools/mcp_client_configs.h"
#include "skv/app/model/app.h"
#include "skv/app/model/settings_actions.h"
#include "skv/app/settings/data_folder.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"
#include "theme/icons.h"
#include "theme/shell_paint.h"

namespace skv::settings_tab {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kAgentCopyIcon = "\xEE\x9C\x90";  // U+E710 copy
constexpr FontId kSnippetFont{FontFamily::Monospace, 11};
constexpr std::string_view kAgentPanelPage = "https://skarvel.dev/docs/using/agent-panel";
constexpr std::string_view kCodingAgentsPage = "https://skarvel.dev/docs/using/coding-agents";

// The first line of a snippet, with " …" when more lines follow.
std::string snippet_preview(std::string_view text) {
    const std::size_t end = text.find('\n');
    std::string_view first = text.substr(0, end);
    if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
    const bool more = end != std::string_view::npos && end + 1 < text.size();
    return std::string(first) + (more ? " \u2026" : "");
}

void approvals(SettingsUi& ui) {
    const auto& all = ui.context.model.prefs.agent_approvals;
    const bool any = std::any_of(all.begin(), all.end(), [](const auto& entry) { return !entry.second.empty(); });
    if (!any) return;
    ImGui::Dummy(ImVec2(0, 4));
    coloured(ui, 11.5f, palette::kFaintText, "Allowed for a workspace");
    std::optional<std::string> forget;
    for (const auto& [workspace, tools] : all) {
        if (tools.empty()) continue;
        ImGui::PushID(workspace.c_str());
        std::string folder = utf8_of_path(path_from_utf8(workspace).filename());
        if (folder.empty()) folder = workspace;
        const std::string line = fmt::format("{}: {}", folder, fmt::join(tools, ", "));
        shell::truncated_label(kSettingsBody, palette::kMutedText, line);
        ui.shown.text(line);
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", workspace.c_str());
        const Response drop = button(ui, icons::kX, "Forget", settings_secondary(22, 8));
        if (drop.hovered) ImGui::SetTooltip("The agent asks again in this workspace");
        if (drop.clicked) forget = workspace;
        ImGui::PopID();
    }
    // The agents' allowances and the settings' copy forget it together, or
    // the next answer would write it back.
    if (forget) {
        ui.context.intents.command([workspace = *forget](App& app) {
            app.agent->workspace_approvals.erase(workspace);
            app.prefs.agent_approvals.erase(workspace);
        });
    }
}

void own_agent(SettingsUi& ui, std::optional<std::pair<std::string, std::string>>& pending_copy) {
    const App& app = ui.context.model;
    ImGui::Dummy(ImVec2(0, 8));
    strong(ui, 12.5f, "Your own agent");
    hint(ui, "Your coding agent can run this addon's tests, reload it, and read the dev log through SKV's MCP server. "
             "Pick it for its setup, with SKV's path and this workspace filled in.");
    const fs::path program = platform::running_program_path();
    const std::string executable = program.empty() ? std::string("skv-app.exe") : display_path(program);
    coloured(ui, 11.5f, palette::kMutedText, executable);

    const std::size_t selected = own_agent_from_text(app.prefs.own_agent);
    coloured(ui, 11.5f, palette::kFaintText, "Set up");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(std::clamp(std::floor(ImGui::GetContentRegionAvail().x), 80.0f, 220.0f));
    const std::string shown(kOwnAgents[selected].title);
    ui.shown.text("own agent " + shown);
    if (ImGui::BeginCombo("##skv_own_agent", shown.c_str())) {
        for (std::size_t i = 0; i < std::size(kOwnAgents); ++i) {
            const std::string title(kOwnAgents[i].title);
            if (ImGui::Selectable(title.c_str(), i == selected)) {
                ui.context.intents.edit_prefs([id = std::string(kOwnAgents[i].id)](UserPrefs& prefs) { prefs.own_agent = id; });
            }
        }
        ImGui::EndCombo();
    }
    const std::vector<ClientConfigSnippet> snippets =
        mcp_client_configs(kOwnAgents[selected].id, executable, app.chosen_workspace_path);
    for (const ClientConfigSnippet& snippet : snippets) {
        ImGui::PushID(snippet.button_label.c_str());
        ImGui::Dummy(ImVec2(0, 2));
        const std::string preview = snippet_preview(snippet.text);
        shell::truncated_label(kSnippetFont, palette::kMutedText, preview);
        ui.shown.text(preview);
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", snippet.text.c_str());
        hint(ui, snippet.note);
        const Response copy = button(ui, kAgentCopyIcon, snippet.button_label, settings_secondary(24, 8));
        if (copy.hovered) ImGui::SetTooltip("%s", snippet.text.c_str());
        if (copy.clicked) pending_copy = {snippet.title, snippet.text};
        ImGui::PopID();
    }
}

// The live window's own tools: `--mcp` above starts a world of its own.
void this_window(SettingsUi& ui, std::optional<std::pair<std::string, std::string>>& pending_copy) {
    const App& app = ui.context.model;
    if (!app.agent) return;
    ImGui::Dummy(ImVec2(0, 8));
    strong(ui, 12.5f, "This window");
    hint(ui, "The setup above starts SKV's tools with a world of their own. To let your agent work in this window's "
             "world (its frames, dev log and reloads), connect it to the window's tool listener. Its calls that change "
             "the world ask in the Agent panel first.");
    const std::optional<ToolListenerAddress>& listener = app.agent->listener;
    if (!listener) {
        if (button(ui, icons::kPlay, "Open this window's tool listener", settings_secondary(24, 8)).clicked) {
            ui.context.intents.window_command([](App& model, WindowState& window) {
                if (auto opened = keep_tool_listener_open(model, window); !opened) {
                    push_dev_log(model, DevLogCategory{DevLogCategory::Engine{}}, opened.error());
                }
            });
        }
        return;
    }
    coloured(ui, 11.5f, palette::kMutedText, fmt::format("Listening on 127.0.0.1:{}", listener->port));
    const fs::path program = platform::running_program_path();
    const std::string executable = program.empty() ? std::string("skv-app.exe") : display_path(program);
    const std::string command = window_mcp_add_command_line(*listener, executable);
    shell::truncated_label(kSnippetFont, palette::kMutedText, snippet_preview(command));
    ui.shown.text(command);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", command.c_str());
    hint(ui, "Claude Code's line; for another agent, its MCP server entry runs the same program with --mcp-connect and "
             "the port, and SKV_MCP_TOKEN in its environment. The port and the token change when SKV starts again.");
    if (button(ui, kAgentCopyIcon, "Copy this window's command", settings_secondary(24, 8)).clicked) {
        pending_copy = {"the command that connects an agent to this window", command};
    }
    if (button(ui, kAgentCopyIcon, "Copy this window's JSON", settings_secondary(24, 8)).clicked) {
        pending_copy = {"the MCP server entry that connects an agent to this window",
                        build_mcp_config_json(listener->port, listener->token, executable)};
    }
}

void skills_folder(SettingsUi& ui, std::optional<std::pair<std::string, std::string>>& pending_copy) {
    const App& app = ui.context.model;
    if (!app.agent || !app.agent->plugin_folder) return;
    const std::string folder = display_path(*app.agent->plugin_folder);
    ImGui::Dummy(ImVec2(0, 4));
    coloured(ui, 11.5f, palette::kFaintText, "SKV's skills");
    shell::truncated_label(kSnippetFont, palette::kMutedText, folder);
    ui.shown.text(folder);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", folder.c_str());
    hint(ui, "Its recipes as skills (skills/<name>/SKILL.md), refreshed each time SKV starts. Point an agent that loads "
             "skills at it; Claude Code loads it as a plugin with --plugin-dir. SKV's MCP server also offers them as "
             "prompts.");
    if (button(ui, kAgentCopyIcon, "Copy path", settings_secondary(24, 8)).clicked) {
        pending_copy = {"the skills folder's path", folder};
    }
    same_line_if_room(styled_button_natural_width(icons::kFolderOpen, "Open folder", settings_secondary(24, 8)));
    if (button(ui, icons::kFolderOpen, "Open folder", settings_secondary(24, 8)).clicked) {
        platform::show_file_in_file_manager(*app.agent->plugin_folder / "skills");
    }
}

}  // namespace

void workspace_section(SettingsUi& ui) {
    section_start(ui, "Workspace");
    const App& app = ui.context.model;
    PanelIntents& intents = ui.context.intents;
    if (folder_field(ui, app.chosen_workspace_path, choose_workspace_path, "Pick the addon folder you are developing",
                     "Addon folder")) {
        std::optional<std::string> picker_error;
        shell::browse_for_workspace(app, picker_error, intents);
    }
    pref_checkbox(ui, &UserPrefs::auto_watch_workspace, "Hot reload when a file is saved");
}

void coding_agents_section(SettingsUi& ui) {
    section_start(ui, "Coding agents");
    const App& app = ui.context.model;
    PanelIntents& intents = ui.context.intents;
    strong(ui, 12.5f, "The Agent panel");
    ImGui::SameLine();
    // Two "How it works" buttons: each its own id.
    ImGui::PushID("agent_panel_page");
    if (button(ui, "", "How it works", settings_secondary(20, 6)).clicked) platform::open_in_browser(kAgentPanelPage);
    ImGui::PopID();
    coding_agent_settings(ui.context, ui.state.coding_agent, true, &ui.shown);
    approvals(ui);
    ImGui::Dummy(ImVec2(0, 4));
    pref_checkbox(ui, &UserPrefs::agent_activity_open, "Show each turn's activity opened",
                  "The Agent panel folds a turn's tool calls and the notes between them into one Activity row. On, "
                  "each row starts open; off, click a row to open it");

    std::optional<std::pair<std::string, std::string>> pending_copy;
    own_agent(ui, pending_copy);
    this_window(ui, pending_copy);
    skills_folder(ui, pending_copy);
    ImGui::Dummy(ImVec2(0, 2));
    ImGui::PushID("coding_agents_page");
    if (button(ui, icons::kFileText, "How it works", settings_secondary(24, 8)).clicked) {
        platform::open_in_browser(kCodingAgentsPage);
    }
    ImGui::PopID();
    if (pending_copy) {
        ImGui::SetClipboardText(pending_copy->second.c_str());
        intents.log(kEventLine, fmt::format("Copied {}.", pending_copy->first));
    }
    if (unicode::trim(app.chosen_workspace_path).empty()) {
        hint(ui, "No workspace is set, so the server uses the one SKV last opened.");
    }
    hint(ui, "The agent sends what the tools return to its own provider. SKV sends nothing.");
}

}  // namespace skv::settings_tab
