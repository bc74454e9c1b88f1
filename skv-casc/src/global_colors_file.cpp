/*
 * Parses Lua lines of the form NAME = CreateColor(r, g, b, a); into names with packed 32-bit
 * colours, and writes such entries out as a sparse DB2 table with a matching text definition.
 * Parsing goes through read_lua_data_lines, which gets the line parser, the name that identifies
 * an entry and the wording for a repeated name. Within a line, one cursor is consumed from left to
 * right, and the first piece that doesn't fit ends the line with a reason. The writer takes the
 * parsed entries in their order and doesn't check them again.
 */
#include "skv/casc/global_colors_file.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <optional>
#include <utility>

#include "lua_data_lines.h"
#include "skv/core/name_rules.h"

namespace skv {

namespace {

// Goes into both the table and its definition text, which have to carry the same value to belong
// together.
constexpr std::uint32_t kGlobalColorLayoutHash = 0x6A1C0C35;
// Indexed in step with the channels array of the line parser, so the order here is also the
// argument order of CreateColor.
constexpr const char* kColorChannelNames[] = {"red", "green", "blue", "alpha"};

bool is_color_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view color_text_trimmed(std::string_view text) {
    while (!text.empty() && is_lua_data_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_lua_data_blank(text.back())) text.remove_suffix(1);
    return text;
}

struct GlobalColorsLineCursor {
    std::string_view rest;

