/*
 * Ties the JSON keys of the settings file to the members of UserPrefs and of the ProfilerSort
 * inside it. A JsonFields specialisation returns a tuple of key and member pointer pairs, and the
 * same table serves reading and writing, so the two can't drift apart. Members that are
 * enumerations or records themselves go through the tables in the included headers. Values are
 * taken as they stand here: bringing them back into range is the work of correct_user_prefs after
 * the parse.
 */
#pragma once
// The JSON names and field tables of the records in user_prefs.h, kept apart
// from the records so that only code which reads or writes them compiles
// the record machinery.

#include <string_view>
#include <tuple>

#include "skv/app/settings/agent_prefs_json.h"
#include "skv/app/settings/app_records_json.h"
#include "skv/app/settings/settings_enums_json.h"
#include "skv/app/settings/user_prefs.h"
#include "skv/core/display_settings_json.h"
#include "skv/core/json_record.h"

namespace skv {

// Both keys are required, while the profiler_sort field that holds this record is defaulted. A
// file may therefore leave out the whole object and get Total, descending, but {"column": "Calls"}
// alone is not a complete record.
template <>
struct JsonFields<ProfilerSort> {
    static constexpr std::string_view kName = "ProfilerSort";
    static auto fields() {
        return std::tuple{json_required("column", &ProfilerSort::column),
                          json_required("descending", &ProfilerSort::descending)};
    }
};

// A member added to UserPrefs needs a row here as well. Without one the code still compiles, but
// the setting is neither written to the file nor read from it, and it is back at its default after
// a restart.
template <>
struct JsonFields<UserPrefs> {
    static constexpr std::string_view kName = "UserPrefs";
    // The return type is deduced from the tuple, so the body has to stay in the header where its
    // users can see it. The rows hold pointers to members, not values, so one table fits any
    // UserPrefs object.
    static auto fields() {
        using U = UserPrefs;
        // Row order is the order of the keys in the written file, and the array form has no keys
        // to go by, so a row moved or inserted in the middle shifts the positions after it.
        // Defaulted rows let an older file lack newer keys: {"ui_zoom_factor": 1.5} gives that
        // zoom and the member defaults elsewhere, except that setup_complete becomes true through
        // missing(true). With no file at all it stays false, which tells a first run from an older
        // file. The agent choices are plain strings, so an unknown text there still parses and is
        // settled later by functions such as coding_agent_from_text.
        return std::tuple{json_defaulted("ui_zoom_factor", &U::ui_zoom_factor),
                          json_defaulted("retail_install_path", &U::retail_install_path),
                          json_defaulted("active_workspace_path", &U::active_workspace_path),
                          json_defaulted("auto_watch_workspace", &U::auto_watch_workspace),
                          json_defaulted("show_setpoint_anchors", &U::show_setpoint_anchors),
                          json_defaulted("show_stand_ins", &U::show_stand_ins),
                          json_defaulted("load_blizzard_ui", &U::load_blizzard_ui),
                          json_defaulted("show_blizzard_error_frame", &U::show_blizzard_error_frame),
                          json_defaulted("client_target", &U::client_target),
                          json_defaulted("display", &U::display),
                          json_defaulted("display_follows_game", &U::display_follows_game),
                          json_defaulted("active_scenario_tab", &U::active_scenario_tab),
                          json_defaulted("active_bottom_tab", &U::active_bottom_tab),
                          json_defaulted("dev_log_filter_mode", &U::dev_log_filter_mode),
                          json_defaulted("show_blizzard_log", &U::show_blizzard_log),
                          json_defaulted("profiler_sort", &U::profiler_sort),
                          json_defaulted("explorer_expanded", &U::explorer_expanded),
                          json_defaulted("bottom_dock_height", &U::bottom_dock_height),
                          json_defaulted("activity", &U::activity),
                          json_defaulted("side_panel_open", &U::side_panel_open),
                          json_defaulted("inspector_open", &U::inspector_open),
                          json_defaulted("bottom_dock_open", &U::bottom_dock_open),
                          json_defaulted("center_view", &U::center_view),
                          json_defaulted("canvas_view", &U::canvas_view),
                          json_defaulted("code_first", &U::code_first),
                          json_defaulted("split_stacked", &U::split_stacked),
                          json_defaulted("setup_complete", &U::setup_complete).missing(true),
                          json_defaulted("recent_workspaces", &U::recent_workspaces),
                          json_defaulted("character", &U::character),
                          json_defaulted("check_for_updates", &U::check_for_updates),
                          json_defaulted("update_channel", &U::update_channel),
                          json_defaulted("skipped_update", &U::skipped_update),
                          json_defaulted("last_update_check", &U::last_update_check),
                          json_defaulted("companion_permission", &U::companion_permission),
                          json_defaulted("loadouts", &U::loadouts),
                          json_defaulted("coding_agent", &U::coding_agent),
                          json_defaulted("own_agent", &U::own_agent),
                          json_defaulted("agent_mode", &U::agent_mode),
                          json_defaulted("package_out_dirs", &U::package_out_dirs),
                          json_defaulted("agent_approvals", &U::agent_approvals),
                          json_defaulted("agent_models", &U::agent_models),
                          json_defaulted("agent_activity_open", &U::agent_activity_open),
                          json_defaulted("claude_connection", &U::claude_connection),
                          json_defaulted("claude_key_provider", &U::claude_key_provider),
                          json_defaulted("bedrock_region", &U::bedrock_region),
                          json_defaulted("vertex_region", &U::vertex_region),
                          json_defaulted("vertex_project", &U::vertex_project)};
    }
};

}  // namespace skv
