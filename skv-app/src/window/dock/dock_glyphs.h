#pragma once
// Icon glyphs of the theme's icon font, named by code point where they are
// used.

#include <cstdint>
#include <string>

#include "skv/core/unicode_text.h"

namespace skv::dock {

inline std::string glyph(char32_t code_point) {
    std::string out;
    unicode::append_code_point(out, code_point);
    return out;
}

}  // namespace skv::dock
