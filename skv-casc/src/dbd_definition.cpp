/*
 * Turns the text of a table definition into layouts and finds the one that lists a given layout
 * hash. The parser reads the COLUMNS block first, since each field line looks up its type there,
 * and then treats every run of non-blank lines as one layout. Lookups go through the parsed
 * definitions held in the source; a miss there loads the definition, and a hash that is still not
 * found can cause one forced download per table name. Parsing also serves as the check that
 * decides whether fetched bytes are usable.
 */
#include "skv/casc/dbd_definition.h"

#include <fmt/format.h>

#include <charconv>
#include <map>
#include <optional>

#include "skv/casc/definition_source.h"
#include "skv/core/unicode_text.h"

namespace skv {

namespace {

using unicode::trim;

// Array lengths above this are refused: real tables stay far below it, and
// every row of a table holds that many cells per array column.
constexpr std::uint32_t kMaxArrayLength = 4096;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

// Whether the line begins with the word and a blank of any kind (a tab as
// well as a space).
bool starts_with_word(std::string_view line, std::string_view word) {
    // The size test comes first so that the index after the word is valid. A line holding the word
    // alone does not match.
    return line.size() > word.size() && line.starts_with(word) && is_blank(line[word.size()]);
}

std::optional<std::uint64_t> parse_decimal(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    // The digits must fill the whole text: "12x" stops early and is refused, as are signs and
    // values too large for 64 bits.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::uint32_t> parse_layout_hash(std::string_view item) {
    item = trim(item);
    if (item.starts_with('+')) item.remove_prefix(1);
    // Eight hex digits are the most that fit in 32 bits. Shorter hashes are accepted, but "0x1F"
    // is not, because parsing stops at the x.
    if (item.empty() || item.size() > 8) return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), value, 16);
    if (ec != std::errc() || end != item.data() + item.size()) return std::nullopt;
    return value;
}

std::optional<DbdColumnType> column_type_of(std::string_view word) {
    if (word == "int") return DbdColumnType::Int;
    if (word == "float") return DbdColumnType::Float;
    if (word == "string") return DbdColumnType::String;
    if (word == "locstring") return DbdColumnType::LocString;
    return std::nullopt;
}

// Reads annotations, name, size and array length in that order, then takes the type from the
// COLUMNS map. For example, "$id$ID<32>" gives the name ID with id set and 32 bits, and
// "Flags<u8>[4]" gives an unsigned 8-bit field with array length 4.
Result<DbdField, CascError> parse_field_line(std::string_view line,
                                             const std::map<std::string, DbdColumnType, std::less<>>& columns) {
    DbdField field;
    std::string_view rest = line;
    if (rest.starts_with('$')) {
        const std::size_t close = rest.find('$', 1);
        if (close == std::string_view::npos)
            return unexpected(CascError::db2_definition(fmt::format("unterminated annotation in '{}'", line)));
        std::string_view annotations = rest.substr(1, close - 1);
        while (true) {
            const std::size_t comma = annotations.find(',');
            const std::string_view word = trim(annotations.substr(0, comma));
            // Words other than these three are ignored rather than refused.
            if (word == "id") field.id = true;
            if (word == "relation") field.relation = true;
            if (word == "noninline") field.noninline = true;
            // The last word has no comma after it. Without this exit, npos + 1 would wrap to 0,
            // nothing would be removed and the loop would never end.
            if (comma == std::string_view::npos) break;
            annotations.remove_prefix(comma + 1);
        }
        rest.remove_prefix(close + 1);
    }
    // The name stops at the first bracket of either kind; with no bracket it is the whole rest of
    // the line.
    field.name = std::string(trim(rest.substr(0, rest.find_first_of("<["))));

    const std::size_t open_size = rest.find('<');
    if (open_size != std::string_view::npos) {
        const std::size_t close_size = rest.find('>', open_size + 1);
        // A '<' without its '>' leaves the size at the field's default, whereas a closed but empty
        // or non-numeric size such as "<u>" is an error.
        if (close_size != std::string_view::npos) {
            std::string_view size = rest.substr(open_size + 1, close_size - open_size - 1);
            field.is_signed = !size.starts_with('u');
            while (size.starts_with('u')) size.remove_prefix(1);
            const auto bits = parse_decimal(size);
            if (!bits || *bits > 255)
                return unexpected(CascError::db2_definition(fmt::format("bad size in '{}'", line)));
            field.size_bits = static_cast<std::uint32_t>(*bits);
        }
    }
    const std::size_t open_array = rest.find('[');
    if (open_array != std::string_view::npos) {
        const std::size_t close_array = rest.find(']', open_array + 1);
        if (close_array != std::string_view::npos) {
            const auto length = parse_decimal(rest.substr(open_array + 1, close_array - open_array - 1));
            // A length of 4096 still passes and 4097 is refused.
            if (!length || *length > kMaxArrayLength)
                return unexpected(CascError::db2_definition(fmt::format("bad array length in '{}'", line)));
            field.array_length = static_cast<std::uint32_t>(*length);
        }
    }
    // The name must match a COLUMNS entry exactly, case included.
    const auto declared = columns.find(field.name);
    if (declared == columns.end())
        return unexpected(
            CascError::db2_definition(fmt::format("column '{}' is not declared in COLUMNS", field.name)));
    field.type = declared->second;
    return field;
}

}  // namespace

