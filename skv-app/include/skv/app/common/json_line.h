#pragma once
// JSON as the line-based protocols send it (MCP, the Agent Client Protocol,
// the window's tool listener): one value per line.

#include <string>

#include "skv/core/json_value.h"

namespace skv {

// One message as one line of compact JSON (no line feed): members in byte
// order, floats in their float form, text that is not valid UTF-8 repaired
// with U+FFFD so that the line always is.
std::string compact_json_text(const JsonValue& value);

}  // namespace skv
