#include "skv/app/package/file_name_filters.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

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
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(text.data(), i, length, c);
        if (c >= 0 && keeps_in_loadout_name(c)) {
            out.append(text, static_cast<std::size_t>(start), static_cast<std::size_t>(i - start));
        } else {
            out += '_';
        }
    }
    return out;
}

}  // namespace skv
