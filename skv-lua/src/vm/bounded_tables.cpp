#include "vm/bounded_tables.h"

#include <lua5.1/lua.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>

// Written as Lua's own library is: nothing here holds a C++ object with a
// destructor, so the errors Lua raises (a bad argument, the memory cap) may
// jump over these functions.

namespace skv::lua {

namespace {

int base_unpack(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    // Read as Lua 5.1's int arguments, counted in 64 bits, where two ints
    // cannot wrap.
    const std::int64_t first = luaL_optint(L, 2, 1);
    const std::int64_t last = luaL_opt(L, luaL_checkint, 3, luaL_getn(L, 1));
    if (first > last) return 0;
    const std::int64_t count = last - first + 1;
    if (count >= INT_MAX || !lua_checkstack(L, static_cast<int>(count))) {
        return luaL_error(L, "too many results to unpack");
    }
    for (std::int64_t i = first; i <= last; ++i) lua_rawgeti(L, 1, static_cast<int>(i));
    return static_cast<int>(count);
}

// Shifts up to this many indices one by one, as Lua 5.1 does; a longer
// shift from a position below 1 moves only the keys the table holds.
constexpr std::int64_t kShiftsOneByOne = 1 << 16;

bool integer_key_in(lua_State* L, int key, std::int64_t low, std::int64_t high, int* out) {
    if (lua_type(L, key) != LUA_TNUMBER) return false;
    const lua_Number number = lua_tonumber(L, key);
    if (number != std::floor(number) || number < static_cast<lua_Number>(low) ||
        number > static_cast<lua_Number>(high)) {
        return false;
    }
    *out = static_cast<int>(number);
    return true;
}

// t[i] = t[i - 1] for every i in (pos, end], as Lua 5.1's loop leaves the
// table, in time linear in the table's size: the keys in [pos, end - 1] move
// up one, from the highest down, and each leaves a hole that the key below
// it fills when it moves too. t[end] is nil: end is one past a border.
void shift_held_keys(lua_State* L, std::int64_t pos, std::int64_t end) {
    int count = 0;
    int key = 0;
    lua_pushnil(L);
    while (lua_next(L, 1) != 0) {
        lua_pop(L, 1);
        if (integer_key_in(L, -1, pos, end - 1, &key)) ++count;
    }
    if (count == 0) return;
    // The keys live in a userdata: a table's walk can't change it, and a
    // memory error while it is made or while keys move leaves nothing to free.
    int* keys = static_cast<int*>(lua_newuserdata(L, sizeof(int) * static_cast<std::size_t>(count)));
    int filled = 0;
    lua_pushnil(L);
    while (lua_next(L, 1) != 0) {
        lua_pop(L, 1);
        if (filled < count && integer_key_in(L, -1, pos, end - 1, &key)) keys[filled++] = key;
    }
    std::sort(keys, keys + filled, std::greater<int>());
    for (int i = 0; i < filled; ++i) {
        lua_rawgeti(L, 1, keys[i]);
        lua_rawseti(L, 1, keys[i] + 1);
        lua_pushnil(L);
        lua_rawseti(L, 1, keys[i]);
    }
    lua_pop(L, 1);
}

int table_insert(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    std::int64_t end = static_cast<std::int64_t>(luaL_getn(L, 1)) + 1;  // the first empty index
    std::int64_t pos = end;
    switch (lua_gettop(L)) {
        case 2: break;
        case 3: {
            pos = luaL_checkint(L, 2);
            if (pos > end) end = pos;  // Lua 5.1 grows the array to reach it
            if (pos >= 1 || end - pos <= kShiftsOneByOne) {
                for (std::int64_t i = end; i > pos; --i) {
                    lua_rawgeti(L, 1, static_cast<int>(i - 1));
                    lua_rawseti(L, 1, static_cast<int>(i));
                }
            } else {
                shift_held_keys(L, pos, end);
            }
            break;
        }
        default: return luaL_error(L, "wrong number of arguments to 'insert'");
    }
    lua_rawseti(L, 1, static_cast<int>(pos));
    return 0;
}

}  // namespace

void install_bounded_table_functions(lua_State* L) {
    lua_pushcfunction(L, base_unpack);
    lua_setfield(L, LUA_GLOBALSINDEX, "unpack");
    lua_getfield(L, LUA_GLOBALSINDEX, "table");
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, table_insert);
        lua_setfield(L, -2, "insert");
    }
    lua_pop(L, 1);
}

}  // namespace skv::lua
