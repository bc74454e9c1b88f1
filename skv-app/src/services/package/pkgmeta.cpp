/*
 * Reads a .pkgmeta, written in a small part of YAML, into a Pkgmeta. read_pkgmeta drops comments
 * and blank lines and turns the rest into PkgmetaLine records. parse_pkgmeta_block walks those
 * records recursively, sharing one position, and builds a tree of PkgmetaValue. apply_key then
 * moves each top-level entry into the result. Broken structure fails the whole read, while unknown
 * keys and several kinds of misshapen value only add a warning.
 */
#include "skv/app/package/pkgmeta.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>

#include "skv/core/unicode_text.h"
#include "skv/core/ascii_text.h"

namespace skv {

namespace {

// One line with content left after its comment and outer white space are gone. The number counts
// from 1 over the physical file, skipped lines included, so messages point at the line the
// developer sees.
struct PkgmetaLine {
    std::size_t number = 0;
    std::size_t indentation = 0;
    std::string text;
};

// Declared ahead because an entry holds a value and a value holds entries.
struct PkgmetaValue;
using PkgmetaEntry = std::pair<std::string, PkgmetaValue>;

// The kind says which of scalar, strings and entries holds the content. A default value is an
// empty scalar, which is also what a key with nothing after it gets.
struct PkgmetaValue {
    enum class Kind { Scalar, List, Map };
    Kind kind = Kind::Scalar;
    std::string scalar;
    // A list's scalar items in order. Every key that takes a list reads only
    // its scalars, so an item that is itself a bracketed list is not kept.
    std::vector<std::string> strings;
    // Held by pointer because the entry type is still incomplete here. Entries keep the order of
    // the file, and repeated keys are all kept; whoever reads them decides which one counts.
    std::vector<std::unique_ptr<PkgmetaEntry>> entries;
    // The line the value is written on (its key's line for a map entry).
    std::size_t line = 0;

    static PkgmetaValue make_scalar(std::string text) {
        PkgmetaValue v;
        v.scalar = std::move(text);
        return v;
    }
    bool is_scalar() const { return kind == Kind::Scalar; }
};

using ParseResult = Result<PkgmetaValue, std::string>;

// Maps nest by indentation alone; a library's `.pkgmeta` comes from the
// network, so the nesting (and with it the reader's recursion) is bounded.
constexpr std::size_t kMaxNesting = 256;

// Cuts the comment off one physical line: a '#' after white space and
// outside quotes starts it. A quote flips its flag wherever it stands.
std::string_view strip_comment(std::string_view line) {
    bool in_single = false;
    bool in_double = false;
    // Starts true so that a '#' in the first column opens a comment.
    bool after_space = true;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '"' && !in_single) in_double = !in_double;
        else if (c == '\'' && !in_double) in_single = !in_single;
        // In "a#b # note" the first '#' follows a letter and stays, and the second follows a
        // space, so the result is "a#b " with its trailing space, which read_pkgmeta trims.
        if (c == '#' && after_space && !in_single && !in_double) return line.substr(0, i);
        after_space = c == ' ' || c == '\t';
    }
    return line;
}

// The dash must stand alone or have a space after it, so "-foo" is not a list item.
bool is_list_line(const std::string& text) { return text == "-" || text.rfind("- ", 0) == 0; }

// A long inline list is read piece by piece straight into its strings: a
// line of millions of items costs one pass and one string each.
PkgmetaValue parse_pkgmeta_value(std::string_view raw) {
    std::string_view text = ascii::trim(raw);
    if (!text.empty() && text.front() == '[' && text.back() == ']' && text.size() >= 2) {
        PkgmetaValue list;
        list.kind = PkgmetaValue::Kind::List;
        std::string_view inner = text.substr(1, text.size() - 2);
        // One more than the number of commas: "[a, b, c]" has two commas and reserves three
        // strings.
        list.strings.reserve(static_cast<std::size_t>(std::count(inner.begin(), inner.end(), ',')) + 1);
        while (true) {
            const std::size_t comma = inner.find(',');
            list.strings.push_back(unquote_yaml_scalar(inner.substr(0, comma)));
            if (comma == std::string_view::npos) break;
            // Drops the piece and its comma. From "a, b" the first pass stores "a" and leaves "
            // b"; the second finds no comma, stores "b" once trimmed, and stops.
            inner.remove_prefix(comma + 1);
        }
        return list;
    }
    return PkgmetaValue::make_scalar(unquote_yaml_scalar(text));
}

