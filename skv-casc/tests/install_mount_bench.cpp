// A whole mount of the grown mini-client (50,000 rows in each of its largest
// tables, plus API documentation): cold, reading the tables and writing the
// game-data cache, against a start whose cache is current.

#include <benchmark/benchmark.h>

#include "casc_test_support.h"
#include "mini_client.h"
#include "skv/casc/catalog_build.h"
#include "skv/casc/install_mount.h"

namespace skv {
namespace {

constexpr std::string_view kDocs = "Interface\\AddOns\\Blizzard_APIDocumentationGenerated\\";

// Keeps the temporary folder together with the paths written into it, so the paths stay usable for
// as long as an Install is held.
struct Install {
    test::TempDir dir;
    test::MiniClientInstall written;
};

std::unique_ptr<Install> write_install() {
    test::MiniClient client = test::mini_client();
    // Loop id 1 becomes row 1001 and id 50000 becomes row 51000. Item levels wrap at 600: id 599
    // gets 599, id 600 gets 0.
    for (std::int64_t id = 1; id <= 50000; ++id) {
        client.at("ItemSparse").row(static_cast<std::uint32_t>(id + 1000),
                                    {{"Display_lang", "Item " + std::to_string(id)}, {"ItemLevel", id % 600}});
        client.at("SpellName").row(static_cast<std::uint32_t>(id + 1000), {{"Name_lang", "Spell " + std::to_string(id)}});
    }
    test::MiniClientOptions options;
    options.extra_files[std::string(kDocs) + "Blizzard_APIDocumentationGenerated.toc"] = "Docs.lua\n";
    options.extra_files[std::string(kDocs) + "Docs.lua"] =
        "local S =\n{\n\tName = \"S\",\n\tType = \"System\",\n\tNamespace = \"C_S\",\n\n\tFunctions =\n\t{\n\t},\n};\n";
    // The folder must exist before the client can be written into it. A failed write gives null,
    // which both benchmarks test before they use the install.
    auto install = std::make_unique<Install>();
    auto written = test::write_mini_client(install->dir.path(), client, options);
    if (!written) return nullptr;
    install->written = *written;
    return install;
}

MountRequest request_for(const Install& install) {
    MountRequest request;
    request.install_path = install.written.install.install_root.string();
    request.definitions_folder = install.written.definitions;
    request.game_cache_folder = install.dir.path() / "game_cache";
    request.client_key = "retail";
    request.build_catalog = build_game_catalog;
    return request;
}

void BM_MountCold(benchmark::State& state) {
    // The library may call this function several times to settle the iteration count; the static
    // writes the install once. BM_MountCached has a static of its own, so neither benchmark
    // touches the other's cache.
    static const auto install = write_install();
    if (!install) return state.SkipWithError("the mini-client could not be written");
    const MountRequest request = request_for(*install);
    for (auto _ : state) {
        // Deleting the cache is kept out of the measured time. On the first pass the folder may
        // not exist yet, which remove_all accepts.
        state.PauseTiming();
        std::filesystem::remove_all(request.game_cache_folder);
        state.ResumeTiming();
        MountedInstall mounted = mount_install(request);
        if (!mounted.catalog || !mounted.cache_target) return state.SkipWithError("the mount did not complete");
        benchmark::DoNotOptimize(mounted);
    }
}
BENCHMARK(BM_MountCold)->Unit(benchmark::kMillisecond);

void BM_MountCached(benchmark::State& state) {
    static const auto install = write_install();
    if (!install) return state.SkipWithError("the mini-client could not be written");
    const MountRequest request = request_for(*install);
    // This untimed mount fills the cache; without it the first measured pass would be a cold one.
    mount_install(request);
    for (auto _ : state) {
        MountedInstall mounted = mount_install(request);
        if (!mounted.catalog) return state.SkipWithError("the cached mount did not complete");
        benchmark::DoNotOptimize(mounted);
    }
}
BENCHMARK(BM_MountCached)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace skv
