// The patch report at full size: two documentation sets of about 10,000
// functions (with events, enumerations, structures and constants in the
// proportions of the game's own documentation) diffed against each other,
// and an addon of 10 MB of Lua and XML scanned and matched to the changes.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "skv/app/patch_report/addon_use_scan.h"
#include "skv/app/patch_report/api_doc_diff.h"

namespace {

namespace fs = std::filesystem;
using skv::lua::ApiDocs;
using skv::lua::ApiParam;

// The names built from these two counts tie the benchmarks together: the documentation sets, the
// documentation files and the Lua of the sample addon number their systems and functions by them.
// Changing one changes all three alike, so the addon's calls keep naming functions that exist.
constexpr int kNamespaces = 400;
constexpr int kFunctionsPerNamespace = 25;  // 10,000 functions

const char* const kTypes[] = {"number", "string", "bool", "cstring", "luaIndex", "fileID", "WOWGUID", "time_t"};

// Draws the type first and then the nilable flag, which is true for one value in four. A braced
// list is evaluated from left to right, so the order of the two draws, and with it the generated
// set, stays fixed.
ApiParam param(std::mt19937& random, int index) {
    return {"arg" + std::to_string(index), kTypes[random() % std::size(kTypes)], random() % 4 == 0};
}

// The fixed seed makes every call return the same set, which lets separate benchmarks and runs be
// compared. Adding, removing or reordering a draw changes everything generated after it.
ApiDocs older_docs() {
    std::mt19937 random(7);
    ApiDocs docs;
    for (int n = 0; n < kNamespaces; ++n) {
        const std::string ns = "C_System" + std::to_string(n);
        const std::string structure = "System" + std::to_string(n) + "Info";
        for (int f = 0; f < kFunctionsPerNamespace; ++f) {
            skv::lua::ApiFunctionDoc function;
            const int arguments = static_cast<int>(random() % 4);
            for (int a = 0; a < arguments; ++a) function.arguments.push_back(param(random, a));
            const int returns = static_cast<int>(random() % 3);
            for (int r = 0; r < returns; ++r) function.returns.push_back(param(random, r));
            // The first function of each system also returns the system's structure, so a change
            // to a field of that structure can reach an addon that only calls the function.
            if (f == 0) function.returns.push_back({"info", structure, true});
            docs.functions[ns + ".Function" + std::to_string(f)] = std::move(function);
        }
        for (int e = 0; e < 4; ++e) {
            std::vector<ApiParam> payload;
            // The bound is drawn again before each parameter, so short payloads are likelier than
            // long ones: a first parameter follows in three cases of four, a second in half of
            // those and a third in a quarter of those. A fourth can't follow, since the largest
            // draw is 3.
            for (int p = 0; p < static_cast<int>(random() % 4); ++p) payload.push_back(param(random, p));
            docs.events["SYSTEM" + std::to_string(n) + "_EVENT_" + std::to_string(e)] = std::move(payload);
        }
        auto& values = docs.enums["System" + std::to_string(n) + "Kind"];
        for (int v = 0; v < 8; ++v) values["Value" + std::to_string(v)] = v;
        auto& fields = docs.structures[structure];
        for (int f = 0; f < 6; ++f) fields.push_back(param(random, f));
        docs.constants["System" + std::to_string(n) + "Consts.MAX"] = "number";
    }
    return docs;
}

// About one name in twenty changes: renames, removals, additions and new
// signatures, as between a live client and its next test client.
ApiDocs newer_docs(const ApiDocs& older) {
    // The changes go into a copy while the loops over functions and events walk the older set.
    // Erasing and inserting in the map being walked could invalidate the iterator or visit the new
    // names as well.
    ApiDocs docs = older;
    int i = 0;
    for (const auto& [name, function] : older.functions) {
        // Four of every 80 functions change, which is one in twenty. Of 10,000 functions, 125 are
        // renamed, 125 removed, 125 added and 125 given one more argument, so the newer set has
        // 10,000 functions again.
        switch (i++ % 80) {
            case 0:
                docs.functions.erase(name);
                docs.functions[name + "Renamed"] = function;
                break;
            case 1:
                docs.functions.erase(name);
                break;
            case 2:
                docs.functions[name + "New"] = {{{"id", "number", false}}, {}};
                break;
            case 3:
                docs.functions[name].arguments.push_back({"extra", "number", true});
                break;
            default:
                break;
        }
    }
    i = 0;
    for (const auto& [name, payload] : older.events) {
        // Every twentieth of the 1,600 events gains a parameter, which makes 80 changed events.
        if (i++ % 20 == 0) docs.events[name].push_back({"added", "number", true});
    }
    i = 0;
    for (auto& [name, values] : docs.enums) {
        // Value3 goes from 3 to 42 in 40 of the 400 enumerations. The sample addon uses this same
        // entry, so these changes can be matched to it.
        if (i++ % 10 == 0) values["Value3"] = 42;
    }
    i = 0;
    for (auto& [name, fields] : docs.structures) {
        // A first field that was a string already stays the same, so at most 40 structures change
        // here.
        if (i++ % 10 == 0) fields[0].type = "string";
    }
    return docs;
}

void BM_DiffFullSizeDocumentation(benchmark::State& state) {
    // Both sets are built before the loop, so only the diff and the release of its result are
    // timed.
    const ApiDocs from = older_docs();
    const ApiDocs to = newer_docs(from);
    std::size_t changes = 0;
    for (auto _ : state) {
        auto diff = skv::diff_api_docs(from, to);
        changes = diff.size();
        benchmark::DoNotOptimize(diff);
    }
    state.counters["functions"] = static_cast<double>(from.functions.size());
    state.counters["changes"] = static_cast<double>(changes);
}
BENCHMARK(BM_DiffFullSizeDocumentation)->Unit(benchmark::kMillisecond);

// Every function renamed at once (comparing clients far apart): the rename
// pairing must not compare every removed name with every added one.
void BM_DiffEveryFunctionRenamed(benchmark::State& state) {
    const ApiDocs from = older_docs();
    ApiDocs to;
    // The signatures are kept and no name is shared, so all 10,000 old functions are candidates
    // for all 10,000 new ones. Pairing them one by one would take 100 million comparisons. The
    // events, enumerations, structures and constants aren't copied, so they have no counterpart in
    // `to`.
    for (const auto& [name, function] : from.functions) to.functions["X" + name] = function;
    std::size_t changes = 0;
    for (auto _ : state) {
        auto diff = skv::diff_api_docs(from, to);
        changes = diff.size();
        benchmark::DoNotOptimize(diff);
    }
    state.counters["changes"] = static_cast<double>(changes);
}
BENCHMARK(BM_DiffEveryFunctionRenamed)->Unit(benchmark::kMillisecond);

// Writes one entry of a Lua table. The trailing comma is valid Lua, so entries can be joined
// without treating the last one apart. Nothing is escaped, which holds for the generated names and
// types because they contain no quotes or backslashes.
std::string param_table(const ApiParam& p) {
    return "{ Name = \"" + p.name + "\", Type = \"" + p.type + "\", Nilable = " + (p.nilable ? "true" : "false") + " }, ";
}

// The older set as the client carries it: one documentation file per
// system, read the way the report reads it, by running the files.
std::vector<skv::lua::ApiDocFile> documentation_files(const ApiDocs& docs) {
    std::vector<skv::lua::ApiDocFile> files;
    for (int n = 0; n < kNamespaces; ++n) {
        const std::string ns = "C_System" + std::to_string(n);
        std::string text = "local System =\n{\n\tName = \"System\",\n\tType = \"System\",\n\tNamespace = \"" + ns +
                           "\",\n\tFunctions =\n\t{\n";
        for (int f = 0; f < kFunctionsPerNamespace; ++f) {
            // `at` throws for a missing name, so the set must have every generated function. The
            // result of `newer_docs` wouldn't do, because some of its functions are renamed or
            // removed.
            const auto& function = docs.functions.at(ns + ".Function" + std::to_string(f));
            text += "\t\t{\n\t\t\tName = \"Function" + std::to_string(f) + "\",\n\t\t\tType = \"Function\",\n\t\t\tArguments = { ";
            for (const ApiParam& p : function.arguments) text += param_table(p);
            text += "},\n\t\t\tReturns = { ";
            for (const ApiParam& p : function.returns) text += param_table(p);
            text += "},\n\t\t},\n";
        }
        text += "\t},\n\tEvents = { },\n\tTables = { },\n};\n\nAPIDocumentation:AddDocumentationTable(System);\n";
        files.push_back({ns + "Documentation.lua", std::move(text)});
    }
    return files;
}

void BM_CollectFullSizeDocumentation(benchmark::State& state) {
    const auto files = documentation_files(older_docs());
    std::size_t functions = 0;
    for (auto _ : state) {
        auto docs = skv::lua::collect_api_documentation(files);
        // A failed collection reports 0 functions in the counter instead of stopping the
        // benchmark.
        functions = docs ? docs->functions.size() : 0;
        benchmark::DoNotOptimize(docs);
    }
    state.counters["functions"] = static_cast<double>(functions);
}
BENCHMARK(BM_CollectFullSizeDocumentation)->Unit(benchmark::kMillisecond);

std::string lua_file(int file) {
    std::string text = "local addonName, ns = ...\n--[[ module " + std::to_string(file) + " ]]\n";
    // Each file is filled to a hundredth of 10 MB, 104,857 bytes. The size is tested before a
    // function is added, so a file ends less than one function above that.
    for (int f = 0; text.size() < 10 * 1024 * 1024 / 100; ++f) {
        // Successive files start 31 systems apart, so that they use different parts of the
        // documentation. File 3 at function 10 names system 103, and the remainder keeps the
        // number below 400. The text mixes names in code, strings and comments with a string over
        // two lines and an escaped quote, which a scanner has to get through without losing its
        // place.
        const std::string n = std::to_string((file * 31 + f) % kNamespaces);
        const std::string k = std::to_string(f % kFunctionsPerNamespace);
        text += "function ns.Module" + std::to_string(file) + ":Update" + std::to_string(f) +
                "(frame, event, ...)\n"
                "  -- reacts to SYSTEM" + n + "_EVENT_1\n"
                "  if event == \"SYSTEM" + n + "_EVENT_1\" then\n"
                "    local info = C_System" + n + ".Function" + k + "(self.id, 12.5)\n"
                "    frame:SetPoint(\"CENTER\", UIParent, 'CENTER', 0, Enum.System" + n + "Kind.Value3)\n"
                "    local text = [[multi\nline]] .. 'escaped \\' quote'\n"
                "  end\nend\n";
    }
    return text;
}

std::string xml_file(int file) {
    std::string text = "<Ui xmlns=\"http://www.blizzard.com/wow/ui/\">\n<!-- frames -->\n";
    while (text.size() < 10 * 1024 * 1024 / 100) {
        text += "  <Frame name=\"Frame" + std::to_string(file) + "\" parent=\"UIParent\" inherits=\"BackdropTemplate\">\n"
                "    <Scripts><OnLoad>self:RegisterEvent(\"PLAYER_LOGIN\")</OnLoad></Scripts>\n  </Frame>\n";
    }
    return text + "</Ui>\n";
}

// Owns an addon folder on disk for as long as the object lives. The folder is named after the
// process, so two objects alive at once would share it, and the second would delete the files of
// the first.
class ScannedAddon {
public:
    ScannedAddon() {
        folder_ = fs::temp_directory_path() / ("skv-patch-report-bench-" + std::to_string(getpid()));
        // A process that was stopped early may have left a folder under the same number, and its
        // files would be scanned too.
        fs::remove_all(folder_);
        for (int f = 0; f < 100; ++f) {
            // Files 0, 10, 20 and so on are XML, which gives 10 XML files and 90 Lua files.
            const fs::path path = folder_ / (f % 10 == 0 ? "Frames" : "Modules") /
                                  ("File" + std::to_string(f) + (f % 10 == 0 ? ".xml" : ".lua"));
            fs::create_directories(path.parent_path());
            // The temporary stream closes at the end of this statement, so the file is complete
            // when its size is read below.
            std::ofstream(path, std::ios::binary) << (f % 10 == 0 ? xml_file(f) : lua_file(f));
            bytes_ += fs::file_size(path);
        }
    }
    ~ScannedAddon() {
        std::error_code ec;
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        fs::remove_all(folder_, ec);
    }
    const fs::path& folder() const { return folder_; }
    std::uintmax_t bytes() const { return bytes_; }

private:
    fs::path folder_;
    std::uintmax_t bytes_ = 0;
};

void BM_ScanTenMegabyteAddon(benchmark::State& state) {
    ScannedAddon addon;
    std::uint64_t files = 0;
    for (auto _ : state) {
        auto scan = skv::scan_addon_uses(addon.folder());
        files = scan.files_scanned;
        benchmark::DoNotOptimize(scan);
    }
    state.counters["files"] = static_cast<double>(files);
    state.counters["MB"] = static_cast<double>(addon.bytes()) / (1024.0 * 1024.0);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * addon.bytes()));
}
BENCHMARK(BM_ScanTenMegabyteAddon)->Unit(benchmark::kMillisecond);

void BM_MatchChangesToTenMegabyteAddon(benchmark::State& state) {
    ScannedAddon addon;
    const ApiDocs from = older_docs();
    const ApiDocs to = newer_docs(from);
    const auto scan = skv::scan_addon_uses(addon.folder());
    const auto diff = skv::diff_api_docs(from, to);
    std::size_t affected = 0;
    for (auto _ : state) {
        // Matching writes the uses into the changes, so each round needs a fresh copy of the diff.
        // The copy is part of the measured time, while the scan and the diff are done once before
        // the loop.
        auto changes = diff;
        skv::attach_api_uses(changes, from, to, scan.index);
        affected = 0;
        for (const auto& change : changes) affected += change.uses.empty() ? 0 : 1;
        benchmark::DoNotOptimize(changes);
    }
    state.counters["changes"] = static_cast<double>(diff.size());
    state.counters["affected"] = static_cast<double>(affected);
}
BENCHMARK(BM_MatchChangesToTenMegabyteAddon)->Unit(benchmark::kMillisecond);

}  // namespace
