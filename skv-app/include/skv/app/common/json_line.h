#pragma once
// JSON as the line-based protocols send it (MCP, the Agent Client Protocol,
// the window's tool listener): one value per line.

#include <cstddef>
#include <string>

#include "skv/core/json_value.h"

namespace skv {

// The longest message line that the tool server, over standard input and
// output or through the window's listener, takes or sends.
inline constexpr std::size_t kMaxMcpLineBytes = 16 * 1024 * 1024;

// One message as one line of compact JSON (no line feed): members in byte
// order, floats in their float form, text that is not valid UTF-8 repaired
// with U+FFFD so that the line always is.
std::string compact_json_text(const JsonValue& value);

}  // namespace skv
