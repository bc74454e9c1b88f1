#include "skv/lua/vm/lua_snippet.h"

#include <charconv>
#include <cmath>

namespace skv::lua {

std::string quote_lua_string(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted.push_back('"');
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\\': quoted += "\\\\"; break;
        case '"': quoted += "\\\""; break;
        case '\t': quoted += "\\t"; break;
        case '\r': quoted += "\\r"; break;
        case '\n': quoted += "\\n"; break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                char escape[5] = {'\\', static_cast<char>('0' + byte / 100), static_cast<char>('0' + byte / 10 % 10),
                                  static_cast<char>('0' + byte % 10), 0};
                quoted += escape;
            } else {
                quoted.push_back(c);
            }
        }
    }
    quoted.push_back('"');
    return quoted;
}

std::string lua_float_literal(float value) {
    // Lua source has no literal for these; the expressions give the values.
    if (std::isnan(value)) return "(0/0)";
    if (std::isinf(value)) return value > 0 ? "math.huge" : "(-math.huge)";
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

}  // namespace skv::lua
