// The catalog sections of global colours, classes and global strings, and
// the look-ups over them.

#include "skv/casc/catalog_globals.h"

#include <algorithm>

#include "catalog_sections.h"
#include "skv/core/ascii_text.h"
#include "skv/core/unicode_text.h"

namespace skv {

namespace {

// Fills three lists of the shared catalog from tables opened by name: colours and strings as
// (name, value) pairs, classes as records. The section builders open their table before they write
// to the catalog, and list order is the order of db2_sorted_row_ids. The look-ups scan from the
// front, so the first of several equal names wins. The two enum builders read only the global
// strings, so build_global_strings has to run before them; on an empty list they return no rows.
bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
// A row without a name yields nothing and the caller drops it, since the name is the only key
// find_global_color can search by.
std::optional<GlobalColorEntry> read_global_color_row(const Db2Table& table, std::uint32_t id) {
    auto name = catalog::non_empty_text(table, id, "LuaConstantName");
    if (!name) return std::nullopt;
    return GlobalColorEntry{std::move(*name), catalog::low32(table, id, "Color")};
}

std::vector<GlobalColorEntry> read_global_colors(const std::vector<std::uint32_t>& ids, const Db2Table& table) {
    std::vector<GlobalColorEntry> out;
    for (std::uint32_t id : ids) {
        if (auto entry = read_global_color_row(table, id)) out.push_back(std::move(*entry));
    }
    return out;
}

// Only the tag is required. A row whose text is missing stays in the list with an empty text, so a
// look-up can still find its tag.
std::optional<GlobalStringEntry> read_global_string_row(const Db2Table& table, std::uint32_t id) {
    auto tag = catalog::non_empty_text(table, id, "BaseTag");
    if (!tag) return std::nullopt;
    // Escapes are resolved once, here, so the enum builders compare and split the decoded text.
    return GlobalStringEntry{std::move(*tag), unescape_lua_string(db2_row_str(table, id, "TagText_lang").value_or(""))};
}

std::vector<GlobalStringEntry> read_global_strings(const std::vector<std::uint32_t>& ids, const Db2Table& table) {
    std::vector<GlobalStringEntry> out;
    for (std::uint32_t id : ids) {
        const auto flags = db2_row_int(table, id, "Flags");
        // Bit 0 of Flags must be set: 3 passes, 2 does not. A row with no Flags value is skipped
        // as well.
        if (!flags || (*flags & 1) == 0) continue;
        if (auto entry = read_global_string_row(table, id)) out.push_back(std::move(*entry));
    }
    return out;
}

// Clamps before narrowing, so 300 gives 255 and not the wrapped 44, and -5 gives 0 and not 251. A
// missing cell counts as 0.
std::uint8_t color_byte(const Db2Table& table, std::uint32_t id, std::string_view column) {
    const std::int64_t value = db2_row_int(table, id, column).value_or(0);
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(value, 0, 255));
}

// The match is exact, including case. The pointer refers into catalog.global_strings and is valid
// only until that vector changes; null tells the enum builders that their numbered series has
// ended.
const GlobalStringEntry* find_global_string(const Db2GameCatalog& catalog, std::string_view tag) {
    for (const GlobalStringEntry& entry : catalog.global_strings) {
        if (entry.first == tag) return &entry;
    }
    return nullptr;
}

// (middle name, text) of an ITEM_MOD_<NAME>_SHORT entry whose name is made of
// the letters A-Z only.
std::optional<std::pair<std::string, std::string>> item_mod_short_name(const GlobalStringEntry& entry) {
    constexpr std::string_view kPrefix = "ITEM_MOD_";
    constexpr std::string_view kSuffix = "_SHORT";
    const std::string_view tag = entry.first;
    // The length test is needed because prefix and suffix can share an underscore: ITEM_MOD_SHORT
    // has 14 characters and passes both other tests, but 14 - 9 - 6 would wrap below zero in the
    // substr that follows.
    if (tag.size() < kPrefix.size() + kSuffix.size() || !tag.starts_with(kPrefix) || !tag.ends_with(kSuffix))
        return std::nullopt;
    // ITEM_MOD_HASTE_SHORT has 20 characters, so 20 - 9 - 6 = 5 of them are taken from position 9,
    // giving HASTE.
    const std::string_view middle = tag.substr(kPrefix.size(), tag.size() - kPrefix.size() - kSuffix.size());
    if (!std::all_of(middle.begin(), middle.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) return std::nullopt;
    return std::pair{std::string(middle), entry.second};
}

// Entries with equal texts are all kept, because build_unit_stat_enum counts them to detect an
// ambiguous text.
std::vector<std::pair<std::string, std::string>> collect_item_mod_short_names(
    const std::vector<GlobalStringEntry>& strings) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const GlobalStringEntry& entry : strings) {
        if (auto pair = item_mod_short_name(entry)) out.push_back(std::move(*pair));
    }
    return out;
}

}  // namespace

