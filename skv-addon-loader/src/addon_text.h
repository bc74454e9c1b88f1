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
    for (const char c : text) unicode::append_code_point(converted, static_cast<unsigned char>(c));
    return converted;
}

}  // namespace skv