    void skip_blanks() {
        while (!rest.empty() && is_lua_data_blank(rest.front())) rest.remove_prefix(1);
    }
    // Blanks are skipped before the comparison and stay skipped when the word isn't there; nothing
    // else is consumed on a mismatch.
    bool take(std::string_view word) {
        skip_blanks();
        if (!rest.starts_with(word)) return false;
        rest.remove_prefix(word.size());
        return true;
    }
};

// A decimal number as Lua writes it ("1", "0.82", ".5", "255.0"), or none.
std::optional<std::pair<double, std::string_view>> take_color_number(GlobalColorsLineCursor& cursor) {
    cursor.skip_blanks();
    std::size_t length = 0;
    while (length < cursor.rest.size() && is_color_digit(cursor.rest[length])) ++length;
    const std::size_t whole = length;
    if (length < cursor.rest.size() && cursor.rest[length] == '.') {
        ++length;
        while (length < cursor.rest.size() && is_color_digit(cursor.rest[length])) ++length;
    }
    // Refuses an empty match and a lone "."; "5." and ".5" both pass. Signs aren't read, so "-0.5"
    // has no digits at the cursor and is refused, which keeps every channel from going below 0.
    if (whole == 0 && length <= 1) return std::nullopt;
    const std::string_view number = cursor.rest.substr(0, length);
    // A leading "." reads as the 0 before it, which from_chars wants written.
    std::string digits(whole == 0 ? "0" : "");
    digits.append(number);
    double value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    cursor.rest.remove_prefix(length);
    return std::pair{value, number};
}

// One channel from 0 to 1, a number or a fraction of two ("102.0 / 255.0",
// as a few of the published lines write it), made the byte the packed
// colour holds.
Result<std::uint32_t, std::string> take_color_channel(GlobalColorsLineCursor& cursor, const char* channel) {
    // Kept so that the error below can quote the whole value as written, including a divisor.
    const std::string_view start = cursor.rest;
    auto number = take_color_number(cursor);
    if (!number) return unexpected(fmt::format("the {} value is not a number", channel));
    double value = number->first;
    if (cursor.take("/")) {
        auto divisor = take_color_number(cursor);
        // A zero divisor is refused before the division, as its result would be infinite or not a
        // number.
        if (!divisor || divisor->first == 0) {
            return unexpected(fmt::format("the {} value's divisor is not a number above 0", channel));
        }
        value /= divisor->first;
    }
    // The range is checked after the division: "102.0 / 255.0" becomes 0.4 and passes, while a
    // bare "102.0" is refused.
    if (value > 1) {
        cursor.skip_blanks();
        const std::string_view written = start.substr(0, start.size() - cursor.rest.size());
        return unexpected(fmt::format("the {} value {} is past 1", channel, color_text_trimmed(written)));
    }
    // Rounds to the nearest byte, halves upwards: 0.4 gives 102, and 0.5 gives 127.5 and so 128.
    return static_cast<std::uint32_t>(std::lround(value * 255));
}

Result<GlobalColorLine, std::string> parse_global_color_assignment(std::string_view line) {
    GlobalColorsLineCursor cursor{line};
    // Blanks aren't skipped here, so the name has to be the very first thing in the line.
    if (cursor.rest.empty() || !is_lua_name_start(cursor.rest.front())) {
        return unexpected(std::string("the line is not an assignment of the form NAME = CreateColor(r, g, b);"));
    }
    std::size_t length = 0;
    while (length < cursor.rest.size() && is_lua_name_char(cursor.rest[length])) ++length;
    GlobalColorLine entry;
    entry.name = std::string(cursor.rest.substr(0, length));
    cursor.rest.remove_prefix(length);
    if (!cursor.take("=")) return unexpected(fmt::format("'=' is missing after the name '{}'", entry.name));
    if (!cursor.take("CreateColor") || !cursor.take("(")) {
        return unexpected(fmt::format("the value of '{}' is not a call of CreateColor", entry.name));
    }
    // Alpha starts at 255, so a call with three arguments gives an opaque colour.
    std::uint32_t channels[4] = {0, 0, 0, 255};
    for (int i = 0; i < 4; ++i) {
        if (i > 0 && !cursor.take(",")) {
            // A missing fourth argument is fine and keeps the preset alpha; the closing
            // parenthesis is then checked as usual.
            if (i == 3) break;
            return unexpected(fmt::format("CreateColor of '{}' has no {} value", entry.name, kColorChannelNames[i]));
        }
        auto channel = take_color_channel(cursor, kColorChannelNames[i]);
        if (!channel) return unexpected(std::move(channel).error());
        channels[i] = *channel;
    }
    if (!cursor.take(")")) return unexpected(fmt::format("CreateColor of '{}' has no closing ')'", entry.name));
    // The semicolon is optional, so the result is ignored.
    cursor.take(";");
    cursor.skip_blanks();
    // The published file notes where a value came from behind a few lines.
    if (!cursor.rest.empty() && !cursor.rest.starts_with("--")) {
        return unexpected(fmt::format("the line goes on after the colour: '{}'", cursor.rest));
    }
    // Packed as alpha, red, green, blue from the highest byte down: CreateColor(1, 0.5, 0) becomes
    // 0xFFFF8000.
    entry.color = channels[3] << 24 | channels[0] << 16 | channels[1] << 8 | channels[2];
    return entry;
}

}  // namespace

std::string GlobalColorsFileError::text() const {
    return fmt::format("Line {} of the global colors file: {}.", line, reason);
}

Result<std::vector<GlobalColorLine>, GlobalColorsFileError> parse_global_colors_lua(std::string_view text) {
    auto lines = read_lua_data_lines<GlobalColorLine>(
        text, parse_global_color_assignment, [](const GlobalColorLine& line) { return line.name; },
        [](const std::string& name, std::size_t first) {
            return fmt::format("the name '{}' was already given on line {}", name, first);
        });
    // The pair in the error holds the line number first and the reason second.
    if (!lines) return unexpected(GlobalColorsFileError{lines.error().first, std::move(lines.error().second)});
    return std::move(*lines);
}

// Each record is the name, a zero byte and the colour as four little-endian bytes, so "RED" with
// 0xFFFF0000 takes 3 + 1 + 4 = 8 bytes.
GlobalColorTable write_global_color_table(const std::vector<GlobalColorLine>& lines) {
    std::vector<Bytes> records;
    for (const GlobalColorLine& line : lines) {
        Bytes record(line.name.begin(), line.name.end());
        record.push_back(0);
        append_le32(record, line.color);
        records.push_back(std::move(record));
    }
    GlobalColorTable table;
    // Sparse records, as the GlobalStrings table is written.
    table.db2 = write_sparse_db2(kGlobalColorLayoutHash, 2, std::move(records));
    // The columns after ID stand in the order in which the record bytes were appended. ID is
    // marked noninline because the records don't contain it.
    table.definition = fmt::format(
        "COLUMNS\nint ID\nstring LuaConstantName\nint Color\n\nLAYOUT {:08X}\n"
        "$noninline,id$ID<32>\nLuaConstantName\nColor<32>\n",
        kGlobalColorLayoutHash);
    return table;
}

}  // namespace skv
