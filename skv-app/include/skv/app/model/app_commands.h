#pragma once
// Building the application object and the commands that run on it: the
// settings save, reloads and the SavedVariables around them, the rescan of
// folders and client, mounting and applying an install, the client's
// SavedVariables import, addon messages from other players, scenario
// profiles, the window's commands on the simulation clock, the dock tabs'
// tools and the problem report, and the slash commands typed into the
// game's chat box.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "skv/app/model/app.h"
#include "skv/core/result.h"

namespace skv {

struct AddonEntry;
struct EditorState;
enum class LoadPoll : std::uint8_t;

// Whether the headless application runs its first load before it returns.
// A caller that starts a load of its own at once (the test run) skips it:
// the next load builds a new Lua state anyway, so the first would only be
// thrown away.
enum class FirstLoad : std::uint8_t { Run, Skip };

// The headless application: mounts the install at once and runs the first
// load to completion before it returns. The client key and the workspace,
// when given, replace the settings before anything reads them. Never fails:
// a failed step leaves its part empty and says so in the dev log.
std::unique_ptr<App> new_app_state(const std::filesystem::path& data_dir, const std::optional<std::string>& client_key,
                                   const std::optional<std::string>& workspace,
                                   FirstLoad first_load = FirstLoad::Run);

// The window's application: the same steps, but the install is mounted on a
// worker thread, and the mounted install's arrival requests the first load.
// A workspace given (the command line's) replaces the one the settings keep.
std::unique_ptr<App> new_app_state_windowed(const std::filesystem::path& data_dir,
                                            const std::optional<std::string>& workspace = std::nullopt);

// Writes `user_prefs.json` when the App's settings differ from the copy on
// disk; a failed write is logged once and retried at the next save.
void save_app_prefs(App& app);

// Starts a new load with the reason, replacing a running one; unless loads
// are stepped by the caller (the window), runs it to completion.
void request_reload(App& app, std::string reason);
// The headless check's reload: request_reload's, but not told as a failed
// hot reload when a file doesn't compile; the check lists its load errors.
void request_check_reload(App& app, std::string reason);

// Advances the running load; answers whether it is done.
LoadPoll step_load(App& app, bool run_to_completion);

// The window's frame of a running load: steps it for at most the budget (at
// least one step) and moves its log lines into the dev log.
LoadPoll step_load_for_frame(App& app, std::chrono::nanoseconds budget);

// From now on the next reload's Lua state is set up on a worker as soon as a
// load finishes (the first at once), so that a reload need not wait for it.
void set_up_reloads_ahead(App& app);

// /reload: reloads, writing the SavedVariables it takes from the old state.
void reload_ui(App& app);
std::uint64_t flush_saved_variables(App& app);
void select_saved_variables_text(App& app);

// Closing the window writes the SavedVariables, as logging out does.
// Answers whether the window may close: a failed write is logged and keeps
// the window open once, saying so in `close_write_error`; a second close
// tries again and then closes whatever comes of it.
bool write_saved_variables_for_close(App& app);

// Closing the window on a request from outside it (a signal, the console's
// close) writes the SavedVariables as the close button does, but no one is
// there to answer its questions: edits in unsaved tabs stay unsaved, as
// "Don't save" leaves them, and the window ends whatever comes of the
// write. The error says why the SavedVariables weren't written.
Result<void, std::string> close_window_from_outside(App& app);

// Takes the addons' values and writes every SavedVariables file; the number
// written, or why the write failed (also logged).
Result<std::uint64_t, std::string> write_saved_variables(App& app);
// The same write of the values the load state took last.
Result<std::uint64_t, std::string> write_taken_saved_variables(App& app);

// The workspace addon as the load judges it (see `workspace_addon`); its
// name, or "workspace".
const AddonEntry* first_workspace_addon(const App& app);
std::string workspace_addon_name(const App& app);

// Interface/AddOns of the client's folder in the install.
std::filesystem::path resolve_client_addons_dir(const std::string& install_path, const std::string& client_key);

// The folders an addon scan reads: the client's addons folder and the
// workspace folder, each only when its metadata can be read, so a missing
// folder and one that can't be looked at are both left out.
struct AddonScanFolders {
    std::optional<std::filesystem::path> client_addons;
    std::optional<std::filesystem::path> workspace;
};
AddonScanFolders addon_scan_folders(const std::string& install_path, const std::string& client_key,
                                    const std::string& workspace_path);

// One dev-log line for each folder of the last scan that holds .toc files
// but none the client reads.
void log_skipped_addon_folders(App& app);

void rescan_directories(App& app);
void switch_client_target(App& app, const std::string& key);
void mount_install_now(App& app);
// Mounts the chosen install on a worker thread, replacing a running mount
// (whose late result is then dropped); `poll_mount` takes the result.
void start_background_mount(App& app);
void apply_mounted_install(App& app, MountedInstall mounted);
// Polls a background mount; answers true while it still runs.
bool poll_mount(App& app);
void rebuild_game_cache(App& app, const std::string& key);
void import_wtf_saved_variables(App& app);
// Reads the WTF folder of the mounted client for the simulated character.
void apply_wtf_data(App& app);
void inject_addon_message(App& app, const std::string& prefix, const std::string& text, const std::string& chat_type,
                          const std::string& sender, const std::string& target);
Result<std::filesystem::path, std::string> write_scenario_profile_file(App& app, const std::string& name);
void reset_world_state(App& app);
// ---- the window's commands on the world, the logs and the report --------------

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

// A folder picked in the folder browser: it becomes the chosen folder and,
// when there is a world to load it into, the workspace at once.
void choose_workspace_folder(App& app, std::string folder);

// Asks the code view to show a line of its current tab, showing the code
// view when only the game screen shows.
void go_to_line_in_current_tab(App& app, EditorState& documents, std::uint64_t line);

// Makes the folder the workspace: rescans, restarts the watcher, mounts
// again when the install changed and requests a reload; seeding copies the
// addon's SavedVariables from the client's WTF folder first. Never fails;
// the folder need not exist. The OpenWorkspace intent runs it.
void open_workspace(App& app, std::string_view path_text, bool watch, bool seed);

}  // namespace skv
