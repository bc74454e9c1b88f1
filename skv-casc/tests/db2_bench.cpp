// Reads generated DB2 tables: 100,000 rows of four inline fields, and an
// item table the size of the client's ItemSparse (200,000 rows of 64 inline
// fields in every storage type, five of them texts). Encodes and decodes the
// game-data cache form of a filled catalog, and reads a mount.bin of about
// 50 MB back from the disk as a mount does.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>

#include <unistd.h>

#include "casc_test_support.h"
#include "db2_test_support.h"
#include "skv/casc/catalog_encoding.h"
#include "skv/casc/db2_table.h"
#include "skv/casc/game_data_cache.h"

namespace skv {
namespace {

constexpr std::uint32_t kRows = 100000;
// Matches the fields of generated_table: 4 bytes of ID, 4 of text offset, 2 of Flags and 3 * 2 of
// Misc make 16.
constexpr std::uint32_t kRecordSize = 16;

// Built on the first call and kept for the process, so callers share one copy and can fetch it
// before their timed loop starts.
const Bytes& generated_table() {
    static const Bytes file = [] {
        test::Db2FileSpec spec;
        spec.record_size = kRecordSize;
        // Each entry starts with a bit offset and a bit width. They must follow the order of
        // bench_layout and add up to the record: 32 + 32 + 16 + 48 = 128 bits. The trailing 1
        // marks Flags as bit-packed.
        spec.fields = {{0, 32}, {32, 32}, {64, 16, 0, 1}, {80, 48}};
        test::Db2SectionSpec section;
        std::string strings;
        section.records.reserve(kRows);
        for (std::uint32_t i = 0; i < kRows; ++i) {
            const std::string name = "Spell " + std::to_string(i);
            // Taken before the name is appended, so it is the name's start within the string
            // block.
            const auto at = static_cast<std::uint32_t>(strings.size());
            strings += name;
            strings += '\0';
            Bytes record;
            test::put_u32(record, i + 1);
            // A text field holds the distance from the field itself to its text, and the strings
            // follow the last record. Row 1 has its field at byte 20 and its name at string byte
            // 8, after "Spell 0" and its NUL, so it stores 8 + 1600000 - 20 = 1599988, and 20 +
            // 1599988 lands on byte 8 of the strings.
            test::put_u32(record, at + kRows * kRecordSize - (i * kRecordSize + 4));
            // Wraps above 65535, so row 65536 holds 0 again.
            test::put_u16(record, static_cast<std::uint16_t>(i));
            test::put_u16(record, 1);
            test::put_u16(record, 2);
            test::put_u16(record, 3);
            section.records.push_back(std::move(record));
        }
        section.strings = Bytes(strings.begin(), strings.end());
        spec.sections = {std::move(section)};
        return test::write_db2(spec);
    }();
    return file;
}

// Describes the same record as the spec in generated_table, so a change to one needs the same
// change to the other. value() and front() rely on the text parsing into at least one layout.
DbdLayout bench_layout() {
    return parse_dbd_definition(
               "COLUMNS\nint ID\nlocstring Name_lang\nint Flags\nint Misc\n\n"
               "LAYOUT 12345678\n$id$ID<32>\nName_lang\nFlags<u16>\nMisc<u16>[3]\n")
        .value()
        .front();
}

void BM_ReadDb2Table100k(benchmark::State& state) {
    const Bytes& file = generated_table();
    const DbdLayout layout = bench_layout();
    // Misc is left out on purpose of the request, so the run measures reading a subset of the
    // columns.
    const std::vector<std::string> columns = {"ID", "Name_lang", "Flags"};
    for (auto _ : state) {
        auto table = parse_db2(file, layout, columns);
        if (!table || table->rows.size() != kRows) state.SkipWithError("table did not read");
        benchmark::DoNotOptimize(table);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_ReadDb2Table100k)->Unit(benchmark::kMillisecond);

// ---- an ItemSparse-sized table ----------------------------------------------

constexpr std::uint32_t kItemRows = 200000;
// Together with the ID, Pos and Stats these counts make 64 inline fields: 1 + 5 + 1 + 40 + 12 + 1
// + 4.
constexpr int kItemTexts = 5;        // Display_lang, Display1..3_lang, Description_lang
constexpr int kItemPacked = 40;      // bit-packed integers of 3 to 24 bits
constexpr int kItemPalletted = 12;   // pallet indexes into 16 words each
constexpr int kItemCommon = 4;       // common-data fields, most rows at the default
constexpr std::uint32_t kItemPalletArrayLength = 10;

// The encoded table with the layout needed to read it; record_size is in bytes and is reported as
// a counter.
struct ItemTable {
    Bytes file;
    DbdLayout layout;
    std::uint32_t record_size = 0;
};

// Writes the low bits of value from the lowest bit up, crossing byte borders as needed. Value 5 in
// 3 bits at offset 6 sets bit 6 of byte 0 and bit 0 of byte 1. It only sets bits and never clears
// them, so the target range must be zero beforehand and the record long enough.
void put_bits(Bytes& record, std::uint32_t bit_offset, std::uint32_t bits, std::uint64_t value) {
    for (std::uint32_t i = 0; i < bits; ++i, ++bit_offset) {
        if (value >> i & 1) record[bit_offset / 8] |= static_cast<std::uint8_t>(1u << (bit_offset % 8));
    }
}

// Three descriptions of one record grow side by side: the column list, the layout lines and
// spec.fields. A field has to be added to each of them in the same order, and the row loop further
// down must write its bits in that order too, or values end up in the wrong columns.
const ItemTable& item_table() {
    static const ItemTable table = [] {
        std::string columns = "COLUMNS\nint ID\n";
        std::string fields = "LAYOUT 12345678\n$id$ID<32>\n";
        test::Db2FileSpec spec;
        // Running bit offset of the next field. It ends at 881: 288 for ID, texts and Pos, 542
        // packed, 48 for pallet indexes and 3 for Stats.
        std::uint32_t bit = 0;
        spec.fields.push_back({0, 32});
        bit += 32;
        for (int t = 0; t < kItemTexts; ++t) {
            columns += fmt::format("locstring Text{}_lang\n", t);
            fields += fmt::format("Text{}_lang\n", t);
            spec.fields.push_back({static_cast<std::uint16_t>(bit), 32});
            bit += 32;
        }
        columns += "float Pos\n";
        fields += "Pos[3]\n";
        spec.fields.push_back({static_cast<std::uint16_t>(bit), 96});
        bit += 96;
        std::vector<std::uint32_t> packed_bits;
        for (int p = 0; p < kItemPacked; ++p) {
            // The step of 7 modulo 22 spreads widths over 3 to 24 and leaves most fields off byte
            // borders: p = 0, 1, 2, 3 give 3, 10, 17 and 24 bits.
            const std::uint32_t bits = 3 + static_cast<std::uint32_t>(p * 7 % 22);
            packed_bits.push_back(bits);
            columns += fmt::format("int Packed{}\n", p);
            fields += fmt::format("Packed{}<u32>\n", p);
            spec.fields.push_back({static_cast<std::uint16_t>(bit), static_cast<std::uint16_t>(bits), 0, 1});
            bit += bits;
        }
        for (int p = 0; p < kItemPalletted; ++p) {
            columns += fmt::format("int Pallet{}\n", p);
            fields += fmt::format("Pallet{}<32>\n", p);
            // The record holds a 4-bit index, and 16 * 4 is the size in bytes of this field's
            // share of the pallet.
            spec.fields.push_back({static_cast<std::uint16_t>(bit), 4, 16 * 4, 3});
            bit += 4;
            // The base of 1000 * p gives the columns distinct values: index 3 in Pallet5 reads
            // 5003. Shares are appended in field order, so the words of Stats must come after
            // these.
            for (std::uint32_t w = 0; w < 16; ++w) test::put_u32(spec.pallet, 1000 * static_cast<std::uint32_t>(p) + w);
        }
        columns += "int Stats\n";
        fields += fmt::format("Stats<32>[{}]\n", kItemPalletArrayLength);
        // One 3-bit index picks one of 8 arrays of 10 words, 320 bytes in total. Since each word
        // equals its position, index 2 yields 20 to 29.
        spec.fields.push_back({static_cast<std::uint16_t>(bit), 3, 8 * kItemPalletArrayLength * 4, 4, 0, 0,
                               kItemPalletArrayLength});
        bit += 3;
        for (std::uint32_t w = 0; w < 8 * kItemPalletArrayLength; ++w) test::put_u32(spec.pallet, w);
        for (int c = 0; c < kItemCommon; ++c) {
            columns += fmt::format("int Common{}\n", c);
            fields += fmt::format("Common{}<32>\n", c);
            // One row in ten has a value of its own.
            const std::uint32_t entries = kItemRows / 10;
            // The width is 0 because common data lives outside the record, so bit does not
            // advance. The share is 8 bytes per entry, an ID and a value, and 7 is the default for
            // rows without an entry.
            spec.fields.push_back({static_cast<std::uint16_t>(bit), 0, entries * 8, 2, 7});
            for (std::uint32_t e = 0; e < entries; ++e) {
                // IDs start at 1, so the entries belong to IDs 1, 11, 21 and so on: ID 31 reads 3,
                // while ID 32 has no entry and reads 7.
                test::put_u32(spec.common, e * 10 + 1);
                test::put_u32(spec.common, e);
            }
        }
        // Rounds up to whole bytes: (881 + 7) / 8 = 111.
        const std::uint32_t record_size = (bit + 7) / 8;
        spec.record_size = record_size;

        // A fixed seed makes the packed values the same in each run, so timings compare like with
        // like. The standard defines the output sequence of mt19937, and no distribution class is
        // used, as those may differ between libraries.
        std::mt19937 rng(7);
        test::Db2SectionSpec section;
        section.records.reserve(kItemRows);
        std::string strings;
        for (std::uint32_t i = 0; i < kItemRows; ++i) {
            // Zeroed because put_bits relies on it; the bits of Pos are never written and so read
            // as 0.0.
            Bytes record(record_size, 0);
            put_bits(record, 0, 32, i + 1);
            for (int t = 0; t < kItemTexts; ++t) {
                // Every item has a name; one in four a description; the other texts are empty.
                const bool present = t == 0 || (t == kItemTexts - 1 && i % 4 == 0);
                // The offset field stays 0 for an absent text. Item 1 has just its name, item 4 a
                // name and a description.
                if (!present) continue;
                const std::uint32_t at = static_cast<std::uint32_t>(strings.size());
                strings += t == 0 ? fmt::format("Item of the bench {}", i)
                                  : fmt::format("Equip: Increases something by {} for a while.", i % 997);
                strings += '\0';
                const std::uint32_t field_byte = 4 + 4 * static_cast<std::uint32_t>(t);
                // Relative to the field, as in generated_table: the name of item 0 stores 200000 *
                // 111 - 4 = 22199996.
                put_bits(record, field_byte * 8, 32, at + kItemRows * record_size - (i * record_size + field_byte));
            }
            // The first packed field starts at bit 288, after the ID, five text offsets and the
            // three floats of Pos.
            std::uint32_t at_bit = 32 + 32 * kItemTexts + 96;
            for (std::uint32_t bits : packed_bits) {
                put_bits(record, at_bit, bits, rng() & ((1u << bits) - 1));
                at_bit += bits;
            }
            for (int p = 0; p < kItemPalletted; ++p, at_bit += 4) put_bits(record, at_bit, 4, rng() % 16);
            // The last bits of the record. Common fields take none, so at_bit need not move on.
            put_bits(record, at_bit, 3, rng() % 8);
            section.records.push_back(std::move(record));
        }
        section.strings = Bytes(strings.begin(), strings.end());
        spec.sections = {std::move(section)};

        ItemTable made;
        made.file = test::write_db2(spec);
        // The added newline forms the blank line that ends the COLUMNS block before LAYOUT.
        made.layout = parse_dbd_definition(columns + "\n" + fields).value().front();
        made.record_size = record_size;
        return made;
    }();
    return table;
}

// The columns the catalog's items section asks of ItemSparse, by kind.
const std::vector<std::string> kItemColumns = {"ID", "Text0_lang", "Packed0", "Packed3", "Packed7", "Packed12",
                                               "Pallet0", "Pallet5", "Common0", "Stats", "Pos"};

void BM_ReadItemSparseSizedTable(benchmark::State& state) {
    // Fetched before the loop, so building the table is not timed.
    const ItemTable& table = item_table();
    for (auto _ : state) {
        auto read = parse_db2(table.file, table.layout, kItemColumns);
        if (!read || read->rows.size() != kItemRows) {
            state.SkipWithError(read ? "rows missing" : read.error().text().c_str());
            return;
        }
        benchmark::DoNotOptimize(read);
    }
    state.SetItemsProcessed(state.iterations() * kItemRows);
    // Counts the whole file, although only 11 of its columns are asked for, so the rate is file
    // size over time and not bytes decoded.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(table.file.size()));
    state.counters["file_MB"] = static_cast<double>(table.file.size()) / 1e6;
    state.counters["record_bytes"] = table.record_size;
    state.counters["columns"] = static_cast<double>(kItemColumns.size());
}
BENCHMARK(BM_ReadItemSparseSizedTable)->Unit(benchmark::kMillisecond);

// ---- the game-data cache ----------------------------------------------------

Db2GameCatalog filled_catalog() {
    Db2GameCatalog catalog;
    for (std::uint32_t i = 0; i < 50000; ++i) {
        catalog.spell_names[i] = "Spell name " + std::to_string(i);
        ItemInfo item;
        item.id = i;
        item.name = "Item " + std::to_string(i);
        item.icon = 100000 + i;
        catalog.items[i] = item;
        AtlasInfo atlas;
        atlas.name = "atlas-" + std::to_string(i);
        atlas.right_tex_coord = 0.5f;
        // Keyed by the same text as atlas.name, which means the name is encoded twice per atlas.
        catalog.atlases["atlas-" + std::to_string(i)] = atlas;
    }
    for (std::uint32_t i = 0; i < 20000; ++i) catalog.global_strings.emplace_back("GLOBAL_" + std::to_string(i), "Text");
    return catalog;
}

ApiDocumentationLoad filled_documentation() {
    ApiDocumentationLoad load;
    for (int i = 0; i < 5000; ++i)
        load.signatures.push_back({"C_System" + std::to_string(i % 50), "Function" + std::to_string(i), {"0", "nil"}});
    // Includes a negative value so that signed enum members go through the encoding too.
    for (int i = 0; i < 1000; ++i) load.enums["Enum" + std::to_string(i)] = {{"A", 0}, {"B", -1}};
    return load;
}

void BM_EncodeMountCache(benchmark::State& state) {
    const Db2GameCatalog catalog = filled_catalog();
    const ApiDocumentationLoad documentation = filled_documentation();
    const CacheKey key{23, "retail", "11.0.0.1", "abc"};
    std::size_t size = 0;
    for (auto _ : state) {
        // A new writer in each pass, so growing its buffer from empty is part of the measured
        // time.
        CatalogWriter writer;
        // Key, documentation, catalog: BM_DecodeMountCache reads the values back in this same
        // order, so the two must change together.
        encode_catalog_value(writer, key);
        encode_catalog_value(writer, documentation);
        encode_catalog_value(writer, catalog);
        size = writer.bytes.size();
        benchmark::DoNotOptimize(writer.bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    state.counters["cache_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_EncodeMountCache)->Unit(benchmark::kMillisecond);

void BM_DecodeMountCache(benchmark::State& state) {
    CatalogWriter writer;
    encode_catalog_value(writer, CacheKey{24, "retail", "11.0.0.1", "abc"});
    encode_catalog_value(writer, filled_documentation());
    encode_catalog_value(writer, filled_catalog());
    for (auto _ : state) {
        // A new reader starts again at the first byte. The three calls below share its position,
        // so each begins where the one before it stopped.
        CatalogReader reader(writer.bytes);
        auto key = deserialize_cache_key(reader);
        auto documentation = deserialize_api_documentation_load(reader);
        auto catalog = deserialize_db2_game_catalog(reader);
        if (!key || !documentation || !catalog) state.SkipWithError("cache did not decode");
        benchmark::DoNotOptimize(catalog);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * writer.bytes.size()));
}
BENCHMARK(BM_DecodeMountCache)->Unit(benchmark::kMillisecond);

// A catalog and documentation of about the client's size, written as a real
// mount.bin once and read back (file read, key check, decode) per iteration.
Db2GameCatalog large_catalog() {
    Db2GameCatalog catalog;
    for (std::uint32_t i = 0; i < 200000; ++i) {
        ItemInfo item;
        item.id = i;
        item.name = fmt::format("Item of the bench {}", i);
        item.quality = static_cast<std::uint8_t>(i % 6);
        item.item_level = 10 + i % 600;
        item.icon = 130000 + i;
        item.sell_price = i * 13;
        catalog.items[i] = std::move(item);
    }
    for (std::uint32_t i = 0; i < 400000; ++i) {
        catalog.spell_names[i] = fmt::format("Spell of the bench {}", i);
        catalog.spell_misc[i] = SpellMiscInfo{100000 + i, static_cast<std::uint16_t>(i % 40),
                                              static_cast<std::uint16_t>(i % 30)};
    }
    for (std::uint32_t i = 0; i < 120000; ++i) {
        AtlasInfo atlas;
        atlas.name = fmt::format("ui-bench-atlas-{}", i);
        // Twenty atlases in a row share one file number: 0 to 19 use 4000000, 20 to 39 use
        // 4000001.
        atlas.file = 4000000 + i / 20;
        atlas.width = 64;
        atlas.height = 32;
        atlas.right_tex_coord = 0.5f;
        atlas.bottom_tex_coord = 0.25f;
        // The key is taken from atlas.name before the assignment moves the name away, since
        // std::move itself only casts.
        catalog.atlases[atlas.name] = std::move(atlas);
    }
    for (std::uint32_t i = 0; i < 25000; ++i) {
        AchievementInfo achievement;
        achievement.id = i;
        achievement.title = fmt::format("Achievement {}", i);
        achievement.description = fmt::format("Do the bench thing {} times.", i);
        for (std::uint32_t c = 0; c < 4; ++c) {
            // i * 4 + c keeps criteria IDs distinct across achievements: achievement 2 gets 8 to
            // 11.
            achievement.criteria.push_back({i * 4 + c, fmt::format("Step {}", c), 27, i, 1, 0, i * 4 + c});
        }
        catalog.achievements[i] = std::move(achievement);
    }
    for (std::uint32_t i = 0; i < 140000; ++i) {
        catalog.global_strings.emplace_back(fmt::format("BENCH_GLOBAL_STRING_{}", i),
                                            fmt::format("A global text of the interface, number {}.", i));
    }
    return catalog;
}

ApiDocumentationLoad large_documentation() {
    ApiDocumentationLoad load;
    for (int i = 0; i < 9000; ++i)
        load.signatures.push_back({fmt::format("C_BenchSystem{}", i % 300), fmt::format("GetBenchValue{}", i),
                                   {"0", "nil", "{ x = 0, y = 0 }"}});
    for (int i = 0; i < 4000; ++i)
        load.widget_methods.push_back({fmt::format("Frame{}", i % 60), {std::nullopt, fmt::format("Method{}", i), {"nil"}}});
    for (int i = 0; i < 3000; ++i) {
        auto& members = load.enums[fmt::format("BenchEnum{}", i)];
        // Values run from -1 to 10, so each enum has one negative member.
        for (int m = 0; m < 12; ++m) members.emplace_back(fmt::format("Member{}", m), m - 1);
    }
    for (int i = 0; i < 2000; ++i) load.events.push_back(fmt::format("BENCH_EVENT_{}", i));
    load.files_read = 500;
    return load;
}

// Owns the cache folder on disk: the constructor writes mount.bin there and the destructor removes
// the folder. The process ID in the folder name keeps benchmarks running at the same time apart.
// The target is kept because reading needs the same folder and key as writing.
struct MountFile {
    GameCacheTarget target;
    std::uint64_t size = 0;

    MountFile()
        : target{std::filesystem::temp_directory_path() / fmt::format("skv_mount_bench_{}", ::getpid()),
                 CacheKey{24, "retail", "11.0.0.1", "abc"}} {
        auto written = write_mount_cache(target, "mount.bin", large_documentation(), large_catalog());
        // Without the file there is nothing to measure, so a failed write surfaces here with its
        // own message and not later as a read error.
        if (!written) throw std::runtime_error(written.error());
        size = *written;
    }
    ~MountFile() {
        std::error_code ec;
        // The overload with an error code reports failure through ec, so a folder that cannot be
        // removed does not throw out of the destructor.
        std::filesystem::remove_all(target.folder, ec);
    }
};

void BM_ReadMountBin50MB(benchmark::State& state) {
    // The library may call this function several times while it settles the iteration count. The
    // static object writes the large file once for those calls and is destroyed at normal program
    // exit.
    static const MountFile file;
    for (auto _ : state) {
        auto read = read_mount_cache(file.target, "mount.bin");
        if (!read) {
            state.SkipWithError(read.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(read);
    }
    // The size comes from write_mount_cache, so the rate covers the bytes on disk, not the memory
    // of the decoded catalog.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size));
    state.counters["file_MB"] = static_cast<double>(file.size) / 1e6;
}
BENCHMARK(BM_ReadMountBin50MB)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace skv
