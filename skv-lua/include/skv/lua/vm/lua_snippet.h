#pragma once
// Values written into the Lua snippets the host builds and runs. Every text
// that goes into a snippet goes through quote_lua_string, so that no name,
// id or message can end the snippet's string early or smuggle code in.

#include <string>
#include <string_view>

namespace skv::lua {

// A Lua 5.1 string literal for the text: double quotes around it; a
// backslash, double quote, tab, carriage return and line feed as \\, \",
// \t, \r and \n; NUL and every other control character as a three-digit
// decimal escape (\000), so that a digit after it cannot join it; every
// other byte, UTF-8 included, as it is.
std::string quote_lua_string(std::string_view text);

// A 32-bit float as the shortest plain decimal that reads back as the same
// value: no exponent, and no fraction when it is whole (1, 0.5).
std::string lua_float_literal(float value);

}  // namespace skv::lua
