#pragma once
// Lua values as CBOR bytes and back, for C_EncodingUtil's SerializeCBOR and
// DeserializeCBOR.

#include <string>
#include <string_view>

#include "skv/core/result.h"

struct lua_State;

namespace skv::lua {

// The value at `index` as CBOR. With `ignore_errors` a value that cannot be
// written becomes undefined (F7) and a map entry whose key cannot be
// written is left out.
Result<std::string, std::string> serialize_cbor(lua_State* L, int index, bool ignore_errors);

// Pushes the Lua value the bytes hold (nil for no bytes); on failure pushes
// nothing and answers the "DeserializeCBOR: ..." message.
Result<void, std::string> deserialize_cbor(lua_State* L, std::string_view bytes);

}  // namespace skv::lua
