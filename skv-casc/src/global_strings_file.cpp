/*
 * Parses Lua lines that assign a double-quoted text to a tag, and writes the entries out as a
 * sparse DB2 table with a matching text definition. A tag may be a bare name or a literal in
 * _G["..."]; both forms end up as the same kind of entry. Escapes are checked but never decoded,
 * so a text travels from the line to the record exactly as it was spelled. The line parser runs
 * inside read_lua_data_lines, which also gets the tag as the key for finding repeats.
 */
#include "skv/casc/global_strings_file.h"

#include <fmt/format.h>

#include "lua_data_lines.h"
#include "skv/core/name_rules.h"

namespace skv {

namespace {

// Row flag that makes a string visible to the game's own UI (the other,
// 0x2, is the login screen's).
constexpr std::uint32_t kGlobalStringFrameXml = 0x1;
// Shared by the table and its definition text; changing it in one place alone would make the two
// disagree.
constexpr std::uint32_t kGlobalStringsLayoutHash = 0x5C0B1A7E;

// A cursor over one line, for the few shapes an assignment may take.
struct GlobalStringsLineCursor {
    std::string_view rest;

    void skip_blanks() {
        while (!rest.empty() && is_lua_data_blank(rest.front())) rest.remove_prefix(1);
    }
    // Doesn't skip blanks, so callers do that themselves where blanks are allowed. On a mismatch
    // the cursor stays where it was, which lets the caller try another form.
    bool take(std::string_view word) {
        if (!rest.starts_with(word)) return false;
        rest.remove_prefix(word.size());
        return true;
    }
};

// The body of a double-quoted literal at the cursor, escapes kept as
// written; an error reason when it isn't one.
Result<std::string, std::string> take_global_string_literal(GlobalStringsLineCursor& cursor, std::string_view what) {
    if (!cursor.take("\"")) return unexpected(fmt::format("{} is not a double-quoted string", what));
    std::string body;
    // Each pass consumes one plain character or one whole escape. An escaped quote is therefore
    // used up together with its backslash and can't be mistaken for the closing one.
    while (true) {
        if (cursor.rest.empty()) return unexpected(fmt::format("{} has no closing quote", what));
        const char c = cursor.rest.front();
        cursor.rest.remove_prefix(1);
        if (c == '"') return body;
        if (c != '\\') {
            body += c;
            continue;
        }
        if (cursor.rest.empty()) return unexpected(fmt::format("{} ends in a lone backslash", what));
        const char escaped = cursor.rest.front();
        if (std::string_view("abfnrtv\\\"'").find(escaped) != std::string_view::npos) {
            body += '\\';
            body += escaped;
            cursor.rest.remove_prefix(1);
        } else if (escaped >= '0' && escaped <= '9') {
            std::size_t digits = 0;
            int value = 0;
            // Takes at most three digits, as Lua does: in "\1234" the escape is \123 and the 4 is
            // read as plain text on the next pass.
            while (digits < 3 && digits < cursor.rest.size() && cursor.rest[digits] >= '0' && cursor.rest[digits] <= '9') {
                value = value * 10 + (cursor.rest[digits] - '0');
                ++digits;
            }
            // A decimal escape stands for one byte, so \255 passes and \256 is refused.
            if (value > 255) {
                return unexpected(fmt::format("{} has the escape '\\{}', which is past 255", what, cursor.rest.substr(0, digits)));
            }
            body += '\\';
            body += cursor.rest.substr(0, digits);
            cursor.rest.remove_prefix(digits);
        } else {
            return unexpected(fmt::format("{} has the unknown escape '\\{}'", what, escaped));
        }
    }
}

Result<GlobalStringLine, std::string> parse_global_string_assignment(std::string_view line) {
    GlobalStringsLineCursor cursor{line};
    GlobalStringLine entry;
    // Tried first because "_G" is also a valid start of a bare name. If the bracket doesn't
    // follow, nothing has been consumed and the branch below reads the name from its start.
    if (cursor.take("_G[")) {
        auto tag = take_global_string_literal(cursor, "the tag");
        if (!tag) return unexpected(std::move(tag).error());
        if (tag->empty()) return unexpected(std::string("the tag is empty"));
        // The literal reader keeps escapes as spelled, so such a tag would be stored with its
        // backslash and wouldn't equal the same tag written plainly.
        if (tag->find('\\') != std::string::npos) return unexpected(std::string("the tag has an escape"));
        if (!cursor.take("]")) return unexpected(std::string("the tag's ']' is missing"));
        entry.tag = std::move(*tag);
    } else {
        if (cursor.rest.empty() || !is_lua_name_start(cursor.rest.front())) {
            return unexpected(std::string("the line is not an assignment of the form TAG = \"text\";"));
        }
        std::size_t length = 0;
        while (length < cursor.rest.size() && is_lua_name_char(cursor.rest[length])) ++length;
        entry.tag = std::string(cursor.rest.substr(0, length));
        cursor.rest.remove_prefix(length);
    }
    cursor.skip_blanks();
    if (!cursor.take("=")) return unexpected(fmt::format("'=' is missing after the tag '{}'", entry.tag));
    cursor.skip_blanks();
    auto text = take_global_string_literal(cursor, "the text");
    if (!text) return unexpected(std::move(text).error());
    entry.text = std::move(*text);
    cursor.skip_blanks();
    // The semicolon may be left out, so the result isn't checked.
    cursor.take(";");
    cursor.skip_blanks();
    // Any remainder is an error, including a "--" note, which the colour lines do accept.
    if (!cursor.rest.empty()) {
        return unexpected(fmt::format("the line goes on after the text: '{}'", cursor.rest));
    }
    return entry;
}

}  // namespace

std::string GlobalStringsFileError::text() const {
    return fmt::format("Line {} of the global strings file: {}.", line, reason);
}

Result<std::vector<GlobalStringLine>, GlobalStringsFileError> parse_global_strings_lua(std::string_view text) {
    // Repeats are found by the tag alone, so A = "x"; and _G["A"] = "y"; count as the same tag.
    auto lines = read_lua_data_lines<GlobalStringLine>(
        text, parse_global_string_assignment, [](const GlobalStringLine& line) { return line.tag; },
        [](const std::string& tag, std::size_t first) {
            return fmt::format("the tag '{}' was already set on line {}", tag, first);
        });
    if (!lines) return unexpected(GlobalStringsFileError{lines.error().first, std::move(lines.error().second)});
    return std::move(*lines);
}

// Each record is the tag, a zero byte, the text, a zero byte and the flags as four little-endian
// bytes. Tag "OK" with text "Okay" takes 3 + 5 + 4 = 12 bytes. Every row gets the same flag value.
GlobalStringsTable write_global_strings_table(const std::vector<GlobalStringLine>& lines) {
    std::vector<Bytes> records;
    for (const GlobalStringLine& line : lines) {
        Bytes record(line.tag.begin(), line.tag.end());
        record.push_back(0);
        record.insert(record.end(), line.text.begin(), line.text.end());
        record.push_back(0);
        append_le32(record, kGlobalStringFrameXml);
        records.push_back(std::move(record));
    }
    GlobalStringsTable table;
    table.db2 = write_sparse_db2(kGlobalStringsLayoutHash, 3, std::move(records));
    // Column order has to follow the append order above, since the record bytes carry no names. ID
    // is noninline, as the records don't hold it.
    table.definition = fmt::format(
        "COLUMNS\nint ID\nstring BaseTag\nlocstring TagText_lang\nint Flags\n\nLAYOUT {:08X}\n"
        "$noninline,id$ID<32>\nBaseTag\nTagText_lang\nFlags<32>\n",
        kGlobalStringsLayoutHash);
    return table;
}

}  // namespace skv
