#pragma once
// Running Lua text in tests: "ok" or the error's text, and the tostring of
// an expression.

#include <lua5.1/lua.hpp>

#include <string>

#include "skv/lua/vm/lua_vm.h"

namespace skv::lua::test {

// Runs `code` in protected mode; "ok", or the error's text.
inline std::string run_lua(LuaVm& vm, const std::string& code) {
    lua_State* L = vm.state();
    auto loaded = load_text_chunk(L, code, "=test");
    if (!loaded) return loaded.error().text();
    ScriptDeadline deadline(vm);
    auto called = protected_call(L, 0, 0);
    return called ? "ok" : called.error().text();
}

// tostring(expression), or the error's text.
inline std::string evaluate(LuaVm& vm, const std::string& expression) {
    lua_State* L = vm.state();
    auto loaded = load_text_chunk(L, "return tostring(" + expression + ")", "=test");
    if (!loaded) return loaded.error().text();
    auto result = protected_call(L, 0, 1);
    if (!result) return result.error().text();
    std::string text = lua_tostring(L, -1);
    lua_pop(L, 1);
    return text;
}

}  // namespace skv::lua::test
