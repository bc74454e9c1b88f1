#pragma once
// The Unicode rules that addon files, CVar names and game texts are read
// by: White_Space trimming, full lower-casing and U+FFFD for broken UTF-8.
// The ICU headers stay behind this file.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace skv::unicode {

bool is_valid_utf8(std::string_view text);

// The byte offset at which the first invalid UTF-8 sequence begins, or none
// when the whole text is valid.
std::optional<std::size_t> first_invalid_utf8(std::string_view text);

// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view text);

// Appends the text to out, replacing invalid sequences by U+FFFD; valid text
// is copied as it is.
void append_utf8_lossy(std::string& out, std::string_view text);

// The full Unicode lower-case mapping of the whole string (so a capital sigma
// at the end of a word becomes the final sigma). Invalid sequences become
// U+FFFD first.
std::string to_lower_full(std::string_view text);

// The text without Unicode White_Space characters at its ends.
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);

// The offset of the character after the one that begins at offset; an
// invalid sequence counts as one character.
std::size_t next_char_offset(std::string_view text, std::size_t offset);

}  // namespace skv::unicode
