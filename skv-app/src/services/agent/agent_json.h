#pragma once
// JSON helpers of the agent runtime: the compact one-line form that agents
// read, member look-ups by pointer, and the pretty form shown in the chat.

#include <optional>
#include <string>
#include <string_view>

#include "skv/core/json_value.h"

namespace skv::agent_json {

// No white space between tokens; object members in ascending key order.
std::string compact(const JsonValue& value);
// Two-space indentation, members in ascending key order.
std::string pretty(const JsonValue& value);
// Trims the text and parses it; nothing when it is not one JSON value.
std::optional<JsonValue> parse_line(std::string_view line);

// The member at a pointer such as "/event/delta/type"; array elements by
// their decimal index. Null pointer when a step is missing.
const JsonValue* at(const JsonValue& value, std::string_view pointer);
// The text at the pointer, or the fallback when it is missing or not text.
std::string text_at(const JsonValue& value, std::string_view pointer, std::string_view fallback = {});
bool is_text_at(const JsonValue& value, std::string_view pointer, std::string_view expected);
// A non-negative integer at the pointer.
std::optional<std::uint64_t> count_at(const JsonValue& value, std::string_view pointer);

JsonObject object(std::initializer_list<std::pair<std::string_view, JsonValue>> members);

}  // namespace skv::agent_json