// The colon that ends a key: outside quotes, and last on the line or before a space.
std::optional<std::size_t> key_colon(std::string_view text) {
    bool in_single = false;
    bool in_double = false;
    // The first colon that qualifies wins. In "a:b: c" the colon at 1 is followed by a letter and
    // passed over, so the answer is 3 and the key is "a:b".
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"' && !in_single) in_double = !in_double;
        else if (c == '\'' && !in_double) in_single = !in_single;
        else if (c == ':' && !in_single && !in_double && (i + 1 == text.size() || text[i + 1] == ' '))
            return i;
    }
    return std::nullopt;
}

// Reads the lines that sit at exactly this indentation and leaves position on the first line that
// isn't part of the block, where the caller carries on. Nested blocks advance the same position,
// so no line is read twice.
ParseResult parse_pkgmeta_block(const std::vector<PkgmetaLine>& lines, std::size_t& position,
                                std::size_t indentation, std::size_t depth = 0) {
    // Indexing is in bounds here: a deeper call is made only after position was checked against
    // the size.
    if (depth > kMaxNesting)
        return unexpected(fmt::format("line {}: nested more than {} levels deep", lines[position].number, kMaxNesting));
    PkgmetaValue block;
    // The first line alone decides between list and map.
    if (position < lines.size() && is_list_line(lines[position].text)) {
        block.kind = PkgmetaValue::Kind::List;
        while (position < lines.size()) {
            const PkgmetaLine& line = lines[position];
            // A line without a dash ends the list even when it is indented deeper; the map around
            // it then reports that line. Ending here also lets a list share its key's indentation,
            // since the next key closes it.
            if (line.indentation < indentation || !is_list_line(line.text)) break;
            if (line.indentation > indentation)
                return unexpected(fmt::format("line {}: indented more than the list it's in", line.number));
            // Drops only the dash; the space after it is trimmed with the rest. An item that is a
            // lone "-" becomes an empty string.
            PkgmetaValue item = parse_pkgmeta_value(std::string_view(line.text).substr(1));
            if (item.is_scalar()) block.strings.push_back(std::move(item.scalar));
            ++position;
        }
        return block;
    }
    block.kind = PkgmetaValue::Kind::Map;
    while (position < lines.size()) {
        const PkgmetaLine& line = lines[position];
        if (line.indentation < indentation) break;
        if (line.indentation > indentation)
            return unexpected(fmt::format("line {}: indented more than the entries around it", line.number));
        std::optional<std::size_t> colon = key_colon(line.text);
        if (!colon)
            return unexpected(fmt::format("line {}: expected `key: value`, found `{}`", line.number, line.text));
        std::string key = unquote_yaml_scalar(std::string_view(line.text).substr(0, *colon));
        std::string_view rest = ascii::trim(std::string_view(line.text).substr(*colon + 1));
        const std::size_t key_line = line.number;
        // Moves past the key first, so the lines that follow can be read as its value.
        ++position;
        PkgmetaValue value;
        if (!rest.empty()) {
            value = parse_pkgmeta_value(rest);
        } else if (position < lines.size()) {
            const PkgmetaLine& next = lines[position];
            // The nested block takes the indentation of its own first line, so a file may indent
            // by any number of spaces, and by different numbers in different blocks.
            if (next.indentation > indentation) {
                value = SKV_TRY(parse_pkgmeta_block(lines, position, next.indentation, depth + 1));
            } else if (next.indentation == indentation && is_list_line(next.text)) {
                // List items may stand in the same column as their key, as in "ignore:" followed
                // by "- docs". Any other line at this indentation is the next key, and the value
                // stays an empty scalar.
                value = SKV_TRY(parse_pkgmeta_block(lines, position, indentation, depth + 1));
            }
        }
        // Set for inline and nested values alike, so a later message about the value names the
        // line of its key.
        value.line = key_line;
        block.entries.push_back(std::make_unique<PkgmetaEntry>(std::move(key), std::move(value)));
    }
    return block;
}

// Takes the strings out of the value: a key's value is applied once.
std::vector<std::string> pkgmeta_string_list(PkgmetaValue& value) {
    std::vector<std::string> out;
    // A lone scalar counts as a list of one, so "ignore: docs" gives one string, "docs". An empty
    // scalar or a map gives an empty list.
    if (value.kind == PkgmetaValue::Kind::Scalar) {
        if (!value.scalar.empty()) out.push_back(std::move(value.scalar));
    } else if (value.kind == PkgmetaValue::Kind::List) {
        out = std::move(value.strings);
    }
    return out;
}

