#include "skv/app/model/simulation_actions.h"

#include <algorithm>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "skv/addon_loader/loading_worker.h"
#include "skv/addon_loader/wtf_folder.h"
#include "skv/app/paint/texture_library.h"
#include "skv/app/loading/loading.h"
#include "skv/app/settings/data_folder.h"
#include "skv/app/model/app_commands.h"
#include "skv/app/model/install_actions.h"
#include "skv/app/model/reload_actions.h"
#include "skv/app/model/workspace_actions.h"
#include "skv/app/model/loadouts.h"
#include "skv/app/model/window_link.h"
#include "skv/app/editor/editor_state.h"
#include "skv/casc/casc_file_source.h"
#include "skv/casc/casc_storage.h"
#include "skv/casc/definition_source.h"
#include "skv/casc/install_mount.h"
#include "skv/core/scenario_profiles.h"
#include "skv/core/unicode_text.h"
#include "skv/lua/load/login_sequence.h"
#include "skv/lua/world/console_queries.h"
#include "skv/lua/frames/frame_bridge.h"
#include "skv/lua/world/simulation_tick.h"
#include "skv/lua/world/world.h"
#include "skv/lua/world/world_state_mirror.h"
#include "skv/core/ascii_text.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::uint8_t, 4> kChatNoticeColor = {0x38, 0xBD, 0xF8, 0xFF};

// One frame at 60 frames a second, as the top bar's single-frame step runs it.
constexpr double kSingleFrameSeconds = 0.0166;

}  // namespace

void inject_addon_message(App& app, const std::string& prefix, const std::string& text, const std::string& chat_type,
                          const std::string& sender, const std::string& target) {
    lua::deliver_addon_message(*app.world, app.world_state(), prefix, text, chat_type, sender, target);
    pump_vm(app);
    const bool received = !app.messages.comms_log.empty() &&
                          app.messages.comms_log.back().direction == lua::AddonMessageDirection::Received &&
                          app.messages.comms_log.back().text == text;
    if (received) {
        push_dev_log(app, kEventLine,
                     fmt::format("Fired CHAT_MSG_ADDON ({}, {}, {}, {}).", prefix, text, chat_type, sender));
    } else {
        push_dev_log(app, kEngineLine,
                     fmt::format("Dropped an addon message from {}: prefix {} isn't registered.", sender, prefix));
    }
}

Result<fs::path, std::string> write_scenario_profile_file(App& app, const std::string& name) {
    const fs::path folder = app.data_dir / "profiles";
    auto saved = save_scenario_profile(app.world_state(), folder, name);
    if (!saved) {
        const std::string error = saved.error().text();
        push_dev_log(app, kLuaErrorLine, fmt::format("Failed to save scenario profile '{}': {}", name, error));
        return unexpected(error);
    }
    app.scenario_profiles = list_scenario_profiles_at(folder);
    push_dev_log(app, DevLogCategory{DevLogCategory::Workspace{}},
                 fmt::format("Saved scenario profile '{}' to '{}'.", name, display_path(*saved)));
    return *saved;
}

void reset_world_state(App& app) {
    EngineWorldState& state = app.world_state();
    if (!state.character) return;
    const EngineWorldState defaults = default_engine_world_state();
    state.character.reset();
    state.player.name = defaults.player.name;
    state.player.class_name = defaults.player.class_name;
    state.player.level = defaults.player.level;
    state.realm_name = defaults.realm_name;
    state.player_race = defaults.player_race;
    state.player_faction = defaults.player_faction;
    state.player_sex = defaults.player_sex;
}

void set_clock_speed(App& app, SimulationClockSpeed speed, std::string_view label) {
    app.world_state().simulation_clock_speed = speed;
    push_dev_log(app, kEngineLine, fmt::format("Simulation OnUpdate clock set to {}.", label));
}

void step_single_frame(App& app) {
    app.world_state().simulation_clock_speed = SimulationClockSpeed::Paused;
    const std::uint64_t fired =
        lua::tick_simulation(*app.world, kSingleFrameSeconds, SimulationClockSpeed::Paused, true);
    pump_vm(app);
    push_dev_log(app, kEngineLine,
                 fmt::format("Stepped single frame (elapsed = 0.0166s, GetTime = {:.2f}s): fired {} OnUpdate/C_Timer "
                             "handler(s).",
                             app.world->simulated_time(), fired));
}

void set_api_stub_override(App& app, const std::string& api, const std::string& text) {
    app.world_state().api_stub_overrides[api] = text;
    if (app.world) lua::sync_world_state(*app.world, app.world_state());
}

void run_debug_chunk(App& app, std::string_view source, const std::string& chunk_name) {
    if (!app.world) return;
    app.world->run_debug_chunk(source, chunk_name);
    pump_vm(app);
}

void clear_comms_log(App& app) {
    app.messages.comms_dropped_count += app.messages.comms_log.size();
    app.messages.comms_log.clear();
}

void reset_cpu_usage(App& app) {
    if (!app.world) return;
    app.world->reset_cpu_usage();
    pump_vm(app);
    push_dev_log(app, kEngineLine, "Reset all C_AddOnProfiler and GetEventCPUUsage telemetry counters.");
}

void fire_benchmark_burst(App& app) {
    if (!app.world || !app.load) return;
    for (int i = 0; i < 25; ++i) {
        lua::fire_game_event(*app.world, app.world_state(), "ENCOUNTER_START", {});
        lua::fire_game_event(*app.world, app.world_state(), "START_LOOT_ROLL", {});
    }
    lua::sync_frames_from_lua(*app.world, app.frames);
    pump_vm(app);
    push_dev_log(app, kEngineLine,
                 "Executed 25\xC3\x97 ENCOUNTER_START + START_LOOT_ROLL benchmark burst in C Lua 5.1 VM.");
}

void set_problem_report_options(App& app, ReportOptions options) { app.problem_report.options = std::move(options); }

void set_problem_report_preview_file(App& app, std::string file) { app.problem_report.preview_file = std::move(file); }

void close_problem_report(App& app) { app.problem_report.open = false; }

void dispatch_slash_command(App& app, std::string line) {
    const std::string trimmed(unicode::trim(line));
    if (trimmed.empty()) return;
    if (trimmed == "/rl" || trimmed == "/reload") {
        reload_ui(app);
        return;
    }
    if (trimmed == "/fstack") {
        if (app.window == nullptr) {
            push_dev_log(app, kEngineLine, "/fstack The Visual Frame Picker needs the window, and this run has none.");
            return;
        }
        const bool on = app.window->toggle_frame_picker();
        push_dev_log(app, kEngineLine, fmt::format("/fstack Visual Frame Picker is now {}.", on ? "ON" : "OFF"));
        return;
    }
    lua::ChatLineOutcome outcome = lua::submit_chat_line(*app.world, trimmed, app.world_state());
    push_dev_log(app, std::move(outcome.category), std::move(outcome.log_text));
    if (outcome.chat_notice) show_chat_notice_string(app, std::move(*outcome.chat_notice), kChatNoticeColor);
    lua::sync_frames_from_lua(*app.world, app.frames);
    pump_vm(app);
}

}  // namespace skv
