/*
 * Builds a game install on disk from table descriptions held in memory. mini_client fills a map of
 * MiniTable values, and write_mini_client turns each one into DB2 bytes through mini_db2 and,
 * unless told not to, into definition text through mini_definition. Both derive column order,
 * widths and layout hash from the same MiniTable, which is what lets a reader match the file to
 * its definition. A change to how one of them lays out a column therefore has to be made in the
 * other as well. Tables and rows sit in ordered maps, so files come out in name order and records
 * in ID order, whatever order they were declared in.
 */
#pragma once
// A "mini-client" for the catalog tests and the benchmark: a small real CASC
// install holding one DB2 file per catalog table, each written with a
// definition file of its own, and a handful of rows chosen to show the
// catalog's rules (orders, defaults, names).
//
// A table is declared by its columns ("Name_lang:s Position:f3 Flags:l";
// no suffix is a signed 32-bit integer, :l 64-bit, :f float, :s text, and a
// trailing count makes an array) and rows of cells by column name; a cell a
// row leaves out is written as 0 or the empty text. Records are written in
// the sparse form, whose fields are whole bytes one after another.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "db2_test_support.h"
#include "skv/casc/casc_builder.h"
#include "skv/casc/casc_storage.h"

namespace skv::test {

using MiniCell = std::variant<std::int64_t, float, std::string, std::vector<std::int64_t>, std::vector<float>>;

struct MiniColumn {
    std::string name;
    char kind = 'i';  // i: 32-bit integer, l: 64-bit integer, f: float, s: text
    // Element count; 1 is a plain value, and a definition line gets its bracketed count just for
    // larger numbers.
    std::uint32_t array = 1;
};

struct MiniTable {
    std::string name;
    std::vector<MiniColumn> columns;  // after the ID, which every table has
    // Sorted by ID, so records are written in ascending order: the actor rows declared as 30, 12,
    // 25, 31 are stored as 12, 25, 30, 31. Cell names are not checked against the columns, and a
    // misspelled one is silently dropped because mini_db2 looks cells up by column name.
    std::map<std::uint32_t, std::map<std::string, MiniCell>> rows;
    std::uint32_t encrypted_sections = 0;  // extra sections whose key the client lacks

