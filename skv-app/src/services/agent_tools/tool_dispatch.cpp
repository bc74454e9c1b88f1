/*
 * Takes a tools/call request from its raw JSON to a result. call_mcp_tool checks the request's
 * shape, the tool's name and its arguments, then run_handler picks the handler and
 * call_tool_result wraps the outcome. refused_tool_call makes the same checks without running
 * anything, so a state-changing call can be turned down ahead of its turn. The handlers share the
 * ToolHost, and those that reload build their answer with reload_result_json.
 */
#include "skv/app/agent_tools/dev_log_tool_rows.h"
#include "skv/app/agent_tools/tool_dispatch.h"

#include <array>
#include <optional>

#include <fmt/format.h>

#include "skv/app/agent/skv_tools.h"
#include "skv/app/agent_tools/mcp_tool_catalog.h"
#include "skv/app/agent_tools/tool_args.h"
#include "skv/app/agent_tools/tool_results.h"
#include "skv/app/common/json_line.h"
#include "skv/core/name_rules.h"
#include "agent_tools/tool_handlers.h"

namespace skv {

namespace {

// The last return catches every name not matched above, so callers must first check the name
// against tool_names(). A tool added to that list without a line here would run unsaved_files.
ToolOutcome run_handler(std::string_view name, ToolHost& host, const JsonValue& args, ToolProgress& progress) {
    if (name == "run_tests") return tools::run_tests(host, args, progress);
    if (name == "reload") return tools::reload(host, progress);
    if (name == "dev_log") return tools::dev_log(host, args);
    if (name == "run_lua") return tools::run_lua(host, args);
    if (name == "slash_command") return tools::slash_command(host, args);
    if (name == "fire_event") return tools::fire_event(host, args);
    if (name == "api_docs") return tools::api_docs(host, args);
    if (name == "frame_info") return tools::frame_info(host, args);
    if (name == "set_world") return tools::set_world(host, args);
    if (name == "scenario") return tools::scenario(host, args);
    if (name == "receive_chat") return tools::receive_chat(host, args);
    if (name == "receive_addon_message") return tools::receive_addon_message(host, args);
    if (name == "set_loadout") return tools::set_loadout(host, args);
    if (name == "set_client_target") return tools::set_client_target(host, args);
    if (name == "blizzard_ui") return tools::blizzard_ui(host, args);
    if (name == "profiler") return tools::profiler(host, args);
    if (name == "conflicts") return tools::conflicts(host, args);
    if (name == "comms") return tools::comms(host, args);
    if (name == "saved_variables") return tools::saved_variables(host, args);
    if (name == "screenshot") return tools::screenshot(host, args);
    if (name == "headless_check") return tools::headless_check(host, args);
    if (name == "open_file") return tools::open_file(host, args);
    return tools::unsaved_files(host, args);
}

JsonArray string_array(const std::vector<std::string>& texts) {
    JsonArray array;
    for (const std::string& text : texts) array.emplace_back(text);
    return array;
}

std::optional<std::string> arguments_refusal(const JsonValue* arguments) {
    // Null is arguments left out, as for a tool that takes none.
    if (arguments == nullptr || arguments->is_null() || arguments->is_object()) return std::nullopt;
    std::string given = compact_json_text(*arguments);
    // Keeps the message short: text of 40 characters is shown whole, while 60 characters become
    // the first 40 and an ellipsis.
    if (char_count(given) > 40) given = first_chars(given, 40) + "…";
    return fmt::format("tools/call's `arguments` must be an object of the tool's arguments by name, not {}", given);
}

}  // namespace

// Failures take two forms. A malformed request or an unknown tool is a JSON-RPC error with code
// -32602 (invalid params), while arguments that the tool refuses come back as an ordinary tool
// result that holds the error, where the agent can read it and try again.
MethodOutcome call_mcp_tool(ToolHost& host, const JsonValue& params, ToolProgress& progress) {
    const JsonValue* name_value = params.is_object() ? params.as_object().find("name") : nullptr;
    if (name_value == nullptr || !name_value->is_string()) {
        return unexpected(JsonRpcError{-32602, "tools/call needs a tool name"});
    }
    const std::string& name = name_value->as_string();
    const JsonValue* args_value = params.as_object().find("arguments");
    if (std::optional<std::string> refusal = arguments_refusal(args_value))
        return unexpected(JsonRpcError{-32602, std::move(*refusal)});
    // Missing and null arguments both become an empty object, so the checks and handlers below are
    // given an object in every case.
    const JsonValue args = args_value != nullptr && !args_value->is_null() ? *args_value : JsonValue(JsonObject{});
    if (std::find(tool_names().begin(), tool_names().end(), name) == tool_names().end()) {
        return unexpected(JsonRpcError{-32602, "Unknown tool: " + name});
    }
    if (Result<void, std::string> checked = check_tool_call(host, name, args); !checked)
        return call_tool_result(name, ToolOutcome(unexpected(std::move(checked).error())));
    ToolOutcome outcome = run_handler(name, host, args, progress);
    // Checked after the handler has returned, so the row tells how far a test run got, as in "
    // after 3 of 12 test(s)". Without test progress the detail stays empty.
    if (progress.cancelled()) {
        std::string detail;
        if (const auto tests = progress.test_progress()) {
            detail = fmt::format(" after {} of {} test(s)", tests->first, tests->second);
        }
        push_dev_log(host.dev_log(), DevLogCategory{DevLogCategory::Engine{}},
                     fmt::format("The agent cancelled {}{}; SKV sent no answer.", name, detail));
    }
    return call_tool_result(name, outcome);
}

Result<void, std::string> check_tool_call(ToolHost& host, std::string_view name, const JsonValue& args,
                                          bool against_world) {
    // The general check by tool name runs first; the state tools' own checks follow just if it
    // passes, so the caller gets one error, the first found.
    SKV_TRY(check_tool_arguments(name, args));
    return tools::check_state_tool_arguments(host, name, args, against_world);
}

// An empty result means that there is nothing to refuse here, not that the call is valid: other
// methods, messages without an id, unknown tools and reading tools all return it. A value is the
// complete JSON-RPC response to send.
std::optional<JsonValue> refused_tool_call(ToolHost& host, const JsonValue& message, bool against_world) {
    if (!message.is_object()) return std::nullopt;
    const JsonObject& object = message.as_object();
    const JsonValue* method = object.find("method");
    const JsonValue* id = object.find("id");
    const JsonValue* params = object.find("params");
    if (method == nullptr || !method->is_string() || method->as_string() != "tools/call" || id == nullptr ||
        params == nullptr || !params->is_object()) {
        return std::nullopt;
    }
    const JsonValue* name = params->as_object().find("name");
    if (name == nullptr || !name->is_string()) return std::nullopt;
    const JsonValue* args_value = params->as_object().find("arguments");
    if (std::optional<std::string> refusal = arguments_refusal(args_value))
        return jsonrpc_error_response(*id, -32602, std::move(*refusal));
    // An unknown tool gets no refusal here; call_mcp_tool has its own error for that.
    if (std::find(tool_names().begin(), tool_names().end(), name->as_string()) == tool_names().end())
        return std::nullopt;
    const JsonValue args = args_value != nullptr && !args_value->is_null() ? *args_value : JsonValue(JsonObject{});
    // A call that reads is answered in its turn, refusal and all.
    if (!tool_changes_state(name->as_string(), args)) return std::nullopt;
    Result<void, std::string> checked = check_tool_call(host, name->as_string(), args, against_world);
    if (checked) return std::nullopt;
    // Built as a JSON-RPC `result`, not an `error`, so the refusal has the same form as the one
    // call_mcp_tool gives for the same arguments.
    JsonObject answer;
    answer.set("id", *id);
    answer.set("jsonrpc", "2.0");
    answer.set("result", call_tool_result(name->as_string(), ToolOutcome(unexpected(std::move(checked).error()))));
    return JsonValue(std::move(answer));
}

// Sums up a load for the tools that reload. Call it after the load has ended, since the addon
// names and load errors are read from the host at that moment. `rows` and `next_mark` must come
// from the same dev_log_rows_since call.
JsonObject reload_result_json(ToolHost& host, const JsonArray& rows, std::uint64_t next_mark) {
    JsonArray lua_errors;
    for (const JsonValue& row : rows) {
        if (!row.is_object()) continue;
        const JsonValue* category = row.as_object().find("category");
        // Just Lua error rows are copied into the answer. The caller can still fetch the others
        // through dev_log with the mark it used before.
        if (category != nullptr && category->is_string() && category->as_string() == "LuaError") {
            lua_errors.push_back(row);
        }
    }
    const std::optional<WorkspaceAddonInfo> addon = host.first_workspace_addon();
    JsonObject answer;
    answer.set("load_errors", string_array(host.load_error_texts()));
    answer.set("loaded_addons", string_array(host.loaded_addon_names()));
    answer.set("lua_errors", JsonValue(std::move(lua_errors)));
    answer.set("mark", next_mark);
    answer.set("workspace_addon", addon ? JsonValue(addon->name) : JsonValue());
    return answer;
}

namespace tools {

std::string no_workspace_addon_text(const ToolHost& host) {
    // A path of nothing but blanks counts as no workspace and gets the second message.
    const std::string path = trimmed(host.workspace_path());
    if (!path.empty()) return fmt::format("No addon found in the workspace {}: it needs the addon's .toc file", path);
    return "No workspace addon: start SKV with --workspace <addon folder>, or pick one in the app";
}

ToolOutcome run_tests(ToolHost& host, const JsonValue& args, ToolProgress& progress) {
    std::optional<std::string> filter;
    // A filter that is missing, empty or not a string leaves the optional unset, so the host is
    // given no filter at all.
    if (const JsonValue* value = tool_arg(args, "filter"); value != nullptr && value->is_string() &&
                                                            !value->as_string().empty()) {
        filter = value->as_string();
    }
    if (!host.first_workspace_addon()) return unexpected(no_workspace_addon_text(host));
    RunReport report = host.run_ci_tests(filter, progress);
    // Returned before the run is recorded, so a partial report doesn't stand as the agent's latest
    // test run.
    if (progress.cancelled()) return unexpected(std::string("Cancelled"));
    host.record_agent_test_run(report, filter);
    return run_report_to_value(report);
}

// Steps the load itself instead of using finish_load, so that it can report progress and be
// cancelled between steps. A cancelled reload still answers with the rows and state reached so
// far.
ToolOutcome reload(ToolHost& host, ToolProgress& progress) {
    const std::uint64_t mark = take_dev_log_mark(host);
    host.request_reload("MCP reload", true);
    // The first step comes before any report, so a load that ends in one step reports no progress.
    bool finished = host.step_load();
    while (!finished) {
        const std::optional<LoadProgress> position = host.load_position();
        const std::optional<std::string> mount = host.mount_stage_text();
        // The view points into `mount` and the pointer into `position`. Both are locals of this
        // round, so report_load_step must not keep them after it returns.
        const bool go_on = progress.report_load_step(mount ? std::optional<std::string_view>(*mount) : std::nullopt,
                                                     position ? &*position : nullptr);
        if (!go_on) {
            host.stop_running_load();
            // Stopping isn't instant: stepping goes on until step_load says that the load has
            // ended, so none is left half-way when the answer is built.
            while (!host.step_load()) {
            }
            break;
        }
        finished = host.step_load();
    }
    auto [rows, next] = dev_log_rows_since(host, mark);
    return JsonValue(reload_result_json(host, rows, next));
}

ToolOutcome dev_log(ToolHost& host, const JsonValue& args) {
    // Pumped first, so rows that the VM logs during the pump are in this answer.
    host.pump_vm();
    const std::optional<std::uint64_t> since = mark_arg(args, "since");
    std::string kind = "all";
    if (const JsonValue* value = tool_arg(args, "kind"); value != nullptr && value->is_string()) {
        // An unknown string is refused, but a `kind` that isn't a string is ignored and "all"
        // stays.
        kind = value->as_string();
        if (kind != "all" && kind != "errors" && kind != "warnings") {
            return unexpected(fmt::format("`kind` is all, errors, or warnings, not {}", quoted_text(kind)));
        }
    }
    const bool include_blizzard = bool_arg(args, "include_blizzard").value_or(false);
    const std::uint64_t limit = count_arg(args, "limit", 200);
    const DevLog& log = host.dev_log();
    std::vector<std::size_t> kept =
        matching_dev_log_rows(log, dev_log_start_position(log, since), log.entries.size(), include_blizzard, kind);
    std::uint64_t left_out = 0;
    if (kept.size() > limit) {
        left_out = kept.size() - limit;
        // Rows are removed from the front, so the newest remain: with 250 matches and a limit of
        // 200, the first 50 go and `older_rows_left_out` is 50.
        kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(left_out));
    }
    JsonArray rows;
    for (std::size_t position : kept) rows.push_back(dev_log_row_to_json(log, position));
    JsonObject answer;
    answer.set("dropped", log.dropped);
    // The mark is the whole log's, not that of the last row returned. A call that continues from
    // it skips the rows that were filtered out or left out here.
    answer.set("next", dev_log_mark(log));
    answer.set("older_rows_left_out", left_out);
    answer.set("rows", JsonValue(std::move(rows)));
    return JsonValue(std::move(answer));
}

}  // namespace tools

}  // namespace skv
