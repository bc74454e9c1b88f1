/*
 * Reads a .toc file into an AddonToc for one game type. read_addon_toc derives the addon's name
 * from the path and passes the decoded text to parse_toc, which sends "##" lines to read_directive
 * and other lines not starting with "#" to read_file_line. Both run apply_line_conditions first,
 * so a line whose bracketed condition fails leaves no trace in the result. The interface helpers
 * work later on the raw text kept in the AddonToc.
 */
#include "skv/addon_loader/toc_reader.h"
#include "skv/core/utf8_path.h"
#include "addon_text.h"

#include <algorithm>
#include <array>
#include <charconv>

#include <fmt/format.h>

#include "skv/core/ascii_text.h"
#include "skv/core/files.h"
#include "skv/core/unicode_text.h"

namespace skv {

namespace {

// The order matters: strip_flavour_suffix takes the first suffix that fits. The arrays are static,
// so the span returned by flavour_toc_suffixes stays valid.
constexpr std::array<std::string_view, 2> kStandardSuffixes = {"_Standard", "_Mainline"};
constexpr std::array<std::string_view, 3> kForeverSuffixes = {"_Forever", "_Camelot", "_Mainline"};
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";


// Splits at each "," and keeps the trimmed, non-empty pieces with their case.
std::vector<std::string> name_list(std::string_view value) {
    std::vector<std::string> names;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = value.find(',', start);
        std::string_view piece = unicode::trim(value.substr(start, comma == std::string_view::npos ? value.npos
                                                                                                    : comma - start));
        if (!piece.empty()) names.emplace_back(piece);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return names;
}

// Anything but "1" or "true" in any case counts as false, the empty value included.
bool toc_flag(std::string_view value) { return value == "1" || ascii::equals_ignoring_case(value, "true"); }

std::optional<std::uint32_t> read_interface_number(std::string_view piece) {
    // std::from_chars takes no plus sign, so one is removed here; "+110000" reads as 110000, while
    // "++1" fails.
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    if (piece.empty()) return std::nullopt;
    std::uint32_t number = 0;
    auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), number);
    // The end check refuses trailing characters, as in "110000x", and the error check refuses
    // numbers that don't fit 32 bits.
    if (error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
    return number;
}

// Unlike name_list this keeps empty pieces, so there is always at least one. The views point into
// toc.interface and are valid only while that string is unchanged.
std::vector<std::string_view> interface_pieces(const AddonToc& toc) {
    std::vector<std::string_view> pieces;
    std::string_view value = toc.interface;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = value.find(',', start);
        pieces.push_back(unicode::trim(value.substr(start, comma == value.npos ? value.npos : comma - start)));
        if (comma == value.npos) break;
        start = comma + 1;
    }
    return pieces;
}

// Keys are compared with their exact case, and an unknown key changes no field. For the plain text
// and flag fields the last line wins.
void apply_directive(AddonToc& toc, std::string_view key, std::string value, GameType game) {
    if (key == "Title") {
        toc.title = std::move(value);
    } else if (key == "Notes") {
        toc.notes = std::move(value);
    } else if (key == "Version") {
        toc.version = std::move(value);
    } else if (key == "Interface") {
        toc.interface = std::move(value);
    } else if (key == "Dep" || key == "Deps" || key == "RequiredDep" || key == "RequiredDeps" ||
               key == "Dependencies") {
        // Dependencies from several lines and spellings add up, whereas a second SavedVariables
        // line replaces the first one's list.
        for (auto& name : name_list(value)) toc.required_deps.push_back(std::move(name));
    } else if (key == "OptionalDep" || key == "OptionalDeps") {
        for (auto& name : name_list(value)) toc.optional_deps.push_back(std::move(name));
    } else if (key == "SavedVariables") {
        toc.saved_variables = name_list(value);
    } else if (key == "SavedVariablesPerCharacter") {
        toc.saved_variables_per_character = name_list(value);
    } else if (key == "LoadOnDemand") {
        toc.load_on_demand = toc_flag(value);
    } else if (key == "LoadFirst") {
        toc.load_first = toc_flag(value);
    } else if (key == "UseSecureEnvironment") {
        toc.secure_environment = toc_flag(value);
    } else if (key == "OnlyBetaAndPTR") {
        toc.only_beta_and_ptr = toc_flag(value);
    } else if (key == "DefaultState") {
        toc.default_enabled = !ascii::equals_ignoring_case(value, "disabled");
    } else if (key == "AllowLoad") {
        // The load checks can only turn allow_load off. Several of them therefore act together, in
        // whatever order they stand, and a later matching line can't undo an earlier refusal.
        if (ascii::equals_ignoring_case(value, "glue")) toc.allow_load = false;
    } else if (key == "AllowLoadGameType") {
        if (!game_type_list_matches(game, value)) toc.allow_load = false;
    } else if (key == "ExcludeLoadGameType") {
        if (game_type_list_matches(game, value)) toc.allow_load = false;
    }
}

