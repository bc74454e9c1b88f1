#include "skv/app/agent_tools/json_rpc.h"

#include <cmath>

#include <fmt/format.h>

#include "skv/app/agent_tools/mcp_tool_catalog.h"
#include "skv/app/agent_tools/tool_args.h"
#include "skv/app/common/json_line.h"
#include "skv/app/agent_tools/tool_dispatch.h"
#include "skv/core/json_text_reader.h"
#include "skv/core/json_writer.h"
#include "skv/core/unicode_text.h"

namespace skv {

namespace {

std::optional<JsonValue> parse_object(std::string_view line) {
    JsonResult<JsonValue> parsed = parse_json_line(line);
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

// The text of the top-level member `key` as the line wrote it (the last one
// when the key is repeated, as the parsed object keeps it).
std::optional<std::string_view> member_as_written(std::string_view line, std::string_view key) {
    JsonTextReader reader(line, LoneSurrogates::Replaced);
    if (reader.peek_after_whitespace() != '{') return std::nullopt;
    reader.advance();
    std::optional<std::string_view> found;
    for (bool first = true;; first = false) {
        JsonResult<bool> more = reader.next_object_member(first);
        if (!more || !*more) break;
        JsonResult<std::string> name = reader.parse_string();
        if (!name || !reader.expect_colon()) return std::nullopt;
        reader.skip_whitespace();
        const std::size_t start = reader.position();
        if (!reader.skip_value()) return std::nullopt;
        if (*name == key) found = line.substr(start, reader.position() - start);
    }
    return found;
}

// Integers, strings and null always come back as sent; a float only when
// the writer spells it as the client did.
bool id_comes_back_as_written(const JsonValue& id, std::string_view line) {
    if (id.kind() != JsonValue::Kind::Float) return true;
    const std::optional<std::string_view> written = member_as_written(line, "id");
    return written && *written == compact_json_text(id);
}

constexpr std::size_t kShownIdBytes = 40;

std::string shown_id(std::string_view written) {
    std::string shown(written);
    if (shown.size() > kShownIdBytes) shown = first_chars(shown, kShownIdBytes) + "…";
    return shown;
}

// JSON-RPC ids are strings, numbers or null; a boolean, an array or an
// object is none, and an answer under it would match nothing the client
// keeps.
bool is_allowed_id(const JsonValue& id) { return id.is_string() || id.is_number() || id.is_null(); }

JsonValue disallowed_id_answer(std::string_view line) {
    const std::string_view written = member_as_written(line, "id").value_or("?");
    return jsonrpc_error_response(
        JsonValue(), -32600,
        fmt::format("Invalid request: the id {} is no JSON-RPC id: use a string, or an integer from "
                    "-9223372036854775808 to 18446744073709551615",
                    shown_id(written)));
}

JsonValue unechoed_id_answer(std::string_view line) {
    const std::string_view written = member_as_written(line, "id").value_or("?");
    // -0 looks like an integer of the range the usual text names, so that
    // text would not say what is wrong with it.
    if (written == "-0") {
        return jsonrpc_error_response(
            JsonValue(), -32600,
            "Invalid request: SKV can't send the id -0 back as it was written: SKV's integers have no minus zero, so "
            "it reads -0 as a float and would send it back as -0.0; use 0, a string, or another integer from "
            "-9223372036854775808 to 18446744073709551615");
    }
    return jsonrpc_error_response(
        JsonValue(), -32600,
        fmt::format("Invalid request: SKV can't send the id {} back as it was written: use a string, or an integer "
                    "from -9223372036854775808 to 18446744073709551615",
                    shown_id(written)));
}

}  // namespace

std::optional<JsonValue> unechoed_id_refusal(std::string_view line) {
    // Asked of every line the window takes, so only the id's own text is
    // read: a request's params may run to megabytes.
    const std::optional<std::string_view> written = member_as_written(line, "id");
    if (!written || written->empty()) return std::nullopt;
    const char first = written->front();
    if (first == 't' || first == 'f' || first == '[' || first == '{') {
        // A line without a method is a response, which takes no answer.
        if (!member_as_written(line, "method")) return std::nullopt;
        return disallowed_id_answer(line);
    }
    if (first != '-' && (first < '0' || first > '9')) return std::nullopt;
    JsonResult<JsonValue> id = parse_json_text(*written);
    if (!id || id->kind() != JsonValue::Kind::Float || compact_json_text(*id) == *written) return std::nullopt;
    // A line without a method is a response, which takes no answer, or
    // the request handler's to refuse.
    if (!member_as_written(line, "method")) return std::nullopt;
    return unechoed_id_answer(line);
}

std::string bounded_answer_line(const JsonValue& answer, bool tool_call, std::size_t max_bytes) {
    std::string line = compact_json_text(answer);
    // The same rule as for the lines SKV reads: a line of the limit's size
    // goes, only a longer one doesn't.
    if (line.size() <= max_bytes) return line;
    // One line of hundreds of megabytes would cost the agent's side as much
    // memory as it costs SKV, and the agent's side reads bounded lines too.
    JsonValue id;
    if (answer.is_object())
        if (const JsonValue* found = answer.as_object().find("id")) id = *found;
    std::string text = fmt::format(
        "SKV's answer holds {} bytes, and a message line holds at most {} bytes, so SKV didn't send it: ask for "
        "less, such as a part of the value or its length",
        line.size(), max_bytes);
    const bool failed = answer.is_object() && answer.as_object().contains("error");
    if (tool_call && !failed) return compact_json_text(tool_error_result(std::move(id), std::move(text)));
    return compact_json_text(jsonrpc_error_response(std::move(id), -32603, std::move(text)));
}

std::optional<JsonValue> handle_mcp_request(ToolHost& host, const AgentGuide& guide, std::string_view line,
                                            ToolProgress& progress) {
    JsonResult<JsonValue> parsed = parse_json_line(line);
    if (!parsed) return jsonrpc_error_response(JsonValue(), -32700, "Parse error: " + parsed.error().text());
    if (!parsed->is_object()) {
        return jsonrpc_error_response(JsonValue(), -32600, "Invalid request: expected one JSON-RPC object");
    }
    const JsonObject& message = parsed->as_object();
    const JsonValue* method_value = message.find("method");
    const JsonValue* id_value = message.find("id");
    const bool has_method = method_value != nullptr && method_value->is_string();
    // A client's response to the server carries an id and no method, and needs no answer.
    if (!has_method && (message.contains("result") || message.contains("error"))) return std::nullopt;
    if (id_value == nullptr) return std::nullopt;
    // An answer that the client can't match with its request would be lost on it: it hears why
    // instead, and nothing runs.
    if (!id_comes_back_as_written(*id_value, line)) return unechoed_id_answer(line);
    if (!has_method) {
        // A request that carries an id with a missing or malformed method waits for one, so it hears why
        // nothing ran.
        return jsonrpc_error_response(is_allowed_id(*id_value) ? *id_value : JsonValue(), -32600,
                                      "Invalid request: the method must be a string");
    }
    if (!is_allowed_id(*id_value)) return disallowed_id_answer(line);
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
