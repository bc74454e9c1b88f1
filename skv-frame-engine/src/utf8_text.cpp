#include "utf8_text.h"

#include "skv/core/unicode_text.h"

namespace skv::utf8 {

char32_t decode_next(std::string_view text, std::size_t& offset) {
    const auto [length, ch] = unicode::next_utf8(text, offset);
    offset += length;
    return ch.value_or(U'\uFFFD');
}

void append(std::string& out, char32_t ch) { unicode::append_code_point(out, ch); }

}  // namespace skv::utf8
