#pragma once
// string.format as Lua 5.1.5 writes it, with one difference: the integer
// conversions (%d %i %o %u %x %X) take the number as a 64-bit integer on
// every build. Lua's own casts it to the C `long`, which is 32 bits on
// Windows, so 2^40 printed as -2147483648 there and as 1099511627776 on
// Linux and in the game. Numbers outside the 64-bit range (and NaN) give
// what the x86-64 cast gives, so both builds answer byte for byte alike.
// The float conversions write a NaN with its sign as glibc does ("-nan"
// for 0/0), on Windows too.

#include <string>

struct lua_State;

namespace skv::lua {

// Lua's text of a number, as tostring and concatenation write it ("%.14g"),
// for the host's own copies of that text: a NaN keeps its sign as glibc
// writes it on every build, as the Lua library does.
std::string lua_number_to_text(double number);

// Puts the formatter over the `string` library's format (method calls on
// strings use it too). Call before any Lua code captures the original.
void install_string_format(lua_State* L);

// Pushes the client's format: the same formatter, raising its errors as the
// game's own C function does, at its caller's line (a tail call keeps that
// caller, since the formatter is C) and naming 'format' even where Lua can't
// name the call; a method call (("%d"):format(x)) doesn't count the string
// it is called on, as Lua's argument errors don't. The value on the top of
// the stack is a Lua function that rewrites the client's extra forms (%F and
// the positional %2$s): it is called, only for a format holding either,
// with the format and the arguments, and answers the format and arguments
// to use. It is popped.
void push_client_format(lua_State* L);

}  // namespace skv::lua
