#pragma once
// Decoding UTF-8 one scalar value at a time, as the frame engine's text
// layout walks a text. Private to the frame engine.

#include <cstddef>
#include <string>
#include <string_view>

namespace skv::utf8 {

// Decodes the scalar value that begins at offset and moves offset past it.
// An invalid or truncated sequence gives U+FFFD and consumes one byte, so a
// walk always advances.
char32_t decode_next(std::string_view text, std::size_t& offset);

void append(std::string& out, char32_t ch);

}  // namespace skv::utf8