void read_directive(AddonToc& toc, std::string_view body, GameType game) {
    // The first colon ends the key, so a value may hold colons itself: "Notes: a: b" gives "Notes"
    // and "a: b".
    std::size_t colon = body.find(':');
    if (colon == std::string_view::npos) return;
    std::string_view key = unicode::trim(body.substr(0, colon));
    std::optional<std::string> raw = apply_line_conditions(body.substr(colon + 1), game);
    if (!raw) return;
    std::string value(unicode::trim(*raw));
    // The metadata keeps the value with its colour escapes and records unknown keys too; the typed
    // fields get the value without escapes.
    toc.metadata.emplace_back(std::string(key), value);
    apply_directive(toc, key, strip_ui_escapes(value), game);
}

void read_file_line(AddonToc& toc, std::string_view line, GameType game) {
    std::optional<std::string> entry = apply_line_conditions(line, game);
    if (!entry) return;
    // Backslashes become slashes before either list is filled, so a file has the same spelling in
    // both, which drop_bootstrap_files relies on.
    for (char& c : *entry) {
        if (c == '\\') c = '/';
    }
    // The search uses the original line because apply_line_conditions has already cut a
    // "[Bootstrap]" mark at either end off the entry.
    if (line.find("[Bootstrap]") != std::string_view::npos) toc.bootstrap_files.push_back(*entry);
    toc.files.push_back(std::move(*entry));
}

// The last component of a path when it is an ordinary name: not empty, not
// "." or "..", and valid UTF-8.
std::optional<std::string> last_name_of(const std::filesystem::path& path) {
    std::string name = utf8_of_path(path.filename());
    if (name.empty() || name == "." || name == ".." || !unicode::is_valid_utf8(name)) return std::nullopt;
    return name;
}

}  // namespace

std::span<const std::string_view> flavour_toc_suffixes(GameType game) {
    if (game == GameType::Forever) return kForeverSuffixes;
    return kStandardSuffixes;
}

// Removes at most one suffix, with exact case: "Foo_Mainline" gives "Foo". The result is a view
// into the stem and must not outlive it.
std::string_view strip_flavour_suffix(std::string_view stem, GameType game) {
    for (std::string_view suffix : flavour_toc_suffixes(game)) {
        if (stem.ends_with(suffix)) return stem.substr(0, stem.size() - suffix.size());
    }
    return stem;
}

// The metadata tells whether a Version line was present and passed its conditions; without one the
// result is empty, whatever toc.version holds.
std::string declared_toc_version(const AddonToc& toc) {
    const bool declared = std::any_of(toc.metadata.begin(), toc.metadata.end(),
                                      [](const auto& line) { return line.first == "Version"; });
    return declared ? toc.version : std::string();
}

