#pragma once
// A World whose stand-in bootstrap keeps the frame registries the host
// reads (`__SKV_FRAMES`, `__SKV_FRAMES_BY_ID`), with a helper that
// registers a frame table in both, so that tests build frame tables in the
// shape the frame model gives them.

#include <gtest/gtest.h>
#include <lua5.1/lua.hpp>

#include <string>

#include "skv/lua/world/world.h"

namespace skv::lua::testing {

inline constexpr const char* kFrameBootstrap = R"(
function __SKV_ApplyDocumentedStubs() end
__SKV_FRAMES = {}
__SKV_FRAMES_BY_ID = {}
UIParent = { _dagId = "UIParent", _type = "Frame" }
function MakeFrame(t)
  __SKV_FRAMES[#__SKV_FRAMES + 1] = t
  if type(t._dagId) == "string" then __SKV_FRAMES_BY_ID[t._dagId] = t end
  return t
end
)";

// Runs Lua code in the world; the error text, or empty on success.
inline std::string run_lua(World& world, const std::string& code) {
    lua_State* L = world.state();
    auto loaded = load_text_chunk(L, code, "=test");
    if (!loaded) return loaded.error().text();
    auto ran = protected_call(L, 0, 0);
    if (!ran) return ran.error().text();
    return "";
}

// Leaves the value of a Lua expression on the stack top.
inline void push_lua_value(World& world, const std::string& expression) {
    lua_State* L = world.state();
    ASSERT_TRUE(load_text_chunk(L, "return " + expression, "=test"));
    ASSERT_TRUE(protected_call(L, 0, 1));
}

}  // namespace skv::lua::testing
