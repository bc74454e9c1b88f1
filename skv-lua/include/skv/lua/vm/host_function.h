#pragma once
// Native functions registered in a Lua state. Each is a thin trampoline
// around a C++ body: the body runs inside try, reads its arguments, pushes
// its results and returns how many, or returns an error text. The
// trampoline raises that text as a Lua error only after every C++ object of
// the body is gone, since lua_error longjmps over C++ frames.
//
// Rules for bodies: use only Lua calls that cannot raise (raw table access,
// pushes, lua_to*, type checks), or protected_call for anything that may run
// Lua code (metamethods, callbacks). Never hold a lock across a Lua call.

#include <functional>
#include <string>

#include "skv/core/result.h"

struct lua_State;

namespace skv::lua {

using HostResult = Result<int, std::string>;
using HostBody = std::function<HostResult(lua_State*)>;

// Pushes a Lua function that runs `body`; the body (and what it captured)
// lives as long as the Lua function.
void push_host_function(lua_State* L, HostBody body);

// Sets the global `name` to a host function.
void register_host_function(lua_State* L, const char* name, HostBody body);

}  // namespace skv::lua
