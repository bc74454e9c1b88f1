#pragma once
// Small non-raising stack operations the host modules share: pushing texts
// and bootstrap functions, and reading counts that a (possibly replaced)
// Lua function answered.

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <lua5.1/lua.hpp>

#include "skv/core/unicode_text.h"

namespace skv::lua {

inline void push_text(lua_State* L, std::string_view text) { lua_pushlstring(L, text.data(), text.size()); }

// Pushes the global function, looked up raw; false (nothing pushed) when it
// is missing or not a function.
inline bool push_global_function(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_isfunction(L, -1)) return true;
    lua_pop(L, 1);
    return false;
}

// The string at the index, its bytes as they are; none for any other type
// (numbers included).
inline std::optional<std::string> text_at(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TSTRING) return std::nullopt;
    std::size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return std::string(text, length);
}

// t[key] read raw, as text_at; `table` must be an absolute index.
inline std::optional<std::string> raw_text_field(lua_State* L, int table, const char* key) {
    lua_pushstring(L, key);
    lua_rawget(L, table);
    std::optional<std::string> text = text_at(L, -1);
    lua_pop(L, 1);
    return text;
}

// The string at the index with each invalid UTF-8 sequence as U+FFFD, for
// a text the host shows or records: an addon's strings may hold any bytes,
// and whatever leaves the world must be UTF-8.
inline std::optional<std::string> shown_text_at(lua_State* L, int index) {
    auto text = text_at(L, index);
    if (text && !unicode::is_valid_utf8(*text)) return unicode::utf8_lossy(*text);
    return text;
}

// t[key] read raw, as shown_text_at; `table` must be an absolute index.
inline std::optional<std::string> raw_shown_text_field(lua_State* L, int table, const char* key) {
    lua_pushstring(L, key);
    lua_rawget(L, table);
    std::optional<std::string> text = shown_text_at(L, -1);
    lua_pop(L, 1);
    return text;
}

// A non-negative whole count that fits 64 bits; none for anything else.
inline std::optional<std::uint64_t> count_at(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TNUMBER) return std::nullopt;
    const double value = lua_tonumber(L, index);
    if (!(value >= 0) || !std::isfinite(value) || value >= 18446744073709551616.0) return std::nullopt;
    return static_cast<std::uint64_t>(value);
}

}  // namespace skv::lua
