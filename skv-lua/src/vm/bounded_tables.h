#pragma once
// The table functions of Lua 5.1's base and table libraries whose work is
// counted by their arguments rather than by the table: its unpack computes
// the number of results in an int that wraps (unpack({}, -2^31, 2^31 - 2)
// pushes past the stack and the process dies), and table.insert at a
// position far below the table's end shifts every index in between, two
// billion of them for insert({}, -2^31, v), inside C where the watchdog
// cannot stop it. These replacements give Lua 5.1.5's answers with work
// bounded by the table's size.

struct lua_State;

namespace skv::lua {

// Puts unpack over the global one and insert over the `table` library's.
// Call before any Lua code captures the originals.
void install_bounded_table_functions(lua_State* L);

}  // namespace skv::lua
