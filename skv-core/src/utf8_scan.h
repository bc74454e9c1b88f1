#pragma once
// Walking UTF-8 text one character at a time without trusting it to be
// well-formed: names and realms come from files the user may have edited.

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace skv {

// The length in bytes of the UTF-8 sequence at `at` and its character; a
// byte that starts no well-formed sequence counts alone, as no character.
inline std::pair<std::size_t, std::optional<char32_t>> next_utf8(std::string_view text, std::size_t at) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    if (lead < 0x80) return {1, lead};
    std::size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    if (length == 0 || at + length > text.size()) return {1, std::nullopt};
    char32_t c = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return {1, std::nullopt};
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
    if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {1, std::nullopt};
    return {length, c};
}

}  // namespace skv
