#pragma once
// A World whose stand-in bootstrap offers small helpers for calling the
// __host_encoding_* callbacks from Lua test expressions.

#include <lua5.1/lua.hpp>

#include <string>

#include "skv/lua/world/world.h"

namespace skv::lua::testing {

inline constexpr const char* kEncodingBootstrap = R"(
function __SKV_ApplyDocumentedStubs() end
-- The callback's result, or "error: " and its message.
function call(name, ...)
  local ok, value = _G["__host_encoding_" .. name](...)
  if ok then return value end
  return "error: " .. tostring(value)
end
-- Bytes as upper-case hex pairs separated by blanks.
function hexbytes(s)
  return (string.gsub(string.gsub(s, ".", function(c) return string.format("%02X ", string.byte(c)) end), " $", ""))
end
function frombytes(text)
  return (string.gsub(text, "(%x%x) ?", function(h) return string.char(tonumber(h, 16)) end))
end
function nested(depth)
  local t = {}
  for _ = 2, depth do t = {t} end
  return t
end
)";

// tostring of a Lua expression's value, or the error text of evaluating it.
inline std::string evaluate(World& world, const std::string& expression) {
    lua_State* L = world.state();
    if (!load_text_chunk(L, "return tostring(" + expression + ")", "=t")) return "bad test expression";
    auto result = protected_call(L, 0, 1);
    if (!result) return result.error().text();
    std::size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    std::string value(text, length);
    lua_pop(L, 1);
    return value;
}

// Runs statements; answers the error text, or empty.
inline std::string run(World& world, const std::string& code) {
    lua_State* L = world.state();
    auto loaded = load_text_chunk(L, code, "=t");
    if (!loaded) return loaded.error().text();
    auto result = protected_call(L, 0, 0);
    return result ? "" : result.error().text();
}

}  // namespace skv::lua::testing
