#pragma once
// JSON as the line-based protocols send it (MCP, the Agent Client Protocol,
// the window's tool listener): one value per line.

#include <cstddef>
#include <string>

#include <string_view>

#include "skv/core/json_text_reader.h"
#include "skv/core/json_value.h"

namespace skv {

// The longest message line that the tool server, over standard input and
// output or through the window's listener, takes or sends.
inline constexpr std::size_t kMaxMcpLineBytes = 16 * 1024 * 1024;

// One message as one line of compact JSON (no line feed): members in byte
// order, floats in their float form, text that is not valid UTF-8 repaired
// with U+FFFD so that the line always is.
std::string compact_json_text(const JsonValue& value);

// One message line read as JSON. A string's escape of half a surrogate pair
// reads as U+FFFD, as bytes that are not UTF-8 do before the line is read:
// the request still reaches its handler and is answered under its id.
JsonResult<JsonValue> parse_json_line(std::string_view line);

}  // namespace skv
