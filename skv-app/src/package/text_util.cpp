/*
 * Trims, splits, searches, decodes and formats text without using the locale. The views returned
 * by the trimming functions point into the caller's text and must not outlive it, while splitting
 * and replacing return strings of their own. Both UTF-8 functions rest on one sequence decoder, so
 * they agree on what is valid. Parsing reports bad input as an empty optional.
 */
#include "package/text_util.h"


namespace skv::text {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trim_start(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && is_space(text[start])) ++start;
    return text.substr(start);
}

std::string_view trim_end(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && is_space(text[end - 1])) --end;
    return text.substr(0, end);
}

std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

std::string replace_all(std::string_view text, std::string_view find, std::string_view with) {
    // An empty search text would match at every position without moving forward, and the loop
    // below would never end.
    if (find.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (true) {
        std::size_t hit = text.find(find, pos);
        if (hit == std::string_view::npos) break;
        out.append(text.substr(pos, hit - pos));
        out.append(with);
        // The search resumes after the match and never looks at inserted text: replacing "aa" with
        // "b" in "aaa" gives "ba".
        pos = hit + find.size();
    }
    out.append(text.substr(pos));
    return out;
}

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        std::size_t hit = text.find(separator, start);
        if (hit == std::string_view::npos) {
            // The rest after the last separator is always added, so n separators give n + 1 pieces
            // and an empty text gives one empty piece.
            out.emplace_back(text.substr(start));
            return out;
        }
        out.emplace_back(text.substr(start, hit - start));
        start = hit + 1;
    }
}

std::vector<std::string> lines(std::string_view text) {
    std::vector<std::string> out = split(text, '\n');
    // The last piece had no '\n' after it, so its '\r' stays: "a\r\nb\r" gives "a" and "b\r". A
    // text ending in '\n' yields a final empty line.
    for (std::size_t i = 0; i + 1 < out.size(); ++i)
        if (!out[i].empty() && out[i].back() == '\r') out[i].pop_back();
    return out;
}

namespace {

// Length of the valid UTF-8 sequence at `i`, or 0 when it is not one.
std::size_t utf8_sequence(std::string_view s, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    if (c < 0x80) return 1;
    std::size_t n = 0;
    // The smallest code point that needs this many bytes. It refuses overlong forms: C0 80 decodes
    // to 0, which is below 0x80.
    std::uint32_t min = 0;
    std::uint32_t cp = 0;
    if ((c & 0xE0) == 0xC0) { n = 2; cp = c & 0x1F; min = 0x80; }
    else if ((c & 0xF0) == 0xE0) { n = 3; cp = c & 0x0F; min = 0x800; }
    else if ((c & 0xF8) == 0xF0) { n = 4; cp = c & 0x07; min = 0x10000; }
    else return 0;
    // A sequence cut off by the end of the text is invalid; this check also keeps the loop below
    // inside the view.
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        unsigned char d = byte(i + k);
        if ((d & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (d & 0x3F);
    }
    // Surrogates, D800 to DFFF, have no valid UTF-8 form even when their bytes are well shaped.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t n = utf8_sequence(bytes, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string lossy_utf8(std::string_view bytes) {
    if (is_valid_utf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 8);
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t n = utf8_sequence(bytes, i);
        if (n == 0) {
            // One U+FFFD stands for the bad byte and the continuation bytes skipped after it: E2
            // 82 41 becomes U+FFFD and "A".
            out.append("\xEF\xBF\xBD");
            // Skip the continuation bytes that belong to this broken sequence.
            ++i;
            while (i < bytes.size() && (static_cast<unsigned char>(bytes[i]) & 0xC0) == 0x80 &&
                   utf8_sequence(bytes, i) == 0)
                ++i;
        } else {
            out.append(bytes.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::optional<std::uint64_t> parse_u64(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, since unsigned overflow would wrap silently. At
        // 1844674407370955161 a next digit of 5 just fits and gives the maximum; a 6 lowers the
        // limit to 1844674407370955160 and is refused.
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

CivilTime civil_time(std::uint64_t seconds) {
    CivilTime t;
    std::int64_t days = static_cast<std::int64_t>(seconds / 86400);
    std::uint64_t rest = seconds % 86400;
    t.hour = static_cast<unsigned>(rest / 3600);
    t.minute = static_cast<unsigned>((rest / 60) % 60);
    t.second = static_cast<unsigned>(rest % 60);
    // Days to civil date with 400-year eras of 146,097 days, years starting in March.
    std::int64_t z = days + 719468;
    // The shift makes day 0 fall on 1 March of year 0. For 1 January 1970, z is 719468, the era is
    // 4 and the day within it 135080, which leads to year 369 of the era and day 306 of that year.
    std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    std::int64_t doe = z - era * 146097;
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t y = yoe + era * 400;
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    std::int64_t mp = (5 * doy + 2) / 153;
    t.day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    // January and February close a year that began in March, so they belong to the next civil
    // year: 1969 becomes 1970 in the example above.
    t.year = t.month <= 2 ? y + 1 : y;
    return t;
}

std::string hex_lower(const unsigned char* bytes, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(kDigits[bytes[i] >> 4]);
        out.push_back(kDigits[bytes[i] & 15]);
    }
    return out;
}

}  // namespace skv::text
