/*
 * Turns one-line Lua table entries that describe fields into DocumentedField values, and builds
 * Lua source text for the default value of such a field. tokenize_lua_table does the parsing.
 * default_value_text then picks the text from the field's own default, a built-in for its type, an
 * enumeration or a structure. For a structure it calls structure_field_defaults, which calls it
 * back for each member, so the two recurse together. They share the path vector, which holds the
 * structure types being expanded and is what ends the recursion.
 */
#include "skv/casc/documented_fields.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "skv/casc/casc_reader.h"
#include "skv/core/ascii_text.h"
#include "skv/core/name_rules.h"

namespace skv {

namespace {

// Expansion stops at this many nested structures.
constexpr std::size_t kMaxStructureDepth = 4;

// The ranges are spelled out, so the answer covers ASCII only and doesn't depend on the locale.
bool is_key_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Accepts an optional sign, digits with at most one dot, and an optional exponent. "5.", ".5" and
// "-1e3" pass; "0x10" doesn't, because the scan stops at the x before the end of the text.
bool is_decimal_float(std::string_view text) {
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    if (ascii::equals_ignoring_case(text, "inf") || ascii::equals_ignoring_case(text, "infinity") ||
        ascii::equals_ignoring_case(text, "nan"))
        return true;
    std::size_t i = 0;
    std::size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    }
    // The digits on both sides of the dot are counted together, so a lone "." or an empty text is
    // refused here.
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        const std::size_t exponent_start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        // An exponent needs at least one digit: "1e" and "1e+" are refused.
        if (i == exponent_start) return false;
    }
    return i == text.size();
}

std::optional<std::int64_t> parse_i64(std::string_view text) {
    // std::from_chars takes a minus sign but not a plus sign, so the plus is removed first.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    // The number must use up the whole text: "12a" gives nothing, and so does a value that doesn't
    // fit 64 bits.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::string> between_quotes(std::string_view value) {
    // The size test keeps a single quote character from serving as both the opening and the
    // closing one. Escapes inside the quotes are kept as written.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return std::string(value.substr(1, value.size() - 2));
    return std::nullopt;
}

// The end (one past) of a double-quoted value starting at `start`; none
// without a closing quote.
std::optional<std::size_t> end_of_quoted(std::string_view text, std::size_t start) {
    for (std::size_t i = start + 1; i < text.size(); ++i) {
        // A backslash also skips the character after it, so an escaped quote doesn't end the
        // value.
        if (text[i] == '\\') {
            ++i;
            continue;
        }
        if (text[i] == '"') return i + 1;
    }
    return std::nullopt;
}

// The end (one past) of the braced value whose opening brace is at `start`; none if the braces
// don't balance. For "{ a = { } }" the depth goes 1, 2, 1, 0, and the last brace ends it.
std::optional<std::size_t> end_of_braced(std::string_view text, std::size_t start) {
    int depth = 0;
    for (std::size_t i = start; i < text.size(); ++i) {
        if (text[i] == '"') {
            const auto end = end_of_quoted(text, i);
            if (!end) return std::nullopt;
            // Braces inside a quoted string don't count, so the string is jumped over. The index
            // stops on the closing quote because the loop's own step moves past it.
            i = *end - 1;
        } else if (text[i] == '{') {
            ++depth;
        } else if (text[i] == '}') {
            if (--depth == 0) return i + 1;
        }
    }
    return std::nullopt;
}

std::string lua_string_literal(std::string_view text) {
    std::string literal = "\"";
    for (char c : text) {
        // Quotes and backslashes need a backslash in front, or they would end the literal early or
        // change its meaning: a"b is written "a\"b".
        if (c == '"' || c == '\\') literal += '\\';
        literal += c;
    }
    literal += '"';
    return literal;
}

