// Reads a generated DB2 table of 100,000 rows (four inline fields, three of
// them requested, one a string) and encodes and decodes the game-data cache
// form of a filled catalog.

#include <benchmark/benchmark.h>

#include <cstring>

#include "casc_test_support.h"
#include "db2_test_support.h"
#include "skv/casc/catalog_encoding.h"
#include "skv/casc/db2_table.h"
#include "skv/casc/game_data_cache.h"

namespace skv {
namespace {

constexpr std::uint32_t kRows = 100000;
constexpr std::uint32_t kRecordSize = 16;

const Bytes& generated_table() {
    static const Bytes file = [] {
        test::Db2FileSpec spec;
        spec.record_size = kRecordSize;
        spec.fields = {{0, 32}, {32, 32}, {64, 16, 0, 1}, {80, 48}};
        test::Db2SectionSpec section;
        std::string strings;
        section.records.reserve(kRows);
        for (std::uint32_t i = 0; i < kRows; ++i) {
            const std::string name = "Spell " + std::to_string(i);
            const auto at = static_cast<std::uint32_t>(strings.size());
            strings += name;
            strings += '\0';
            Bytes record;
            test::put_u32(record, i + 1);
            test::put_u32(record, at + kRows * kRecordSize - (i * kRecordSize + 4));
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
        catalog.atlases["atlas-" + std::to_string(i)] = atlas;
    }
    for (std::uint32_t i = 0; i < 20000; ++i) catalog.global_strings.emplace_back("GLOBAL_" + std::to_string(i), "Text");
    return catalog;
}

ApiDocumentationLoad filled_documentation() {
    ApiDocumentationLoad load;
    for (int i = 0; i < 5000; ++i)
        load.signatures.push_back({"C_System" + std::to_string(i % 50), "Function" + std::to_string(i), {"0", "nil"}});
    for (int i = 0; i < 1000; ++i) load.enums["Enum" + std::to_string(i)] = {{"A", 0}, {"B", -1}};
    return load;
}

void BM_EncodeMountCache(benchmark::State& state) {
    const Db2GameCatalog catalog = filled_catalog();
    const ApiDocumentationLoad documentation = filled_documentation();
    const CacheKey key{23, "retail", "11.0.0.1", "abc"};
    std::size_t size = 0;
    for (auto _ : state) {
        CatalogWriter writer;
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
    encode_catalog_value(writer, CacheKey{23, "retail", "11.0.0.1", "abc"});
    encode_catalog_value(writer, filled_documentation());
    encode_catalog_value(writer, filled_catalog());
    for (auto _ : state) {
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

}  // namespace
}  // namespace skv
