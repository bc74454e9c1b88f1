/*
 * Walks, checks, repairs, trims and cuts UTF-8 text, using ICU to decode characters and to look up
 * their properties. Offsets and lengths are in bytes throughout, and the functions that return
 * views point into the caller's text, so that text must outlive them. Most character walks go
 * through decode_at, which gives a negative code point for a broken sequence along with the number
 * of bytes to step over, so a loop advances past bad input too. Lower-casing is the one operation
 * that takes a detour through UTF-16.
 */
#include "skv/core/unicode_text.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "skv/core/ascii_text.h"

namespace skv::unicode {

namespace {

bool is_ascii(std::string_view text) {
    for (unsigned char c : text) {
        if (c >= 0x80) return false;
    }
    return true;
}

// UTF-8 to UTF-16, each invalid sequence becoming U+FFFD.
std::u16string to_utf16(std::string_view text) {
    // One unit per byte is always enough: a four-byte character gives two units, and shorter or
    // broken sequences give one each. The extra unit leaves room for ICU's terminator.
    std::u16string wide(text.size() + 1, u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(wide.data()), static_cast<int32_t>(wide.size()), &length,
                         text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return u"\uFFFD";
    wide.resize(static_cast<std::size_t>(length));
    return wide;
}

std::string to_utf8(std::u16string_view wide) {
    // Each UTF-16 unit gives at most three bytes.
    std::string text(wide.size() * 3 + 1, '\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(text.data(), static_cast<int32_t>(text.size()), &length,
                       reinterpret_cast<const UChar*>(wide.data()), static_cast<int32_t>(wide.size()), 0xFFFD,
                       nullptr, &status);
    // These three bytes are U+FFFD in UTF-8, so a failed conversion gives one replacement
    // character and not an empty string.
    if (U_FAILURE(status)) return "\xEF\xBF\xBD";
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// Decodes the character at the start of a window of at most four bytes, so
// that ICU's 32-bit offsets never see the length of a whole file. Answers the
// code point, negative for an invalid sequence, and its length in bytes.
UChar32 decode_at(std::string_view text, std::size_t offset, std::size_t& length) {
    std::string_view window = text.substr(offset, 4);
    int32_t i = 0;
    UChar32 c = 0;
    // On a broken sequence U8_NEXT still moves i forward by at least one byte, which the loops in
    // the callers rely on to end.
    U8_NEXT(reinterpret_cast<const uint8_t*>(window.data()), i, static_cast<int32_t>(window.size()), c);
    length = static_cast<std::size_t>(i);
    return c;
}

// The same for the character that ends the text.
UChar32 decode_last(std::string_view text, std::size_t& length) {
    // The last four bytes are enough, as no UTF-8 character is longer. U8_PREV walks i back from
    // the end, so the bytes it passed over are the window's size less i.
    std::string_view window = text.substr(text.size() - std::min<std::size_t>(text.size(), 4));
    int32_t i = static_cast<int32_t>(window.size());
    UChar32 c = 0;
    U8_PREV(reinterpret_cast<const uint8_t*>(window.data()), 0, i, c);
    length = window.size() - static_cast<std::size_t>(i);
    return c;
}

// The test for a negative value keeps the marker for a broken sequence away from ICU and makes
// such bytes count as no white space.
bool has_white_space(UChar32 c) { return c >= 0 && u_hasBinaryProperty(c, UCHAR_WHITE_SPACE); }

}  // namespace

bool is_white_space(char32_t c) { return has_white_space(static_cast<UChar32>(c)); }

// Gives the byte offset where the first broken sequence begins, or nothing when the whole text is
// well-formed; empty text is well-formed.
std::optional<std::size_t> first_invalid_utf8(std::string_view text) {
    // Every string the host reads from Lua and every cached name is checked
    // here, nearly all of them ASCII: eight bytes are passed at once while
    // none of them has its high bit set.
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    std::size_t offset = 0;
    while (offset < text.size()) {
        if (text.size() - offset >= 8) {
            std::uint64_t word = 0;
            // The copy through memcpy allows any alignment, which matters because offset can be
            // anything after a multi-byte character. The byte order of the word plays no part, as
            // the mask is the same for each byte.
            std::memcpy(&word, text.data() + offset, 8);
            if ((word & kHighBits) == 0) {
                offset += 8;
                continue;
            }
        }
        // Reached for the last seven bytes or fewer, and for ASCII bytes that share a word with a
        // non-ASCII one; these go singly until a whole word passes again.
        if (static_cast<unsigned char>(text[offset]) < 0x80) {
            ++offset;
            continue;
        }
        std::size_t length = 0;
        if (decode_at(text, offset, length) < 0) return offset;
        offset += length;
    }
    return std::nullopt;
}

bool is_valid_utf8(std::string_view text) { return !first_invalid_utf8(text).has_value(); }

std::string utf8_lossy(std::string_view text, Utf8Repair repair) {
    std::string out;
    append_utf8_lossy(out, text, repair);
    return out;
}

// Appends c as one to four bytes, six payload bits in each byte after the first. For example
// U+20AC gives 0xE2 0x82 0xAC: the top bits 2, then 2, then 0x2C. Values above 0x10FFFF become
// U+FFFD first.
void append_code_point(std::string& out, char32_t c) {
    if (c > 0x10FFFF) c = 0xFFFD;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Well-formed text is appended in one go after a single check. Otherwise characters are copied one
// by one and broken sequences replaced; for the bytes FF 80 80, EachBrokenRun gives one U+FFFD,
// while without it each byte gives its own, three in all.
void append_utf8_lossy(std::string& out, std::string_view text, Utf8Repair repair) {
    if (is_valid_utf8(text)) {
        out.append(text);
        return;
    }
    std::size_t offset = 0;
    while (offset < text.size()) {
        std::size_t length = 0;
        if (decode_at(text, offset, length) >= 0) {
            out.append(text.substr(offset, length));
            offset += length;
            continue;
        }
        out.append("\xEF\xBF\xBD");
        offset += length;
        // A continuation byte never begins a character, so the run ends at the
        // first byte that may.
        if (repair == Utf8Repair::EachBrokenRun) {
            while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) ++offset;
        }
    }
}

// ASCII text skips ICU altogether. Other text is repaired on the way to UTF-16, so broken bytes
// come back as U+FFFD even if the lower-casing itself fails.
std::string to_lower_full(std::string_view text) {
    if (is_ascii(text)) return ascii::lowered(text);
    std::u16string wide = to_utf16(text);
    // Lower-casing can lengthen a string (U+0130 gives two units); retry once
    // with the size that ICU asks for.
    std::u16string lower(wide.size() + 8, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = u_strToLower(reinterpret_cast<UChar*>(lower.data()), static_cast<int32_t>(lower.size()),
                                  reinterpret_cast<const UChar*>(wide.data()), static_cast<int32_t>(wide.size()),
                                  "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        lower.assign(static_cast<std::size_t>(length) + 1, u'\0');
        // ICU functions return at once when they are handed a failed status, so the second call
        // would do nothing without this reset.
        status = U_ZERO_ERROR;
        length = u_strToLower(reinterpret_cast<UChar*>(lower.data()), static_cast<int32_t>(lower.size()),
                              reinterpret_cast<const UChar*>(wide.data()), static_cast<int32_t>(wide.size()), "",
                              &status);
    }
    if (U_FAILURE(status)) return to_utf8(wide);
    lower.resize(static_cast<std::size_t>(length));
    return to_utf8(lower);
}

// Stops at the first character that is not white space, a broken sequence included. Text made up
// of white space alone gives an empty view.
std::string_view trim_start(std::string_view text) {
    while (!text.empty()) {
        std::size_t length = 0;
        if (!has_white_space(decode_at(text, 0, length))) break;
        text.remove_prefix(length);
    }
    return text;
}

std::string_view trim_end(std::string_view text) {
    while (!text.empty()) {
        std::size_t length = 0;
        if (!has_white_space(decode_last(text, length))) break;
        text.remove_suffix(length);
    }
    return text;
}

std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

// Gives the rest of the text from its first letter on, or an empty view if it has none: "12.
// Ärger" gives "Ärger". Broken sequences are stepped over.
std::string_view from_first_letter(std::string_view text) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        std::size_t length = 0;
        const UChar32 c = decode_at(text, offset, length);
        const bool ascii_letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        // The first alphabetic character beyond ASCII is U+00AA, so nothing up to 0xA9 needs the
        // ICU lookup.
        if (ascii_letter || (c > 0xA9 && u_hasBinaryProperty(c, UCHAR_ALPHABETIC))) return text.substr(offset);
        offset += std::max<std::size_t>(length, 1);
    }
    return {};
}

// The offset must lie before the end of the text, since a byte there is read. A broken sequence is
// passed as if it were one character.
std::size_t next_char_offset(std::string_view text, std::size_t offset) {
    std::size_t length = 0;
    decode_at(text, offset, length);
    return offset + length;
}

// The character that ends at end, which must be at least 1, with its length in bytes.
std::pair<std::size_t, std::optional<char32_t>> previous_utf8(std::string_view text, std::size_t end) {
    // A well-formed sequence is at most four bytes, its first no
    // continuation byte.
    std::size_t begin = end - 1;
    while (begin > 0 && end - begin < 4 && !is_char_start(text, begin)) --begin;
    // next_utf8 may read beyond end, so the character has to finish exactly there. With the bytes
    // C3 A9 and end 1, it finds a two-byte character ending at 2, and the answer is one byte with
    // no character.
    const auto [length, character] = next_utf8(text, begin);
    if (character && begin + length == end) return {length, character};
    return {1, std::nullopt};
}

std::size_t char_start_at_or_before(std::string_view text, std::size_t offset) {
    if (offset >= text.size()) return text.size();
    while (offset > 0 && !is_char_start(text, offset)) --offset;
    return offset;
}

// The loop has no bound of its own and counts on is_char_start being true once the end is reached.
// An offset past the end comes back as the size.
std::size_t char_start_at_or_after(std::string_view text, std::size_t offset) {
    while (!is_char_start(text, offset)) ++offset;
    return std::min(offset, text.size());
}

// The byte length of the first count characters, or of the whole text if it has fewer: three
// characters of "naïve" take four bytes.
std::size_t first_chars_length(std::string_view text, std::size_t count) {
    std::size_t offset = 0;
    for (std::size_t i = 0; i < count && offset < text.size(); ++i) offset = next_char_offset(text, offset);
    return offset;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::string replace_all(std::string_view text, std::string_view find, std::string_view with) {
    // An empty search text would match at the same position for ever, as pos would not move.
    if (find.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (std::size_t hit = text.find(find); hit != std::string_view::npos; hit = text.find(find, pos)) {
        out.append(text.substr(pos, hit - pos));
        out.append(with);
        // The search goes on behind the match and never looks at inserted text, so replacing "aa"
        // by "b" in "aaa" gives "ba".
        pos = hit + find.size();
    }
    out.append(text.substr(pos));
    return out;
}

// Gives one part more than there are separators: "a,,b" gives "a", "" and "b", and empty text
// gives one empty part.
std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t hit = text.find(separator); hit != std::string_view::npos; hit = text.find(separator, start)) {
        out.emplace_back(text.substr(start, hit - start));
        start = hit + 1;
    }
    out.emplace_back(text.substr(start));
    return out;
}

// Unlike split, this gives no lines for empty text and no empty line after a final newline. A
// carriage return is dropped only before a newline, so "a\r\nb\r" gives "a" and "b\r".
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out.append(separator);
        out.append(parts[i]);
    }
    return out;
}

}  // namespace skv::unicode
