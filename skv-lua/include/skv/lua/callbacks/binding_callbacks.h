#pragma once
// The native functions that hand the bootstrap's key-binding section what
// the installed client's bindings file and the player's recorded bindings
// hold: modified-click defaults, the binding list, binding contexts, custom
// binding types, the Blizzard commands' Lua bodies and the player's keys.

struct lua_State;

namespace skv::lua {

struct WorldStores;

void register_binding_callbacks(lua_State* L, const WorldStores& stores);

}  // namespace skv::lua