// The result is Lua source, not a value, so an empty string comes back as two quote characters.
// Type names are matched with their case; a type not known here gives nothing, and the caller goes
// on to enumerations and structures.
std::optional<std::string> builtin_default(std::string_view type) {
    static constexpr std::array<std::string_view, 15> kZero = {
        "number",   "uiUnit",      "fileID",      "size",         "Seconds",      "luaIndex",        "WOWMONEY",
        "FileAsset", "FrameTime", "SoundHandle", "BigUInteger", "uiFontHeight", "Milliseconds", "normalizedValue",
        "SingleColorValue"};
    static constexpr std::array<std::string_view, 8> kEmptyString = {
        "string", "cstring", "uiAddon", "WOWGUID", "stringView", "textureKit", "mouseButton", "textureAtlas"};
    if (type == "bool") return "false";
    if (std::find(kZero.begin(), kZero.end(), type) != kZero.end()) return "0";
    // The last two tests match by prefix, so a whole family of type names shares the empty string.
    if (std::find(kEmptyString.begin(), kEmptyString.end(), type) != kEmptyString.end() ||
        type.starts_with("UnitToken") || type.starts_with("kstring"))
        return "\"\"";
    if (type == "vector2") return "{ x = 0, y = 0 }";
    if (type == "vector3") return "{ x = 0, y = 0, z = 0 }";
    if (type == "colorRGB") return "{ r = 0, g = 0, b = 0 }";
    if (type == "colorRGBA") return "{ r = 0, g = 0, b = 0, a = 0 }";
    return std::nullopt;
}

}  // namespace

// Reads `key = value` pairs up to the closing brace or the end of the line. For { Name = "id",
// Type = "number", Nilable = false } the result has name id, type number and nilable false. Keys
// without a branch below are parsed and dropped, and a repeated key overwrites the earlier one. A
// line without a quoted Type gives nothing.
std::optional<DocumentedField> tokenize_lua_table(std::string_view line) {
    const std::string_view text = ascii::trim(line);
    if (!text.starts_with('{')) return std::nullopt;
    DocumentedField field;
    bool has_type = false;
    std::size_t i = 1;
    while (true) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == ',')) ++i;
        if (i >= text.size() || text[i] == '}') break;
        const std::size_t key_start = i;
        while (i < text.size() && is_key_char(text[i])) ++i;
        if (i >= text.size()) return std::nullopt;
        const std::string_view key = text.substr(key_start, i - key_start);
        while (i < text.size() && ascii::is_space(text[i])) ++i;
        // A character that can't be part of a key leaves the key empty and ends up here, so the
        // loop can't stall on it.
        if (i >= text.size() || text[i] != '=') return std::nullopt;
        ++i;
        while (i < text.size() && ascii::is_space(text[i])) ++i;
        if (i >= text.size()) return std::nullopt;

        std::size_t end = 0;
        if (text[i] == '"') {
            const auto close = end_of_quoted(text, i);
            if (!close) return std::nullopt;
            end = *close;
        } else if (text[i] == '{') {
            const auto close = end_of_braced(text, i);
            if (!close) return std::nullopt;
            end = *close;
        } else {
            // An unquoted value runs to the next comma or closing brace, or to the end of the line
            // if there is neither.
            end = text.find_first_of(",}", i);
            if (end == std::string_view::npos) end = text.size();
        }
        std::string_view value = text.substr(i, end - i);
        while (!value.empty() && ascii::is_space(value.back())) value.remove_suffix(1);
        // The untrimmed end is used, so the loop head continues at the separator and not in the
        // trailing spaces.
        i = end;

        if (key == "Name") {
            // A Name without quotes becomes empty, and structure_field_defaults leaves such fields
            // out; a Type without quotes fails the whole line.
            field.name = between_quotes(value).value_or(std::string());
        } else if (key == "Type") {
            auto type = between_quotes(value);
            if (!type) return std::nullopt;
            field.type = std::move(*type);
            has_type = true;
        } else if (key == "Nilable") {
            field.nilable = value == "true";
        } else if (key == "Default") {
            // Only strings, booleans and numbers are kept, with their quotes, since the text is
            // later pasted as Lua. Anything else, such as a table or a dotted name, is dropped,
            // and the default then comes from the type.
            if (value.starts_with('"') || value == "true" || value == "false" || is_decimal_float(value))
                field.default_value = std::string(value);
            else
                field.default_value.reset();
        } else if (key == "Mixin") {
            field.mixin = between_quotes(value);
        }
    }
    if (!has_type) return std::nullopt;
    return field;
}

