#pragma once
// The window's commands on the simulated world, the logs and the problem
// report: addon messages from other players, scenario profiles, the
// simulation clock, the dock tabs' tools, and the slash commands typed into
// the game's chat box.

#include <filesystem>
#include <string>
#include <string_view>

#include "skv/app/report/problem_report.h"
#include "skv/core/result.h"
#include "skv/core/world_state.h"

namespace skv {

struct App;

void inject_addon_message(App& app, const std::string& prefix, const std::string& text, const std::string& chat_type,
                          const std::string& sender, const std::string& target);
Result<std::filesystem::path, std::string> write_scenario_profile_file(App& app, const std::string& name);
void reset_world_state(App& app);

// Stores the speed and writes "Simulation OnUpdate clock set to <label>.".
void set_clock_speed(App& app, SimulationClockSpeed speed, std::string_view label);

// Pauses the clock, runs one forced tick of 0.0166 seconds and writes what
// it fired.
void step_single_frame(App& app);

// Makes the API's mocked call answer the Lua text from now on; the running
// world gets it at once, not at the next reload.
void set_api_stub_override(App& app, const std::string& api, const std::string& text);

// Runs the chunk under the crash inspector, so that an error it raises
// leaves its captured stack in the world for the Errors tab, and pumps what
// it queued. Nothing without a world.
void run_debug_chunk(App& app, std::string_view source, const std::string& chunk_name);

// Empties the Comms log; its rows are counted as dropped, so the tools'
// count of dropped messages still tells of them.
void clear_comms_log(App& app);

// Zeroes the world's C_AddOnProfiler and GetEventCPUUsage counters and says
// so. Nothing without a world.
void reset_cpu_usage(App& app);

// Fires ENCOUNTER_START and START_LOOT_ROLL 25 times each, alternating, to
// give the profiler a burst of handlers to measure, then says so. Nothing
// until a load has built the world.
void fire_benchmark_burst(App& app);

// The problem report dialog's choices, kept in the report so the files it
// collects and saves follow them.
void set_problem_report_options(App& app, ReportOptions options);
void set_problem_report_preview_file(App& app, std::string file);
// Closes the dialog; the report stays, with its last save, until the next
// one opens.
void close_problem_report(App& app);

void dispatch_slash_command(App& app, std::string line);

}  // namespace skv
