#include "skv/app/model/reload_actions.h"

#include <algorithm>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "skv/addon_loader/addon_discovery.h"
#include "skv/addon_loader/loading_worker.h"
#include "skv/addon_loader/wtf_folder.h"
#include "skv/app/paint/texture_library.h"
#include "skv/app/loading/loading.h"
#include "skv/app/model/app_commands.h"
#include "skv/app/model/install_actions.h"
#include "skv/app/model/simulation_actions.h"
#include "skv/app/model/workspace_actions.h"
#include "skv/app/model/loadouts.h"
#include "skv/app/model/window_link.h"
#include "skv/app/editor/editor_state.h"
#include "skv/app/editor/gutter_markers.h"
#include "skv/app/loading/sandbox_saved_variables.h"
#include "skv/casc/casc_file_source.h"
#include "skv/casc/casc_storage.h"
#include "skv/casc/definition_source.h"
#include "skv/casc/install_mount.h"
#include "skv/core/game_type.h"
#include "skv/core/utf8_path.h"
#include "skv/core/scenario_profiles.h"
#include "skv/lua/frames/frame_bridge.h"
#include "skv/lua/world/world.h"
#include "skv/core/ascii_text.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

// A load that starts runs the addons' code again: the errors of the code
// before it are told apart from those that still happen.
void note_load_start(App& app) {
    if (!app.load->job || app.load->job->stage != LoadStage::NewRuntime) return;
    const std::uint64_t mark = mark_errors_of_new_run(app.dev_log);
    // The world keeps its captured crash across loads: one it holds now
    // came from code before this load.
    if (app.world) app.dev_log.errors.crashes_at_run_start = app.world->crashes_captured();
    if (app.window != nullptr) app.window->documents().errors_from = mark;
}

// The end of a load is news for the panels that show the world.
void note_load_end(App& app, bool was_running, LoadPoll poll) {
    if (was_running && poll == LoadPoll::Done && !app.load->job && app.world) {
        app.events.record(WorldReloaded{app.world->vm_generation()});
    }
}

// A load takes the settings as they are when it starts: a switch flipped
// since the last load applies to this one, not to the next start.
void take_settings_for_load(App& app) {
    app.load->load_blizzard_ui = app.prefs.load_blizzard_ui;
    prepare_loadout_for_load(app);
}

void start_reload(App& app, LoadJob job) {
    // A /reload that hasn't begun yet writes the SavedVariables it would
    // have taken before this reload replaces it.
    if (const std::optional<LoadJob>& pending = app.load->job;
        pending && pending->kind == LoadKind::FullReload && pending->stage == LoadStage::NewRuntime) {
        flush_saved_variables(app);
    }
    take_settings_for_load(app);
    app.load->job = std::move(job);
    if (app.run_mode.loads_stepped_by_caller) return;
    while (step_load(app, true) != LoadPoll::Done) {
    }
}

// One step of the load, however it is bounded, with the App's notes around
// it: a new run's error mark, the load log drained, and the news of its end.
template <typename Step>
LoadPoll step_load_noted(App& app, Step step) {
    note_load_start(app);
    const bool was_running = app.load->job.has_value();
    const LoadPoll poll = step(*app.load);
    drain_load_log(app);
    note_load_end(app, was_running, poll);
    return poll;
}

}  // namespace

LoadPoll step_load(App& app, bool run_to_completion) {
    return step_load_noted(app, [&](AppLoadState& load) { return load_addons(load, run_to_completion); });
}

LoadPoll step_load_for_frame(App& app, std::chrono::nanoseconds budget) {
    return step_load_noted(app, [&](AppLoadState& load) { return step_load_within(load, budget); });
}

void set_up_reloads_ahead(App& app) {
    app.load->next_vm_ahead = true;
    prepare_next_reload(*app.load);
}

void request_reload(App& app, std::string reason) { start_reload(app, make_hot_reload_job(std::move(reason))); }

void request_check_reload(App& app, std::string reason) {
    LoadJob job = make_hot_reload_job(std::move(reason));
    job.tells_of_failed_files = false;
    start_reload(app, std::move(job));
}

Result<std::uint64_t, std::string> write_saved_variables(App& app, bool closing_client) {
    unload_interface(*app.load, closing_client);
    capture_saved_variables(*app.load);
    drain_load_log(app);
    return write_taken_saved_variables(app);
}

Result<std::uint64_t, std::string> write_taken_saved_variables(App& app) {
    AppLoadState& load = *app.load;
    select_saved_variables_text(app);
    auto written =
        write_saved_variables_folder(load.saved_variables, load.saved_variables_folder, load.saved_variables_to_keep);
    if (!written) {
        push_dev_log(app, kLuaErrorLine,
                     fmt::format("The SavedVariables weren't all written: {}", written.error()));
    }
    return written;
}

std::uint64_t flush_saved_variables(App& app) { return write_saved_variables(app, false).value_or(0); }

bool write_saved_variables_for_close(App& app) {
    auto written = write_saved_variables(app, true);
    if (written) return true;
    if (app.saved_variables.close_write_error) return true;
    app.saved_variables.close_write_error = fmt::format(
        "The SavedVariables couldn't be written to {}: {}. What the addons changed in this session is lost if the "
        "window closes now; close it again to quit without them.",
        utf8_of_path(app.load->saved_variables_folder), written.error());
    return false;
}

Result<void, std::string> close_window_from_outside(App& app) {
    auto written = write_saved_variables(app, true);
    if (!written) {
        return unexpected(fmt::format("The SavedVariables couldn't be written to '{}' as the window closed: {}",
                                      utf8_of_path(app.load->saved_variables_folder), written.error()));
    }
    return {};
}

void reload_ui(App& app) {
    // The reload writes the values it takes from the old state: taking them
    // here as well would walk every SavedVariables table twice.
    take_settings_for_load(app);
    app.load->job = make_full_reload_job();
    if (app.run_mode.loads_stepped_by_caller) return;
    while (step_load(app, true) != LoadPoll::Done) {
    }
}

void select_saved_variables_text(App& app) {
    const AddonEntry* addon = first_workspace_addon(app);
    std::string text = "{}";
    if (addon != nullptr && !addon->saved_variables.empty()) {
        const auto& store = app.load->saved_variables;
        if (auto found = store.find(addon->saved_variables.front()); found != store.end()) text = found->second;
    }
    app.saved_variables.saved_variables_text = std::move(text);
}

const AddonEntry* first_workspace_addon(const App& app) { return workspace_addon(app.load->registry); }

std::string workspace_addon_name(const App& app) { return workspace_addon_name(app.load->registry); }

std::optional<std::string> why_no_workspace_addon(const App& app) {
    if (app.workspace_path.empty() || first_workspace_addon(app) != nullptr) return std::nullopt;
    if (app.addon_scan_error) return *app.addon_scan_error;
    if (auto misnamed =
            misnamed_addon_folder_notice(path_from_utf8(app.workspace_path), game_type_of_key(app.client_target))) {
        return misnamed;
    }
    if (auto others =
            other_clients_toc_notice(path_from_utf8(app.workspace_path), game_type_of_key(app.client_target))) {
        return others;
    }
    return std::string(kNoTocInWorkspace);
}

}  // namespace skv
