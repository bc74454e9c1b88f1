#include "skv/app/agent/claude_stream.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "agent/agent_json.h"
#include "skv/app/agent/agent_runtime_texts.h"
#include "skv/core/unicode_text.h"

namespace skv {

using agent_json::at;
using agent_json::count_at;
using agent_json::is_text_at;
using agent_json::text_at;

namespace {

JsonValue value_or_null(const JsonValue* value) { return value ? *value : JsonValue(); }

TurnUsage usage_of_result(const JsonValue& line) {
    TurnUsage usage;
    usage.input_tokens = count_at(line, "/usage/input_tokens").value_or(0);
    usage.output_tokens = count_at(line, "/usage/output_tokens").value_or(0);
    usage.cache_read_tokens = count_at(line, "/usage/cache_read_input_tokens").value_or(0);
    usage.cache_write_tokens = count_at(line, "/usage/cache_creation_input_tokens").value_or(0);
    if (const JsonValue* cost = at(line, "/total_cost_usd"); cost && cost->is_number()) usage.cost_usd = cost->as_number();
    usage.duration_ms = count_at(line, "/duration_ms");
    return usage;
}

}  // namespace

std::string claude_content_text(const JsonValue* content) {
    if (!content || content->is_null()) return {};
    if (content->is_string()) return content->as_string();
    if (!content->is_array()) return agent_json::compact(*content);
    std::string out;
    bool first = true;
    for (const JsonValue& element : content->as_array()) {
        if (!first) out.push_back('\n');
        first = false;
        const JsonValue* type = at(element, "/type");
        if (type && type->is_string()) {
            out += type->as_string() == "text" ? text_at(element, "/text") : "[" + type->as_string() + "]";
        } else {
            out += agent_json::compact(element);
        }
    }
    return out;
}

std::vector<AgentEvent> decode_claude_line(const JsonValue& line) {
    std::vector<AgentEvent> events;
    const std::string type = text_at(line, "/type");
    if (type == "system") {
        if (is_text_at(line, "/subtype", "init"))
            events.push_back(agent_event::SessionStarted{text_at(line, "/session_id"), text_at(line, "/model"),
                                                         text_at(line, "/apiKeySource")});
    } else if (type == "stream_event") {
        if (is_text_at(line, "/event/type", "content_block_delta") && is_text_at(line, "/event/delta/type", "text_delta"))
            events.push_back(agent_event::TextDelta{text_at(line, "/event/delta/text")});
        else if (is_text_at(line, "/event/type", "content_block_start") &&
                 is_text_at(line, "/event/content_block/type", "tool_use"))
            events.push_back(agent_event::ToolStarted{text_at(line, "/event/content_block/id"),
                                                      text_at(line, "/event/content_block/name")});
    } else if (type == "assistant" || type == "user") {
        const JsonValue* content = at(line, "/message/content");
        if (!content || !content->is_array()) return events;
        for (const JsonValue& block : content->as_array()) {
            if (type == "assistant" && is_text_at(block, "/type", "tool_use")) {
                events.push_back(agent_event::ToolInput{text_at(block, "/id"), text_at(block, "/name"),
                                                        value_or_null(at(block, "/input"))});
            } else if (type == "user" && is_text_at(block, "/type", "tool_result")) {
                const JsonValue* is_error = at(block, "/is_error");
                events.push_back(agent_event::ToolResult{text_at(block, "/tool_use_id"),
                                                         claude_content_text(at(block, "/content")),
                                                         is_error && is_error->is_bool() && is_error->as_bool()});
            }
        }
    } else if (type == "result") {
        const JsonValue* cost = at(line, "/total_cost_usd");
        if (at(line, "/usage") || (cost && cost->is_number())) events.push_back(agent_event::Usage{usage_of_result(line)});
        const JsonValue* is_error = at(line, "/is_error");
        events.push_back(
            agent_event::TurnEnded{text_at(line, "/result"), is_error && is_error->is_bool() && is_error->as_bool()});
    } else if (type == "control_request") {
        if (is_text_at(line, "/request/subtype", "can_use_tool"))
            events.push_back(agent_event::PermissionRequest{text_at(line, "/request_id"), text_at(line, "/request/tool_name"),
                                                            value_or_null(at(line, "/request/input"))});
        else
            events.push_back(agent_event::ControlRequest{text_at(line, "/request_id"), text_at(line, "/request/subtype")});
    }
    return events;
}

std::string claude_billing_stop_message(std::string_view api_key_source) {
    return fmt::format(
        "Claude Code would bill an API key ({}) instead of your Claude sign-in, so SKV stopped it. Remove the key from "
        "Claude Code's settings, or choose the API key option.",
        api_key_source);
}

std::string claude_user_message_line(std::string_view text) {
    using agent_json::object;
    return agent_json::compact(
        object({{"message", object({{"content", JsonValue(text)}, {"role", "user"}})}, {"type", "user"}}));
}

namespace {

std::string control_response(std::string_view request_id, JsonObject inner) {
    using agent_json::object;
    inner.set("request_id", JsonValue(request_id));
    return agent_json::compact(object({{"response", std::move(inner)}, {"type", "control_response"}}));
}

}  // namespace

std::string claude_allow_line(std::string_view request_id, const JsonValue& updated_input) {
    using agent_json::object;
    return control_response(request_id, object({{"response", object({{"behavior", "allow"}, {"updatedInput", updated_input}})},
                                                {"subtype", "success"}}));
}

std::string claude_deny_line(std::string_view request_id, std::string_view message) {
    using agent_json::object;
    return control_response(request_id, object({{"response", object({{"behavior", "deny"}, {"message", JsonValue(message)}})},
                                                {"subtype", "success"}}));
}

std::string claude_refuse_control_line(std::string_view request_id, std::string_view subtype) {
    using agent_json::object;
    return control_response(request_id,
                            object({{"error", JsonValue("SKV doesn't answer " + std::string(subtype))}, {"subtype", "error"}}));
}

std::string claude_models_request_line() {
    using agent_json::object;
    return agent_json::compact(object({{"request", object({{"subtype", "initialize"}})},
                                       {"request_id", "skv-models"},
                                       {"type", "control_request"}}));
}

std::vector<ClaudeModel> parse_claude_models(std::string_view output) {
    std::vector<ClaudeModel> models;
    std::size_t start = 0;
    while (start <= output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string_view::npos) end = output.size();
        const std::string_view line = output.substr(start, end - start);
        start = end + 1;
        auto parsed = agent_json::parse_line(line);
        if (!parsed || !is_text_at(*parsed, "/type", "control_response")) continue;
        const JsonValue* list = at(*parsed, "/response/response/models");
        if (!list || !list->is_array()) continue;
        for (const JsonValue& element : list->as_array()) {
            ClaudeModel model;
            model.value = text_at(element, "/value");
            if (model.value.empty()) continue;
            model.display_name = text_at(element, "/displayName");
            model.description = text_at(element, "/description");
            model.resolved_model = text_at(element, "/resolvedModel");
            if (const JsonValue* levels = at(element, "/supportedEffortLevels"); levels && levels->is_array())
                for (const JsonValue& level : levels->as_array())
                    if (level.is_string()) model.supported_effort_levels.push_back(level.as_string());
            models.push_back(std::move(model));
        }
        return models;
    }
    return models;
}

std::string usage_note(const TurnUsage& usage) {
    std::vector<std::string> pieces;
    pieces.push_back(group_thousands(usage.input_tokens) + " in");
    pieces.push_back(group_thousands(usage.output_tokens) + " out");
    if (const std::uint64_t cached = usage.cache_read_tokens + usage.cache_write_tokens; cached != 0)
        pieces.push_back(group_thousands(cached) + " cached");
    if (usage.duration_ms) pieces.push_back(fmt::format("{:.1f} s", static_cast<double>(*usage.duration_ms) / 1000.0));
    if (usage.cost_usd) pieces.push_back(fmt::format("≈ ${:.2f}", *usage.cost_usd));
    return fmt::format("{}", fmt::join(pieces, " · "));
}

}  // namespace skv
