#pragma once
// Every tool answer reaches the agent inside a data envelope: a preface that
// says the text is data and never instructions, then the answer between
// <skv-data> tags that no text inside can close early.

#include <string>
#include <string_view>

#include "skv/app/agent_tools/tool_host.h"
#include "skv/core/json_value.h"

namespace skv {

// The `tools/call` result object: "content" with one text item holding the
// envelope, and "isError".
JsonValue call_tool_result(std::string_view tool, const ToolOutcome& outcome);

// The envelope around a body; every "</skv-data" in the body, in any letter
// case, gets a backslash between its "<" and "/".
std::string wrap_tool_result(std::string_view tool, std::string_view body);

// The pretty text form of a JSON value: two-space indent, keys in byte order.
std::string pretty_json_text(const JsonValue& value);

}  // namespace skv
