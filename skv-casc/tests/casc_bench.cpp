// Opens a synthetic storage of 100,000 files and reads 10,000 of them by
// path. Reports the open time, the read rate and the process's peak
// resident memory after the install was built (the build's own peak is
// reset first, so the figure is the storage's).

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <cstring>
#include <random>
#include <stdexcept>

#include <malloc.h>
#include <unistd.h>

#include "skv/casc/casc_builder.h"
#include "skv/casc/casc_storage.h"

namespace skv {
namespace {

constexpr std::uint32_t kFileCount = 100000;
constexpr std::uint32_t kReadCount = 10000;

// Both benchmarks share one instance, which owns the folder on disk: the constructor writes it and
// the destructor deletes it. The process id in the folder's name keeps two runs at the same time
// apart.
struct Install {
    std::filesystem::path root;
    BuiltCascInstall built;
    std::vector<std::string> read_paths;

    Install() {
        root = std::filesystem::temp_directory_path() / fmt::format("skv_casc_bench_{}", ::getpid());
        std::vector<CascBuildFile> files;
        files.reserve(kFileCount);
        // The fixed seed gives the same file sizes on each run, from 200 to 3999 bytes, so figures
        // from different runs can be compared.
        std::mt19937 rng(42);
        const BlteLayout layouts[] = {BlteLayout::Zlib, BlteLayout::Zlib, BlteLayout::Zlib, BlteLayout::Single,
                                      BlteLayout::Mixed};
        for (std::uint32_t i = 0; i < kFileCount; ++i) {
            CascBuildFile f;
            f.path = fmt::format("Interface\\AddOns\\Blizzard_Bench{}\\File{}.lua", i % 300, i);
            f.file_data_id = 1000000 + i * 3;
            const std::size_t size = 200 + rng() % 3800;
            f.bytes.resize(size);
            // The literal has 19 characters before its terminator, hence the modulus. Adding i
            // starts each file at a different point of the pattern.
            for (std::size_t k = 0; k < size; ++k) f.bytes[k] = static_cast<std::uint8_t>("local x = 1 -- abc\n"[(k + i) % 19]);
            // Every file distinct, so that no two share a block.
            const std::string id = fmt::format("-- {}\n", i);
            // The longest id, for file 99999, is 9 bytes and the smallest file has 200, so the
            // copy stays inside the buffer.
            std::copy(id.begin(), id.end(), f.bytes.begin());
            f.layout = layouts[i % 5];
            files.push_back(std::move(f));
        }
        CascBuildOptions options;
        options.archive_size_limit = 64ull << 20;
        auto result = build_casc_install(root, files, options);
        if (!result) throw std::runtime_error(result.error().text());
        built = std::move(*result);
        // 7919 shares no factor with 100,000, so the 10,000 picks are distinct and jump about the
        // list: 0, 7919, 15838, and for i = 13 the product 102947 wraps to 2947.
        for (std::uint32_t i = 0; i < kReadCount; ++i) {
            std::string path = *files[(std::uint64_t(i) * 7919) % kFileCount].path;
            // The paths were stored in mixed case, so each lookup depends on the reader folding
            // case. The cast to unsigned char is needed because tolower is undefined for negative
            // values.
            for (char& c : path) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            read_paths.push_back(std::move(path));
        }
        // clear() keeps the vector's capacity, so the shrink must follow it; malloc_trim then
        // hands the freed heap pages back to the system. Otherwise the inputs would still count as
        // resident memory.
        files.clear();
        files.shrink_to_fit();
        malloc_trim(0);
        // Forget the build's peak so that the peak reported is the reader's.
        std::ofstream("/proc/self/clear_refs") << "5";
    }
    ~Install() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

// The install is built on the first call, which each benchmark makes before its loop, so the build
// is not timed.
Install& install() {
    static Install instance;
    return instance;
}

// Finds the line that starts with the field and converts its kB figure to MiB: "VmHWM:   2048 kB"
// gives 2. stod skips the leading blanks and stops at the unit. A field that isn't there gives 0.
double status_mib(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::strlen(field))) / 1024.0;
    return 0;
}

void BM_OpenStorage(benchmark::State& state) {
    Install& inst = install();
    std::size_t entries = 0;
    double held_mib = 0;
    for (auto _ : state) {
        const double before = status_mib("VmRSS:");
        auto storage = open_casc_storage(inst.built.data_folder, inst.built.build_key);
        if (!storage) {
            state.SkipWithError(storage.error().text().c_str());
            return;
        }
        entries = storage->index.size();
        // The largest growth is kept, since a later iteration can reuse heap left by an earlier
        // storage and so show a smaller difference.
        held_mib = std::max(held_mib, status_mib("VmRSS:") - before);
        benchmark::DoNotOptimize(storage);
    }
    state.counters["index_entries"] = static_cast<double>(entries);
    // Resident memory that one open storage adds to the process.
    state.counters["storage_rss_MiB"] = held_mib;
    state.counters["peak_rss_MiB"] = status_mib("VmHWM:");
}
BENCHMARK(BM_OpenStorage)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReadTenThousandFiles(benchmark::State& state) {
    Install& inst = install();
    // Opened once outside the loop, so that only the reads are timed.
    auto storage = open_casc_storage(inst.built.data_folder, inst.built.build_key);
    if (!storage) {
        state.SkipWithError(storage.error().text().c_str());
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const std::string& path : inst.read_paths) {
            auto file = read_file_by_path(*storage, path);
            if (!file) {
                state.SkipWithError(file.error().text().c_str());
                return;
            }
            bytes += file->size();
        }
    }
    // Items are iterations times reads, 30,000 for three iterations, while bytes has already been
    // summed over the iterations and must not be multiplied again.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kReadCount);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["rss_MiB"] = status_mib("VmRSS:");
    state.counters["peak_rss_MiB"] = status_mib("VmHWM:");
}
BENCHMARK(BM_ReadTenThousandFiles)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace skv
