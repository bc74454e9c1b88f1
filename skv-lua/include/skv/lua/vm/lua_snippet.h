#pragma once
// Values as Lua writes them, for the texts that show a call to the developer
// (messages, the dev log's lines about fired events), and the number a float
// becomes when the host hands it to Lua. The host passes values to Lua as
// values (lua_calls.h), never as source text.

#include <string>
#include <string_view>

namespace skv::lua {

// A Lua 5.1 string literal for the text: double quotes around it; a
// backslash, double quote, tab, carriage return and line feed as \\, \",
// \t, \r and \n; NUL and every other control character as a three-digit
// decimal escape (\000), so that a digit after it cannot join it; every
// other byte, UTF-8 included, as it is.
std::string quote_lua_string(std::string_view text);

// The Lua number that the shortest plain decimal reading back as the same
// 32-bit float gives (0.1f becomes 0.1, not 0.100000001490116): the value
// frame code sees for a float the host hands it. NaN and the infinities
// stay as they are.
double lua_number_of_float(float value);

}  // namespace skv::lua
