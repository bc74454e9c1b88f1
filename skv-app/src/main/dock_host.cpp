#include "main/dock_host.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>

#include "canvas/window_input.h"
#include "platform/file_explorer.h"
#include "skv/addon_loader/load_stage_label.h"
#include "skv/app/agent_context/agent_context.h"
#include "skv/app/loading/loading.h"
#include "skv/app/main/app.h"
#include "skv/app/main/app_commands.h"
#include "skv/lua/frames/frame_bridge.h"
#include "skv/lua/load/login_sequence.h"
#include "skv/lua/world/world.h"
#include "skv/lua/world/world_operations.h"
#include "skv/lua/world/world_state_mirror.h"

namespace skv {

namespace {

std::vector<CpuProfileRow> cpu_profile(const App& app) {
    std::vector<CpuProfileRow> rows;
    for (const auto& [name, sample] : app.world->cpu_samples().samples()) {
        rows.push_back({name, sample.calls, sample.total_ms, sample.peak_ms, sample.mem_delta_kb});
    }
    return rows;
}

// "Fix with": the message goes into the agent panel's box, which opens.
void hand_text_to_agent(App& app, const std::string& text) {
    app.prefs.activity = SidePanelTab::Agent;
    app.prefs.side_panel_open = true;
    app.agent_message_box.text = text;
    app.agent_message_box.focus_requested = true;
}

void apply_tool(App& app, DockViews& views, dock::DockTool tool) {
    switch (tool) {
        case dock::DockTool::HideDock: app.prefs.bottom_dock_open = false; break;
        case dock::DockTool::ClearConsole: clear_dev_log(app.dev_log); break;
        case dock::DockTool::ExportLog: {
            const dock::DevLogExport exported = dock::export_dev_log_file(app.dev_log, app.data_dir);
            ImGui::SetClipboardText(exported.text.c_str());
            push_dev_log(app, kWorkspaceLine, exported.log_line());
            break;
        }
        case dock::DockTool::ClearComms:
            app.comms_dropped_count += app.comms_log.size();
            app.comms_log.clear();
            break;
        case dock::DockTool::ResetCpuUsage:
            app.world->reset_cpu_usage();
            pump_vm(app);
            push_dev_log(app, kEngineLine, "Reset all C_AddOnProfiler and GetEventCPUUsage telemetry counters.");
            break;
        case dock::DockTool::Benchmark:
            for (int i = 0; i < 25; ++i) {
                lua::fire_game_event(*app.world, app.world_state(), "ENCOUNTER_START", {});
                lua::fire_game_event(*app.world, app.world_state(), "START_LOOT_ROLL", {});
            }
            lua::sync_frames_from_lua(*app.world, app.frames);
            pump_vm(app);
            push_dev_log(app, kEngineLine,
                         "Executed 25\xC3\x97 ENCOUNTER_START + START_LOOT_ROLL benchmark burst in C Lua 5.1 VM.");
            break;
        case dock::DockTool::SampleCrash:
            // The error is the point: the world keeps its captured stack.
            app.world->run_debug_chunk(dock::kSampleCrashSource, std::string(dock::kSampleCrashChunk));
            views.errors.selection = {};
            views.errors.crash_frame = 0;
            pump_vm(app);
            push_dev_log(app, kLuaErrorLine, std::string(dock::kSampleCrashLine));
            break;
    }
}

void apply_errors_requests(App& app, const dock::ErrorsRequests& requests, const dock::ErrorsState& state) {
    if (requests.report) {
        request_window_screenshot(*ImGui::GetCurrentContext(), std::string(kReportScreenshotTag));
        app.problem_report.screenshot_requested_at = std::chrono::steady_clock::now();
    }
    if (!requests.fix) return;
    if (std::holds_alternative<dock::ErrorsSelection::Crash>(state.selection.value)) {
        const lua::CapturedCrash& crash = app.world->last_crash();
        hand_text_to_agent(app, build_fix_crash_prompt(crash.error_message, crash.frames));
        return;
    }
    if (const auto* group = std::get_if<dock::ErrorsSelection::Group>(&state.selection.value)) {
        for (const ErrorGroup& found : group_errors_by_message(app.dev_log)) {
            if (found.first_line != group->key || found.last_row >= app.dev_log.entries.size()) continue;
            hand_text_to_agent(app, build_fix_error_prompt(app.dev_log.entries[found.last_row].text, found.occurrences));
        }
    }
}

void dock_body(App& app, DockViews& views) {
    UserPrefs& prefs = app.prefs;
    switch (prefs.active_bottom_tab) {
        case BottomTab::DevLogConsole:
        case BottomTab::FrameInspector: {
            dock::ConsoleRequests requests = dock::console_view(
                views.console, app.dev_log, prefs.dev_log_filter_mode, prefs.show_blizzard_log,
                app.world_state().api_stub_overrides);
            if (requests.save_override) {
                app.world_state().api_stub_overrides[requests.save_override->api] = requests.save_override->text;
                lua::sync_world_state(*app.world, app.world_state());
                push_dev_log(app, kWorkspaceLine,
                             dock::override_saved_line(requests.save_override->api, requests.save_override->text));
            }
            if (requests.command) dispatch_slash_command(app, std::move(*requests.command));
            break;
        }
        case BottomTab::Comms: {
            const std::vector<std::string> prefixes = lua::list_addon_message_prefixes(*app.world);
            const EngineWorldState& world = app.world_state();
            if (auto send = dock::comms_view(views.comms, app.comms_log, prefixes, world.player.name,
                                             world.realm_name)) {
                inject_addon_message(app, send->prefix, send->text, send->channel, send->sender, send->target);
            }
            break;
        }
        case BottomTab::ConflictAuditor:
            ImGui::BeginChild("##skv_conflicts_area", ImVec2(0, 0), false, ImGuiWindowFlags_AlwaysUseWindowPadding);
            dock::conflicts_view(app.world->conflicts());
            ImGui::EndChild();
            break;
        case BottomTab::CpuEventProfiler:
            ImGui::BeginChild("##skv_profiler_area", ImVec2(0, 0), false, ImGuiWindowFlags_AlwaysUseWindowPadding);
            if (auto sort = dock::profiler_view(cpu_profile(app), prefs.profiler_sort)) prefs.profiler_sort = *sort;
            ImGui::EndChild();
            break;
        case BottomTab::StacktraceLocals: {
            const lua::CapturedCrash& crash = app.world->last_crash();
            const bool holds = crash.error_message.has_value() || !crash.frames.empty();
            const dock::ErrorsRequests requests = dock::errors_view(views.errors, app.dev_log, holds ? &crash : nullptr,
                                                                    dock::fix_agent_name(prefs.coding_agent));
            apply_errors_requests(app, requests, views.errors);
            break;
        }
    }
}

}  // namespace

void show_bottom_dock(App& app, DockViews& views) {
    UserPrefs& prefs = app.prefs;
    dock::DockHeaderInputs header;
    header.tabs = dock::dock_tabs(app.dev_log, app.comms_log.size(), app.world->conflicts().size());
    header.active = prefs.active_bottom_tab;
    header.filter = prefs.dev_log_filter_mode;
    header.show_blizzard_log = prefs.show_blizzard_log;
    header.blizzard_rows = dev_log_blizzard_rows(app.dev_log);
    const dock::DockHeaderRequests requests = dock::dock_header(header, views.console.search, views.comms.direction);
    if (requests.tab) prefs.active_bottom_tab = *requests.tab;
    if (requests.filter) prefs.dev_log_filter_mode = *requests.filter;
    if (requests.toggle_blizzard) prefs.show_blizzard_log = !prefs.show_blizzard_log;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6, 6));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(12, 6));
    ImGui::BeginChild("##skv_dock_body", ImVec2(0, 0), false);
    ImGui::PopStyleVar();
    dock_body(app, views);
    ImGui::EndChild();
    ImGui::PopStyleVar();
    if (requests.tool) apply_tool(app, views, *requests.tool);
}

