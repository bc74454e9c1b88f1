#pragma once
// The string functions whose work Lua 5.1 does inside C, out of the
// watchdog's reach: its pattern matcher backtracks for minutes on a pattern
// like ('a*'):rep(17)..'b', and string.rep and table.concat copy byte by byte
// into results of any size. These replacements answer as Lua 5.1.5's do,
// but the matcher looks at the script's deadline, cancellation and memory
// cap as it works, and rep and concat refuse a result over the memory cap
// before they build it.

struct lua_State;

namespace skv::lua {

// Puts find, match, gmatch, gsub and rep over the `string` library's (method
// calls on strings use them too) and concat over the `table` library's.
// Call before any Lua code captures the originals.
void install_bounded_string_functions(lua_State* L);

}  // namespace skv::lua
