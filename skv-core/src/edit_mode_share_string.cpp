/*
 * Reads and writes Edit Mode layouts as text made of values separated by single spaces. Reading
 * splits the text into tokens once; the next_ functions then take them strictly in order, each
 * with a phrase that names the expected value in its error. The layout readers are built on these
 * and share the caller's cursor, so a read goes on where the last one stopped. Writing sorts the
 * systems, then emits the same ten values for each that read_layout_system takes, so the two must
 * change together.
 */
#include "skv/core/edit_mode_share_string.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace skv {

namespace {

// The version the encoder writes and the one decode_edit_mode_share_string accepts;
// read_share_string_version takes 5 as well.
constexpr std::uint32_t kWrittenVersion = 2;
constexpr char kFirstSettingChar = '#';  // code 35: digit and setting number 0
constexpr char kLastSettingChar = '|';   // code 124: 89
// Must match the two characters above: 124 - 35 + 1 = 90.
constexpr std::uint32_t kBase = 90;
constexpr std::uint32_t kHighestSetting = kBase - 1;
// Stands where a second anchor would begin. The writer puts it there for each system, and the
// reader refuses anything else.
constexpr std::string_view kNoSecondAnchor = "-1";

ShareStringError fail(ShareStringErrorKind kind, std::string message) { return {kind, std::move(message)}; }

ShareStringError not_a_number(std::string_view phrase, std::string_view token) {
    return fail(ShareStringErrorKind::NotANumber,
                fmt::format("{} isn't a number: {}", phrase, quote_share_string_text(token)));
}

// The view points into the cursor's own text, so it must not outlive the cursor.
ShareStringResult<std::string_view> next_token(ShareStringCursor& cursor, std::string_view phrase) {
    std::optional<std::string_view> token = cursor.take();
    if (!token) return unexpected(fail(ShareStringErrorKind::TextEnds, fmt::format("the text ends before {}", phrase)));
    return *token;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Decimal digits only (at least one), with the value at most `max`.
std::optional<std::uint64_t> parse_digits(std::string_view digits, std::uint64_t max) {
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        if (!is_digit(c)) return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Needs max to be at least 9, or max - digit would wrap; the smallest passed here is 255.
        // With that max and value 25, a digit of 5 passes (250 / 10 = 25) and 6 fails (249 / 10 =
        // 24).
        if (value > (max - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// Takes one leading "+" but no "-". A number above max is an error rather than a wrapped value,
// and the message shows the whole token, sign included.
ShareStringResult<std::uint64_t> next_unsigned(ShareStringCursor& cursor, std::string_view phrase, std::uint64_t max) {
    std::string_view token = SKV_TRY(next_token(cursor, phrase));
    std::string_view digits = token;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    std::optional<std::uint64_t> value = parse_digits(digits, max);
    if (!value) return unexpected(not_a_number(phrase, token));
    return *value;
}

ShareStringResult<std::int64_t> next_signed(ShareStringCursor& cursor, std::string_view phrase) {
    std::string_view token = SKV_TRY(next_token(cursor, phrase));
    std::string_view digits = token;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // A negative number may reach 2^63, one more than the largest positive, so that the lowest
    // int64 can be read.
    std::optional<std::uint64_t> magnitude = parse_digits(digits, negative ? kMax + 1 : kMax);
    if (!magnitude) return unexpected(not_a_number(phrase, token));
    if (!negative) return static_cast<std::int64_t>(*magnitude);
    // Negated while still unsigned, because 2^63 has no positive int64 form to negate.
    return static_cast<std::int64_t>(0 - *magnitude);
}

// Folds the case of text alone, so lower must already be in lowercase.
bool equals_ignoring_case(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

// The power of ten of the first non-zero digit of digits with an optional
// point (nothing when every digit is zero).
std::optional<std::int64_t> leading_power(std::string_view mantissa) {
    const std::size_t point = mantissa.find('.');
    const std::string_view integer = mantissa.substr(0, point);
    const std::size_t first = integer.find_first_not_of('0');
    // For "0123.4" the integer part has 4 characters and its first non-zero digit is at 1, giving
    // a power of 2.
    if (first != std::string_view::npos) return static_cast<std::int64_t>(integer.size() - first) - 1;
    if (point == std::string_view::npos) return std::nullopt;
    const std::string_view fraction = mantissa.substr(point + 1);
    const std::size_t nonzero = fraction.find_first_not_of('0');
    if (nonzero == std::string_view::npos) return std::nullopt;
    // For ".0025" two zeros come before the 2, giving -3.
    return -static_cast<std::int64_t>(nonzero) - 1;
}

// A sign, digits with at most one point and at least one digit, and an
// optional exponent; or inf, infinity or nan in any case.
std::optional<double> parse_float(std::string_view token) {
    std::string_view body = token;
    bool negative = false;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    const double sign = negative ? -1.0 : 1.0;
    // The words come before the digit scan, which would refuse them for having no digits.
    if (equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity")) {
        return sign * std::numeric_limits<double>::infinity();
    }
    if (equals_ignoring_case(body, "nan")) return std::numeric_limits<double>::quiet_NaN();

    // The shape is checked by hand because from_chars also takes forms not wanted here, such as
    // nan with text in brackets. A second sign, as in "+-5", stops the scan before any digit and
    // is refused below.
    std::size_t i = 0;
    std::size_t digits = 0;
    bool point = false;
    for (; i < body.size(); ++i) {
        if (body[i] == '.') {
            if (point) return std::nullopt;
            point = true;
        } else if (is_digit(body[i])) {
            ++digits;
        } else {
            break;
        }
    }
    // Refuses "." and "e5", while "5." and ".5" pass.
    if (digits == 0) return std::nullopt;
    const std::string_view mantissa = body.substr(0, i);
    std::int64_t exponent = 0;
    if (i < body.size()) {
        if (body[i] != 'e' && body[i] != 'E') return std::nullopt;
        ++i;
        bool exponent_negative = false;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) {
            exponent_negative = body[i] == '-';
            ++i;
        }
        // An "e" with no digit after it, as in "1e" or "1e+", is refused.
        if (i >= body.size()) return std::nullopt;
        for (; i < body.size(); ++i) {
            if (!is_digit(body[i])) return std::nullopt;
            // Saturates: past this every value is out of a double's range anyway.
            if (exponent < 1000000) exponent = exponent * 10 + (body[i] - '0');
        }
        if (exponent_negative) exponent = -exponent;
    }

    double value = 0.0;
    const char* last = body.data() + body.size();
    auto [end, error] = std::from_chars(body.data(), last, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        // Too large becomes an infinity and too small a zero, as the game's
        // own number reader answers.
        const std::optional<std::int64_t> power = leading_power(mantissa);
        // from_chars reports both directions with the same error, so the size of the number
        // decides. "1e400" has power 0 and exponent 400, so it becomes infinity; "1000e-400" gives
        // 3 - 400, so it becomes zero.
        const bool too_large = power && *power + exponent > 0;
        return sign * (too_large ? std::numeric_limits<double>::infinity() : 0.0);
    }
    // Comparing end with last makes sure the number covers the whole token.
    if (error != std::errc() || end != last) return std::nullopt;
    // from_chars saw the text without its sign, so the sign goes on here, which also keeps a
    // negative zero negative.
    return sign * value;
}

// Offsets keep one digit after the point, rounded to nearest with ties to
// the even digit, as the game writes them.
std::string format_offset(double value) {
    // Written as one fixed spelling, which parse_float reads back in any case.
    if (std::isnan(value)) return "NaN";
    // Has room for the longest result: the largest double has 309 digits before the point, plus a
    // sign, the point and one digit.
    std::array<char, 400> buffer{};
    // A tie goes to the even digit: 2.25 gives "2.2" and 2.75 gives "2.8".
    auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 1);
    if (error != std::errc()) return "NaN";
    return std::string(buffer.data(), end);
}

// Systems sort by number, then by index with no index first.
bool system_before(const EditModeSystemInfo& a, const EditModeSystemInfo& b) {
    if (a.system != b.system) return a.system < b.system;
    // Two missing indexes compare as equal, giving false both ways, as the sort needs of its
    // ordering.
    if (!a.system_index || !b.system_index) return !a.system_index && b.system_index;
    return *a.system_index < *b.system_index;
}

// Writes each setting as pairs of characters, the setting number and then one base 90 digit of its
// value, lowest digit first. Setting 1 with value 200 is 20 + 2 * 90, so it becomes "$7$%".
ShareStringResult<std::string> settings_token(const EditModeSystemInfo& system) {
    // A copy, since the sort must not reorder the caller's layout.
    std::vector<EditModeSetting> settings = system.settings;
    std::stable_sort(settings.begin(), settings.end(),
                     [](const EditModeSetting& a, const EditModeSetting& b) { return a.setting < b.setting; });
    std::string token;
    for (const EditModeSetting& setting : settings) {
        // There is no character for a setting above 89, so the encoding fails as a whole instead
        // of leaving the setting out.
        if (setting.setting > kHighestSetting) {
            return unexpected(fail(ShareStringErrorKind::SettingPastFormat,
                                   fmt::format("setting {} of system {} is past what the format can hold",
                                               setting.setting, system.system)));
        }
        const char setting_char = static_cast<char>(kFirstSettingChar + setting.setting);
        std::uint32_t v = setting.value;
        // The test for the end comes after the digit is added, so a value of 0 still gets its
        // pair: setting 1 with value 0 is "$#".
        while (true) {
            token += setting_char;
            token += static_cast<char>(kFirstSettingChar + v % kBase);
            if (v < kBase) break;
            v /= kBase;
        }
    }
    // A lone "#" means no settings. It can't be mistaken for a pair, as "##" is setting 0 with
    // value 0.
    if (token.empty()) token = std::string(1, kFirstSettingChar);
    return token;
}

ShareStringError unreadable_settings(std::uint32_t system, std::string_view layout_name, std::string_view token) {
    return fail(ShareStringErrorKind::SettingsUnreadable,
                fmt::format("system {} of layout {} has settings SKV can't read: {}", system,
                            quote_share_string_text(layout_name), quote_share_string_text(token)));
}

ShareStringResult<std::vector<EditModeSetting>> parse_settings(std::string_view token, std::uint32_t system,
                                                             std::string_view layout_name) {
    std::vector<EditModeSetting> settings;
    // An empty token, as two spaces in a row make, also counts as no settings.
    if (token.empty() || token == std::string_view(&kFirstSettingChar, 1)) return settings;
    const bool well_formed = token.size() % 2 == 0 && std::all_of(token.begin(), token.end(), [](char c) {
        return c >= kFirstSettingChar && c <= kLastSettingChar;
    });
    if (!well_formed) return unexpected(unreadable_settings(system, layout_name, token));
    // The weight of the digit being read, 1 for the first pair of a setting and 90 times more for
    // each further one. "$7$%" gives 20, then adds 2 * 90 for 200.
    std::uint32_t multiplier = 1;
    for (std::size_t i = 0; i < token.size(); i += 2) {
        const auto s = static_cast<std::uint32_t>(token[i] - kFirstSettingChar);
        const auto d = static_cast<std::uint32_t>(token[i + 1] - kFirstSettingChar);
        if (!settings.empty() && settings.back().setting == s) {
            // A further digit of the same setting; the game's arithmetic wraps.
            multiplier *= kBase;
            settings.back().value += d * multiplier;
            continue;
        }
        // The pairs of one setting must stand together. In "$$%$$$" setting 1 comes back after
        // setting 2, so the token is refused rather than read as a second value or a further
        // digit.
        const bool named_before = std::any_of(settings.begin(), settings.end(),
                                              [&](const EditModeSetting& setting) { return setting.setting == s; });
        if (named_before) return unexpected(unreadable_settings(system, layout_name, token));
        settings.push_back({s, d});
        multiplier = 1;
    }
    return settings;
}

}  // namespace

// Each space ends a token, so two in a row give an empty token between them, and an empty text
// gives one empty token. Reading a number from such a token fails as not a number, not as the text
// ending.
ShareStringCursor::ShareStringCursor(std::string text) : text_(std::move(text)) {
    std::size_t start = 0;
    while (true) {
        const std::size_t space = text_.find(' ', start);
        if (space == std::string::npos) {
            // Kept as offsets rather than views, because moving the cursor may move the characters
            // of text_ and leave views pointing at the old place.
            tokens_.emplace_back(start, text_.size() - start);
            break;
        }
        tokens_.emplace_back(start, space - start);
        start = space + 1;
    }
}

// Past the last token the position stays put, so further calls keep giving nothing.
std::optional<std::string_view> ShareStringCursor::take() {
    if (next_ >= tokens_.size()) return std::nullopt;
    const auto [offset, length] = tokens_[next_++];
    return std::string_view(text_).substr(offset, length);
}

// Makes text fit for an error message: line breaks, controls, invisible characters and broken
// bytes appear as escapes, so the message stays on one line and shows what was in the text.
std::string quote_share_string_text(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '"': out += "\\\""; ++i; continue;
            case '\\': out += "\\\\"; ++i; continue;
            case '\n': out += "\\n"; ++i; continue;
            case '\r': out += "\\r"; ++i; continue;
            case '\t': out += "\\t"; ++i; continue;
            case '\0': out += "\\0"; ++i; continue;
            default: break;
        }
        if (c < 0x20 || c == 0x7F) {
            out += fmt::format("\\u{{{:x}}}", c);
            ++i;
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // A multi-byte character: shown as itself unless it is a control or
        // invisible format character; bytes that form no character are shown
        // by their code.
        std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        // The mask drops the length bits of the first byte, and each following byte then adds six
        // bits.
        std::uint32_t code = length == 4 ? c & 0x07u : length == 3 ? c & 0x0Fu : c & 0x1Fu;
        bool valid = length != 0 && i + length <= text.size() && c <= 0xF4;
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) valid = false;
            code = (code << 6) | (next & 0x3Fu);
        }
        // The lowest code that needs each length, indexed by length. A longer form than needed is
        // refused: the bytes C0 AF give 0x2F, which is below 0x80.
        static constexpr std::uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (valid && (code < kMinimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) valid = false;
        if (!valid) {
            // Steps over one byte instead of the expected length, so a good character right after
            // a broken one is still shown.
            out += fmt::format("\\x{:02x}", c);
            ++i;
            continue;
        }
        const bool invisible = code <= 0x9F || code == 0xAD || (code >= 0x200B && code <= 0x200F) ||
                               (code >= 0x2028 && code <= 0x202E) || (code >= 0x2060 && code <= 0x2064) ||
                               code == 0xFEFF;
        if (invisible) out += fmt::format("\\u{{{:x}}}", code);
        else out.append(text.substr(i, length));
        i += length;
    }
    out += '"';
    return out;
}

// The cursor gets its own copy, so the caller's text may go away while it is in use.
ShareStringCursor new_edit_mode_cache_cursor(std::string_view text) { return ShareStringCursor(std::string(text)); }

// Returns a copy rather than a view, so the field may outlive the cursor.
ShareStringResult<std::string> next_share_string_field(ShareStringCursor& cursor, std::string_view phrase) {
    return std::string(SKV_TRY(next_token(cursor, phrase)));
}

ShareStringResult<std::uint8_t> next_share_string_u8(ShareStringCursor& cursor, std::string_view phrase) {
    // The cast loses nothing, since next_unsigned has already refused anything above 255.
    return static_cast<std::uint8_t>(SKV_TRY(next_unsigned(cursor, phrase, std::numeric_limits<std::uint8_t>::max())));
}

ShareStringResult<std::uint32_t> next_share_string_u32(ShareStringCursor& cursor, std::string_view phrase) {
    return static_cast<std::uint32_t>(
        SKV_TRY(next_unsigned(cursor, phrase, std::numeric_limits<std::uint32_t>::max())));
}

ShareStringResult<double> next_share_string_f64(ShareStringCursor& cursor, std::string_view phrase) {
    std::string_view token = SKV_TRY(next_token(cursor, phrase));
    std::optional<double> value = parse_float(token);
    if (!value) return unexpected(not_a_number(phrase, token));
    return *value;
}

ShareStringResult<std::uint32_t> read_share_string_version(ShareStringCursor& cursor) {
    const std::uint32_t version = SKV_TRY(next_share_string_u32(cursor, "the version"));
    // Wider than the check in decode_edit_mode_share_string, which accepts version 2 alone.
    if (version != 2 && version != 5) {
        return unexpected(fail(ShareStringErrorKind::UnsupportedVersion,
                               fmt::format("version {} isn't one SKV reads (only 2 and 5)", version)));
    }
    return version;
}

// Takes ten tokens in a fixed order. On an error the cursor stays behind the last token taken, so
// the caller can't retry from the start of the system with it.
ShareStringResult<EditModeSystemInfo> read_layout_system(ShareStringCursor& cursor, std::string_view layout_name) {
    EditModeSystemInfo system;
    system.system = SKV_TRY(next_share_string_u32(cursor, "a system"));
    const std::int64_t index = SKV_TRY(next_signed(cursor, "a system index"));
    // The text counts copies from 0 and -1 means none; 4294967295 wraps to 0
    // as the game's 32-bit arithmetic does.
    if (index >= 0 && index <= std::numeric_limits<std::uint32_t>::max()) {
        system.system_index = static_cast<std::uint32_t>(index) + 1u;
    }
    // 1 alone counts as true; 0 and 2 to 255 read as false without an error.
    system.is_in_default_position = SKV_TRY(next_share_string_u8(cursor, "isInDefaultPosition")) == 1;
    system.anchor.point = SKV_TRY(next_share_string_u8(cursor, "an anchor point"));
    system.anchor.relative_point = SKV_TRY(next_share_string_u8(cursor, "an anchor's relative point"));
    system.anchor.relative_to = SKV_TRY(next_share_string_field(cursor, "an anchor's relativeTo"));
    system.anchor.offset_x = SKV_TRY(next_share_string_f64(cursor, "an anchor's offsetX"));
    system.anchor.offset_y = SKV_TRY(next_share_string_f64(cursor, "an anchor's offsetY"));
    std::string_view second = SKV_TRY(next_token(cursor, "the second anchor"));
    // Compared as text, so another spelling such as "-01" is refused too. Going on would take the
    // second anchor's values for settings and the next system.
    if (second != kNoSecondAnchor) {
        return unexpected(fail(ShareStringErrorKind::SecondAnchorUnreadable,
                               fmt::format("system {} of layout {} has a second anchor ({}), which SKV doesn't read",
                                           system.system, quote_share_string_text(layout_name),
                                           quote_share_string_text(second))));
    }
    std::string_view settings = SKV_TRY(next_token(cursor, "a system's settings"));
    system.settings = SKV_TRY(parse_settings(settings, system.system, layout_name));
    return system;
}

ShareStringResult<std::vector<EditModeSystemInfo>> read_layout_system_count(ShareStringCursor& cursor,
                                                                            std::string_view layout_name) {
    // A count of 0 is valid and gives an empty list.
    const std::uint64_t count =
        SKV_TRY(next_unsigned(cursor, "a layout's system count", std::numeric_limits<std::uint64_t>::max()));
    // No room is reserved up front: the count comes from the text and may
    // be far larger than the systems it holds. Every system read takes at
    // least one token, so a false count ends when the tokens do.
    std::vector<EditModeSystemInfo> systems;
    for (std::uint64_t n = 0; n < count; ++n) systems.push_back(SKV_TRY(read_layout_system(cursor, layout_name)));
    return systems;
}

ShareStringResult<std::vector<EditModeSystemInfo>> decode_edit_mode_share_string(std::string_view text) {
    ShareStringCursor cursor = new_edit_mode_cache_cursor(text);
    const std::uint32_t version = SKV_TRY(next_share_string_u32(cursor, "the version"));
    if (version != kWrittenVersion) {
        return unexpected(fail(ShareStringErrorKind::UnsupportedVersion,
                               fmt::format("version {} isn't one SKV reads (only 2)", version)));
    }
    // A share string carries no layout name, so these words stand in for it in the messages.
    std::vector<EditModeSystemInfo> systems = SKV_TRY(read_layout_system_count(cursor, "the share string"));
    // Values left over mean that the count and the systems don't agree, so nothing is returned
    // instead of a shortened layout.
    if (cursor.remaining() != 0) {
        return unexpected(
            fail(ShareStringErrorKind::ValuesPastLastSystem, "the share string has values past its last system"));
    }
    return systems;
}

ShareStringResult<std::string> encode_edit_mode_share_string(const EditModeLayout& layout) {
    // Sorts pointers, so the layout stays as it is and no system is copied. Systems equal in
    // number and index keep their order in the layout.
    std::vector<const EditModeSystemInfo*> ordered;
    ordered.reserve(layout.systems.size());
    for (const EditModeSystemInfo& system : layout.systems) ordered.push_back(&system);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const EditModeSystemInfo* a, const EditModeSystemInfo* b) { return system_before(*a, *b); });

    std::string text = fmt::format("{} {}", kWrittenVersion, layout.systems.size());
    for (const EditModeSystemInfo* system : ordered) {
        // One system that can't be written fails the whole layout, and the text built so far is
        // dropped.
        if (system->anchor2) {
            return unexpected(fail(ShareStringErrorKind::SecondAnchorUnwritable,
                                   fmt::format("system {} of layout {} has a second anchor, which SKV can't write",
                                               system->system, quote_share_string_text(layout.name))));
        }
        const std::string settings = SKV_TRY(settings_token(*system));
        // The text counts copies from 0; an index of 0 has no earlier copy
        // to stand for and is written as 0 too.
        const std::string index = !system->system_index ? std::string("-1")
                                  : *system->system_index == 0
                                      ? std::string("0")
                                      : std::to_string(*system->system_index - 1);
        const EditModeAnchor& anchor = system->anchor;
        // The space in front joins each system to the text before it and leaves none at the end.
        // System 3 with index 2, in its default position, anchored 4 to 4 on UIParent at 0 and
        // -2.5 and without settings, adds " 3 1 1 4 4 UIParent 0.0 -2.5 -1 #".
        text += fmt::format(" {} {} {} {} {} {} {} {} {} {}", system->system, index,
                            system->is_in_default_position ? 1 : 0, anchor.point, anchor.relative_point,
                            anchor.relative_to, format_offset(anchor.offset_x), format_offset(anchor.offset_y),
                            kNoSecondAnchor, settings);
    }
    return text;
}

}  // namespace skv
