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
void register_global_copy_callbacks(lua_State* L);

}  // namespace skv::lua
