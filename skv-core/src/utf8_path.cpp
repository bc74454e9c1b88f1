/*
 * Converts paths and text between UTF-8 and wide strings. On Windows a path passes through UTF-16
 * in both directions, and malformed input turns into U+FFFD instead of an error. Elsewhere the
 * path's own bytes are used unchanged, so nothing is checked or replaced there and the wide
 * conversions take no part.
 */
#include "skv/core/utf8_path.h"

#include <cstdint>

namespace skv {

std::wstring wide_of_utf8(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    std::size_t i = 0;
    while (i < text.size()) {
        const std::uint8_t lead = byte(i);
        // These starting values stand for a byte that can begin no sequence, such as a lone
        // continuation byte: one replacement character, one byte consumed.
        std::uint32_t code = 0xFFFD;
        std::size_t length = 1;
        std::size_t needed = 0;
        // The smallest code point that needs this many bytes. It catches overlong forms: E0 80 80
        // decodes to 0, below 0x800, and becomes U+FFFD.
        std::uint32_t min = 0;
        if (lead < 0x80) {
            code = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            needed = 1, min = 0x80, code = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            needed = 2, min = 0x800, code = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            needed = 3, min = 0x10000, code = lead & 0x07u;
        }
        if (needed > 0) {
            std::size_t k = 1;
            for (; k <= needed; ++k) {
                if (i + k >= text.size() || (byte(i + k) & 0xC0u) != 0x80u) break;
                code = (code << 6) | (byte(i + k) & 0x3Fu);
            }
            if (k == needed + 1 && code >= min && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
                length = needed + 1;
            } else {
                code = 0xFFFD;
                // For E2 82 41 the loop stops at k = 2, so two bytes give one U+FFFD and the 'A'
                // is read next as itself. A complete but forbidden sequence is consumed whole.
                length = k;  // the lead and the continuation bytes that fit
            }
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            // Code points beyond 16 bits become a surrogate pair: U+1F600 less 0x10000 is 0xF600,
            // whose upper bits 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00.
            out.push_back(static_cast<wchar_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + (code & 0x3FFu)));
        } else {
            out.push_back(static_cast<wchar_t>(code));
        }
        i += length;
    }
    return out;
}

std::string utf8_of_wide(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Each wide character is taken as one UTF-16 unit, and bits above the lowest sixteen are
        // dropped.
        std::uint32_t code = static_cast<std::uint16_t>(text[i]);
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size()) {
            const std::uint32_t low = static_cast<std::uint16_t>(text[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        // A joined pair is at least 0x10000 by now, so a value still in this range is a surrogate
        // without its partner.
        if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return out;
}

std::filesystem::path path_from_utf8(std::string_view text) {
#ifdef _WIN32
    return std::filesystem::path(wide_of_utf8(text));
#else
    return std::filesystem::path(std::string(text));
#endif
}

std::string utf8_of_path(const std::filesystem::path& path) {
#ifdef _WIN32
    return utf8_of_wide(path.native());
#else
    return path.native();
#endif
}

// make_preferred changes the path in place, hence the copy. On Windows it turns forward slashes
// into backslashes.
std::string preferred_utf8_of_path(const std::filesystem::path& path) {
    std::filesystem::path preferred = path;
    return utf8_of_path(preferred.make_preferred());
}

// The counterpart with forward slashes as separators on every platform.
std::string generic_utf8_of_path(const std::filesystem::path& path) {
#ifdef _WIN32
    return utf8_of_wide(path.generic_wstring());
#else
    return path.generic_string();
#endif
}

}  // namespace skv
