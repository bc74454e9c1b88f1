#pragma once
// The native functions through which the bootstrap reads the game's API
// documentation (which names exist, what a noisy stub returns), and the
// switch that lets Blizzard's own script error frame show.

struct lua_State;

namespace skv::lua {

struct WorldStores;

// Registers __host_doc_defaults, __host_doc_namespace, __host_doc_namespaces,
// __host_doc_global_defaults, __host_doc_enums, __host_doc_constants,
// __host_doc_type_undefined, __host_event_is_valid,
// __host_widget_doc_defaults and __host_docs_authoritative.
void register_doc_callbacks(lua_State* L, const WorldStores& stores);

// Registers __host_show_blizzard_error_frame.
void register_error_frame_switch(lua_State* L, const WorldStores& stores);

}  // namespace skv::lua
