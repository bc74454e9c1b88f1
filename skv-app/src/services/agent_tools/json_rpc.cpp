#include "skv/app/agent_tools/json_rpc.h"

#include <cmath>

#include "skv/app/agent_tools/mcp_tool_catalog.h"
#include "skv/app/common/json_line.h"
#include "skv/app/agent_tools/tool_dispatch.h"
#include "skv/core/json_text_reader.h"
#include "skv/core/json_writer.h"
#include "skv/core/unicode_text.h"

namespace skv {

namespace {

std::optional<JsonValue> parse_object(std::string_view line) {
    JsonResult<JsonValue> parsed = parse_json_text(line);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return std::move(parsed).value();
}

JsonValue success_answer(JsonValue id, JsonValue result) {
    JsonObject answer;
    answer.set("id", std::move(id));
    answer.set("jsonrpc", "2.0");
    answer.set("result", std::move(result));
    return JsonValue(std::move(answer));
}

JsonValue single_member(std::string key, JsonValue value) {
    JsonObject object;
    object.set(std::move(key), std::move(value));
    return JsonValue(std::move(object));
}

}  // namespace

std::optional<JsonValue> handle_mcp_request(ToolHost& host, const AgentGuide& guide, std::string_view line,
                                            ToolProgress& progress) {
    JsonResult<JsonValue> parsed = parse_json_text(line);
    if (!parsed) return jsonrpc_error_response(JsonValue(), -32700, "Parse error: " + parsed.error().text());
    if (!parsed->is_object()) {
        return jsonrpc_error_response(JsonValue(), -32600, "Invalid request: expected one JSON-RPC object");
    }
    const JsonObject& message = parsed->as_object();
    const JsonValue* method_value = message.find("method");
    const JsonValue* id_value = message.find("id");
    if (method_value == nullptr || !method_value->is_string()) {
        // A client's response to the server carries an id and no method, and needs no answer; a request that
        // carries an id with a missing or malformed method waits for one, so it hears why nothing ran.
        const bool is_response = message.contains("result") || message.contains("error");
        if (id_value == nullptr || is_response) return std::nullopt;
        const bool id_is_valid = id_value->is_string() || id_value->is_number() || id_value->is_null();
        return jsonrpc_error_response(id_is_valid ? *id_value : JsonValue(), -32600,
                                      "Invalid request: the method must be a string");
    }
    if (id_value == nullptr) return std::nullopt;
    JsonValue id = *id_value;
    const std::string& method = method_value->as_string();
    const JsonValue* params_value = message.find("params");
    const JsonValue params = params_value != nullptr ? *params_value : JsonValue(JsonObject{});

    MethodOutcome outcome = unexpected(JsonRpcError{-32601, "Method not found: " + method});
    if (method == "ping") {
        outcome = JsonValue(JsonObject{});
    } else if (method == "initialize") {
        outcome = initialize(params, guide);
    } else if (method == "tools/list") {
        outcome = single_member("tools", mcp_tool_catalog());
    } else if (method == "tools/call") {
        outcome = call_mcp_tool(host, params, progress);
    } else if (method == "prompts/list") {
        outcome = single_member("prompts", list_prompts(guide));
    } else if (method == "prompts/get") {
        outcome = get_prompt(params, guide);
    } else if (method == "resources/list") {
        outcome = single_member("resources", list_resources(guide));
    } else if (method == "resources/read") {
        outcome = read_resource(params, guide);
    } else if (method == "resources/templates/list") {
        outcome = single_member("resourceTemplates", JsonValue(JsonArray{}));
    }
    if (!outcome) {
        JsonRpcError error = std::move(outcome).error();
        return jsonrpc_error_response(std::move(id), error.code, std::move(error.message));
    }
    return success_answer(std::move(id), std::move(outcome).value());
}

JsonValue tool_error_result(JsonValue id, std::string message) {
    JsonObject item;
    item.set("text", std::move(message));
    item.set("type", "text");
    JsonObject result;
    result.set("content", JsonArray{JsonValue(std::move(item))});
    result.set("isError", true);
    return success_answer(std::move(id), JsonValue(std::move(result)));
}

std::optional<std::string> cancelled_request_id(const JsonValue& message) {
    if (!message.is_object()) return std::nullopt;
    const JsonValue* method = message.as_object().find("method");
    if (method == nullptr || !method->is_string() || method->as_string() != "notifications/cancelled") {
        return std::nullopt;
    }
    const JsonValue* params = message.as_object().find("params");
    if (params == nullptr || !params->is_object()) return std::nullopt;
    const JsonValue* request_id = params->as_object().find("requestId");
    if (request_id == nullptr) return std::nullopt;
    return compact_json_text(*request_id);
}

std::optional<std::string> request_id_text(std::string_view line) {
    const std::optional<JsonValue> message = parse_object(line);
    if (!message) return std::nullopt;
    const JsonObject& object = message->as_object();
    const JsonValue* id = object.find("id");
    if (!object.contains("method") || id == nullptr) return std::nullopt;
    return compact_json_text(*id);
}

std::optional<JsonValue> screenshot_call_id(std::string_view line) {
    const std::optional<JsonValue> message = parse_object(line);
    if (!message) return std::nullopt;
    const JsonObject& object = message->as_object();
    const JsonValue* method = object.find("method");
    if (method == nullptr || !method->is_string() || method->as_string() != "tools/call") return std::nullopt;
    const JsonValue* params = object.find("params");
    if (params == nullptr || !params->is_object()) return std::nullopt;
    const JsonValue* name = params->as_object().find("name");
    if (name == nullptr || !name->is_string() || name->as_string() != "screenshot") return std::nullopt;
    const JsonValue* id = object.find("id");
    if (id == nullptr) return std::nullopt;
    return *id;
}

}  // namespace skv
