#pragma once
// The text rules that addon files, CVar names, game texts, client files and
// tool output are read by: UTF-8 checks, U+FFFD for broken UTF-8, White_Space
// trimming, full lower-casing, and splitting and joining, which work on UTF-8
// because they only look for ASCII bytes. The ICU headers stay behind this file.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skv::unicode {

bool is_valid_utf8(std::string_view text);

// The byte offset at which the first invalid UTF-8 sequence begins, or none
// when the whole text is valid.
std::optional<std::size_t> first_invalid_utf8(std::string_view text);

// How many U+FFFD a repair writes for broken UTF-8.
enum class Utf8Repair : std::uint8_t {
    // One for each maximal ill-formed part, as Unicode recommends: a cut
    // sequence is one, an encoded surrogate or a stray continuation byte one
    // for each byte.
    EachIllFormedPart,
    // One for a broken sequence together with the continuation bytes that
    // follow it: the packager and the externals fetcher write file names,
    // archive member names and tool output this way, and packages they built
    // before must come out with the same names.
    EachBrokenRun,
};

// The text with its invalid UTF-8 replaced by U+FFFD; valid text is copied
// as it is.
std::string utf8_lossy(std::string_view text, Utf8Repair repair = Utf8Repair::EachIllFormedPart);

// The same appended to out.
void append_utf8_lossy(std::string& out, std::string_view text, Utf8Repair repair = Utf8Repair::EachIllFormedPart);

// Appends the code point's UTF-8 encoding; one above U+10FFFF becomes
// U+FFFD.
void append_code_point(std::string& out, char32_t c);

// The full Unicode lower-case mapping of the whole string (so a capital sigma
// at the end of a word becomes the final sigma). Invalid sequences become
// U+FFFD first.
std::string to_lower_full(std::string_view text);

// Whether the character has the Unicode White_Space property.
bool is_white_space(char32_t c);

// The text without Unicode White_Space characters at its ends.
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);

// The text from its first letter on (an ASCII letter, or an alphabetic
// character above U+00A9), so that icons and blanks in front are cut;
// empty when it holds no letter.
std::string_view from_first_letter(std::string_view text);

// The offset of the character after the one that begins at offset; an
// invalid sequence counts as one character.
std::size_t next_char_offset(std::string_view text, std::size_t offset);

bool contains(std::string_view text, std::string_view part);
inline bool starts_with(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }
inline bool ends_with(std::string_view text, std::string_view suffix) { return text.ends_with(suffix); }

// Every occurrence of find replaced, left to right; an empty find changes nothing.
std::string replace_all(std::string_view text, std::string_view find, std::string_view with);

// Splits at every separator; empty pieces are kept.
std::vector<std::string> split(std::string_view text, char separator);

// Splits at '\n' and drops a '\r' in front of each line end. A final line
// end does not open another, empty line, and empty text has no lines.
std::vector<std::string_view> split_lines(std::string_view text);

// The parts with the separator between each two.
std::string join(const std::vector<std::string>& parts, std::string_view separator);

}  // namespace skv::unicode
