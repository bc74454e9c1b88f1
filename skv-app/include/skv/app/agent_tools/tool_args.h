#pragma once
// The readers of a tool call's arguments and the quoted form in which a
// message repeats what the caller gave. A call's optional arguments of the
// wrong JSON type or range are refused before its handler reads them
// (`check_tool_arguments`), so these readers only take a value or the
// default for one left out.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "skv/core/json_value.h"
#include "skv/core/result.h"

namespace skv {

// The member `key` of the arguments, when they are an object that holds it.
const JsonValue* tool_arg(const JsonValue& arguments, std::string_view key);

// The text of a required string argument, or "`{key}` is required, as a string".
Result<std::string, std::string> required_string_arg(const JsonValue& arguments, std::string_view key);

// A non-negative JSON integer n gives n (0 gives 1); anything else the default.
std::uint64_t count_arg(const JsonValue& arguments, std::string_view key, std::uint64_t fallback);

// `max_chars`: a non-negative integer, at least 100; anything else 20000.
std::uint64_t char_limit_arg(const JsonValue& arguments);

// Only a JSON boolean counts.
std::optional<bool> bool_arg(const JsonValue& arguments, std::string_view key);

// A non-negative JSON integer, or nothing.
std::optional<std::uint64_t> mark_arg(const JsonValue& arguments, std::string_view key);

// The quoted form of a caller's text in a message: double quotes, a backslash
// before a double quote or a backslash, \0 \t \r \n, and \u{...} for any
// other character that is not printable.
std::string quoted_text(std::string_view text);

// The text with Unicode white space trimmed from both ends.
std::string trimmed(std::string_view text);

// The first `count` characters (code points) of the text, and the text's length in characters.
std::string first_chars(std::string_view text, std::uint64_t count);
std::uint64_t char_count(std::string_view text);

}  // namespace skv
