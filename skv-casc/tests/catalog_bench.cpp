// Builds the game catalog from the mini-client of the catalog tests, as it
// is and with its four largest tables (ItemSparse, Item, SpellName and
// SpellMisc) grown to 50,000 rows each, a size closer to a real client's
// hot path. Every iteration starts from a fresh definition source, as a
// mount does, reading the definitions kept on disk.

#include <benchmark/benchmark.h>

#include "casc_test_support.h"
#include "mini_client.h"
#include "skv/casc/catalog_build.h"

namespace skv {
namespace {

constexpr std::uint32_t kGrownRows = 50000;

test::MiniClient grown_client() {
    test::MiniClient client = test::mini_client();
    for (std::uint32_t id = 1; id <= kGrownRows; ++id) {
        const auto value = static_cast<std::int64_t>(id);
        // Row ids run from 1001 to 51000, clear of the ids 100 and 101 that the small client's
        // items use. The remainders vary the values: row 1001 gets quality 1, row 1006 gets 6 % 6
        // = 0.
        client.at("ItemSparse").row(id + 1000, {{"Display_lang", "Item " + std::to_string(id)},
                                                {"OverallQualityID", value % 6}, {"ItemLevel", value % 600},
                                                {"SellPrice", value * 3}, {"InventoryType", value % 28}});
        client.at("Item").row(id + 1000, {{"IconFileDataID", value + 100000}, {"ClassID", value % 20},
                                          {"CraftingQualityID", value % 4}});
        client.at("SpellName").row(id + 1000, {{"Name_lang", "Spell " + std::to_string(id)}});
        // SpellID equals the row's own id (row 1001 holds spell 1001), so each grown spell has a
        // single SpellMisc row and adds one entry.
        client.at("SpellMisc").row(id + 1000, {{"SpellID", value + 1000}, {"DifficultyID", value % 3},
                                               {"CastingTimeIndex", 3}, {"RangeIndex", 4},
                                               {"SpellIconFileDataID", value + 200000}});
    }
    return client;
}

// Members are destroyed in reverse order, so storage goes before dir deletes the folder it was
// opened on; dir must stay the first member.
struct Mounted {
    test::TempDir dir;
    test::MiniClientInstall written;
    CascStorage storage;
};

// Returns null when writing or opening fails. The result lives on the heap because TempDir can be
// neither copied nor moved.
std::unique_ptr<Mounted> mount(const test::MiniClient& client) {
    auto mounted = std::make_unique<Mounted>();
    auto written = test::write_mini_client(mounted->dir.path(), client);
    if (!written) return nullptr;
    mounted->written = *written;
    auto storage = open_casc_storage(written->install.data_folder, written->install.build_key);
    if (!storage) return nullptr;
    mounted->storage = std::move(*storage);
    return mounted;
}

void run_build(benchmark::State& state, const Mounted* mounted) {
    if (!mounted) {
        state.SkipWithError("the mini-client could not be written");
        return;
    }
    std::size_t entries = 0;
    for (auto _ : state) {
        DefinitionSource definitions(mounted->written.definitions);
        Db2GameCatalog catalog = build_game_catalog(mounted->storage, definitions);
        // A failed section would shorten the build and distort the timing, so one problem ends the
        // run.
        if (!catalog.problems.empty()) {
            state.SkipWithError(catalog.problems.front().c_str());
            return;
        }
        entries = catalog.items.size() + catalog.spell_names.size() + catalog.spell_misc.size();
        // Keeps the compiler from dropping the result. The catalog is destroyed inside the loop,
        // so its teardown is measured too.
        benchmark::DoNotOptimize(catalog);
    }
    state.counters["item_and_spell_entries"] = static_cast<double>(entries);
}

void BM_BuildCatalogFromMiniClient(benchmark::State& state) {
    // The library may call this function several times while it settles the iteration count; the
    // static mounts the client once.
    static const auto mounted = mount(test::mini_client());
    run_build(state, mounted.get());
}
BENCHMARK(BM_BuildCatalogFromMiniClient)->Unit(benchmark::kMillisecond);

void BM_BuildCatalogFromGrownMiniClient(benchmark::State& state) {
    static const auto mounted = mount(grown_client());
    run_build(state, mounted.get());
}
BENCHMARK(BM_BuildCatalogFromGrownMiniClient)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace skv
