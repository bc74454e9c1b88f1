#pragma once
// The native functions that answer from the World's CVar stores and from
// what the companion addon recorded in the real game: CVars, engine values
// and constants, enums, constant tables, locales, graphics interfaces,
// diminishing returns, recorded engine calls, and the mounted client's
// target and version.

struct lua_State;

namespace skv::lua {

struct WorldStores;

// Registers __host_recorded_engine_call, __host_recorded_engine_calls_held,
// __host_imported_cvar, __host_session_cvar, __host_set_session_cvar,
// __host_recorded_cvar_default, __host_recorded_engine_value,
// __host_recorded_static_constants, __host_client_target,
// __host_recorded_graphics_apis, __host_recorded_spell_diminish,
// __host_recorded_locales, __host_recorded_engine_constant,
// __host_recorded_enum, __host_recorded_constant_table and
// __host_client_version.
void register_recorded_callbacks(lua_State* L, const WorldStores& stores);

}  // namespace skv::lua