// Removes every '/' at both ends and none between: "/Libs/Foo/" becomes "Libs/Foo", and "/"
// becomes an empty string.
std::string trim_slashes(std::string_view text) {
    while (!text.empty() && text.front() == '/') text.remove_prefix(1);
    while (!text.empty() && text.back() == '/') text.remove_suffix(1);
    return std::string(text);
}

// Accepts a short form, the file name as a scalar with the markup "plain", and a map with filename
// and markup-type.
void apply_manual_changelog(Pkgmeta& meta, const PkgmetaValue& value) {
    if (value.kind == PkgmetaValue::Kind::Scalar && !value.scalar.empty()) {
        meta.manual_changelog = std::pair{value.scalar, std::string("plain")};
        meta.manual_changelog_line = value.line;
        return;
    }
    // Reached by a list and by an empty scalar.
    if (value.kind != PkgmetaValue::Kind::Map) {
        meta.warnings.push_back("manual-changelog names no file");
        return;
    }
    const PkgmetaValue* filename = nullptr;
    const PkgmetaValue* markup = nullptr;
    // The first filename and the first markup-type count; repeats are ignored.
    for (const auto& entry : value.entries) {
        if (entry->first == "filename" && !filename) filename = &entry->second;
        if (entry->first == "markup-type" && !markup) markup = &entry->second;
    }
    if (!filename || !filename->is_scalar()) {
        meta.warnings.push_back("manual-changelog has no filename");
        return;
    }
    // A markup-type that is absent or isn't a scalar falls back to "plain" without a warning.
    std::string markup_type = markup && markup->is_scalar() ? markup->scalar : "plain";
    meta.manual_changelog = std::pair{filename->scalar, markup_type};
    // In the map form this is the line of the filename entry, not of manual-changelog itself.
    meta.manual_changelog_line = filename->line;
}

void apply_move_folders(Pkgmeta& meta, const PkgmetaValue& value) {
    if (value.kind != PkgmetaValue::Kind::Map) {
        meta.warnings.push_back("move-folders isn't a map of source: destination");
        return;
    }
    for (const auto& entry : value.entries) {
        if (entry->second.is_scalar() && !entry->second.scalar.empty()) {
            // move_folders and move_folders_lines grow together, so the same index in both belongs
            // to one move. An entry that only warns adds to neither.
            meta.move_folders.emplace_back(trim_slashes(entry->first), trim_slashes(entry->second.scalar));
            meta.move_folders_lines.push_back(entry->second.line);
        } else
            meta.warnings.push_back(fmt::format("move-folders: {} has no destination", entry->first));
    }
}

void apply_externals(Pkgmeta& meta, const PkgmetaValue& value) {
    if (value.kind != PkgmetaValue::Kind::Map) {
        meta.warnings.push_back("externals isn't a map of path: url");
        return;
    }
    for (const auto& entry : value.entries) {
        PkgmetaExternal external;
        external.path = trim_slashes(entry->first);
        external.line = entry->second.line;
        const PkgmetaValue& body = entry->second;
        // A scalar body is the url itself. A list body matches neither branch, so it ends up with
        // the warning about a missing url.
        if (body.kind == PkgmetaValue::Kind::Scalar) {
            external.url = body.scalar;
        } else if (body.kind == PkgmetaValue::Kind::Map) {
            for (const auto& sub : body.entries) {
                const std::string& name = sub->first;
                // Stays empty when the setting holds a list or a map, so a nested value is treated
                // as no value.
                std::optional<std::string> scalar;
                if (sub->second.is_scalar()) scalar = sub->second.scalar;
                if (name == "url") {
                    external.url = scalar.value_or("");
                } else if (name == "tag" || name == "branch" || name == "commit") {
                    // The three names share one pair of fields, so the last one written wins:
                    // "tag: v1" followed by "branch: main" leaves branch and main.
                    external.reference_kind = name;
                    external.reference = scalar;
                } else if (name == "type") {
                    external.external_type = scalar;
                } else if (name == "path") {
                    external.sub_path = scalar;
                } else if (name == "curse-slug") {
                    external.curse_slug = scalar;
                } else {
                    meta.warnings.push_back(fmt::format(
                        "externals: {} has `{}`, which the packager doesn't read", entry->first, name));
                }
            }
        }
        if (external.url.empty())
            meta.warnings.push_back(fmt::format("externals: {} has no url", entry->first));
        // An external without a url is kept as well, next to its warning.
        meta.externals.push_back(std::move(external));
    }
}

