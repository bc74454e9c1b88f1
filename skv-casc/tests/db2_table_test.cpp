#include "skv/casc/db2_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "casc_test_support.h"
#include "db2_test_support.h"
#include "skv/casc/casc_builder.h"
#include "skv/casc/casc_storage.h"
#include "skv/casc/definition_source.h"

namespace skv {
namespace {

using test::Db2FileSpec;
using test::Db2SectionSpec;
using test::Db2StorageSpec;
using test::put_u16;
using test::put_u32;
using test::write_db2;

DbdLayout layout_of(std::string_view text) {
    auto layouts = parse_dbd_definition(text);
    EXPECT_TRUE(layouts.has_value()) << (layouts ? "" : layouts.error().text());
    return layouts->front();
}

constexpr std::string_view kSpellDbd =
    "COLUMNS\n"
    "int ID\n"
    "locstring Name_lang\n"
    "int Flags\n"
    "float Pos\n"
    "\n"
    "LAYOUT 12345678\n"
    "$id$ID<32>\n"
    "Name_lang\n"
    "Flags<u16>\n"
    "Pos[3]\n";

constexpr std::uint32_t kSpellRecordSize = 22;

void put_f32(Bytes& out, float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    put_u32(out, bits);
}

// A record of the spell layout; the name is an offset into the joined
// string tables, relative to the field's own place as the format stores it.
Bytes spell_record(std::uint32_t id, std::uint32_t global_index, std::uint32_t total, std::optional<std::uint32_t> string_at,
                   std::uint16_t flags, float x) {
    Bytes r;
    put_u32(r, id);
    const std::uint32_t raw =
        string_at ? *string_at + total * kSpellRecordSize - (global_index * kSpellRecordSize + 4) : 0;
    put_u32(r, raw);
    put_u16(r, flags);
    put_f32(r, x);
    put_f32(r, x + 1);
    put_f32(r, x + 2);
    return r;
}

Db2FileSpec spell_file(char format) {
    Db2FileSpec spec;
    spec.format = format;
    spec.record_size = kSpellRecordSize;
    spec.fields = {{0, 32}, {32, 32}, {64, 16}, {80, 96}};
    Db2SectionSpec section;
    section.strings = test::bytes_of(std::string("Fireball\0Frost\0", 15));
    section.records = {spell_record(7, 0, 3, 0, 3, 1.0f), spell_record(9, 1, 3, 9, 0xFFFF, 4.0f),
                       spell_record(12, 2, 3, std::nullopt, 0, 0.0f)};
    spec.sections = {section};
    return spec;
}

TEST(Db2Table, ReadsRequestedColumnsInRequestedOrderForEveryFormat) {
    for (char format : {'3', '4', '5'}) {
        SCOPED_TRACE(format);
        const Bytes file = write_db2(spell_file(format));
        auto table = parse_db2(file, layout_of(kSpellDbd), {"Name_lang", "ID", "Pos", "Flags"});
        ASSERT_TRUE(table) << table.error().text();
        EXPECT_EQ(table->columns, (std::vector<std::string>{"Name_lang", "ID", "Pos", "Flags"}));
        EXPECT_EQ(table->layout_hash, 0x12345678u);
        ASSERT_EQ(table->rows.size(), 3u);
        EXPECT_EQ(db2_row_str(*table, 7, "Name_lang"), "Fireball");
        EXPECT_EQ(db2_row_str(*table, 9, "Name_lang"), "Frost");
        EXPECT_EQ(db2_row_str(*table, 12, "Name_lang"), "");  // raw value 0
        EXPECT_EQ(db2_row_int(*table, 9, "ID"), 9);
        EXPECT_EQ(db2_row_int(*table, 9, "Flags"), 0xFFFF);  // unsigned 16 bits
        const Db2Value* pos = db2_row_value(*table, 9, "Pos");
        ASSERT_NE(pos, nullptr);
        EXPECT_EQ(std::get<std::vector<float>>(*pos), (std::vector<float>{4.0f, 5.0f, 6.0f}));
    }
}

TEST(Db2Table, HeaderRefusesOtherMagicsAndReportsTruncation) {
    EXPECT_EQ(parse_db2_header(test::bytes_of("WDC2....")).error().text(),
              "Invalid DB2 magic header (expected WDC4 or WDC5)");
    EXPECT_EQ(parse_db2_header(test::bytes_of("WD")).error().kind, CascErrorKind::BadDb2Magic);
    EXPECT_EQ(parse_db2_header(test::bytes_of("WDC4abcdefgh")).error().text(), "Invalid DB2 file: truncated at 12");
    Bytes wdc5 = write_db2(spell_file('5'));
    auto header = parse_db2_header(wdc5);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->format, 5);
    EXPECT_EQ(header->record_size, kSpellRecordSize);
    EXPECT_EQ(header->end_offset, 136u + 68u);
}

TEST(Db2Table, GettersAnswerNoneForOtherKindsAndMissingRows) {
    const Bytes file = write_db2(spell_file('4'));
    auto table = parse_db2(file, layout_of(kSpellDbd), {"Pos", "ID"});
    ASSERT_TRUE(table);
    EXPECT_EQ(db2_row_int(*table, 7, "Pos"), std::nullopt);  // a FloatArray
    EXPECT_EQ(db2_row_str(*table, 7, "ID"), std::nullopt);
    EXPECT_EQ(db2_row_int(*table, 8, "ID"), std::nullopt);
    EXPECT_EQ(db2_row_int(*table, 7, "id"), std::nullopt);  // case-sensitive
    EXPECT_EQ(db2_row_value(*table, 7, "Flags"), nullptr);  // not requested
}

TEST(Db2Table, UnknownColumnAndInlineCountMismatchAreErrors) {
    const Bytes file = write_db2(spell_file('4'));
    EXPECT_EQ(parse_db2(file, layout_of(kSpellDbd), {"Nope"}).error().text(),
              "DB2 definition problem: no column 'Nope' in this layout");
    DbdLayout short_layout = layout_of(kSpellDbd);
    short_layout.fields.pop_back();
    EXPECT_EQ(parse_db2(file, short_layout, {"ID"}).error().text(),
              "Invalid DB2 file: definition has 3 inline columns but the file stores 4 fields");
}

constexpr std::string_view kCopyDbd =
    "COLUMNS\n"
    "int ID\n"
    "int Value\n"
    "int Parent\n"
    "\n"
    "LAYOUT 12345678\n"
    "$noninline,id$ID<32>\n"
    "Value<32>\n"
    "$noninline,relation$Parent<32>\n";

TEST(Db2Table, NonInlineIdCopyTableAndRelationships) {
    Db2FileSpec spec;
    spec.record_size = 4;
    spec.flags = 0x4;
    spec.fields = {{0, 32}};
    Db2SectionSpec section;
    section.records = {test::u32_record({11}), test::u32_record({22})};
    section.ids = {100, 101};
    section.copies = {{200, 100}, {300, 999}};
    section.relations = {{55, 1}};
    spec.sections = {section};
    const Bytes file = write_db2(spec);
    auto table = parse_db2(file, layout_of(kCopyDbd), {"ID", "Value", "Parent"});
    ASSERT_TRUE(table) << table.error().text();
    ASSERT_EQ(table->rows.size(), 3u);  // 300's source does not exist
    EXPECT_EQ(db2_row_int(*table, 100, "ID"), 100);
    EXPECT_EQ(db2_row_int(*table, 100, "Parent"), 0);
    EXPECT_EQ(db2_row_int(*table, 101, "Parent"), 55);
    EXPECT_EQ(db2_row_int(*table, 200, "ID"), 200);
    EXPECT_EQ(db2_row_int(*table, 200, "Value"), 11);
}

TEST(Db2Table, StorageTypesDecodeBitPackedPalletAndCommonValues) {
    constexpr std::string_view dbd =
        "COLUMNS\n"
        "int ID\n"
        "int Small\n"
        "int Signed\n"
        "int Common\n"
        "int Arr\n"
        "\n"
        "LAYOUT 12345678\n"
        "$id$ID<32>\n"
        "Small<u8>\n"
        "Signed<8>\n"
        "Common<32>\n"
        "Arr<32>[2]\n";
    Db2FileSpec spec;
    spec.record_size = 6;
    // ID plain; Small bit-packed 8 bits; Signed pallet index 2 bits; Common
    // from the common block; Arr a pallet array of 2 words.
    spec.fields = {{0, 32}, {32, 8, 0, 1}, {40, 2, 8, 3}, {0, 0, 8, 2, 77}, {42, 2, 16, 4, 0, 0, 2}};
    Bytes pallet;
    put_u32(pallet, 0x7F);
    put_u32(pallet, 0xFF);
    put_u32(pallet, 10);
    put_u32(pallet, 20);
    spec.pallet = pallet;
    Bytes common;
    put_u32(common, 1);
    put_u32(common, 5);
    spec.common = common;
    Db2SectionSpec section;
    // Record 1: Small 0xFF, Signed index 1 (0xFF word), Arr index 0.
    section.records = {Bytes{1, 0, 0, 0, 0xFF, 0x01}, Bytes{2, 0, 0, 0, 0x10, 0x00}};
    spec.sections = {section};
    auto table = parse_db2(write_db2(spec), layout_of(dbd), {"Small", "Signed", "Common", "Arr"});
    ASSERT_TRUE(table) << table.error().text();
    EXPECT_EQ(db2_row_int(*table, 1, "Small"), 255);
    EXPECT_EQ(db2_row_int(*table, 1, "Signed"), -1);
    EXPECT_EQ(db2_row_int(*table, 2, "Signed"), 127);
    EXPECT_EQ(db2_row_int(*table, 1, "Common"), 5);
    EXPECT_EQ(db2_row_int(*table, 2, "Common"), 77);  // default for an ID not in the block
    EXPECT_EQ(std::get<std::vector<std::int64_t>>(*db2_row_value(*table, 1, "Arr")),
              (std::vector<std::int64_t>{10, 20}));
}

// A pallet array's count in the file cannot make each row read the whole
// pallet: rows keep the elements the definition's column has.
TEST(Db2Table, APalletArrayCountBeyondTheColumnCannotMultiplyThePallet) {
    constexpr std::string_view dbd = "COLUMNS\nint ID\nint Arr\n\nLAYOUT 12345678\n$id$ID<32>\nArr<32>[2]\n";
    constexpr std::uint32_t kWords = 50'000;
    Db2FileSpec spec;
    spec.record_size = 5;
    spec.fields = {{0, 32}, {32, 8, kWords * 4, 4, 0, 0, 0xFFFFFFFF}};
    for (std::uint32_t w = 0; w < kWords; ++w) put_u32(spec.pallet, w + 7);
    Db2SectionSpec section;
    for (std::uint32_t id = 1; id <= 1000; ++id) {
        Bytes record;
        put_u32(record, id);
        record.push_back(0);
        section.records.push_back(record);
    }
    spec.sections = {section};
    auto table = parse_db2(write_db2(spec), layout_of(dbd), {"Arr"});
    ASSERT_TRUE(table) << table.error().text();
    ASSERT_EQ(table->rows.size(), 1000u);
    EXPECT_EQ(std::get<std::vector<std::int64_t>>(*db2_row_value(*table, 1000, "Arr")),
              (std::vector<std::int64_t>{7, 8}));
}

// Cells that all copy one long run of the file's bytes would make a small
// file fill memory: string offsets that all point at the same text, or copy
// entries that each repeat one row holding it.
TEST(Db2Table, CellsCannotCopyTheFileManyTimesOver) {
    constexpr std::string_view dbd = "COLUMNS\nint ID\nstring Name\n\nLAYOUT 12345678\nName\n";
    constexpr std::uint32_t kRows = 4000;
    constexpr std::size_t kText = 4000;
    const std::string expected =
        "Invalid DB2 file: its cells copy more than 256 times the file's size in text and list elements";

    Db2FileSpec shared;
    shared.fields = {{0, 32}};
    Db2SectionSpec rows;
    for (std::uint32_t i = 0; i < kRows; ++i) {
        // Each offset counts from its own field to the start of the string block.
        rows.records.push_back(test::u32_record({(kRows - i) * 4}));
        rows.ids.push_back(i + 1);
    }
    rows.strings.assign(kText, 'x');
    rows.strings.push_back(0);
    shared.sections = {rows};
    auto table = parse_db2(write_db2(shared), layout_of(dbd), {"Name"});
    ASSERT_FALSE(table);
    EXPECT_EQ(table.error().text(), expected);

    Db2FileSpec copied;
    copied.fields = {{0, 32}};
    Db2SectionSpec one;
    one.records = {test::u32_record({4})};
    one.ids = {1};
    one.strings.assign(kText, 'x');
    one.strings.push_back(0);
    for (std::uint32_t id = 2; id <= kRows; ++id) one.copies.push_back({id, 1});
    copied.sections = {one};
    table = parse_db2(write_db2(copied), layout_of(dbd), {"Name"});
    ASSERT_FALSE(table);
    EXPECT_EQ(table.error().text(), expected);

    // The same shapes with short text read whole.
    rows.strings.assign(8, 'x');
    rows.strings.push_back(0);
    shared.sections = {rows};
    table = parse_db2(write_db2(shared), layout_of(dbd), {"Name"});
    ASSERT_TRUE(table) << table.error().text();
    EXPECT_EQ(db2_row_str(*table, kRows, "Name"), "xxxxxxxx");
    one.strings.assign(8, 'x');
    one.strings.push_back(0);
    copied.sections = {one};
    table = parse_db2(write_db2(copied), layout_of(dbd), {"Name"});
    ASSERT_TRUE(table) << table.error().text();
    EXPECT_EQ(db2_row_str(*table, kRows, "Name"), "xxxxxxxx");
}

TEST(Db2Table, UnknownStorageTypeIsAnError) {
    Db2FileSpec spec;
    spec.fields = {{0, 32, 0, 9}};
    spec.sections = {Db2SectionSpec{.records = {test::u32_record({1})}, .ids = {1}}};
    constexpr std::string_view dbd = "COLUMNS\nint V\n\nLAYOUT 12345678\nV<32>\n";
    EXPECT_EQ(parse_db2(write_db2(spec), layout_of(dbd), {"V"}).error().text(),
              "Invalid DB2 file: unknown field storage type 9");
}

TEST(Db2Table, EncryptedSectionsWithoutDataAreSkippedAndCounted) {
    constexpr std::string_view dbd = "COLUMNS\nint ID\nint V\n\nLAYOUT 12345678\n$id$ID<32>\nV<32>\n";
    Db2FileSpec spec;
    spec.record_size = 8;
    spec.fields = {{0, 32}, {32, 32}};
    Db2SectionSpec plain{.records = {test::u32_record({1, 10}), test::u32_record({1, 11})}};
    Db2SectionSpec zeroed{.tact_key_hash = 0xDEADBEEF, .records = {test::u32_record({0, 0})}};
    Db2SectionSpec readable{.tact_key_hash = 0xDEADBEEF, .records = {test::u32_record({3, 30})}};
    spec.sections = {plain, zeroed, readable};
    auto table = parse_db2(write_db2(spec), layout_of(dbd), {"V"});
    ASSERT_TRUE(table) << table.error().text();
    EXPECT_EQ(table->skipped_encrypted_sections, 1u);
    EXPECT_EQ(table->rows.size(), 2u);
    EXPECT_EQ(db2_row_int(*table, 1, "V"), 11);  // the later record of an ID wins
    EXPECT_EQ(db2_row_int(*table, 3, "V"), 30);
}

TEST(Db2Table, SparseRecordsAreReadFieldAfterField) {
    constexpr std::string_view dbd =
        "COLUMNS\nint ID\nstring Name\nfloat Scale\nint Small\n\n"
        "LAYOUT 12345678\n$id$ID<32>\nName\nScale\nSmall<8>\n";
    for (std::uint16_t flags : {std::uint16_t{0x1}, std::uint16_t{0x3}}) {
        SCOPED_TRACE(flags);
        Db2FileSpec spec;
        spec.flags = flags;
        spec.record_size = 0;
        spec.fields = {{0, 32}, {32, 32}, {64, 32}, {96, 8}};
        Bytes record;
        put_u32(record, 5);
        for (char c : std::string("Hello")) record.push_back(static_cast<std::uint8_t>(c));
        record.push_back(0);
        put_f32(record, 2.5f);
        record.push_back(0xFE);
        Db2SectionSpec section{.records = {record, Bytes{}}, .offset_map_ids = {40, 41}};
        spec.sections = {section};
        auto table = parse_db2(write_db2(spec), layout_of(dbd), {"Name", "Scale", "Small", "ID"});
        ASSERT_TRUE(table) << table.error().text();
        ASSERT_EQ(table->rows.size(), 1u);  // the empty entry is skipped
        EXPECT_EQ(db2_row_str(*table, 40, "Name"), "Hello");
        EXPECT_EQ(std::get<float>(*db2_row_value(*table, 40, "Scale")), 2.5f);
        EXPECT_EQ(db2_row_int(*table, 40, "Small"), -2);
        EXPECT_EQ(db2_row_int(*table, 40, "ID"), 5);  // the inline value, as stored
    }
}

TEST(Db2Table, EmptyTableNeedsNoMatchingDefinition) {
    Db2FileSpec spec;
    spec.sections = {Db2SectionSpec{}};
    auto table = parse_db2(write_db2(spec), layout_of(kSpellDbd), {"ID", "Whatever"});
    ASSERT_TRUE(table) << table.error().text();
    EXPECT_EQ(table->columns, (std::vector<std::string>{"ID", "Whatever"}));
    EXPECT_TRUE(table->rows.empty());
}

TEST(Db2Table, TableWithoutIdSourceIsAnError) {
    constexpr std::string_view dbd = "COLUMNS\nint V\n\nLAYOUT 12345678\nV<32>\n";
    Db2FileSpec spec;
    spec.flags = 0x4;
    spec.fields = {{0, 32}};
    spec.sections = {Db2SectionSpec{.records = {test::u32_record({1})}}};
    EXPECT_EQ(parse_db2(write_db2(spec), layout_of(dbd), {"V"}).error().text(),
              "Invalid DB2 file: table has no ID column or ID list");
}

// Every cut of a valid file is refused with an error, never a crash, and a
// count that claims more than the file holds fails before room is taken.
TEST(Db2Table, TruncatedAndDamagedFilesAreRefused) {
    Db2FileSpec spec = spell_file('4');
    spec.sections[0].ids = {7, 9, 12};
    spec.sections[0].copies = {{50, 7}};
    const Bytes file = write_db2(spec);
    const DbdLayout layout = layout_of(kSpellDbd);
    ASSERT_TRUE(parse_db2(file, layout, {"ID"}));
    for (std::size_t size = 0; size + 1 < file.size(); ++size) {
        const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
        auto table = parse_db2(cut, layout, {"ID", "Name_lang"});
        EXPECT_FALSE(table.has_value()) << "cut at " << size;
    }

    struct Damage {
        std::size_t offset;  // of a 32-bit value from the start of the file
        std::uint32_t value;
        std::string_view text;
    };
    const std::size_t section = 4 + 68;
    const Damage cases[] = {
        {4 + 64, 0x7FFFFFFF, ""},  // section count
        {section + 24, 0xFFFFFFF0, ""},  // ID list size
        {section + 36, 0x7FFFFFFF, ""},  // copy table entries
        {4 + 40, 0x40000000, ""},  // field count
        {4 + 60, 0x7FFFFFFF, "Invalid DB2 file: truncated pallet data"},
        {4 + 56, 0x7FFFFFFF, "Invalid DB2 file: truncated common data"},
        {section + 12, 0x7FFFFFFF, ""},  // record count
    };
    for (const Damage& d : cases) {
        Bytes damaged = file;
        test::set_u32(damaged, d.offset, d.value);
        auto table = parse_db2(damaged, layout, {"ID"});
        ASSERT_FALSE(table.has_value()) << d.offset;
        EXPECT_EQ(table.error().kind, CascErrorKind::BadDb2File);
        if (!d.text.empty()) {
            EXPECT_EQ(table.error().text(), d.text) << d.offset;
        }
    }
}

// String offsets and bit fields come from the file; none may reach outside
// the string block or the record, and an offset that points before the
// block is damage rather than a text.
TEST(Db2Table, StringOffsetsAndBitFieldsStayInsideTheirBlocks) {
    const DbdLayout layout = layout_of(kSpellDbd);
    Db2FileSpec spec = spell_file('4');
    // The last text runs to the block's end without its terminating zero.
    spec.sections[0].strings = test::bytes_of(std::string("Fireball\0Frost", 14));
    // Record 2's name offset points far past the block.
    test::set_u32(spec.sections[0].records[2], 4, 0xFFFFFFF0);
    // Flags read as 16 bits starting 8 bits before the record's end.
    spec.fields[2] = {static_cast<std::uint16_t>(kSpellRecordSize * 8 - 8), 16, 0, 1};
    spec.sections[0].records[1][kSpellRecordSize - 1] = 0xAB;
    auto table = parse_db2(write_db2(spec), layout, {"Name_lang", "Flags"});
    ASSERT_TRUE(table) << table.error().text();
    EXPECT_EQ(db2_row_str(*table, 9, "Name_lang"), "Frost");
    EXPECT_EQ(db2_row_str(*table, 12, "Name_lang"), "");
    // The byte past the record's end reads as zero.
    EXPECT_EQ(db2_row_int(*table, 9, "Flags"), 0xAB);
    EXPECT_EQ(db2_row_int(*table, 7, "Flags"), 0x40);  // the high byte of its last float, 3.0

    // Record 1's name offset (1) would start 1 + 22 + 4 - 66 bytes into the block.
    test::set_u32(spec.sections[0].records[1], 4, 1);
    auto before = parse_db2(write_db2(spec), layout, {"Name_lang"});
    ASSERT_FALSE(before);
    EXPECT_EQ(before.error().text(), "Invalid DB2 file: string offset 1 of record 1 points before the string block");
    // A column that isn't asked for isn't decoded, so its damage doesn't matter.
    EXPECT_TRUE(parse_db2(write_db2(spec), layout, {"ID", "Flags"}));
}

// A string block of valid text is not checked again for each cell, but an
// offset into the middle of a character still reads as repaired text.
TEST(Db2Table, StringsAreTextEvenWhenAnOffsetSplitsACharacter) {
    for (const std::string& block :
         {std::string("Caf\xC3\xA9\0x\xE2\x82\xAC!\0", 12), std::string("Caf\xC3\xA9\0\xFF\xE2\x82\xAC!\0", 12)}) {
        Db2FileSpec spec = spell_file('4');
        spec.sections[0].strings = test::bytes_of(block);
        auto table = parse_db2(write_db2(spec), layout_of(kSpellDbd), {"Name_lang"});
        ASSERT_TRUE(table) << table.error().text();
        EXPECT_EQ(db2_row_str(*table, 7, "Name_lang"), "Caf\xC3\xA9");
        EXPECT_EQ(db2_row_str(*table, 9, "Name_lang"), "\xEF\xBF\xBD!");
    }
}

TEST(Db2Table, OpensATableOutOfASyntheticInstall) {
    test::TempDir tmp;
    std::vector<CascBuildFile> files(1);
    files[0].path = "DBFilesClient\\Spell.db2";
    files[0].file_data_id = 1001;
    files[0].bytes = write_db2(spell_file('4'));
    auto built = build_casc_install(tmp.path() / "install", files);
    ASSERT_TRUE(built) << built.error().text();
    auto storage = open_casc_storage(built->data_folder, built->build_key);
    ASSERT_TRUE(storage) << storage.error().text();

    std::filesystem::create_directories(tmp.path() / "dbd" / "definitions");
    std::ofstream(tmp.path() / "dbd" / "definitions" / "Spell.dbd") << kSpellDbd;
    DefinitionSource source(tmp.path() / "dbd");

    auto bytes = read_file_by_id(*storage, 1001);
    ASSERT_TRUE(bytes);
    auto header = parse_db2_header(*bytes);
    ASSERT_TRUE(header);
    auto layout = resolve_dbd_layout(source, "Spell", header->layout_hash);
    ASSERT_TRUE(layout) << layout.error().text();
    auto table = parse_db2(*bytes, *layout, {"ID", "Name_lang"});
    ASSERT_TRUE(table) << table.error().text();
    EXPECT_EQ(db2_row_str(*table, 7, "Name_lang"), "Fireball");
    EXPECT_TRUE(source.downloaded.empty());
}

}  // namespace
}  // namespace skv
