#include "vm/encoding_walk.h"

#include <lua5.1/lua.hpp>

#include <algorithm>
#include <cmath>

namespace skv::lua::encoding_walk {

std::optional<std::int64_t> number_as_integer(double n) {
    constexpr double kTwo63 = 9223372036854775808.0;
    if (!(n >= -kTwo63 && n < kTwo63)) return std::nullopt;
    double whole = std::trunc(n);
    if (std::fabs(n - whole) >= std::ldexp(1.0, -52)) return std::nullopt;
    return static_cast<std::int64_t>(whole);
}

std::string depth_message() {
    return "tables are nested deeper than " + std::to_string(kTableDepthLimit) + " levels";
}

std::string unsupported_type_message(int lua_type) {
    const char* name = "other";
    switch (lua_type) {
        case LUA_TLIGHTUSERDATA: name = "lightuserdata"; break;
        case LUA_TFUNCTION: name = "function"; break;
        case LUA_TTHREAD: name = "thread"; break;
        case LUA_TUSERDATA: name = "userdata"; break;
        default: break;
    }
    return std::string("a ") + name + " can't be serialized";
}

std::optional<WriteError> TableWalk::enter(lua_State* L, int index, TableShape& shape) {
    const void* identity = lua_topointer(L, index);
    if (std::find(ancestors_.begin(), ancestors_.end(), identity) != ancestors_.end()) {
        return WriteError{"the table holds a reference to itself"};
    }
    if (ancestors_.size() >= static_cast<std::size_t>(kTableDepthLimit)) return WriteError{depth_message()};
    // Each level keeps a key and a value on the stack while its children are written.
    if (!lua_checkstack(L, 4)) return WriteError{"stack overflow", true};
    ancestors_.push_back(identity);

    // Keys are distinct, so integral keys from 1 whose largest is at most
    // the count are exactly 1..n.
    std::size_t count = 0;
    double largest = 0;
    bool integral_keys = true;
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        ++count;
        if (integral_keys) {
            if (lua_type(L, -2) != LUA_TNUMBER) {
                integral_keys = false;
            } else {
                double key = lua_tonumber(L, -2);
                if (key < 1 || std::trunc(key) != key) integral_keys = false;
                else largest = std::max(largest, key);
            }
        }
        lua_pop(L, 1);
    }
    shape.count = count;
    shape.is_sequence = integral_keys && largest <= static_cast<double>(count);
    return std::nullopt;
}

std::optional<WriteError> TableWalk::charge(std::size_t bytes) {
    charged_ += bytes;
    if (charged_ > kSerializedSizeLimit) {
        return WriteError{"the serialized value is larger than " + std::to_string(kSerializedSizeLimit) + " bytes",
                          true};
    }
    return std::nullopt;
}

}  // namespace skv::lua::encoding_walk
