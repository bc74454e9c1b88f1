#pragma once
// How native host functions read their arguments and the fields of Lua
// tables: fixed conversion rules and one form of argument error, so that a
// bad argument reads the same from every callback.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "skv/core/result.h"

struct lua_State;

namespace skv::lua {

using ArgResult = Result<std::int64_t, std::string>;

// An integer argument: a number (truncated toward zero) or a numeric
// string, within [min, max]. The error is the whole Lua error text:
// "bad argument #1: error converting Lua nil to i64 (expected number or
// string coercible to number)".
ArgResult integer_arg(lua_State* L, int index, std::int64_t min, std::int64_t max, std::string_view kind);

template <class I>
Result<I, std::string> integer_arg(lua_State* L, int index) {
    constexpr bool is_signed = std::numeric_limits<I>::is_signed;
    constexpr std::string_view kind = sizeof(I) == 8 ? (is_signed ? "i64" : "u64")
                                      : sizeof(I) == 4 ? (is_signed ? "i32" : "u32")
                                      : sizeof(I) == 2 ? (is_signed ? "i16" : "u16")
                                                       : (is_signed ? "i8" : "u8");
    static_assert(is_signed || sizeof(I) < 8, "unsigned 64-bit arguments are read as i64");
    auto value = integer_arg(L, index, static_cast<std::int64_t>(std::numeric_limits<I>::min()),
                             static_cast<std::int64_t>(std::numeric_limits<I>::max()), kind);
    if (!value) return unexpected(std::move(value).error());
    return static_cast<I>(*value);
}

// Nil or a missing argument gives absent; anything else as integer_arg.
template <class I>
Result<std::optional<I>, std::string> optional_integer_arg(lua_State* L, int index);

// A string argument (valid UTF-8), or a number in its Lua string form.
Result<std::string, std::string> string_arg(lua_State* L, int index);
Result<std::optional<std::string>, std::string> optional_string_arg(lua_State* L, int index);

// Text that an addon hands on to be shown or recorded (printed lines, log
// texts, error messages): the game takes any bytes there, and addons print
// serialised or compressed strings, so nothing is refused. Each invalid
// UTF-8 sequence becomes U+FFFD, since the text leaves the world for the
// console, the dev log and JSON records, which carry only UTF-8. A number
// gives its Lua string form; anything else is the argument error.
Result<std::string, std::string> text_arg(lua_State* L, int index);
Result<std::optional<std::string>, std::string> optional_text_arg(lua_State* L, int index);

// A string argument's bytes as they are, valid UTF-8 or not, for a name
// that is only looked up (no stored name matches broken UTF-8, so it is
// simply not found) or a text that goes back to Lua, where the addon must
// read its own bytes again.
Result<std::string, std::string> raw_string_arg(lua_State* L, int index);
Result<std::optional<std::string>, std::string> optional_raw_string_arg(lua_State* L, int index);

// A number or numeric string, rounded to single precision.
Result<float, std::string> float_arg(lua_State* L, int index);

bool is_nil_or_none(lua_State* L, int index);

// Fields of a table at `table_index`, read with normal indexing (metamethods
// honoured, inside a protected call so that a raising __index cannot escape)
// and converted by the rules above; a missing field or a failed conversion
// gives nothing.
std::optional<std::string> string_field(lua_State* L, int table_index, const char* key);
std::optional<float> float_field(lua_State* L, int table_index, const char* key);
// Lua truth of the field: nil and false are false.
bool bool_field(lua_State* L, int table_index, const char* key);

// Walks t[1], t[2], ... (raw) until the first nil; calls `row` with the
// stack index of each entry that is a table, skipping the others.
template <class Row>
void for_each_table_entry(lua_State* L, int table_index, Row&& row);

}  // namespace skv::lua

#include "skv/lua/vm/host_args_inl.h"
