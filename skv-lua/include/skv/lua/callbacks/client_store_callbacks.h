#pragma once
// The native functions between the World's chat and Edit Mode stores and
// the bootstrap's chat and Edit Mode services: reading the stores as plain
// Lua tables, writing one window, colour or whole Edit Mode state back, and
// the Edit Mode share string in both directions.

struct lua_State;

namespace skv::lua {

struct WorldStores;

// Registers __host_chat_settings, __host_chat_window_store,
// __host_chat_color_store, __host_edit_mode, __host_edit_mode_store,
// __host_edit_mode_share_string and __host_edit_mode_read_share_string.
void register_client_store_callbacks(lua_State* L, const WorldStores& stores);

}  // namespace skv::lua
