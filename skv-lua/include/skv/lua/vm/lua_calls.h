#pragma once
// The host's ways into a Lua state with plain values: calling a global
// function, setting a global, and running Lua text that a person or a tool
// wrote. Values cross as JSON values (see lua_json_values.h for how each
// kind maps), so no caller ever writes data into Lua source. Every call
// runs through protected_call under a ScriptDeadline, so the memory cap and
// the watchdog hold, and a Lua error comes back as a value.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "skv/core/json_value.h"
#include "skv/lua/vm/lua_vm.h"

namespace skv::lua {

// Asks for every result a call gives.
inline constexpr int kAllResults = -1;

// Calls the function that `name` names, with `args` (null as nil), and
// answers its first `results` results (nil as null; kAllResults for all).
// A dotted name ("Settings.OpenToCategory") is looked up field by field,
// and every lookup is an ordinary index that the globals' metatable sees,
// as the name written in Lua source would be.
LuaResult<std::vector<JsonValue>> call_global(LuaVm& vm, std::string_view name, const std::vector<JsonValue>& args = {},
                                              int results = 0);

// Sets the global raw, bypassing the globals' metatable.
LuaResult<void> set_global(LuaVm& vm, std::string_view name, const JsonValue& value);

// When the global (read as Lua source reading it would) holds a true value,
// sets each field of it by ordinary assignment, in the order given.
LuaResult<void> set_fields_of_global(LuaVm& vm, std::string_view name,
                                     const std::vector<std::pair<std::string, JsonValue>>& fields);

// Compiles the text (text only, never a binary chunk) as `chunk_name`, runs
// it and answers its first `results` results as call_global does.
LuaResult<std::vector<JsonValue>> run_lua_text(LuaVm& vm, std::string_view code, const std::string& chunk_name,
                                               int results = 0);

}  // namespace skv::lua
