#pragma once
// JSON values that an agent gave, written as Lua 5.1 source for the world
// to run: a scalar as a literal, an array or object as a table constructor.

#include <string>

#include "skv/core/json_value.h"
#include "skv/core/result.h"

namespace skv {

// A scalar as a Lua literal; an array or an object is refused.
Result<std::string, std::string> json_arg_to_lua(const JsonValue& value);

// Any value as a Lua expression.
Result<std::string, std::string> json_to_lua_source(const JsonValue& value);

}  // namespace skv