Result<std::vector<DbdLayout>, CascError> parse_dbd_definition(std::string_view raw_text) {
    // The lines below are views into this string, so it has to live as long as the loop does.
    const std::string text = unicode::utf8_lossy(raw_text);
    std::map<std::string, DbdColumnType, std::less<>> columns;
    std::vector<DbdLayout> layouts;
    std::optional<DbdLayout> open;
    bool in_columns = false;

    for (std::string_view line : unicode::split_lines(text)) {
        line = trim(line);
        if (in_columns) {
            // A blank line is what ends the COLUMNS block; until then every line is read as a
            // column declaration.
            if (line.empty()) {
                in_columns = false;
                continue;
            }
            std::size_t blank = 0;
            while (blank < line.size() && !is_blank(line[blank])) ++blank;
            if (blank == line.size())
                return unexpected(CascError::db2_definition(fmt::format("bad COLUMNS line '{}'", line)));
            // Cuts at the first blank and then at any '<', so "int<Spell::ID> SpellID?" yields
            // "int". A '<' beyond the blank changes nothing, because substr clamps the length.
            const std::string_view type_word = line.substr(0, blank).substr(0, line.find('<'));
            const auto type = column_type_of(type_word);
            if (!type) return unexpected(CascError::db2_definition(fmt::format("unknown column type '{}'", type_word)));
            // Trailing question marks are dropped from the name, so that "SpellID?" is stored
            // under the "SpellID" that field lines use.
            std::string_view name = trim(line.substr(blank));
            while (name.ends_with('?')) name.remove_suffix(1);
            // If a column is declared twice, the later type wins.
            columns.insert_or_assign(std::string(name), *type);
            continue;
        }
        if (line == "COLUMNS") {
            in_columns = true;
            continue;
        }
        if (line.empty()) {
            if (open) layouts.push_back(std::move(*open));
            // Moving the layout out does not empty the optional. Without the reset, a second blank
            // line would push the moved-from layout again.
            open.reset();
            continue;
        }
        // Any non-blank line outside COLUMNS starts a layout, even a BUILD or COMMENT line.
        if (!open) open.emplace();
        if (starts_with_word(line, "LAYOUT")) {
            // Skips the six letters of the word and the blank after it. "LAYOUT 0000000A,
            // 0000000B" then adds two hashes to the same layout.
            std::string_view list = line.substr(7);
            while (true) {
                const std::size_t comma = list.find(',');
                const std::string_view item = list.substr(0, comma);
                const auto hash = parse_layout_hash(item);
                if (!hash) return unexpected(CascError::db2_definition(fmt::format("bad layout '{}'", item)));
                open->layout_hashes.push_back(*hash);
                if (comma == std::string_view::npos) break;
                list.remove_prefix(comma + 1);
            }
            continue;
        }
        if (starts_with_word(line, "BUILD") || line.starts_with("COMMENT")) continue;
        open->fields.push_back(SKV_TRY(parse_field_line(line, columns)));
    }
    // The last layout may end with the text instead of a blank line.
    if (open) layouts.push_back(std::move(*open));
    return layouts;
}

namespace {

// Returns the first match as a pointer into the given vector, so it is valid only until that
// vector is changed or replaced.
const DbdLayout* layout_with_hash(const std::vector<DbdLayout>& layouts, std::uint32_t hash) {
    for (const DbdLayout& layout : layouts) {
        for (std::uint32_t listed : layout.layout_hashes) {
            if (listed == hash) return &layout;
        }
    }
    return nullptr;
}

Result<std::vector<DbdLayout>, CascError> load_definition(DefinitionSource& source, std::string_view table_name,
                                                          bool refresh) {
    // A definition is kept only when it reads, so that a cut-off or wrong
    // download is never taken for the table's definition by a later run.
    std::vector<DbdLayout> layouts;
    const DefinitionCheck parses = [&](const Bytes& bytes) -> Result<void, CascError> {
        // The check keeps its parse result, so the text need not be parsed again after the fetch.
        // If a kept copy fails to parse, layouts stays empty until a download passes.
        layouts = SKV_TRY(
            parse_dbd_definition(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
        return {};
    };
    SKV_TRY(fetch_definition_file(source, fmt::format("definitions/{}.dbd", table_name), refresh, parses));
    return layouts;
}

}  // namespace

Result<DbdLayout, CascError> resolve_dbd_layout(DefinitionSource& source, std::string_view table_name,
                                                std::uint32_t layout_hash) {
    const std::string name(table_name);
    auto known = source.definitions.find(name);
    // The parsed definition is stored only after a successful load, so a failed load leaves no
    // entry behind.
    if (known == source.definitions.end()) {
        auto layouts = SKV_TRY(load_definition(source, table_name, false));
        known = source.definitions.insert_or_assign(name, std::move(layouts)).first;
    }
    if (const DbdLayout* layout = layout_with_hash(known->second, layout_hash)) return *layout;

    if (source.fetch && !source.refetched_definitions.contains(name)) {
        // Recorded before the download, so that a failed attempt also counts and later unknown
        // hashes for this table don't ask again. If the load fails, the older parsed layouts stay
        // in the source.
        source.refetched_definitions.insert(name);
        auto layouts = SKV_TRY(load_definition(source, table_name, true));
        known = source.definitions.insert_or_assign(name, std::move(layouts)).first;
        if (const DbdLayout* layout = layout_with_hash(known->second, layout_hash)) return *layout;
    }
    // The hash is shown padded to eight digits, so 0x1A2B appears as 00001A2B.
    return unexpected(CascError::db2_definition(
        fmt::format("{}.dbd has no definition for layout {:08X} (WoWDBDefs may not cover this build yet)",
                    table_name, layout_hash)));
}

}  // namespace skv
