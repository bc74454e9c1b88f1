// A load of a workspace the size of Blizzard's UI (200 addons, over 3,000
// files) through the load pipeline as the window drives it: one unit per
// call, plans from the loading worker. Reports the figures of the last
// load's LoadTimings and the longest single unit.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "loading_fixture.h"
#include "skv/addon_loader/addon_discovery.h"

namespace {

// Each addon gets 13 Lua files, 3 XML files and one .toc, which makes 17 files, and 200 addons
// make 3,400.
constexpr int kAddons = 200;
constexpr int kLuaFiles = 13;
constexpr int kXmlFiles = 3;

// Makes the folder first, because std::ofstream doesn't create missing ones. Binary mode keeps
// line ends as a single byte on Windows too, and the temporary stream closes the file at the end
// of its statement.
void write_file(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Builds 40 small functions in a table of the file's own. The last line sets a global named after
// addon and file, such as Bench_Addon7_2, so no two files write the same one.
std::string lua_file(int addon, int file) {
    std::string text = "local addonName, ns = ...\nns.Module" + std::to_string(file) + " = {}\n";
    for (int f = 0; f < 40; ++f) {
        std::string n = std::to_string(f);
        text += "function ns.Module" + std::to_string(file) + ".Method" + n + "(self, a, b)\n"
                "  local t = { a, b, " + n + " }\n  if a and b then return a + b + #t end\n  return nil\nend\n";
    }
    text += "Bench_Addon" + std::to_string(addon) + "_" + std::to_string(file) + " = true\n";
    return text;
}

// Builds 25 frames. Their global names carry addon, file and frame number, such as
// BenchFrame7_2_24, so none replaces another.
std::string xml_file(int addon, int file) {
    std::string text = "<Ui xmlns=\"http://www.blizzard.com/wow/ui/\">\n";
    for (int f = 0; f < 25; ++f) {
        std::string n = "BenchFrame" + std::to_string(addon) + "_" + std::to_string(file) + "_" + std::to_string(f);
        text += "  <Frame name=\"" + n + "\" parent=\"UIParent\" hidden=\"true\">\n    <Size x=\"200\" y=\"32\"/>\n"
                "    <Anchors><Anchor point=\"TOPLEFT\" x=\"4\" y=\"-4\"/></Anchors>\n    <Layers><Layer "
                "level=\"ARTWORK\"><FontString name=\"$parentText\" inherits=\"GameFontNormal\"/></Layer></Layers>\n"
                "    <Scripts><OnLoad>self:Hide()</OnLoad></Scripts>\n  </Frame>\n";
    }
    return text + "</Ui>\n";
}

// Addon i depends on addon i - 1 within groups of ten, so the order walks
// dependency chains as Blizzard's does.
std::filesystem::path generated_workspace() {
    // A function-local static runs the lambda at the first call only, so the files are written
    // once per process however often the benchmark asks for them.
    static const std::filesystem::path root = [] {
        auto path = std::filesystem::temp_directory_path() / "skv-load-pipeline-bench";
        // Clears what an earlier run left in the shared temporary folder, which would otherwise be
        // scanned as well.
        std::filesystem::remove_all(path);
        for (int a = 0; a < kAddons; ++a) {
            std::string name = "BenchAddon" + std::to_string(a);
            std::string toc = "## Title: " + name + "\n";
            // BenchAddon10 has no dependency, BenchAddon11 needs 10, and so on to 19, so the
            // longest chain is ten addons.
            if (a % 10 != 0) toc += "## Dependencies: BenchAddon" + std::to_string(a - 1) + "\n";
            for (int f = 0; f < kLuaFiles; ++f) {
                std::string file = "Code" + std::to_string(f) + ".lua";
                toc += file + "\n";
                write_file(path / name / file, lua_file(a, f));
            }
            for (int f = 0; f < kXmlFiles; ++f) {
                std::string file = "Frames" + std::to_string(f) + ".xml";
                toc += file + "\n";
                write_file(path / name / file, xml_file(a, f));
            }
            write_file(path / name / (name + ".toc"), toc);
        }
        return path;
    }();
    return root;
}

void BM_LoadBlizzardScaleWorkspace(benchmark::State& state) {
    auto workspace = generated_workspace();
    // World and load state live outside the timed loop, so each iteration reloads over what the
    // one before it left.
    skv::lua::World world(skv::testing::kStandInBootstrap);
    skv::AppLoadState app(world);
    app.loadout_choice = skv::LoadoutChoice::all();
    auto registry = skv::scan_installed_addons(std::nullopt, workspace, skv::GameType::Mainline);
    if (!registry) {
        state.SkipWithError("the generated workspace couldn't be scanned");
        return;
    }
    app.registry = std::move(*registry);
    std::chrono::nanoseconds longest{0};
    std::uint64_t units = 0;
    std::uint64_t waits = 0;
    for (auto _ : state) {
        app.job = skv::make_hot_reload_job("Benchmark");
        // Reset for each load, so the counters below describe the last one, as LoadTimings does.
        longest = {};
        units = waits = 0;
        skv::LoadPoll poll = skv::LoadPoll::More;
        while (poll != skv::LoadPoll::Done) {
            auto start = std::chrono::steady_clock::now();
            poll = skv::load_addons(app, false);
            auto spent = std::chrono::steady_clock::now() - start;
            // A Wait means the plan isn't ready. It counts as no unit and stays out of the longest
            // time, and yielding gives the worker a chance to run.
            if (poll == skv::LoadPoll::Wait) {
                ++waits;
                std::this_thread::yield();
                continue;
            }
            // The call that answers Done is counted as a unit too.
            ++units;
            longest = std::max(longest, std::chrono::duration_cast<std::chrono::nanoseconds>(spent));
        }
    }
    // Reading through the optional relies on a load having finished, which the loop above ensures.
    const skv::LoadTimings& t = *app.last_timings;
    state.counters["addons"] = static_cast<double>(t.addons);
    state.counters["total_ms"] = t.total_ms;
    state.counters["new_runtime_ms"] = t.new_runtime_ms;
    state.counters["load_plans_ms"] = t.load_plans_ms;
    state.counters["plan_wait_ms"] = t.plan_wait_ms;
    state.counters["addon_files_ms"] = t.addon_files_ms;
    state.counters["login_events_ms"] = t.login_events_ms;
    state.counters["frame_sync_ms"] = t.frame_sync_ms;
    // The slowest addon is optional, and 0 stands in when there is none.
    state.counters["slowest_addon_ms"] = t.slowest_addon ? t.slowest_addon->ms : 0.0;
    state.counters["longest_unit_ms"] = std::chrono::duration<double, std::milli>(longest).count();
    state.counters["units"] = static_cast<double>(units);
    state.counters["waits"] = static_cast<double>(waits);
}
BENCHMARK(BM_LoadBlizzardScaleWorkspace)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