AddonToc parse_toc(std::string_view text, std::string name, std::filesystem::path toc_path,
                   std::filesystem::path folder, GameType game) {
    AddonToc toc;
    // The title starts as the name, to be replaced by a Title line, and must be copied before the
    // name is moved away.
    toc.title = name;
    toc.name = std::move(name);
    toc.toc_path = std::move(toc_path);
    toc.folder = std::move(folder);

    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t feed = text.find('\n', start);
        std::string_view line = text.substr(start, feed == text.npos ? text.npos : feed - start);
        // After the last line, start goes one past the size, which ends the loop. A text ending in
        // a line feed just yields one more empty line, skipped below.
        start = feed == text.npos ? text.size() + 1 : feed + 1;

        line = unicode::trim(line);
        while (line.starts_with(kByteOrderMark)) line.remove_prefix(kByteOrderMark.size());
        if (line.empty()) continue;
        if (line.starts_with("##")) {
            read_directive(toc, line.substr(2), game);
        } else if (line.front() != '#') {
            read_file_line(toc, line, game);
        }
    }
    return toc;
}

Result<AddonToc, AddonLoaderError> read_addon_toc(const std::filesystem::path& toc_path, GameType game) {
    std::filesystem::path folder = toc_path.parent_path();
    // A bare file name has no parent path. The folder is then ".", which last_name_of refuses, so
    // the folder name falls back to "UnknownAddon".
    if (folder.empty()) folder = ".";
    std::string folder_name = last_name_of(folder).value_or("UnknownAddon");

    std::string name;
    std::string stem = utf8_of_path(toc_path.stem());
    if (stem.empty() || stem == "." || stem == ".." || !unicode::is_valid_utf8(stem)) {
        name = folder_name;
    } else {
        std::string_view base = strip_flavour_suffix(stem, game);
        // When the two differ only in case, the folder's spelling wins: "myaddon_Mainline.toc" in
        // "MyAddon" gives "MyAddon". Otherwise the file's name without its suffix is used.
        name = ascii::equals_ignoring_case(base, folder_name) ? folder_name : std::string(base);
    }

    // A .toc is a few kilobytes; a huge file (or a link to a device) is refused unread.
    constexpr std::size_t kMaxTocBytes = std::size_t{16} << 20;
    if (is_special_file(toc_path)) {
        return unexpected(AddonLoaderError::io(fmt::format("the .toc {}", kNotARegularFile)));
    }
    auto bytes = read_file_at_most(toc_path, kMaxTocBytes);
    if (!bytes) return unexpected(AddonLoaderError::io(bytes.error().code.message()));
    return parse_toc(addon_text_as_utf8(std::move(*bytes)), std::move(name), toc_path, std::move(folder), game);
}

// Peels conditions off the end of the line, then off its start, and returns nothing as soon as one
// fails. With "Foo.lua [AllowLoadTextLocale enUS]" the condition holds and "Foo.lua" remains; with
// deDE the line is dropped.
std::optional<std::string> apply_line_conditions(std::string_view line, GameType game) {
    line = unicode::trim(line);

    while (line.ends_with(']')) {
        std::size_t open = line.rfind('[');
        if (open == std::string_view::npos) break;
        TocCondition condition = eval_toc_condition(line.substr(open + 1, line.size() - open - 2), game);
        if (condition == TocCondition::Fails) return std::nullopt;
        // A bracket that is no condition stays in the text and stops the peeling, as it may be a
        // placeholder such as "[Family]", which is filled in at the end.
        if (condition == TocCondition::NoCondition) break;
        line = unicode::trim_end(line.substr(0, open));
    }

    while (line.starts_with('[')) {
        std::size_t close = line.find(']');
        if (close == std::string_view::npos) break;
        TocCondition condition = eval_toc_condition(line.substr(1, close - 1), game);
        if (condition == TocCondition::Fails) return std::nullopt;
        if (condition == TocCondition::NoCondition) break;
        line = unicode::trim_start(line.substr(close + 1));
    }

    // Placeholders are replaced last, so "[Family]/Foo.lua" first passes the loops unchanged and
    // then becomes "Mainline/Foo.lua".
    return unicode::replace_all(unicode::replace_all(line, "[Family]", "Mainline"), "[Game]", game_file_word(game));
}

