#include "skv/casc/global_strings_file.h"

#include <fmt/format.h>

#include <unordered_map>

#include "skv/casc/db2_writer.h"
#include "skv/core/name_rules.h"

namespace skv {

namespace {

// Row flag that makes a string visible to the game's own UI (the other,
// 0x2, is the login screen's).
constexpr std::uint32_t kGlobalStringFrameXml = 0x1;
constexpr std::uint32_t kGlobalStringsLayoutHash = 0x5C0B1A7E;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A cursor over one line, for the few shapes an assignment may take.
struct GlobalStringsLineCursor {
    std::string_view rest;

    void skip_blanks() {
        while (!rest.empty() && is_blank(rest.front())) rest.remove_prefix(1);
    }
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
            while (digits < 3 && digits < cursor.rest.size() && cursor.rest[digits] >= '0' && cursor.rest[digits] <= '9') {
                value = value * 10 + (cursor.rest[digits] - '0');
                ++digits;
            }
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
    if (cursor.take("_G[")) {
        auto tag = take_global_string_literal(cursor, "the tag");
        if (!tag) return unexpected(std::move(tag).error());
        if (tag->empty()) return unexpected(std::string("the tag is empty"));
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
    cursor.take(";");
    cursor.skip_blanks();
    if (!cursor.rest.empty()) {
        return unexpected(fmt::format("the line goes on after the text: '{}'", cursor.rest));
    }
    return entry;
}

void put_global_strings_u32(Bytes& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

std::string GlobalStringsFileError::text() const {
    return fmt::format("Line {} of the global strings file: {}.", line, reason);
}

Result<std::vector<GlobalStringLine>, GlobalStringsFileError> parse_global_strings_lua(std::string_view text) {
    std::vector<GlobalStringLine> lines;
    std::unordered_map<std::string, std::size_t> first_line_of_tag;
    std::size_t number = 0;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    while (!text.empty()) {
        ++number;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
        while (!line.empty() && is_blank(line.back())) line.remove_suffix(1);
        if (line.empty() || line.starts_with("--")) continue;
        auto entry = parse_global_string_assignment(line);
        if (!entry) return unexpected(GlobalStringsFileError{number, std::move(entry).error()});
        auto [seen, inserted] = first_line_of_tag.emplace(entry->tag, number);
        if (!inserted) {
            return unexpected(GlobalStringsFileError{
                number, fmt::format("the tag '{}' was already set on line {}", entry->tag, seen->second)});
        }
        lines.push_back(std::move(*entry));
    }
    return lines;
}

GlobalStringsTable write_global_strings_table(const std::vector<GlobalStringLine>& lines) {
    // Sparse records: each field whole, the texts inline, so no field
    // storage is needed.
    Db2FileSpec spec;
    spec.format = '5';
    spec.flags = 0x1;
    spec.layout_hash = kGlobalStringsLayoutHash;
    spec.fields.resize(3);
    Db2SectionSpec section;
    std::uint32_t id = 0;
    for (const GlobalStringLine& line : lines) {
        Bytes record;
        record.insert(record.end(), line.tag.begin(), line.tag.end());
        record.push_back(0);
        record.insert(record.end(), line.text.begin(), line.text.end());
        record.push_back(0);
        put_global_strings_u32(record, kGlobalStringFrameXml);
        section.records.push_back(std::move(record));
        section.offset_map_ids.push_back(++id);
    }
    spec.sections.push_back(std::move(section));

    GlobalStringsTable table;
    table.db2 = write_db2(spec);
    table.definition = fmt::format(
        "COLUMNS\nint ID\nstring BaseTag\nlocstring TagText_lang\nint Flags\n\nLAYOUT {:08X}\n"
        "$noninline,id$ID<32>\nBaseTag\nTagText_lang\nFlags<32>\n",
        kGlobalStringsLayoutHash);
    return table;
}

}  // namespace skv
