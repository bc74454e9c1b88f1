#pragma once
// Lua values to JSON values and back: what a Lua program saved becomes a
// JSON value that the record readers take, and values the host keeps as
// JSON are handed to Lua as plain Lua values. Integer-keyed tables survive
// the trip: {[2] = "b"} becomes {"2": "b"} and comes back with the key 2.
//
// Both directions stop at 32 levels of nesting. Going to JSON, a table
// that contains itself (directly or further down) is converted once and
// its repeat becomes null, and one conversion makes at most
// kMaxLuaJsonValues values, so a table shared many times over cannot
// multiply into billions of copies.

#include <cstddef>
#include <optional>
#include <string_view>

#include "skv/core/json_value.h"
#include "skv/lua/vm/lua_vm.h"

struct lua_State;

namespace skv::lua {

inline constexpr int kMaxLuaJsonDepth = 32;
inline constexpr std::size_t kMaxLuaJsonValues = 1'000'000;

// The value at `index` as JSON. `depth` counts the tables above it (0 at
// the top); `under_calls` is true below a key "calls", where an empty
// table is an empty object rather than null.
JsonValue lua_value_to_json(lua_State* L, int index, int depth = 0, bool under_calls = false);

// The global (read raw) as JSON; none when it is nil.
std::optional<JsonValue> read_global_as_json(lua_State* L, std::string_view name);

// Pushes the value as a Lua value, or fails (nothing pushed) with the
// error Lua raised while making a table or string.
LuaResult<void> json_to_lua_value(lua_State* L, const JsonValue& value, int depth = 0);

}  // namespace skv::lua
