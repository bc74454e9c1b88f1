/*
 * Lists the names of the agent's tools and tells whether a call may change state, judged by the
 * tool's name and, for scenario, by its arguments.
 */
#include "skv/app/agent/skv_tools.h"

#include <algorithm>
#include <array>

namespace skv {

namespace {

constexpr std::array<std::string_view, 23> kToolNames = {
    "run_tests",     "reload",          "dev_log",    "run_lua",     "slash_command",        "fire_event",
    "api_docs",      "frame_info",      "set_world",  "scenario",    "receive_chat",         "receive_addon_message",
    "set_loadout",   "set_client_target", "blizzard_ui", "profiler", "conflicts",            "comms",
    "saved_variables", "screenshot",    "headless_check", "open_file", "unsaved_files"};

}  // namespace

std::span<const std::string_view> tool_names() { return kToolNames; }

bool tool_changes_state(std::string_view tool, const JsonValue& arguments) {
    // run_tests reloads the addon from disk before its tests, as reload
    // does: the user allows both alike.
    static constexpr std::array<std::string_view, 11> kChanging = {
        "run_tests",   "reload",       "run_lua",       "set_world",         "fire_event",           "set_loadout",
        "blizzard_ui", "receive_chat", "slash_command", "set_client_target", "receive_addon_message"};
    if (std::find(kChanging.begin(), kChanging.end(), tool) != kChanging.end()) return true;
    // A name in neither place, even an unknown one, counts as changing nothing, so a new tool that
    // changes state has to be added to kChanging.
    if (tool != "scenario") return false;
    const JsonValue* action = arguments.is_object() ? arguments.as_object().find("action") : nullptr;
    // Only the exact string "list" is read-only; a missing or non-string action, or arguments that
    // aren't an object, counts as a change.
    return !(action != nullptr && action->is_string() && action->as_string() == "list");
}

}  // namespace skv