// Keys arrive in file order and may repeat. A later list key replaces the earlier list, while
// move-folders and externals add to what is there.
void apply_key(Pkgmeta& meta, const std::string& key, PkgmetaValue& value) {
    if (key == "package-as") {
        if (value.is_scalar() && !value.scalar.empty()) {
            meta.package_as = value.scalar;
            meta.package_as_line = value.line;
        } else {
            // An empty or nested package-as undoes an earlier one. Lines count from 1, so 0 means
            // no line.
            meta.package_as.reset();
            meta.package_as_line = 0;
        }
    } else if (key == "ignore") {
        meta.ignore = pkgmeta_string_list(value);
    } else if (key == "plain-copy") {
        meta.plain_copy = pkgmeta_string_list(value);
    } else if (key == "embedded-libraries") {
        meta.embedded_libraries = pkgmeta_string_list(value);
    } else if (key == "required-dependencies") {
        meta.required_dependencies = pkgmeta_string_list(value);
    } else if (key == "optional-dependencies") {
        meta.optional_dependencies = pkgmeta_string_list(value);
    } else if (key == "tools-used") {
        meta.tools_used = pkgmeta_string_list(value);
    } else if (key == "enable-nolib-creation") {
        // yes, true and on count in any letter case; every other value, a list or map included,
        // turns the setting off.
        std::string lowered = value.is_scalar() ? ascii::lowered(value.scalar) : "";
        meta.enable_nolib_creation = lowered == "yes" || lowered == "true" || lowered == "on";
    } else if (key == "manual-changelog") {
        apply_manual_changelog(meta, value);
    } else if (key == "move-folders") {
        apply_move_folders(meta, value);
    } else if (key == "externals") {
        apply_externals(meta, value);
    } else {
        meta.warnings.push_back(
            fmt::format("SKV doesn't read the key `{}`; it changes nothing in SKV's zip", key));
    }
}

}  // namespace

// Takes off a matching pair of outer quotes and undoes the escapes of that style: 'it''s' becomes
// it's. Text quoted at one end only comes back trimmed but otherwise unchanged. The length test
// keeps a single quote character from passing as both ends.
std::string unquote_yaml_scalar(std::string_view raw) {
    std::string_view text = ascii::trim(raw);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        std::string inner = unicode::replace_all(text.substr(1, text.size() - 2), "\\\"", "\"");
        return unicode::replace_all(inner, "\\\\", "\\");
    }
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'')
        return unicode::replace_all(text.substr(1, text.size() - 2), "''", "'");
    return std::string(text);
}

Result<Pkgmeta, std::string> read_pkgmeta(std::string_view file_text) {
    std::vector<PkgmetaLine> lines;
    const std::vector<std::string_view> physical = unicode::split_lines(file_text);
    for (std::size_t i = 0; i < physical.size(); ++i) {
        std::size_t number = i + 1;
        // The comment goes first, so the white space that stood before it is trimmed too.
        std::string_view line = ascii::trim_end(strip_comment(physical[i]));
        if (line.empty() || ascii::trim(line) == "---") continue;
        std::size_t indentation = 0;
        while (indentation < line.size() && ascii::is_space(line[indentation])) ++indentation;
        // Nesting is measured by counting characters, and a tab would count as one column whatever
        // its width on screen. Tabs after the indentation are accepted.
        if (line.substr(0, indentation).find('\t') != std::string_view::npos)
            return unexpected(fmt::format("line {}: indented with a tab; .pkgmeta takes spaces", number));
        lines.push_back(PkgmetaLine{number, indentation, std::string(line.substr(indentation))});
    }
    Pkgmeta meta;
    // An empty file, or one of comments alone, is valid and gives the defaults.
    if (lines.empty()) return meta;
    std::size_t position = 0;
    // The first line sets the base indentation, so a file that is indented evenly throughout still
    // reads.
    PkgmetaValue top = SKV_TRY(parse_pkgmeta_block(lines, position, lines[0].indentation));
    if (top.kind == PkgmetaValue::Kind::List)
        return unexpected(std::string("the file is a list; .pkgmeta is a map of keys"));
    // A map at the top stops early only at a line indented less than its own entries, so what is
    // left here is such a line.
    if (position < lines.size())
        return unexpected(fmt::format("line {}: indented less than the first line", lines[position].number));
    // Passed as a value that may change, because the list keys move their strings out of the tree.
    for (auto& entry : top.entries) apply_key(meta, entry->first, entry->second);
    return meta;
}

}  // namespace skv
