#include "skv/lua/callbacks/global_copy_callbacks.h"

#include <lua5.1/lua.hpp>

#include <string>

#include "skv/lua/vm/host_function.h"

namespace skv::lua {

void register_global_copy_callbacks(lua_State* L) {
    register_host_function(L, "__host_copy_globals", [](lua_State* L) -> HostResult {
        lua_newtable(L);
        const int copy = lua_gettop(L);
        lua_pushnil(L);
        while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, copy);
        }
        return 1;
    });
    register_host_function(L, "__host_restore_globals", [](lua_State* L) -> HostResult {
        if (lua_type(L, 1) != LUA_TTABLE) {
            return unexpected(std::string("__host_restore_globals takes a table __host_copy_globals made."));
        }
        lua_settop(L, 1);
        lua_pushnil(L);
        while (lua_next(L, 1) != 0) {
            lua_pushvalue(L, -2);
            lua_rawget(L, LUA_GLOBALSINDEX);
            const bool same = lua_rawequal(L, -1, -2) != 0;
            lua_pop(L, 1);
            if (same) {
                lua_pop(L, 1);
                continue;
            }
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, LUA_GLOBALSINDEX);
        }
        return 0;
    });
}

}  // namespace skv::lua
