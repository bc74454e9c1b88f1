/*
 * Prepares C++ values for Lua: text becomes a double-quoted literal, and a float becomes the
 * double that its shortest decimal spelling reads as.
 */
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
                // Three digits every time, because Lua reads up to three after a backslash: byte 1
                // before a '2' gives \0012, where a bare \12 would read as a newline.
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

// Goes through decimal text, so 0.1f gives 0.1, where a plain cast would give 0.10000000149011612.
double lua_number_of_float(float value) {
    if (!std::isfinite(value)) return static_cast<double>(value);
    char buffer[64];
    auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    double number = 0;
    std::from_chars(buffer, written.ptr, number);
    return number;
}

}  // namespace skv::lua
