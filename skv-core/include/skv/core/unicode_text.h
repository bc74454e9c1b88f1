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
#include <utility>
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

// One UTF-8 sequence as its first byte announces it, read without trusting
// the text. Readers differ only in what they make of a sequence that is not
// well-formed, so each decides that from these fields.
struct Utf8Sequence {
    // 1 for an ASCII byte and for a byte that begins no sequence (a
    // continuation byte, 0xF8 and above); 2 to 4 for a lead byte.
    std::size_t length = 1;
    // Whether the first byte begins a sequence whose `length` bytes are all
    // there, the later ones continuation bytes.
    bool complete = false;
    // The bits a complete sequence carries; they may be an overlong form, a
    // surrogate or above U+10FFFF.
    char32_t bits = 0;

    // Whether the complete sequence is the shortest form of a scalar value.
    bool well_formed() const {
        static constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
        return complete && bits >= kShortest[length] && bits <= 0x10FFFF && !(bits >= 0xD800 && bits <= 0xDFFF);
    }
};

// The sequence that begins at `at`, which lies inside the text.
inline Utf8Sequence read_utf8_sequence(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    Utf8Sequence sequence;
    if (lead < 0x80) {
        sequence.complete = true;
        sequence.bits = lead;
        return sequence;
    }
    if (lead >= 0xC0 && lead <= 0xDF) sequence.length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) sequence.length = 3;
    else if (lead >= 0xF0 && lead <= 0xF7) sequence.length = 4;
    else return sequence;
    if (at + sequence.length > text.size()) return sequence;
    char32_t bits = lead & (0x7F >> sequence.length);
    for (std::size_t i = 1; i < sequence.length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return sequence;
        bits = (bits << 6) | (byte(at + i) & 0x3F);
    }
    sequence.complete = true;
    sequence.bits = bits;
    return sequence;
}

// The length in bytes of the well-formed sequence at `at` and its
// character; a byte that starts no well-formed sequence counts alone, as no
// character.
inline std::pair<std::size_t, std::optional<char32_t>> next_utf8(std::string_view text, std::size_t at) {
    const Utf8Sequence sequence = read_utf8_sequence(text, at);
    if (!sequence.well_formed()) return {1, std::nullopt};
    return {sequence.length, sequence.bits};
}

// The same for the sequence that ends just before `end` (0 < end <= the
// text's size): its length and character when the bytes before `end` end a
// well-formed sequence, else the one byte before `end`, as no character.
std::pair<std::size_t, std::optional<char32_t>> previous_utf8(std::string_view text, std::size_t end);

// Where text is cut, shown or counted by bytes, a character begins at every
// byte but a continuation byte (10xxxxxx): a stray continuation byte belongs
// to the character before it, as in a broken run that
// Utf8Repair::EachBrokenRun repairs whole.

// Whether a character begins at `offset`; the end of the text is a start.
inline bool is_char_start(std::string_view text, std::size_t offset) {
    return offset >= text.size() || (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80;
}

// The start of the character that holds `offset`, or `offset` when one
// begins there: the longest prefix of at most `offset` bytes that cuts no
// character ends there. An offset past the end gives the text's size.
std::size_t char_start_at_or_before(std::string_view text, std::size_t offset);

// The first character start at or after `offset`: the longest suffix that
// begins at or after `offset` and cuts no character begins there.
std::size_t char_start_at_or_after(std::string_view text, std::size_t offset);

// The length in bytes of the text's first `count` characters, stepped as
// next_char_offset steps them; the whole text's size when it has fewer.
std::size_t first_chars_length(std::string_view text, std::size_t count);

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
