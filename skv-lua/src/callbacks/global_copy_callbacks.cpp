#include "skv/lua/callbacks/global_copy_callbacks.h"

#include <lua5.1/lua.hpp>

#include <cstring>
#include <string>

#include "skv/lua/vm/host_function.h"

namespace skv::lua {

namespace {

// Plain C functions: none of them makes a C++ object that Lua's error
// could skip past.
int split_full_name(lua_State* L) {
    std::size_t size = 0;
    const char* text = luaL_checklstring(L, 1, &size);
    const auto* dot = static_cast<const char*>(size > 0 ? std::memchr(text, '.', size) : nullptr);
    const std::size_t at = dot != nullptr ? static_cast<std::size_t>(dot - text) : 0;
    if (dot == nullptr || at == 0 || at + 1 == size || std::memchr(dot + 1, '.', size - at - 1) != nullptr) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushlstring(L, text, at);
    lua_pushlstring(L, dot + 1, size - at - 1);
    return 2;
}

// Puts the value under a global name, or under a "Namespace.Function"
// name in its namespace table (a new table when the global holds none).
int define_function(lua_State* L) {
    lua_settop(L, 2);
    if (split_full_name(L) == 1) {
        lua_settop(L, 2);
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 2);
        lua_rawset(L, LUA_GLOBALSINDEX);
        return 0;
    }
    // The stack: name, value, namespace, function name.
    lua_pushvalue(L, 3);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, 3);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_GLOBALSINDEX);
    }
    lua_pushvalue(L, 4);
    lua_pushvalue(L, 2);
    lua_rawset(L, -3);
    return 0;
}

// The names of the globals that are client namespaces ("C_" and more)
// holding a table without a metatable, this program's own C_SKV aside.
int bare_client_namespaces(lua_State* L) {
    lua_newtable(L);
    const int names = lua_gettop(L);
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
        std::size_t size = 0;
        const char* name = lua_type(L, -2) == LUA_TSTRING ? lua_tolstring(L, -2, &size) : nullptr;
        const bool client = name != nullptr && size >= 2 && name[0] == 'C' && name[1] == '_' &&
                            !(size == 5 && std::memcmp(name, "C_SKV", 5) == 0);
        if (client && lua_istable(L, -1)) {
            if (lua_getmetatable(L, -1) != 0) {
                lua_pop(L, 1);
            } else {
                lua_pushvalue(L, -2);
                lua_rawseti(L, names, ++count);
            }
        }
        lua_pop(L, 1);
    }
    return 1;
}

int hold_functions(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_checktype(L, 2, LUA_TTABLE);
    lua_settop(L, 2);
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
        lua_pushvalue(L, -1);
        lua_rawget(L, 2);
        const bool held = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        if (held) {
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, 1);
        } else {
            lua_pop(L, 1);
        }
    }
    return 0;
}

}  // namespace

void register_global_copy_callbacks(lua_State* L) {
    lua_register(L, "__host_split_full_name", split_full_name);
    lua_register(L, "__host_hold_functions", hold_functions);
    lua_register(L, "__host_define_function", define_function);
    lua_register(L, "__host_bare_client_namespaces", bare_client_namespaces);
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