namespace catalog {

SectionResult build_global_colors(BuildContext& context) {
    const Db2Table table = SKV_TRY(context.open("GlobalColor", {"ID", "LuaConstantName", "Color"}));
    context.count_encrypted({&table});
    context.catalog.global_colors = read_global_colors(db2_sorted_row_ids(table), table);
    return {};
}

// Appends to catalog.classes, whereas the colour and string sections replace their lists, so it
// expects to start from an empty list.
SectionResult build_classes(BuildContext& context) {
    const Db2Table table = SKV_TRY(context.open(
        "ChrClasses", {"ID", "Filename", "Name_lang", "Name_female_lang", "Name_male_lang", "ClassColorR",
                       "ClassColorG", "ClassColorB", "DisplayPower", "DefaultSpec", "Flags"}));
    context.count_encrypted({&table});
    for (std::uint32_t id : db2_sorted_row_ids(table)) {
        auto file = non_empty_text(table, id, "Filename");
        if (!file) continue;
        // Rows with bit 0x10000 set are left out. Unlike in the global strings, a missing Flags
        // value keeps the row.
        if (const auto flags = db2_row_int(table, id, "Flags"); flags && (*flags & 0x10000) != 0) continue;
        ChrClassInfo info;
        info.id = id;
        info.file = std::move(*file);
        for (char& c : info.file) c = ascii::to_upper(c);
        info.name = text(table, id, "Name_lang");
        info.name_female = text(table, id, "Name_female_lang");
        info.name_male = text(table, id, "Name_male_lang");
        info.color = {color_byte(table, id, "ClassColorR"), color_byte(table, id, "ClassColorG"),
                      color_byte(table, id, "ClassColorB")};
        info.display_power = clamped(table, id, "DisplayPower");
        info.default_spec = clamped(table, id, "DefaultSpec");
        context.catalog.classes.push_back(std::move(info));
    }
    return {};
}

SectionResult build_global_strings(BuildContext& context) {
    const Db2Table table = SKV_TRY(context.open("GlobalStrings", {"ID", "BaseTag", "TagText_lang", "Flags"}));
    context.count_encrypted({&table});
    context.catalog.global_strings = read_global_strings(db2_sorted_row_ids(table), table);
    return {};
}

}  // namespace catalog

// An empty result means the name is absent, which keeps it distinct from a stored colour of 0.
// Names are compared with case.
std::optional<std::uint32_t> find_global_color(const Db2GameCatalog& catalog, std::string_view name) {
    for (const GlobalColorEntry& entry : catalog.global_colors) {
        if (entry.first == name) return entry.second;
    }
    return std::nullopt;
}

// ASCII case is ignored, so "Mage" finds MAGE. The pointer is valid until catalog.classes changes.
const ChrClassInfo* find_class_info(const Db2GameCatalog& catalog, std::string_view file) {
    for (const ChrClassInfo& info : catalog.classes) {
        if (ascii::equals_ignoring_case(info.file, file)) return &info;
    }
    return nullptr;
}

