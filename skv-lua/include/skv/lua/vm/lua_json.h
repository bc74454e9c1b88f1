#pragma once
// Lua values as compact JSON text and back, for C_EncodingUtil's
// SerializeJSON and DeserializeJSON.

#include <string>
#include <string_view>

#include "skv/core/result.h"

struct lua_State;

namespace skv::lua {

// The value at `index` as JSON without blanks. With `ignore_errors` a value
// that cannot be written becomes null and an object entry whose key cannot
// be written is left out.
Result<std::string, std::string> serialize_json(lua_State* L, int index, bool ignore_errors);

// Pushes the Lua value the text holds; on failure pushes nothing and answers
// the "DeserializeJSON: ..." message.
Result<void, std::string> deserialize_json(lua_State* L, std::string_view text);

}  // namespace skv::lua
