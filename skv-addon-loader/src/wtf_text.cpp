/*
 * Unicode text helpers built on ICU, used to compare folder names, split and upper-case text and
 * check variable names. Except in to_upper_full, text is walked one code point at a time through
 * next_char, which marks invalid bytes with a negative value that each caller handles in its own
 * way. Case mappings use the root locale, so results don't depend on the system's language.
 */
#include "wtf_text.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include "skv/core/unicode_text.h"

namespace skv::wtf_text {

namespace {

// Decodes the character at offset: the code point, negative for an invalid
// sequence, which is stepped over as one character as next_char_offset steps
// it. Offset moves past it.
UChar32 next_char(std::string_view text, std::size_t& offset) {
    // Both calls need the old offset, so the character is decoded before the offset moves.
    const std::optional<char32_t> c = unicode::next_utf8(text, offset).second;
    offset = unicode::next_char_offset(text, offset);
    return c ? static_cast<UChar32>(*c) : -1;
}

// ICU must not be asked about the negative mark, so an invalid sequence is never white space.
bool is_white_space(UChar32 c) { return c >= 0 && u_hasBinaryProperty(c, UCHAR_WHITE_SPACE); }

void append_char(std::string& out, UChar32 c) {
    // Four bytes hold the longest UTF-8 sequence. A value that can't be encoded is written as
    // U+FFFD instead.
    uint8_t bytes[4];
    int32_t length = 0;
    UBool error = false;
    U8_APPEND(bytes, length, 4, c, error);
    if (error) {
        out += "\xEF\xBF\xBD";
        return;
    }
    out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

// The character's own full lower-case mapping, without the context of its
// neighbours (so a capital I with a dot above becomes two characters).
void append_lower(std::string& out, UChar32 c) {
    // Two units hold a surrogate pair, needed for code points above U+FFFF.
    UChar unit[2];
    int32_t length = 0;
    U16_APPEND_UNSAFE(unit, length, c);
    UChar lower[8];
    UErrorCode status = U_ZERO_ERROR;
    // The empty locale name selects the root locale; with a Turkish one, "I" would not become "i".
    int32_t lower_length = u_strToLower(lower, 8, unit, length, "", &status);
    if (U_FAILURE(status)) {
        append_char(out, u_tolower(c));
        return;
    }
    for (int32_t i = 0; i < lower_length;) {
        UChar32 mapped = 0;
        U16_NEXT(lower, i, lower_length, mapped);
        append_char(out, mapped);
    }
}

}  // namespace

// Builds a key for comparing names, not for display. White space is dropped and the rest
// lower-cased, and an invalid sequence becomes U+FFFD, so names differing only in their invalid
// bytes can share a key.
std::string folder_name_key(std::string_view text) {
    std::string key;
    for (std::size_t offset = 0; offset < text.size();) {
        UChar32 c = next_char(text, offset);
        if (c < 0) c = 0xFFFD;
        if (is_white_space(c)) continue;
        append_lower(key, c);
    }
    return key;
}

std::vector<std::string_view> split_white_space(std::string_view text) {
    std::vector<std::string_view> pieces;
    // npos means that no piece is open. White space closes an open piece, so runs of it yield no
    // empty pieces; the returned views point into the text.
    std::size_t start = std::string_view::npos;
    for (std::size_t offset = 0; offset < text.size();) {
        std::size_t here = offset;
        UChar32 c = next_char(text, offset);
        if (is_white_space(c)) {
            if (start != std::string_view::npos) pieces.push_back(text.substr(start, here - start));
            start = std::string_view::npos;
        } else if (start == std::string_view::npos) {
            start = here;
        }
    }
    if (start != std::string_view::npos) pieces.push_back(text.substr(start));
    return pieces;
}

// Goes from UTF-8 to UTF-16, upper-cases the whole text and converts back. If a step fails, the
// repaired but not upper-cased text is returned.
std::string to_upper_full(std::string_view text) {
    std::string lossy = unicode::utf8_lossy(text);
    // UTF-16 never needs more units than UTF-8 needs bytes, so the byte count is enough, with one
    // unit for the terminator.
    std::u16string wide(lossy.size() + 1, u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(wide.data()), static_cast<int32_t>(wide.size()), &length,
                         lossy.data(), static_cast<int32_t>(lossy.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return lossy;
    wide.resize(static_cast<std::size_t>(length));

    // Upper-casing can lengthen a text (ß becomes SS); ask ICU for the size.
    status = U_ZERO_ERROR;
    int32_t upper_length = u_strToUpper(nullptr, 0, reinterpret_cast<const UChar*>(wide.data()),
                                        static_cast<int32_t>(wide.size()), "", &status);
    // Asking with no buffer normally reports an overflow, which is the expected answer here; only
    // other failures count.
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return lossy;
    std::u16string upper(static_cast<std::size_t>(upper_length) + 1, u'\0');
    // ICU functions do nothing when the status they receive is already a failure, so the overflow
    // must be cleared first.
    status = U_ZERO_ERROR;
    u_strToUpper(reinterpret_cast<UChar*>(upper.data()), static_cast<int32_t>(upper.size()),
                 reinterpret_cast<const UChar*>(wide.data()), static_cast<int32_t>(wide.size()), "", &status);
    if (U_FAILURE(status)) return lossy;
    upper.resize(static_cast<std::size_t>(upper_length));

    // One UTF-16 unit becomes at most three bytes; a surrogate pair takes four for its two units,
    // which also fits.
    std::string out(upper.size() * 3 + 1, '\0');
    int32_t out_length = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &out_length,
                       reinterpret_cast<const UChar*>(upper.data()), static_cast<int32_t>(upper.size()), 0xFFFD,
                       nullptr, &status);
    if (U_FAILURE(status)) return lossy;
    out.resize(static_cast<std::size_t>(out_length));
    return out;
}

// Accepts underscores, alphabetic characters of any script and numbers, so "größe_2" passes while
// "a.b", "a b", an empty text and invalid UTF-8 don't.
bool is_variable_name(std::string_view text) {
    if (text.empty()) return false;
    for (std::size_t offset = 0; offset < text.size();) {
        UChar32 c = next_char(text, offset);
        if (c < 0) return false;
        if (c == '_' || u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) continue;
        const auto category = static_cast<UCharCategory>(u_charType(c));
        if (category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER) continue;
        return false;
    }
    return true;
}

}  // namespace skv::wtf_text