dock::StatusBarInputs status_bar_inputs(const App& app) {
    dock::StatusBarInputs in;
    in.watcher_running = app.workspace_watcher.has_value();
    in.auto_watch_workspace = app.prefs.auto_watch_workspace;
    std::optional<std::string_view> mount_status;
    if (app.mount_job) mount_status = app.mount_status;
    std::optional<LoadProgress> progress;
    if (app.load && app.load->job) progress = load_progress(*app.load->job);
    if (const auto label = loading_stage_label(mount_status, progress ? &*progress : nullptr)) {
        in.load_stage = dock::LoadStageView{label->title, label->detail, label->fraction};
    }
    in.install_status = app.mount_status;
    in.error_occurrences = dev_log_error_occurrences(app.dev_log);
    in.warning_occurrences = dev_log_warning_occurrences(app.dev_log);
    const std::uint64_t generation = app.world ? app.world->vm_generation() : 1;
    if (app.test_results) {
        // The window keeps no load generation with its results yet; they
        // count as this load's.
        dock::TestRunView tests{{}, generation};
        for (const TestResult& result : *app.test_results) tests.passed.push_back(result.passed);
        in.tests = std::move(tests);
    }
    if (app.load) {
        const LoadoutOutcome& outcome = app.load->loadout_outcome;
        in.loadout = {outcome.label, false, outcome.addons.size(), outcome.not_loading.size()};
    }
    in.companion_permission = app.prefs.companion_permission;
    in.companion_clients = app.companion.clients;
    in.frames = app.frames.size();
    if (app.world) {
        in.lua_memory_kb = app.world->vm_memory_kb();
        in.last_reload_ms = app.world->vm_reload_ms();
    }
    in.vm_generation = generation;
    in.frame_delta_seconds = ImGui::GetIO().DeltaTime;
    if (app.load) {
        in.clock_speed = app.load->world_state.simulation_clock_speed;
        in.in_combat = app.load->world_state.in_combat_lockdown;
    }
    return in;
}

void show_status_bar(App& app) {
    const dock::StatusClick clicked = dock::status_bar_view(dock::status_bar_items(status_bar_inputs(app)));
    switch (clicked) {
        case dock::StatusClick::None: break;
        case dock::StatusClick::ToggleWatch: app.prefs.auto_watch_workspace = !app.prefs.auto_watch_workspace; break;
        case dock::StatusClick::ShowErrors:
        case dock::StatusClick::ShowWarnings:
            app.prefs.dev_log_filter_mode = clicked == dock::StatusClick::ShowErrors ? DevLogFilterMode::ErrorsOnly
                                                                                     : DevLogFilterMode::WarningsOnly;
            app.prefs.active_bottom_tab = BottomTab::DevLogConsole;
            app.prefs.bottom_dock_open = true;
            break;
        case dock::StatusClick::ShowLoadout:
            app.prefs.activity = SidePanelTab::Workspace;
            app.prefs.side_panel_open = true;
            break;
        case dock::StatusClick::ShowUpdate: break;
        case dock::StatusClick::ShowCompanionSettings:
            app.prefs.activity = SidePanelTab::Settings;
            app.prefs.side_panel_open = true;
            break;
    }
}

}  // namespace skv
