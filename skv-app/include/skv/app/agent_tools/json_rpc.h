#pragma once
// The tool server's request handler: one JSON-RPC 2.0 message a line, from
// standard input or from the window's listener, routed by its method. Also
// the compact line form of every message written, and the recognisers that
// the transports use to find cancellations and request ids in a line.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "skv/app/agent_tools/mcp_progress.h"
#include "skv/app/agent_tools/mcp_protocol.h"
#include "skv/app/agent_tools/tool_host.h"
#include "skv/app/common/json_line.h"
#include "skv/core/json_value.h"

namespace skv {

// The answer to write for the line, or nothing for a notification or a
// client's response. A request whose id would not come back as it was
// written is refused (see `unechoed_id_refusal`).
std::optional<JsonValue> handle_mcp_request(ToolHost& host, const AgentGuide& guide, std::string_view line,
                                            ToolProgress& progress);

// The -32600 answer, with a null id, to a request whose id is a number that
// the answer would spell otherwise: one past 64-bit integers (which would
// come back rounded, as 1e+23), or a fraction or exponent that the writer
// writes in another form. Nothing for any other line (and for one without
// a method): strings, integers and null come back as they were sent.
std::optional<JsonValue> unechoed_id_refusal(std::string_view line);

// The compact line of an answer, unless it holds `max_bytes` or more: then
// the line of an answer that says so, as a failed tool call when it answers
// a tool call that didn't fail, else as a -32603 error, for the same id.
std::string bounded_answer_line(const JsonValue& answer, bool tool_call, std::size_t max_bytes);

// A success answer whose result is a tool error with the message, no envelope.
JsonValue tool_error_result(JsonValue id, std::string message);

// The compact text of /params/requestId of a "notifications/cancelled" message.
std::optional<std::string> cancelled_request_id(const JsonValue& message);
// The compact text of the id of a line that has both "method" and "id".
std::optional<std::string> request_id_text(std::string_view line);
// The id of a "tools/call" of the screenshot tool.
std::optional<JsonValue> screenshot_call_id(std::string_view line);

}  // namespace skv