// Takes the text between the brackets: a key up to the first blank, with an optional colon, then
// arguments split at commas or blanks. "AllowLoad: Game, Glue" gives the key "AllowLoad" and the
// arguments "game" and "glue", and holds because of "game".
TocCondition eval_toc_condition(std::string_view content, GameType game) {
    std::size_t blank = content.find(' ');
    std::string_view key = content.substr(0, blank);
    std::string_view rest = blank == std::string_view::npos ? std::string_view() : content.substr(blank + 1);
    if (key.ends_with(':')) key.remove_suffix(1);

    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t end = rest.find_first_of(", ", start);
        if (end == std::string_view::npos) end = rest.size();
        std::string_view piece = unicode::trim(rest.substr(start, end - start));
        if (!piece.empty()) {
            std::string lowered(piece);
            // The arguments are lower-cased, so the words they are compared with below must be
            // written in lower case.
            for (char& c : lowered) c = ascii::to_lower(c);
            arguments.push_back(std::move(lowered));
        }
        start = end + 1;
    }
    auto any_argument = [&](auto&& predicate) {
        for (const auto& argument : arguments) {
            if (predicate(argument)) return true;
        }
        return false;
    };
    auto holds_if = [](bool holds) { return holds ? TocCondition::Holds : TocCondition::Fails; };

    if (key == "AllowLoad") {
        // With no arguments any_argument is false, so a bare "AllowLoad" fails.
        return holds_if(any_argument([](const std::string& a) { return a == "game" || a == "both"; }));
    }
    if (key == "AllowLoadGameType") return holds_if(game_type_list_matches(game, rest));
    if (key == "ExcludeLoadGameType") return holds_if(!game_type_list_matches(game, rest));
    if (key == "AllowLoadTextLocale") {
        return holds_if(any_argument([](const std::string& a) { return a == "enus"; }));
    }
    // These keys don't decide whether the line is kept. Reporting them as holding makes
    // apply_line_conditions cut them off the line.
    if (key == "Bootstrap" || key == "LoadIntoEnvironment" || key == "AllowLoadEnvironment") {
        return TocCondition::Holds;
    }
    return TocCondition::NoCondition;
}

// Drops colour starts and resets from display text: "|cff00ff00Hi|r" becomes "Hi". A bar that
// begins neither is copied like any other character.
std::string strip_ui_escapes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '|' && i + 1 < text.size()) {
            char next = text[i + 1];
            if (next == 'r' || next == 'R') {
                i += 2;
                continue;
            }
            if (next == 'c' || next == 'C') {
                // The bar goes with the letter and eight colour digits, when
                // nine characters follow it.
                std::size_t end = i + 1;
                // Nine counts the letter itself and the eight characters after it. They are
                // counted as whole UTF-8 characters, so the cut never splits one, and they aren't
                // checked to be digits. With fewer than nine left, as in "|cff00", the text is
                // kept.
                int count = 0;
                while (count < 9 && end < text.size()) {
                    end = unicode::next_char_offset(text, end);
                    ++count;
                }
                if (count == 9) {
                    i = end;
                    continue;
                }
            }
        }
        std::size_t next = unicode::next_char_offset(text, i);
        out.append(text.substr(i, next - i));
        i = next;
    }
    return out;
}

std::vector<std::uint32_t> interface_versions(const AddonToc& toc) {
    std::vector<std::uint32_t> versions;
    for (std::string_view piece : interface_pieces(toc)) {
        if (auto number = read_interface_number(piece)) versions.push_back(*number);
    }
    return versions;
}

// The counterpart of interface_versions: for "110000, abc," that one returns 110000 and this one
// "abc". The empty piece after the last comma appears in neither.
std::vector<std::string> invalid_interface_entries(const AddonToc& toc) {
    std::vector<std::string> invalid;
    for (std::string_view piece : interface_pieces(toc)) {
        if (!piece.empty() && !read_interface_number(piece)) invalid.emplace_back(piece);
    }
    return invalid;
}

// Compares whole strings exactly and removes every occurrence of a bootstrap file; the other files
// keep their order.
void drop_bootstrap_files(std::vector<std::string>& files, const std::vector<std::string>& bootstrap_files) {
    std::erase_if(files, [&](const std::string& file) {
        for (const auto& bootstrap : bootstrap_files) {
            if (file == bootstrap) return true;
        }
        return false;
    });
}

}  // namespace skv
