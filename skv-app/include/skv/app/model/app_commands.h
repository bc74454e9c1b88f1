#pragma once
// Building the application object and saving its settings. The commands
// that run on it are split by topic: reloads and the SavedVariables around
// them (reload_actions.h), folders, client and install (install_actions.h),
// the window's commands on the simulated world, the logs and the report
// (simulation_actions.h) and the workspace (workspace_actions.h).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "skv/app/model/app.h"
#include "skv/core/result.h"

namespace skv {

// Whether the headless application runs its first load before it returns,
// and in what state. `Run` sets up the first Lua state once the install is
// mounted (its build, documentation and data), without Blizzard's UI and as
// the retail client: the install's UI and flavour come with the next load
// that rebuilds the state, which a check makes at once. `RunWithBlizzardUI`
// gives the first state all of the install, Blizzard's UI and the client's
// flavour included: a tool server answers from it until its first reload.
// A caller that starts a load of its own at once (the test run) skips it:
// the next load builds a new Lua state anyway, so the first would only be
// thrown away.
enum class FirstLoad : std::uint8_t { Run, RunWithBlizzardUI, Skip };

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

}  // namespace skv