std::string unescape_lua_string(std::string_view text) {
    std::string bytes;
    // Each escape takes at least two characters and yields one byte, so the decoded bytes never
    // outgrow this reservation.
    bytes.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // A backslash that ends the text has nothing to escape and is copied as it is; the test
        // also keeps the read of text[i + 1] in range.
        if (c != '\\' || i + 1 == text.size()) {
            bytes.push_back(c);
            ++i;
            continue;
        }
        const char next = text[i + 1];
        // Zero means that no single-letter escape matched. None of the cases yields a zero byte;
        // "\0" is handled by the digit branch below.
        char simple = 0;
        switch (next) {
            case 'a': simple = '\a'; break;
            case 'b': simple = '\b'; break;
            case 'f': simple = '\f'; break;
            case 'n': simple = '\n'; break;
            case 'r': simple = '\r'; break;
            case 't': simple = '\t'; break;
            case 'v': simple = '\v'; break;
            case '"': simple = '"'; break;
            case '\'': simple = '\''; break;
            case '\\': simple = '\\'; break;
            default: break;
        }
        if (simple != 0) {
            bytes.push_back(simple);
            i += 2;
            continue;
        }
        if (is_ascii_digit(next)) {
            std::size_t end = i + 1;
            unsigned value = 0;
            // Takes at most three digits, so "\0651" becomes the byte 65 ('A') followed by a plain
            // '1'.
            while (end < text.size() && end < i + 4 && is_ascii_digit(text[end])) {
                value = value * 10 + static_cast<unsigned>(text[end] - '0');
                ++end;
            }
            // A value above 255 does not fit a byte. For "\300" the code falls through, keeps the
            // backslash and then copies the digits as ordinary text.
            if (value <= 255) {
                bytes.push_back(static_cast<char>(value));
                i = end;
                continue;
            }
        }
        // Any other escape keeps its backslash; the walk goes on with the
        // character after it.
        bytes.push_back('\\');
        ++i;
    }
    // Decoding to UTF-8 waits until all bytes are in place, because one character may be spelled
    // as several escapes: "\195\169" is a single letter.
    return unicode::utf8_lossy(bytes);
}

// Numbers run from 0 to the first EXPANSION_NAME that is absent, so a gap ends the list. A name
// that is skipped still uses up its number, which keeps later values aligned with their tags.
std::vector<EnumRow> build_expansion_enum(const Db2GameCatalog& catalog) {
    std::vector<EnumRow> rows;
    for (std::uint32_t n = 0;; ++n) {
        const GlobalStringEntry* entry = find_global_string(catalog, "EXPANSION_NAME" + std::to_string(n));
        if (!entry) break;
        const std::string& name_text = entry->second;
        if (std::any_of(name_text.begin(), name_text.end(), is_ascii_digit)) continue;
        // The last element is the word being built. A separator opens a new word only if that one
        // has letters, so a run of separators splits once: "The Burning Crusade" gives THE,
        // BURNING, CRUSADE and finally BURNING_CRUSADE.
        std::vector<std::string> words(1);
        for (char c : name_text) {
            if (is_ascii_letter(c) || is_ascii_digit(c)) {
                words.back().push_back(ascii::to_upper(c));
            } else if (!words.back().empty()) {
                words.emplace_back();
            }
        }
        // Removes the empty word left by a trailing separator or by an empty text; in the latter
        // case no words remain and the number gets no row.
        if (words.back().empty()) words.pop_back();
        // A leading THE is dropped only when another word follows, so the name cannot become empty
        // here.
        if (words.size() >= 2 && words.front() == "THE") words.erase(words.begin());
        if (words.empty()) continue;
        std::string name = words.front();
        for (std::size_t w = 1; w < words.size(); ++w) name += "_" + words[w];
        rows.push_back(EnumRow{std::move(name), n});
    }
    return rows;
}

// Links two families of strings by their text: the text of SPELL_STAT<n>_NAME is searched among
// the ITEM_MOD short texts, and the middle name found there becomes the row's name. Numbering
// starts at 1 and stops at the first missing tag.
std::vector<EnumRow> build_unit_stat_enum(const Db2GameCatalog& catalog) {
    const auto short_names = collect_item_mod_short_names(catalog.global_strings);
    std::vector<EnumRow> rows;
    for (std::uint32_t n = 1;; ++n) {
        const GlobalStringEntry* entry = find_global_string(catalog, "SPELL_STAT" + std::to_string(n) + "_NAME");
        if (!entry) break;
        const std::pair<std::string, std::string>* match = nullptr;
        std::size_t matches = 0;
        for (const auto& pair : short_names) {
            if (pair.second != entry->second) continue;
            match = &pair;
            ++matches;
        }
        // Exactly one match is required. With none or several the name would be unknown or
        // ambiguous, so the number is passed over and the loop goes on.
        if (matches == 1) rows.push_back(EnumRow{match->first, n});
    }
    return rows;
}

}  // namespace skv
