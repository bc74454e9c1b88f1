#pragma once
// A copy of the globals table taken and given back natively. The base UI
// section keeps what the earlier sections defined by copying every global
// before it runs and putting back each one it changed at its end; in Lua
// that is a call of next and of rawget for each of thousands of globals at
// every state's set-up.

struct lua_State;

namespace skv::lua {

// Registers __host_copy_globals (a new table holding every entry of the
// globals table, read raw) and __host_restore_globals (a table so made to
// nothing: each of its entries whose value is not the global's raw value,
// compared raw, is set raw in the globals table again).
//
// With them, two more walks of the set-up: __host_hold_functions(target,
// set) sets raw in target each global, read raw, whose value the set holds
// (a true value under it, read raw); __host_split_full_name(name) answers a
// "Namespace.Function" name's two parts around its one dot, or nil for a
// name without exactly one dot between two non-empty parts; and
// __host_define_function(name, value) sets the value raw under the global
// name, or under such a name's function name in its namespace table, which
// it makes (a new table set raw in the globals) when that global holds no
// table. Thousands of
// definitions split their names at every set-up, where four calls of the
// string library each took a tenth of the bootstrap's run.
void register_global_copy_callbacks(lua_State* L);

}  // namespace skv::lua