// Lua refuses a keyword as a bare table key, so a name like end is written ["end"].
std::string lua_table_key(std::string_view name) {
    if (is_lua_reserved_word(name)) return "[\"" + std::string(name) + "\"]";
    return std::string(name);
}

std::vector<std::string> structure_field_defaults(const std::vector<DocumentedField>& fields,
                                                  const DocumentationLookups& lookups, std::vector<std::string>& path) {
    std::vector<std::string> items;
    for (const DocumentedField& field : fields) {
        // A nilable field can be left out because a missing key already reads as nil in Lua.
        if (field.nilable || field.name.empty()) continue;
        items.push_back(lua_table_key(field.name) + " = " + default_value_text(field, lookups, path));
    }
    return items;
}

// Nilable wins over everything else, then the documented default, then the type. The early returns
// for nil and for documented defaults skip the mixin wrapper at the end.
std::string default_value_text(const DocumentedField& field, const DocumentationLookups& lookups,
                               std::vector<std::string>& path) {
    if (field.nilable) return "nil";
    const auto found_enum = lookups.enumerations.find(field.type);
    const DocumentedEnumMembers* enumeration =
        found_enum != lookups.enumerations.end() ? &found_enum->second : nullptr;
    if (field.default_value) {
        if (!enumeration) return *field.default_value;
        // For an enumeration the default may be a member's name, quoted or not. The quotes are
        // removed for the comparison and the member's number is returned.
        std::string_view member = *field.default_value;
        while (member.starts_with('"')) member.remove_prefix(1);
        while (member.ends_with('"')) member.remove_suffix(1);
        for (const auto& [name, value] : *enumeration) {
            if (name == member) return std::to_string(value);
        }
        // A default that is already a number stands as it is. Any other text that names no member
        // is ignored, and the type decides below.
        if (parse_i64(*field.default_value)) return *field.default_value;
    }

    std::string text;
    if (auto builtin = builtin_default(field.type)) {
        text = std::move(*builtin);
    } else if (enumeration) {
        std::optional<std::int64_t> value;
        // Zero is preferred wherever it stands among the members. Without it the first member is
        // used: values 3, 5 give 3. An enumeration with no members passes on an empty optional.
        const bool has_zero = std::any_of(enumeration->begin(), enumeration->end(),
                                          [](const auto& member) { return member.second == 0; });
        if (has_zero) value = 0;
        else if (!enumeration->empty()) value = enumeration->front().second;
        text = enum_default_text(value);
    } else if (const auto structure = lookups.structures.find(field.type);
               structure != lookups.structures.end() && path.size() < kMaxStructureDepth &&
               std::find(path.begin(), path.end(), field.type) == path.end()) {
        // The type is on the path only while its own members are expanded, so two sibling fields
        // of one type both expand, while a type that contains itself gets "{}" inside. Starting
        // from an empty path, a fifth nested level also becomes "{}".
        path.push_back(field.type);
        const std::vector<std::string> items = structure_field_defaults(structure->second, lookups, path);
        path.pop_back();
        if (items.empty()) {
            text = "{}";
        } else {
            text = "{ ";
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (i > 0) text += ", ";
                text += items[i];
            }
            text += " }";
        }
    } else {
        // Unknown types, cycles and structures beyond the depth limit end here.
        text = "{}";
    }
    // Only a table can carry a mixin, so numbers, strings and booleans stay unwrapped. A vector2
    // with mixin M gives __SKV_DocMixin("M", { x = 0, y = 0 }).
    if (field.mixin && text.starts_with('{'))
        return "__SKV_DocMixin(" + lua_string_literal(*field.mixin) + ", " + text + ")";
    return text;
}

}  // namespace skv
