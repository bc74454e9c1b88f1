#pragma once
// Icon glyphs of the theme's icon font, named by code point where they are
// used, and the download's share of its size.

#include <cstdint>
#include <string>

#include "skv/core/unicode_text.h"

namespace skv::dock {

inline std::string glyph(char32_t code_point) {
    std::string out;
    unicode::append_code_point(out, code_point);
    return out;
}

// Received bytes over the total, the total taken as at least 1 (a size not
// known yet), never above 1.
float download_fraction(std::uint64_t received, std::uint64_t total);

}  // namespace skv::dock