    // Returns the table itself, so calls can be chained and a chain can end by setting
    // encrypted_sections. A second call with the same ID replaces the whole earlier row instead of
    // merging its cells.
    MiniTable& row(std::uint32_t id, std::map<std::string, MiniCell> cells) {
        rows[id] = std::move(cells);
        return *this;
    }
};

using MiniClient = std::map<std::string, MiniTable>;

// Cuts the declaration at spaces and each word at its colon. "Position:f3 Flags:l Type" gives a
// float column of 3 elements, a 64-bit integer and, with no colon, a 32-bit integer. Column order
// here becomes field order in both the records and the definition.
inline std::vector<MiniColumn> mini_columns(std::string_view declaration) {
    std::vector<MiniColumn> columns;
    while (!declaration.empty()) {
        const std::size_t space = declaration.find(' ');
        std::string_view word = declaration.substr(0, space);
        // The npos case needs its own branch: npos + 1 wraps to 0, so substr would return the
        // whole text again and the loop would never end.
        declaration = space == std::string_view::npos ? std::string_view() : declaration.substr(space + 1);
        // Two spaces in a row, or one at the end, produce an empty word that must not become a
        // column.
        if (word.empty()) continue;
        MiniColumn column;
        const std::size_t colon = word.find(':');
        column.name = std::string(word.substr(0, colon));
        if (colon != std::string_view::npos) {
            // A colon must be followed by a kind letter, since the character is read without a
            // length check.
            column.kind = word[colon + 1];
            // Digits start two places after the colon: in "Target:f3" that is "3", while "Name:s"
            // ends before that place and keeps the count of 1. Text that does not start with a
            // number makes stoul throw.
            if (colon + 2 < word.size()) column.array = static_cast<std::uint32_t>(std::stoul(std::string(word.substr(colon + 2))));
        }
        columns.push_back(std::move(column));
    }
    return columns;
}

// Creates the table or reopens the one already under that name; reopening replaces the columns but
// keeps the rows. The returned reference stays valid while further tables are added, because
// std::map does not move its nodes.
inline MiniTable& add_table(MiniClient& client, const std::string& name, std::string_view columns) {
    MiniTable& table = client[name];
    table.name = name;
    table.columns = mini_columns(columns);
    return table;
}

// 32-bit FNV-1a over the name's bytes, with unsigned wraparound. The value itself does not matter,
// but the file header and the LAYOUT line must carry the same one, so both callers take it from
// here.
inline std::uint32_t mini_layout_hash(std::string_view name) {
    std::uint32_t hash = 2166136261u;
    // The cast to an unsigned byte stops a negative char from being sign-extended into the upper
    // 24 bits of the hash.
    for (char c : name) hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
    return hash;
}

// Writes two lists that must name the same columns: types under COLUMNS, then storage under
// LAYOUT. "Position:f3 Flags:l" gives "float Position" and "int Flags" in the first list,
// "Position[3]" and "Flags<64>" in the second.
inline std::string mini_definition(const MiniTable& table) {
    std::string text = "COLUMNS\nint ID\n";
    for (const MiniColumn& c : table.columns) {
        // Both integer kinds are plain "int" here; their width appears in the layout list below.
        text += c.kind == 's' ? "locstring " : c.kind == 'f' ? "float " : "int ";
        text += c.name + "\n";
    }
    char hash[16];
    // Eight hex digits, padded with zeros, plus the terminator need 9 of the 16 characters.
    std::snprintf(hash, sizeof hash, "%08X", mini_layout_hash(table.name));
    // The ID is marked noninline because mini_db2 leaves it out of the record bytes and passes it
    // through offset_map_ids instead.
    text += std::string("\nLAYOUT ") + hash + "\n$noninline,id$ID<32>\n";
    for (const MiniColumn& c : table.columns) {
        text += c.name;
        // Floats and texts get no width suffix; just the two integer kinds need one to tell 32
        // bits from 64.
        if (c.kind == 'i') text += "<32>";
        if (c.kind == 'l') text += "<64>";
        if (c.array > 1) text += "[" + std::to_string(c.array) + "]";
        text += "\n";
    }
    return text;
}

// Appends one array element in the width its column declares. A null cell, or an element past the
// end of a vector, comes out as 0 or empty text, so a short vector is padded: F{5.0f} in an f2
// column writes 5 and then 0. A single value fills element 0 and leaves the others at 0.
inline void put_mini_element(Bytes& out, const MiniColumn& column, const MiniCell* cell, std::uint32_t element) {
    std::int64_t integer = 0;
    float real = 0.0f;
    std::string text;
    if (cell) {
        // Sets both numbers, so a whole number can be given to a float column. The reverse does
        // not hold: a float cell in an integer column leaves the integer at 0.
        if (const auto* v = std::get_if<std::int64_t>(cell); v && element == 0) integer = *v, real = static_cast<float>(*v);
        if (const auto* v = std::get_if<float>(cell); v && element == 0) real = *v;
        if (const auto* v = std::get_if<std::string>(cell); v && element == 0) text = *v;
        if (const auto* v = std::get_if<std::vector<std::int64_t>>(cell); v && element < v->size()) integer = (*v)[element];
        if (const auto* v = std::get_if<std::vector<float>>(cell); v && element < v->size()) real = (*v)[element];
    }
    switch (column.kind) {
        case 'l':
            // Low half first, then the high half. An amount of 1 << 33 is written as the words 0
            // and 2, and -1 as two words of all ones.
            put_u32(out, static_cast<std::uint32_t>(integer));
            put_u32(out, static_cast<std::uint32_t>(static_cast<std::uint64_t>(integer) >> 32));
            break;
        case 'f': {
            std::uint32_t bits = 0;
            // Copies the float's bit pattern; a cast would convert the value to a whole number
            // instead.
            std::memcpy(&bits, &real, 4);
            put_u32(out, bits);
            break;
        }
        case 's':
            // Text sits inside the record and ends with a zero byte, so an empty text still takes
            // one byte and the next field starts right after it.
            out.insert(out.end(), text.begin(), text.end());
            out.push_back(0);
            break;
        default:
            // Keeps the low 32 bits: -1 becomes 0xFFFFFFFF, and anything above bit 31 is lost, so
            // larger values need an :l column.
            put_u32(out, static_cast<std::uint32_t>(integer));
            break;
    }
}

// Lays the table out as one plain section followed by the encrypted ones. Fields are appended in
// column order with no padding between them, which is the order mini_definition lists them in.
inline Bytes mini_db2(const MiniTable& table) {
    Db2FileSpec spec;
    spec.format = '5';
    spec.flags = 0x1;  // sparse records
    spec.layout_hash = mini_layout_hash(table.name);
    // One field per column, however many elements it has; the ID is not counted.
    spec.fields.resize(table.columns.size());
    Db2SectionSpec section;
    for (const auto& [id, cells] : table.rows) {
        Bytes record;
        for (const MiniColumn& column : table.columns) {
            const auto found = cells.find(column.name);
            // The loop follows the declared count, not the cell's size, so records of a table have
            // the same number of elements even where a row omits the cell.
            for (std::uint32_t e = 0; e < column.array; ++e)
                put_mini_element(record, column, found == cells.end() ? nullptr : &found->second, e);
        }
        // A table declared without columns would give a record of no bytes; one filler byte keeps
        // its length above zero.
        if (record.empty()) record.push_back(0);
        // The record and its ID are pushed together, so the same index in both lists belongs to
        // the same row.
        section.records.push_back(std::move(record));
        section.offset_map_ids.push_back(id);
    }
    spec.sections.push_back(std::move(section));
    // Each extra section gets its own key hash and one row. The IDs start at 900000, far above
    // those used by mini_client, so two sections add 900000 and 900001 without colliding with a
    // readable row.
    for (std::uint32_t i = 0; i < table.encrypted_sections; ++i) {
        Db2SectionSpec encrypted;
        encrypted.tact_key_hash = 0x1122334455667788ull + i;
        // Filler that does not follow the table's columns; the content stands for data the client
        // cannot decrypt.
        encrypted.records.push_back(Bytes(8, 0));
        encrypted.offset_map_ids.push_back(900000 + i);
        spec.sections.push_back(std::move(encrypted));
    }
    return write_db2(spec);
}

// Choices about how the same tables are presented on disk; the defaults name every table in the
// root manifest and write its definition.
struct MiniClientOptions {
    // When false, neither the .dbd files nor manifest.json is written, though the definitions
    // folder is still created.
    bool definitions = true;
    // Tables whose file the root manifest knows by FileDataID only; the
    // definitions' table manifest names them.
    std::set<std::string> unnamed;
    // Further files of the install (API documentation, UI files).
    std::map<std::string, std::string> extra_files;
};

// Result of write_mini_client: the built install and the folder holding the definitions, which sit
// side by side below the given root.
struct MiniClientInstall {
    BuiltCascInstall install;
    std::filesystem::path definitions;
};

// Creates the parent folders first because ofstream does not. Binary mode keeps "\n" as one byte
// on Windows too.
inline void write_text_file(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Numbers and encodes the tables, adds the extra files, builds the install, then writes the
// definitions beside it. The root needs to be a folder of the caller's own, as fixed names are
// created in it.
inline Result<MiniClientInstall, CascError> write_mini_client(const std::filesystem::path& root,
                                                            const MiniClient& client,
                                                            const MiniClientOptions& options = {}) {
    std::vector<CascBuildFile> files;
    std::string manifest = "[";
    // IDs are handed out in table name order and go on through the extra files. With mini_client,
    // Achievement gets 1000, Achievement_Category 1001 and AreaTable 1002, so adding a table
    // shifts the ID of those sorting after it.
    std::uint32_t file_data_id = 1000;
    for (const auto& [name, table] : client) {
        CascBuildFile file;
        // An unnamed table keeps an empty path and can be found just by the ID assigned on the
        // next line.
        if (!options.unnamed.contains(name)) file.path = "DBFilesClient\\" + name + ".db2";
        file.file_data_id = file_data_id++;
        file.bytes = mini_db2(table);
        if (options.unnamed.contains(name)) {
            // A length above 1 means an entry already follows the opening bracket, so a comma is
            // due before the next one.
            if (manifest.size() > 1) manifest += ",";
            // The name goes into the JSON unescaped, so table names must not hold quotes or
            // backslashes.
            manifest += "{\"tableName\":\"" + name + "\",\"db2FileDataID\":" + std::to_string(file.file_data_id) + "}";
        }
        files.push_back(std::move(file));
    }
    manifest += "]";
    for (const auto& [path, text] : options.extra_files) {
        CascBuildFile file;
        file.path = path;
        file.file_data_id = file_data_id++;
        file.bytes = Bytes(text.begin(), text.end());
        files.push_back(std::move(file));
    }
    MiniClientInstall out;
    out.install = SKV_TRY(build_casc_install(root / "install", files));
    out.definitions = root / "dbd";
    std::filesystem::create_directories(out.definitions);
    if (options.definitions) {
        for (const auto& [name, table] : client)
            write_text_file(out.definitions / "definitions" / (name + ".dbd"), mini_definition(table));
        // Written just when some table is unnamed; otherwise the paths in the root manifest are
        // enough to find the files.
        if (!options.unnamed.empty()) write_text_file(out.definitions / "manifest.json", manifest);
    }
    return out;
}

// ---- The mini-client's tables ----

inline MiniClient mini_client() {
    using I = std::vector<std::int64_t>;
    using F = std::vector<float>;
    MiniClient c;

    // Atlases.
    add_table(c, "UiTextureAtlas", "FileDataID AtlasWidth AtlasHeight")
        .row(1, {{"FileDataID", 5000}, {"AtlasWidth", 256}, {"AtlasHeight", 128}})
        .row(2, {{"FileDataID", 5001}, {"AtlasWidth", 0}, {"AtlasHeight", 0}});
    // The space ending each piece of the declaration keeps two column names from joining. Atlas 1
    // is 256 by 128, so row 10 spans 0 to 0.25 across and 0.25 to 0.75 down. Row 20 repeats its
    // name in other letter case. Rows 30 and 70 have a right edge below the left one. Row 40 lies
    // in atlas 2, whose size is 0 by 0, so dividing by it must be avoided. Row 50 points to an
    // atlas that does not exist, and row 60 has no name.
    add_table(c, "UiTextureAtlasMember",
              "CommittedName:s UiTextureAtlasID UiTextureAtlasElementID CommittedLeft CommittedRight CommittedTop "
              "CommittedBottom CommittedFlags OverrideWidth OverrideHeight")
        .row(10, {{"CommittedName", "Foo-Bar"}, {"UiTextureAtlasID", 1}, {"CommittedLeft", 0}, {"CommittedRight", 64},
                  {"CommittedTop", 32}, {"CommittedBottom", 96}, {"CommittedFlags", 6}})
        .row(20, {{"CommittedName", "foo-bar"}, {"UiTextureAtlasID", 1}, {"CommittedRight", 8}})
        .row(30, {{"CommittedName", "Committed-B"}, {"UiTextureAtlasElementID", 1}, {"UiTextureAtlasID", 1},
                  {"CommittedLeft", 64}, {"CommittedRight", 0}, {"CommittedBottom", 16}, {"OverrideWidth", 10},
                  {"CommittedFlags", 4}})
        .row(40, {{"CommittedName", "OnlyCommitted"}, {"UiTextureAtlasElementID", 2}, {"UiTextureAtlasID", 2},
                  {"CommittedLeft", 3}, {"CommittedRight", 5}, {"CommittedTop", 1}, {"CommittedBottom", 2},
                  {"CommittedFlags", 2}})
        .row(50, {{"CommittedName", "Orphan"}, {"UiTextureAtlasID", 99}})
        .row(60, {{"UiTextureAtlasID", 1}})
        .row(70, {{"CommittedName", "Reversed"}, {"UiTextureAtlasID", 1}, {"CommittedLeft", 64}, {"CommittedTop", 128},
                  {"CommittedFlags", 1}});
    // Member 30 links to element 1 under a different name, and member 40 to element 2, whose empty
    // name is stored just like an omitted one.
    add_table(c, "UiTextureAtlasElement", "Name:s")
        .row(1, {{"Name", "Element-A"}})
        .row(2, {{"Name", ""}})
        .row(3, {{"Name", "Quality-Icon"}});

    // Items.
    add_table(c, "ItemSparse",
              "Display_lang:s OverallQualityID ItemLevel RequiredLevel Stackable SellPrice Bonding ExpansionID "
              "InventoryType")
        .row(100, {{"Display_lang", "Sword"}, {"OverallQualityID", 260}, {"ItemLevel", 50}, {"RequiredLevel", -1},
                   {"Stackable", 1}, {"SellPrice", -1}, {"Bonding", 1}, {"ExpansionID", 9}, {"InventoryType", 13}})
        .row(101, {});
    // Item 100 has inventory type 99 here but 13 in ItemSparse, so a result shows which table it
    // was read from. Item 101 has a negative crafting quality, and item 102 has no ItemSparse row.
    add_table(c, "Item", "IconFileDataID ClassID SubclassID InventoryType CraftingQualityID")
        .row(100, {{"IconFileDataID", 777}, {"ClassID", 2}, {"SubclassID", 7}, {"InventoryType", 99},
                   {"CraftingQualityID", 5}})
        .row(101, {{"CraftingQualityID", -3}})
        .row(102, {{"IconFileDataID", 1}, {"CraftingQualityID", 4}});

    // Spells.
    add_table(c, "SpellName", "Name_lang:s").row(1, {{"Name_lang", "Fireball"}}).row(2, {}).encrypted_sections = 1;
    // Spell 100 has three rows: the lowest ID has difficulty 2, while rows 7 and 9 both have
    // difficulty 0 with different icons. Spell 300 puts a difficulty of -1 ahead of a 0. Row 11
    // belongs to spell 0. The casting time index 70000 does not fit in 16 bits, where it would
    // wrap to 4464, and matches no row of SpellCastTimes.
    add_table(c, "SpellMisc", "SpellID DifficultyID CastingTimeIndex RangeIndex SpellIconFileDataID")
        .row(5, {{"SpellID", 100}, {"DifficultyID", 2}, {"SpellIconFileDataID", 1}})
        .row(7, {{"SpellID", 100}, {"CastingTimeIndex", 3}, {"RangeIndex", 4}, {"SpellIconFileDataID", 136}})
        .row(9, {{"SpellID", 100}, {"SpellIconFileDataID", 2}})
        .row(11, {{"SpellID", 0}, {"SpellIconFileDataID", 3}})
        .row(12, {{"SpellID", 200}, {"CastingTimeIndex", 70000}, {"RangeIndex", 4}})
        .row(13, {{"SpellID", 300}, {"DifficultyID", -1}, {"SpellIconFileDataID", 13}})
        .row(14, {{"SpellID", 300}, {"SpellIconFileDataID", 14}});
    add_table(c, "SpellCastTimes", "Base").row(3, {{"Base", 1500}});
    // Row 4 is what SpellMisc rows 7 and 12 point to. RangeMin gives one value for two elements,
    // so its second is written as 0, while RangeMax fills both with different numbers.
    add_table(c, "SpellRange", "RangeMin:f2 RangeMax:f2").row(4, {{"RangeMin", F{5.0f}}, {"RangeMax", F{30.0f, 40.0f}}});

    // Item classes.
    add_table(c, "ItemClass", "ClassName_lang:s ClassID")
        .row(1, {{"ClassName_lang", "Weapon"}, {"ClassID", 2}})
        .row(2, {{"ClassName_lang", "Weapons"}, {"ClassID", 2}})
        .row(3, {{"ClassName_lang", "Misc"}});
    // Classes are matched by the ClassID column, not the row ID: two ItemClass rows carry ClassID
    // 2. Class 2 with subclass 7 is the pair item 100 uses, and Daggers has no verbose name.
    add_table(c, "ItemSubClass", "DisplayName_lang:s VerboseName_lang:s ClassID SubClassID")
        .row(1, {{"DisplayName_lang", "Daggers"}, {"ClassID", 2}, {"SubClassID", 15}})
        .row(2, {{"DisplayName_lang", "Swords"}, {"VerboseName_lang", "One-Handed Swords"}, {"ClassID", 2},
                 {"SubClassID", 7}});

    // Encounter journal.
    add_table(c, "JournalInstance",
              "Name_lang:s Description_lang:s MapID BackgroundFileDataID ButtonFileDataID ButtonSmallFileDataID "
              "LoreFileDataID CovenantID")
        .row(50, {{"Name_lang", "Zul"}, {"MapID", 1000}, {"ButtonFileDataID", 61}})
        .row(51, {{"Name_lang", "Azure"}, {"MapID", 1001}})
        .row(52, {{"Name_lang", "a"}, {"MapID", 1000}});
    // Within instance 51, row order and OrderIndex disagree: encounter 200 has the lowest ID but
    // the highest index. Encounters 201 and 206 tie at 1, which makes the tie rule visible.
    // Encounter 204 names an instance that does not exist, and 205 and 206 have no
    // DungeonEncounterID.
    add_table(c, "JournalEncounter",
              "Name_lang:s Description_lang:s JournalInstanceID OrderIndex FirstSectionID DungeonEncounterID UiMapID "
              "Map:f2 MapDisplayConditionID")
        .row(200, {{"Name_lang", "Boss Two"}, {"JournalInstanceID", 51}, {"DungeonEncounterID", 1001},
                   {"OrderIndex", 2}, {"Map", F{0.25f, 0.75f}}, {"FirstSectionID", 300}})
        .row(201, {{"Name_lang", "Boss One"}, {"JournalInstanceID", 51}, {"DungeonEncounterID", 1002}, {"OrderIndex", 1}})
        .row(202, {{"Name_lang", "Zul Boss"}, {"JournalInstanceID", 50}, {"DungeonEncounterID", 1003}})
        .row(203, {{"Name_lang", "Lower"}, {"JournalInstanceID", 52}, {"DungeonEncounterID", 1004}})
        .row(204, {{"Name_lang", "Lost"}, {"JournalInstanceID", 99}, {"DungeonEncounterID", 1005}})
        .row(205, {{"Name_lang", "Not Real"}, {"JournalInstanceID", 51}})
        .row(206, {{"Name_lang", "Between"}, {"JournalInstanceID", 51}, {"OrderIndex", 1}});
    // Sorting by Expansion differs from sorting by ID: tier 4 comes first with -1, then 9 with 0,
    // then 3 and 5 tied at 1.
    add_table(c, "JournalTier", "Name_lang:s Expansion PlayerConditionID")
        .row(3, {{"Name_lang", "Three"}, {"Expansion", 1}})
        .row(4, {{"Name_lang", "Four"}, {"Expansion", -1}})
        .row(5, {{"Name_lang", "Five"}, {"Expansion", 1}})
        .row(9, {{"Name_lang", "Nine"}, {"Expansion", 0}});
    // By OrderIndex, tier 9 starts with instance 50, although its link row comes second. Instances
    // 51 and 49 tie at 1, and 49 has no JournalInstance row. Instance 52 is linked to no tier.
    add_table(c, "JournalTierXInstance", "JournalTierID JournalInstanceID OrderIndex")
        .row(1, {{"JournalTierID", 9}, {"JournalInstanceID", 51}, {"OrderIndex", 1}})
        .row(2, {{"JournalTierID", 9}, {"JournalInstanceID", 50}, {"OrderIndex", 0}})
        .row(3, {{"JournalTierID", 9}, {"JournalInstanceID", 49}, {"OrderIndex", 1}});
    // Instances 50 and 52 share map 1000, while 51 is on map 1001, so the two instance types both
    // occur.
    add_table(c, "Map", "InstanceType").row(1000, {{"InstanceType", 2}}).row(1001, {{"InstanceType", 1}});
    // Map 1000 lists 23, 2, 23, 1: unsorted and with a repeat, so sorting and removing duplicates
    // both change the result. Map 1001 has no rows.
    add_table(c, "MapDifficulty", "MapID DifficultyID")
        .row(1, {{"MapID", 1000}, {"DifficultyID", 23}})
        .row(2, {{"MapID", 1000}, {"DifficultyID", 2}})
        .row(3, {{"MapID", 1000}, {"DifficultyID", 23}})
        .row(4, {{"MapID", 1000}, {"DifficultyID", 1}});
    // Encounter 200 lists 16, 14, 16, again unsorted with one repeat.
    add_table(c, "JournalEncounterXDifficulty", "JournalEncounterID DifficultyID")
        .row(1, {{"JournalEncounterID", 200}, {"DifficultyID", 16}})
        .row(2, {{"JournalEncounterID", 200}, {"DifficultyID", 14}})
        .row(3, {{"JournalEncounterID", 200}, {"DifficultyID", 16}});
    // The creature with the lowest row ID has OrderIndex 2 and sorts last; the other two tie at 0,
    // leaving their order to the tie rule.
    add_table(c, "JournalEncounterCreature",
              "JournalEncounterID CreatureDisplayInfoID OrderIndex FileDataID Name_lang:s Description_lang:s "
              "UiModelSceneID")
        .row(1, {{"JournalEncounterID", 200}, {"OrderIndex", 2}, {"Name_lang", "Add"}})
        .row(2, {{"JournalEncounterID", 200}, {"Name_lang", "Boss"}, {"CreatureDisplayInfoID", 4242}})
        .row(3, {{"JournalEncounterID", 200}, {"Name_lang", "Pet"}});
    // Encounter 200 starts at section 300, whose first child 301 points back to it as parent.
    // Neither has a next sibling, so the walk ends there. Section 301 has a spell but no title.
    add_table(c, "JournalEncounterSection",
              "JournalEncounterID NextSiblingSectionID FirstChildSectionID ParentSectionID Type Flags IconFlags "
              "Title_lang:s BodyText_lang:s IconCreatureDisplayInfoID SpellID IconFileDataID UiModelSceneID")
        .row(300, {{"JournalEncounterID", 200}, {"Type", -1}, {"Title_lang", "Overview"}, {"FirstChildSectionID", 301}})
        .row(301, {{"JournalEncounterID", 200}, {"ParentSectionID", 300}, {"SpellID", 133}});
    // Section 300 lists difficulty 5 before 3, so row order and numeric order differ; section 301
    // has no entry.
    add_table(c, "JournalSectionXDifficulty", "JournalEncounterSectionID DifficultyID")
        .row(1, {{"JournalEncounterSectionID", 300}, {"DifficultyID", 5}})
        .row(2, {{"JournalEncounterSectionID", 300}, {"DifficultyID", 3}});

    // Achievements.
    add_table(c, "Achievement_Category", "Parent Name_lang:s Ui_order")
        .row(1, {{"Parent", -1}, {"Name_lang", "General"}})
        .row(2, {{"Parent", 1}, {"Name_lang", "Quests"}, {"Ui_order", 3}})
        .row(10, {{"Parent", 11}, {"Name_lang", "Loop A"}})
        .row(11, {{"Parent", 10}, {"Name_lang", "Loop B"}})
        .row(20, {{"Parent", -1}, {"Name_lang", "Guild"}});
    // Achievements 1000 and 1001 share criteria tree 500, so one tree leads to two owners.
    // Achievement 1002 is in category 10, whose parent chain runs 10, 11, 10 and never reaches -1;
    // a walk upward has to stop by itself. Both achievements of category 20 have flag 0x4000 set.
    add_table(c, "Achievement",
              "Title_lang:s Description_lang:s Reward_lang:s Flags Faction Category Points Ui_order IconFileID "
              "Supercedes Criteria_tree")
        .row(1000, {{"Title_lang", "First"}, {"Category", 2}, {"Points", 10}, {"Criteria_tree", 500}, {"Faction", -1}})
        .row(1001, {{"Title_lang", "Shared"}, {"Category", 2}, {"Criteria_tree", 500}, {"Supercedes", 1000}})
        .row(1002, {{"Title_lang", "Empty"}, {"Category", 10}})
        .row(1003, {{"Title_lang", "Guild One"}, {"Category", 20}, {"Flags", 0x4000}})
        .row(1004, {{"Title_lang", "Guild Two"}, {"Category", 20}, {"Flags", 0x4000}});
    // The children of 500 sort by OrderIndex as 20, 14, 9, 11, nearly the reverse of ID order,
    // with 9 and 11 tied at 2. Child 20 names criteria 99, which has no row. The amount is shifted
    // as a 64-bit value because 1 << 33 does not fit an int.
    add_table(c, "CriteriaTree", "CriteriaID Amount:l Parent Flags Description_lang:s OrderIndex")
        .row(500, {{"Description_lang", "Root"}})
        .row(9, {{"Parent", 500}, {"OrderIndex", 2}, {"CriteriaID", 7}, {"Description_lang", "Nine"}})
        .row(11, {{"Parent", 500}, {"OrderIndex", 2}, {"Amount", std::int64_t{1} << 33}})
        .row(14, {{"Parent", 500}, {"OrderIndex", 0}, {"Flags", 2}})
        .row(20, {{"Parent", 500}, {"OrderIndex", -1}, {"CriteriaID", 99}});
    // The asset 1 << 40 has a low word of 0, so a reader that kept 32 bits would return 0 here.
    add_table(c, "Criteria", "Type Asset:l").row(7, {{"Type", 27}, {"Asset", std::int64_t{1} << 40}});

    // Global colours, classes and strings.
    add_table(c, "GlobalColor", "LuaConstantName:s Color")
        .row(2, {{"Color", 7}})
        .row(5, {{"LuaConstantName", "A"}, {"Color", 1}})
        .row(9, {{"LuaConstantName", "A"}, {"Color", 3}})
        .row(12, {{"LuaConstantName", "ITEM_EPIC_COLOR"}, {"Color", std::int64_t{0xffa335ee}}})
        .encrypted_sections = 2;
    // The colour parts 300 and -5 lie outside 0 to 255 on either side, while 10 is within it.
    // Class 3 has no file name, classes 4 and 8 have different single flag bits set, and the IDs
    // jump from 4 to 8. The file names mix lower case and capitals.
    add_table(c, "ChrClasses",
              "Filename:s Name_lang:s Name_female_lang:s Name_male_lang:s ClassColorR ClassColorG ClassColorB "
              "DisplayPower DefaultSpec Flags")
        .row(1, {{"Filename", "warrior"}, {"Name_lang", "Warrior"}, {"ClassColorR", 300}, {"ClassColorG", -5},
                 {"ClassColorB", 10}, {"DisplayPower", -1}, {"DefaultSpec", 71}})
        .row(2, {{"Filename", "deathknight"}, {"Name_lang", "Death Knight"}})
        .row(3, {{"Name_lang", "No File"}})
        .row(4, {{"Filename", "hidden"}, {"Flags", 0x10000}})
        .row(8, {{"Filename", "Mage"}, {"Name_lang", "Mage"}, {"Flags", 0x20000}});
    // Flag bit 1 is set in every row except 7, which has just bit 2; row 4 has both. Tag ESCAPED
    // occurs twice with different texts, and rows 9 and 10 share one text under two tags. The
    // doubled backslashes are C++ escapes, so the table holds A\65B\n\% with the backslashes still
    // to be resolved. Expansion names include a lone "The" and one with a hyphen.
    add_table(c, "GlobalStrings", "BaseTag:s TagText_lang:s Flags")
        .row(1, {{"BaseTag", "EXPANSION_NAME0"}, {"TagText_lang", "Origins"}, {"Flags", 1}})
        .row(2, {{"BaseTag", "EXPANSION_NAME1"}, {"TagText_lang", "The Second Tide"}, {"Flags", 1}})
        .row(3, {{"BaseTag", "EXPANSION_NAME2"}, {"TagText_lang", "Rise of the Old Kings"}, {"Flags", 1}})
        .row(4, {{"BaseTag", "EXPANSION_NAME3"}, {"TagText_lang", "Sky-Forged Isles"}, {"Flags", 3}})
        .row(5, {{"BaseTag", "EXPANSION_NAME4"}, {"TagText_lang", "Season 2"}, {"Flags", 1}})
        .row(6, {{"BaseTag", "EXPANSION_NAME5"}, {"TagText_lang", "The"}, {"Flags", 1}})
        .row(7, {{"BaseTag", "EXPANSION_NAME6"}, {"TagText_lang", "Hidden"}, {"Flags", 2}})
        .row(8, {{"BaseTag", "ESCAPED"}, {"TagText_lang", "A\\65B\\n\\%"}, {"Flags", 1}})
        .row(9, {{"BaseTag", "SPELL_STAT1_NAME"}, {"TagText_lang", "Strength"}, {"Flags", 1}})
        .row(10, {{"BaseTag", "ITEM_MOD_STRENGTH_SHORT"}, {"TagText_lang", "Strength"}, {"Flags", 1}})
        .row(11, {{"BaseTag", "ESCAPED"}, {"TagText_lang", "second"}, {"Flags", 1}});

    // Maps.
    add_table(c, "UiMap",
              "Name_lang:s ParentUiMapID Flags System Type BkgAtlasID HelpTextPosition MapArtZoneTextPosition")
        .row(1, {{"Name_lang", "World"}, {"ParentUiMapID", -1}, {"Type", 1}})
        .row(10, {{"Name_lang", "Continent"}, {"ParentUiMapID", 1}, {"Type", 2}})
        .row(11, {{"Name_lang", "Zone A"}, {"ParentUiMapID", 10}, {"Type", 3}, {"BkgAtlasID", 1}})
        .row(12, {{"Name_lang", "Zone B"}, {"ParentUiMapID", 10}, {"Type", 3}, {"BkgAtlasID", -3}})
        .row(13, {{"Name_lang", "Cave"}, {"ParentUiMapID", 11}, {"Type", -1}})
        .row(14, {{"Name_lang", "Loop A"}, {"ParentUiMapID", 15}, {"Type", 4}})
        .row(15, {{"Name_lang", "Loop B"}, {"ParentUiMapID", 14}, {"Type", 4}});
    // Map 11 has two arts, and art 101 serves three maps: 10, 11 and 12. The link to map 12 is the
    // one with a phase.
    add_table(c, "UiMapXMapArt", "PhaseID UiMapArtID UiMapID")
        .row(1, {{"UiMapArtID", 100}, {"UiMapID", 11}})
        .row(2, {{"UiMapArtID", 101}, {"UiMapID", 11}})
        .row(3, {{"PhaseID", 5}, {"UiMapArtID", 101}, {"UiMapID", 12}})
        .row(4, {{"UiMapArtID", 101}, {"UiMapID", 10}});
    // Both arts use style 7, so the layers below apply to either. Art 100 gives its highlight as
    // an atlas, art 101 as a file.
    add_table(c, "UiMapArt", "UiMapArtStyleID HighlightFileDataID HighlightAtlasID")
        .row(100, {{"UiMapArtStyleID", 7}, {"HighlightAtlasID", 1}})
        .row(101, {{"UiMapArtStyleID", 7}, {"HighlightFileDataID", 9}});
    // Layer indexes run 2, 0, 1 by row ID, so layers come out wrong unless sorted by LayerIndex.
    add_table(c, "UiMapArtStyleLayer",
              "LayerIndex LayerWidth LayerHeight TileWidth TileHeight MinScale:f MaxScale:f AdditionalZoomSteps "
              "UiMapArtStyleID")
        .row(1, {{"LayerIndex", 2}, {"UiMapArtStyleID", 7}, {"MinScale", 0.5f}})
        .row(2, {{"LayerIndex", 0}, {"UiMapArtStyleID", 7}, {"LayerWidth", 1002}, {"TileWidth", 256}})
        .row(3, {{"LayerIndex", 1}, {"UiMapArtStyleID", 7}, {"AdditionalZoomSteps", -1}});
    // Stored by ID, the tiles of art 100 give files 7, 9, 8; sorted by row and then column they
    // give 8, 9, 7. Tile 4 belongs to an art that does not exist.
    add_table(c, "UiMapArtTile", "RowIndex ColIndex LayerIndex FileDataID UiMapArtID")
        .row(1, {{"RowIndex", 1}, {"FileDataID", 7}, {"UiMapArtID", 100}})
        .row(2, {{"ColIndex", 1}, {"FileDataID", 9}, {"UiMapArtID", 100}})
        .row(3, {{"FileDataID", 8}, {"UiMapArtID", 100}})
        .row(4, {{"FileDataID", 6}, {"UiMapArtID", 999}});

    // Widget sets and model scenes.
    add_table(c, "UiWidgetSet", "LayoutDirection VerticalPadding").row(1, {{"LayoutDirection", 1}, {"VerticalPadding", 5}});
    // The flag sits above bit 31, so it is lost unless the column is read as 64 bits.
    add_table(c, "UiModelScene", "UiSystemType Flags:l").row(4, {{"UiSystemType", 2}, {"Flags", std::int64_t{1} << 40}});
    // By ID, scene 4 holds actors 12, 25 and 30, with display IDs -1, 1 and 0. That covers a
    // negative link, a real one and an omitted one. Actor 31 belongs to scene 99, which has no
    // row.
    add_table(c, "UiModelSceneActor",
              "ScriptTag:s Position:f3 UiModelSceneID Flags:l UiModelSceneActorDisplayID OrientationYaw:f "
              "OrientationPitch:f OrientationRoll:f NormalizedScale:f")
        .row(30, {{"UiModelSceneID", 4}})
        .row(12, {{"UiModelSceneID", 4}, {"ScriptTag", "pet"}, {"Position", F{1.0f, 2.0f, 3.0f}},
                  {"UiModelSceneActorDisplayID", -1}, {"OrientationYaw", 1.5f}})
        .row(25, {{"UiModelSceneID", 4}, {"UiModelSceneActorDisplayID", 1}})
        .row(31, {{"UiModelSceneID", 99}});
    // Used by actor 25. AnimSpeed is left out and so reads as 0, not 1.
    add_table(c, "UiModelSceneActorDisplay", "AnimationID SequenceVariation AnimKitID SpellVisualKitID Alpha:f Scale:f AnimSpeed:f")
        .row(1, {{"AnimationID", 60}, {"Alpha", 0.5f}, {"Scale", 2.0f}});
    // Camera 40 has an array of three different values, so a swapped axis would show, and a
    // negative type. Camera 41 belongs to the absent scene 99.
    add_table(c, "UiModelSceneCamera",
              "ScriptTag:s Target:f3 ZoomedTargetOffset:f3 UiModelSceneID Flags:l CameraType Yaw:f Pitch:f Roll:f "
              "ZoomedYawOffset:f ZoomedPitchOffset:f ZoomedRollOffset:f ZoomDistance:f MinZoomDistance:f "
              "MaxZoomDistance:f")
        .row(40, {{"UiModelSceneID", 4}, {"CameraType", -1}, {"Target", F{1.0f, 2.0f, 3.0f}}, {"ZoomDistance", 8.0f}})
        .row(41, {{"UiModelSceneID", 99}});

    // Housing and currencies.
    add_table(c, "DecorCategory", "Name_lang:s UiTextureAtlasElementID OrderIndex")
        .row(1, {{"Name_lang", "Seating"}, {"UiTextureAtlasElementID", 1}, {"OrderIndex", -1}})
        .row(2, {{"Name_lang", "Lights"}, {"UiTextureAtlasElementID", 2}});
    // The category -4 matches no row and shows whether a negative link survives as a signed
    // number.
    add_table(c, "DecorSubcategory", "Name_lang:s UiTextureAtlasElementID DecorCategoryID OrderIndex")
        .row(1, {{"Name_lang", "Chairs"}, {"DecorCategoryID", -4}});
    // The highest level, 7, is in the middle row, so taking the last row would give 5.
    add_table(c, "HouseLevelData", "Level").row(1, {{"Level", 3}}).row(2, {{"Level", 7}}).row(3, {{"Level", 5}});
    // Flags is an array of two integers, 5 and 9, so its elements can be told apart. MaxQty and
    // Quality are -1.
    add_table(c, "CurrencyTypes",
              "Name_lang:s Description_lang:s InventoryIconFileID MaxQty MaxEarnablePerWeek Quality MaxQtyWorldStateID "
              "RechargingAmountPerCycle RechargingCycleDurationMS WarbondTransferPercentage:f Flags:i2")
        .row(1, {{"Name_lang", "Gold Coin"}, {"MaxQty", -1}, {"Quality", -1}, {"Flags", I{5, 9}},
                 {"WarbondTransferPercentage", 0.5f}, {"InventoryIconFileID", 1001}});

    // Spell flyouts and item kinds.
    add_table(c, "SpellFlyout", "Name_lang:s Description_lang:s SpellIconFileID")
        .row(1, {{"Name_lang", "Portals"}, {"SpellIconFileID", 55}})
        .row(3, {{"SpellIconFileID", -1}});
    // By slot, flyout 1 gives spells 5, 10, 10, 20, 30: the slot -1 sorts first, and rows 2 and 7
    // are the same entry twice. Rows 5 and 6 name flyouts 0 and 2, neither of which has a
    // SpellFlyout row.
    add_table(c, "SpellFlyoutItem", "SpellFlyoutID SpellID Slot")
        .row(1, {{"SpellFlyoutID", 1}, {"SpellID", 30}, {"Slot", 3}})
        .row(2, {{"SpellFlyoutID", 1}, {"SpellID", 10}, {"Slot", 1}})
        .row(3, {{"SpellFlyoutID", 1}, {"SpellID", 20}, {"Slot", 2}})
        .row(4, {{"SpellFlyoutID", 1}, {"SpellID", 5}, {"Slot", -1}})
        .row(5, {{"SpellFlyoutID", 0}, {"SpellID", 1}})
        .row(6, {{"SpellFlyoutID", 2}, {"SpellID", 2}})
        .row(7, {{"SpellFlyoutID", 1}, {"SpellID", 10}, {"Slot", 1}});
    // Only the first row names an item that exists; the 0 and the -5 are there for code that
    // collects item IDs.
    add_table(c, "AzeriteEmpoweredItem", "ItemID").row(1, {{"ItemID", 100}}).row(2, {{"ItemID", 0}}).row(3, {{"ItemID", -5}});
    add_table(c, "SoulbindConduitItem", "ItemID").row(1, {{"ItemID", 200}});
    // Item 300 is listed twice, so a set and a list built from this table differ in size.
    add_table(c, "CraftingReagentQuality", "ItemID").row(1, {{"ItemID", 300}}).row(2, {{"ItemID", 300}});
    // Quality 2 points to atlas set 99, which has no row, while quality 1 has a complete chain.
    add_table(c, "CraftingQuality", "QualityTier CraftingQualityAtlasSetID")
        .row(1, {{"QualityTier", 1}, {"CraftingQualityAtlasSetID", 1}})
        .row(2, {{"QualityTier", 2}, {"CraftingQualityAtlasSetID", 99}});
    // Two of the twelve columns are filled, with different values, and the rest are 0, so mixed-up
    // columns would show.
    add_table(c, "CraftingQualityAtlasSet",
              "Icon IconSmall IconInv IconMixedInv AppearFlipbook DissolveFlipbook BarBG BarHighlight BarBGCap "
              "BarFillFlipbook IconChat IconQuestObjective")
        .row(1, {{"Icon", 3}, {"IconChat", 1}});

    // Character customization.
    add_table(c, "ChrRaceXChrModel", "ChrModelID ChrRacesID Sex")
        .row(5, {{"ChrModelID", 10}, {"ChrRacesID", 1}})
        .row(9, {{"ChrModelID", 20}, {"ChrRacesID", 1}})
        .row(10, {{"ChrModelID", 30}, {"ChrRacesID", 1}, {"Sex", 300}})
        .row(11, {{"ChrModelID", 40}, {"ChrRacesID", 2}, {"Sex", -1}});
    // Bit 0 is a real value for race 1 yet looks the same as an omitted cell, whereas race 2 has
    // -1. Languages 7 and 1 have rows in Languages; race 3 has -1 and no client name.
    add_table(c, "ChrRaces", "PlayableRaceBit ClientFileString:s Alliance BaseLanguage")
        .row(1, {{"PlayableRaceBit", 0}, {"ClientFileString", "Human"}, {"Alliance", 0}, {"BaseLanguage", 7}})
        .row(2, {{"PlayableRaceBit", -1}, {"ClientFileString", "Orc"}, {"Alliance", 1}, {"BaseLanguage", 1}})
        .row(3, {{"PlayableRaceBit", 5}, {"BaseLanguage", -1}});
    // Both categories have OrderIndex 0, so nothing but the tie rule orders them. Flags 3 and 2
    // differ in the lowest bit.
    add_table(c, "ChrCustomizationCategory",
              "CategoryName_lang:s CustomizeIcon CustomizeIconSelected OrderIndex CameraZoomLevel Flags "
              "SpellShapeshiftFormID CameraDistanceOffset:f")
        .row(1, {{"CategoryName_lang", "Face"}, {"CustomizeIcon", 1}, {"CustomizeIconSelected", 2}, {"Flags", 3},
                 {"CameraDistanceOffset", 0.25f}})
        .row(2, {{"CategoryName_lang", "Body"}, {"CustomizeIcon", -7}, {"Flags", 2}});
    // Declared as 30, 40, 20 but stored as 20, 30, 40. By SecondaryOrderIndex, option 40 comes
    // first with -1, and 20 and 30 tie at 5 within category 1. Option 20 names requirement 1.
    add_table(c, "ChrCustomizationOption",
              "Name_lang:s ChrModelID ChrCustomizationCategoryID SecondaryOrderIndex OptionType Requirement")
        .row(30, {{"Name_lang", "Hair"}, {"ChrModelID", 10}, {"ChrCustomizationCategoryID", 1}, {"SecondaryOrderIndex", 5}})
        .row(40, {{"Name_lang", "Skin"}, {"ChrModelID", 10}, {"ChrCustomizationCategoryID", 2}, {"SecondaryOrderIndex", -1}})
        .row(20, {{"Name_lang", "Eyes"}, {"ChrModelID", 10}, {"ChrCustomizationCategoryID", 1}, {"SecondaryOrderIndex", 5},
                  {"Requirement", 1}});
    // By UiOrderIndex, option 20 has choices 2, 3, 1. Choice 2 has two different swatch colours,
    // choice 3 a negative visibility requirement, and choice 4 belongs to an option that does not
    // exist.
    add_table(c, "ChrCustomizationChoice",
              "Name_lang:s ChrCustomizationOptionID ChrCustomizationReqID ChrCustomizationVisReqID UiOrderIndex "
              "SwatchColor:i2 SoundKitID")
        .row(1, {{"ChrCustomizationOptionID", 20}, {"UiOrderIndex", 2}, {"Name_lang", "Blue"}})
        .row(2, {{"ChrCustomizationOptionID", 20}, {"UiOrderIndex", 0}, {"SwatchColor", I{0xff0000, 0x00ff00}}})
        .row(3, {{"ChrCustomizationOptionID", 20}, {"UiOrderIndex", 1}, {"ChrCustomizationVisReqID", -1}})
        .row(4, {{"ChrCustomizationOptionID", 77}});
    // RaceMasks is two 32-bit words, of which row 1 sets the lowest bit of the first. Row 2 leaves
    // its masks out, so both words are 0.
    add_table(c, "ChrCustomizationReq",
              "ReqType ClassMask RegionGroupMask ReqAchievementID ReqQuestID OverrideArchive "
              "ReqItemModifiedAppearanceID RaceMasks:i2")
        .row(1, {{"ReqType", 1}, {"ClassMask", 4}, {"RaceMasks", I{1, 0}}, {"OverrideArchive", -1}})
        .row(2, {{"ReqType", 1}});

    // Map groups, overlays and links.
    add_table(c, "UiMapGroupMember", "Name_lang:s UiMapGroupID UiMapID FloorIndex RelativeHeightIndex")
        .row(1, {{"UiMapGroupID", 7}, {"UiMapID", 11}, {"FloorIndex", 2}, {"Name_lang", "Top"}})
        .row(2, {{"UiMapGroupID", 7}, {"UiMapID", 12}, {"FloorIndex", 0}})
        .row(3, {{"UiMapGroupID", 7}, {"UiMapID", 13}, {"FloorIndex", 1}})
        .row(4, {{"UiMapGroupID", 7}, {"UiMapID", 14}, {"FloorIndex", -1}})
        .row(5, {{"UiMapGroupID", 3}, {"UiMapID", 11}})
        .row(6, {{"UiMapGroupID", -2}, {"UiMapID", 15}});
    // Overlay 1 lies on art 100 with a negative offset, which must stay signed; overlay 2 has an
    // art ID that matches nothing.
    add_table(c, "WorldMapOverlay",
              "UiMapArtID TextureWidth TextureHeight OffsetX OffsetY HitRectTop HitRectBottom HitRectLeft HitRectRight "
              "PlayerConditionID Flags")
        .row(1, {{"UiMapArtID", 100}, {"TextureWidth", 256}, {"OffsetX", -3}})
        .row(2, {{"UiMapArtID", -1}});
    // Tiles 1 to 3 repeat the arrangement of UiMapArtTile, so row and column order again gives
    // files 8, 9, 7. Tile 4 has row -1 and sorts ahead of them, and tile 5 belongs to an overlay
    // that does not exist.
    add_table(c, "WorldMapOverlayTile", "RowIndex ColIndex LayerIndex FileDataID WorldMapOverlayID")
        .row(1, {{"RowIndex", 1}, {"FileDataID", 7}, {"WorldMapOverlayID", 1}})
        .row(2, {{"ColIndex", 1}, {"FileDataID", 9}, {"WorldMapOverlayID", 1}})
        .row(3, {{"FileDataID", 8}, {"WorldMapOverlayID", 1}})
        .row(4, {{"RowIndex", -1}, {"FileDataID", 4}, {"WorldMapOverlayID", 1}})
        .row(5, {{"FileDataID", 3}, {"WorldMapOverlayID", 50}});
    // Three links join the same parent and child. By OrderIndex, 20 and 30 tie at 1 and precede
    // 10, the lowest ID. Link 30 alone has a rectangle, with four different numbers so that
    // mixed-up corners would show.
    add_table(c, "UiMapLink",
              "UiMin:f2 UiMax:f2 ParentUiMapID OrderIndex ChildUiMapID PlayerConditionID OverrideHighlightFdID "
              "OverrideHighlightAtlasID")
        .row(10, {{"ParentUiMapID", 1}, {"OrderIndex", 3}, {"ChildUiMapID", 10}})
        .row(30, {{"ParentUiMapID", 1}, {"OrderIndex", 1}, {"ChildUiMapID", 10}, {"OverrideHighlightAtlasID", 1},
                  {"UiMin", F{0.1f, 0.2f}}, {"UiMax", F{0.3f, 0.4f}}})
        .row(20, {{"ParentUiMapID", 1}, {"OrderIndex", 1}, {"ChildUiMapID", 10}});

    // Dungeon entrances and fog.
    add_table(c, "JournalInstanceEntrance", "Position:f3 MapID AreaTableID Faction JournalInstanceID")
        .row(1, {{"Position", F{50.0f, 50.0f, 0.0f}}, {"AreaTableID", 5}, {"Faction", -1}, {"JournalInstanceID", 50}})
        .row(2, {{"Position", F{500.0f, 500.0f, 0.0f}}, {"AreaTableID", 5}, {"JournalInstanceID", -5}});
    // With Region read as a minimum and then a maximum corner, the entrance at (50, 50) lies
    // inside all four regions and the one at (500, 500) just inside those of rows 3 and 4. For row
    // 1, 50 of 100 is halfway across. Rows 1 and 2 share map 11 but have different target
    // rectangles, and row 1 is tied to area 4. Row 4 names area 99, which has no row.
    add_table(c, "UiMapAssignment", "UiMin:f2 UiMax:f2 Region:f6 UiMapID MapID AreaID WMODoodadPlacementID WMOGroupID")
        .row(1, {{"UiMin", F{0.0f, 0.0f}}, {"UiMax", F{1.0f, 1.0f}}, {"Region", F{0, 0, -10, 100, 100, 10}},
                 {"UiMapID", 11}, {"AreaID", 4}})
        .row(2, {{"UiMin", F{0.5f, 0.5f}}, {"UiMax", F{1.0f, 1.0f}}, {"Region", F{0, 0, -10, 100, 100, 10}},
                 {"UiMapID", 11}})
        .row(3, {{"Region", F{0, 0, -10, 1000, 1000, 10}}, {"UiMapID", 10}})
        .row(4, {{"Region", F{0, 0, -10, 1000, 1000, 10}}, {"UiMapID", 12}, {"AreaID", 99}});
    // Areas 4 and 5 are each other's parent, so climbing from the entrances' area 5 reaches area 4
    // but never an end; the walk needs its own stop.
    add_table(c, "AreaTable", "ParentAreaID").row(5, {{"ParentAreaID", 4}}).row(4, {{"ParentAreaID", 5}});
    // Row 1 leads to visualization 1 and has a negative condition; row 2 has a negative map and no
    // visualization.
    add_table(c, "UiMapFogOfWar", "UiMapID PlayerConditionID UiMapFogOfWarVisID")
        .row(1, {{"UiMapID", 11}, {"PlayerConditionID", -3}, {"UiMapFogOfWarVisID", 1}})
        .row(2, {{"UiMapID", -3}});
    add_table(c, "UiMapFogOfWarVisualization", "BackgroundAtlasID MaskAtlasID MaskScalar:f")
        .row(1, {{"BackgroundAtlasID", 1}, {"MaskScalar", 0.5f}});

    // Journal loot, slots.
    add_table(c, "JournalEncounterItem",
              "JournalEncounterID ItemID FactionMask Flags DisplaySeasonID WorldStateExpressionID")
        .row(1, {{"JournalEncounterID", 200}, {"ItemID", 100}, {"FactionMask", -1}})
        .row(2, {{"JournalEncounterID", -1}, {"ItemID", -1}});
    // Loot row 1 lists 23, 2, 16, 16, unsorted with a repeat. Row 5 refers to loot row 99, which
    // does not exist.
    add_table(c, "JournalItemXDifficulty", "DifficultyID JournalEncounterItemID")
        .row(1, {{"DifficultyID", 23}, {"JournalEncounterItemID", 1}})
        .row(2, {{"DifficultyID", 2}, {"JournalEncounterItemID", 1}})
        .row(3, {{"DifficultyID", 16}, {"JournalEncounterItemID", 1}})
        .row(4, {{"DifficultyID", 16}, {"JournalEncounterItemID", 1}})
        .row(5, {{"DifficultyID", 14}, {"JournalEncounterItemID", 99}});
    // Slot 2 has neither button name nor icon, the case of a row with just a number.
    add_table(c, "PaperDollItemFrame", "ItemButtonName:s SlotNumber SlotIconFileID")
        .row(1, {{"ItemButtonName", "CharacterHeadSlot"}, {"SlotNumber", 1}, {"SlotIconFileID", 136516}})
        .row(2, {{"SlotNumber", 2}});
    // InventorySlotName is left empty while InventorySlotID is 1, the slot number of
    // CharacterHeadSlot above.
    add_table(c, "TransmogOutfitSlotInfo",
              "InventorySlotName:s TransmogOutfitSlotEnum Flags Field_12_0_0_64339_007 TransmogCollectionType "
              "OtherSlot InventorySlotID")
        .row(1, {{"TransmogOutfitSlotEnum", 3}, {"Field_12_0_0_64339_007", 1}, {"InventorySlotID", 1}});

    // Professions, specializations, languages, chat channels.
    add_table(c, "Profession", "SkillLineID ProfessionEnumValue")
        .row(1, {{"ProfessionEnumValue", 5}})
        .row(2, {{"SkillLineID", 171}, {"ProfessionEnumValue", 5}});
    // Spec 71 belongs to class 1, which names it as its default. Spec 72 has a class without a
    // row, and spec 73 has class 0, as an omitted cell would. The second mastery element is 0.
    add_table(c, "ChrSpecialization",
              "Name_lang:s FemaleName_lang:s Description_lang:s ClassID OrderIndex PetTalentType Role Flags "
              "SpellIconFileID PrimaryStatPriority MasterySpellID:i2")
        .row(71, {{"Name_lang", "Arms"}, {"ClassID", 1}, {"MasterySpellID", I{5, 0}}})
        .row(72, {{"Name_lang", "Stray"}, {"ClassID", 99}})
        .row(73, {{"Name_lang", "Ferocity"}, {"ClassID", 0}});
    // Row 3 has an empty name and the IDs have gaps, so row position cannot stand in for the ID.
    add_table(c, "Languages", "Name_lang:s").row(1, {{"Name_lang", "Orcish"}}).row(3, {}).row(7, {{"Name_lang", "Common"}});
    add_table(c, "ChatChannels", "Shortcut_lang:s").row(1, {{"Shortcut_lang", "General"}}).row(2, {});

    // Battle pets.
    add_table(c, "BattlePetState", "LuaName:s").row(1, {{"LuaName", "Stat_Power"}}).row(2, {});
    // A negative scene beside a positive one in the same row.
    add_table(c, "BattlePetSpecies", "CardUIModelSceneID LoadoutUIModelSceneID")
        .row(1, {{"CardUIModelSceneID", -1}, {"LoadoutUIModelSceneID", 5}});
    add_table(c, "BattlePetAbility", "Name_lang:s IconFileDataID PetTypeEnum")
        .row(1, {{"Name_lang", "Bite"}, {"IconFileDataID", 10}, {"PetTypeEnum", 1}})
        .row(2, {{"PetTypeEnum", -1}});
    // Each slot from 0 to 2 has two abilities. In slot 2 the lower row ID has the higher level, 20
    // against 4, so sorting by level changes the order there. Row 7 has species 0, row 8 a
    // negative ability, and row 9 a negative level and slot.
    add_table(c, "BattlePetSpeciesXAbility", "BattlePetAbilityID BattlePetSpeciesID RequiredLevel SlotEnum")
        .row(1, {{"BattlePetAbilityID", 11}, {"BattlePetSpeciesID", 1}, {"RequiredLevel", 1}, {"SlotEnum", 0}})
        .row(2, {{"BattlePetAbilityID", 12}, {"BattlePetSpeciesID", 1}, {"RequiredLevel", 10}, {"SlotEnum", 0}})
        .row(3, {{"BattlePetAbilityID", 21}, {"BattlePetSpeciesID", 1}, {"RequiredLevel", 2}, {"SlotEnum", 1}})
        .row(4, {{"BattlePetAbilityID", 22}, {"BattlePetSpeciesID", 1}, {"RequiredLevel", 15}, {"SlotEnum", 1}})
        .row(5, {{"BattlePetAbilityID", 32}, {"BattlePetSpeciesID", 1}, {"RequiredLevel", 20}, {"SlotEnum", 2}})
        .row(6, {{"BattlePetAbilityID", 31}, {"BattlePetSpeciesID", 1}, {"RequiredLevel", 4}, {"SlotEnum", 2}})
        .row(7, {{"BattlePetAbilityID", 1}, {"BattlePetSpeciesID", 0}})
        .row(8, {{"BattlePetAbilityID", -1}, {"BattlePetSpeciesID", 1}})
        .row(9, {{"BattlePetAbilityID", 40}, {"BattlePetSpeciesID", 1}, {"RequiredLevel", -1}, {"SlotEnum", -2}});
    // Returned by value, so a caller can add tables or change rows before writing without
    // affecting another caller.
    return c;
}

}  // namespace skv::test
