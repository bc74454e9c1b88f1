/*
 * Turns a typed name into one of letters, numbers and a few ASCII marks, putting one underscore in
 * place of each other character.
 */
#include "skv/app/package/file_name_filters.h"

#include <unicode/uchar.h>

#include "skv/core/unicode_text.h"

namespace skv {

namespace {

bool keeps_in_loadout_name(UChar32 c) {
    if (c == ' ' || c == '-' || c == '_' || c == '.' || c == '(' || c == ')') return true;
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
    const auto type = u_charType(c);
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

}  // namespace

std::string filter_loadout_name_chars(std::string_view input) {
    const std::string text = unicode::utf8_lossy(input);
    std::string out;
    // The step is the character's length in bytes, so a two-byte `é` is copied whole, while `a/b`
    // becomes `a_b`.
    for (std::size_t i = 0; i < text.size();) {
        const auto [length, c] = unicode::next_utf8(text, i);
        if (c && keeps_in_loadout_name(static_cast<UChar32>(*c))) {
            out.append(text, i, length);
        } else {
            out += '_';
        }
        i += length;
    }
    return out;
}

}  // namespace skv
