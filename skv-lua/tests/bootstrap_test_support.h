#pragma once
// Helpers for the bootstrap's tests: a real World built with the bootstrap,
// and Lua snippets run in it as a console line would be.

#include <lua5.1/lua.hpp>

#include <string>
#include <utility>
#include <vector>

#include "skv/lua/world/bootstrap.h"
#include "skv/lua/world/world.h"

namespace skv::lua::testing {

inline std::string run_lua(World& world, const std::string& code, const std::string& chunk_name = "=console") {
    lua_State* L = world.state();
    int top = lua_gettop(L);
    auto loaded = load_text_chunk(L, code, chunk_name);
    if (!loaded) return "compile error: " + loaded.error().text();
    auto ran = protected_call(L, 0, 1);
    if (!ran) return "error: " + ran.error().text();
    std::string text = lua_isnil(L, -1) ? "nil" : (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
    lua_settop(L, top);
    return text;
}

// The text of `tostring(expression)`.
inline std::string evaluate(World& world, const std::string& expression) {
    return run_lua(world, "return tostring(" + expression + ")");
}

struct Case {
    std::string expression;
    std::string expected;
};

}  // namespace skv::lua::testing
