#include "skv/lua/vm/lua_calls.h"

#include <lua5.1/lua.hpp>

#include <algorithm>

#include "skv/lua/vm/lua_json_values.h"
#include "vm/stack_guard.h"

namespace skv::lua {

namespace {

// Runs inside the protected call with the name at 1 and the arguments
// above it. Holds no C++ object, since the lookup or the call may raise.
int resolve_and_call(lua_State* L) {
    std::size_t length = 0;
    const char* name = lua_tolstring(L, 1, &length);
    const char* end = name + length;
    const char* dot = std::find(name, end, '.');
    lua_pushlstring(L, name, static_cast<std::size_t>(dot - name));
    lua_gettable(L, LUA_GLOBALSINDEX);
    while (dot != end) {
        const char* part = dot + 1;
        dot = std::find(part, end, '.');
        lua_pushlstring(L, part, static_cast<std::size_t>(dot - part));
        lua_gettable(L, -2);
        lua_remove(L, -2);
    }
    lua_replace(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// Runs inside the protected call with the global's name at 1 and (key,
// value) pairs above it.
int assign_fields(lua_State* L) {
    lua_pushvalue(L, 1);
    lua_gettable(L, LUA_GLOBALSINDEX);
    if (!lua_toboolean(L, -1)) return 0;
    const int target = lua_gettop(L);
    for (int pair = 2; pair + 1 < target; pair += 2) {
        lua_pushvalue(L, pair);
        lua_pushvalue(L, pair + 1);
        lua_settable(L, target);
    }
    return 0;
}

// The results above `base`, the first `wanted` of them (nil past the end).
std::vector<JsonValue> results_above(lua_State* L, int base, int wanted) {
    const int given = lua_gettop(L) - base;
    const int count = wanted == kAllResults ? given : wanted;
    std::vector<JsonValue> values;
    values.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 1; i <= count; ++i) values.push_back(i <= given ? lua_value_to_json(L, base + i) : JsonValue());
    return values;
}

}  // namespace

LuaResult<std::vector<JsonValue>> call_global(LuaVm& vm, std::string_view name, const std::vector<JsonValue>& args,
                                              int results) {
    lua_State* L = vm.state();
    StackGuard guard(L);
    if (!lua_checkstack(L, static_cast<int>(args.size()) + 2)) return unexpected(LuaError{"stack overflow"});
    lua_pushcfunction(L, resolve_and_call);
    lua_pushlstring(L, name.data(), name.size());
    for (const JsonValue& arg : args) SKV_TRY(json_to_lua_value(L, arg));
    {
        ScriptDeadline deadline(vm);
        SKV_TRY(protected_call(L, static_cast<int>(args.size()) + 1, LUA_MULTRET));
    }
    return results_above(L, guard.top(), results);
}

LuaResult<void> set_global(LuaVm& vm, std::string_view name, const JsonValue& value) {
    lua_State* L = vm.state();
    StackGuard guard(L);
    if (!lua_checkstack(L, 2)) return unexpected(LuaError{"stack overflow"});
    lua_pushlstring(L, name.data(), name.size());
    SKV_TRY(json_to_lua_value(L, value));
    lua_rawset(L, LUA_GLOBALSINDEX);
    return {};
}

LuaResult<void> set_fields_of_global(LuaVm& vm, std::string_view name,
                                     const std::vector<std::pair<std::string, JsonValue>>& fields) {
    lua_State* L = vm.state();
    StackGuard guard(L);
    if (!lua_checkstack(L, static_cast<int>(fields.size()) * 2 + 4)) return unexpected(LuaError{"stack overflow"});
    lua_pushcfunction(L, assign_fields);
    lua_pushlstring(L, name.data(), name.size());
    for (const auto& [key, value] : fields) {
        lua_pushlstring(L, key.data(), key.size());
        SKV_TRY(json_to_lua_value(L, value));
    }
    ScriptDeadline deadline(vm);
    return protected_call(L, static_cast<int>(fields.size()) * 2 + 1, 0);
}

LuaResult<std::vector<JsonValue>> run_lua_text(LuaVm& vm, std::string_view code, const std::string& chunk_name,
                                               int results) {
    lua_State* L = vm.state();
    StackGuard guard(L);
    SKV_TRY(load_text_chunk(L, code, chunk_name));
    {
        ScriptDeadline deadline(vm);
        SKV_TRY(protected_call(L, 0, LUA_MULTRET));
    }
    return results_above(L, guard.top(), results);
}

}  // namespace skv::lua
