#pragma once
// The text of an addon's .toc and XML files. Editors on Windows still save
// them in Latin-1, and the game reads such files: a file that isn't UTF-8
// is read as Latin-1, each byte the character of its value, so that every
// reader after this one sees UTF-8 text. Private to the addon loader.

#include <string>
#include <string_view>

#include "skv/core/unicode_text.h"

namespace skv {

inline std::string addon_text_as_utf8(std::string text) {
    if (unicode::is_valid_utf8(text)) return text;
    std::string converted;
    converted.reserve(text.size() + text.size() / 4);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            converted += c;
        } else {
            converted += static_cast<char>(0xC0 | (byte >> 6));
            converted += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return converted;
}

}  // namespace skv
