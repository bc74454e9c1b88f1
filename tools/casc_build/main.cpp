// skv-casc-build: writes a synthetic local CASC install from a folder of
// loose files, for trying the storage reader by hand and for test fixtures.
//
//   skv-casc-build <loose folder> <install root> [--first-id N] [--layout L]
//
// Each file becomes a named root entry under its relative path with '\'
// separators; FileDataIDs are given in path order from N (default 1). L is
// one of single, plain, zlib (default), mixed, nested.

#include <fmt/format.h>

#include <cstdlib>
#include <map>
#include <string>

#include "skv/casc/casc_builder.h"

namespace {

int usage() {
    fmt::print(stderr, "usage: skv-casc-build <loose folder> <install root> [--first-id N] [--layout "
                       "single|plain|zlib|mixed|nested]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    std::uint32_t first_id = 1;
    skv::BlteLayout layout = skv::BlteLayout::Zlib;
    const std::map<std::string, skv::BlteLayout> layouts = {
        {"single", skv::BlteLayout::Single}, {"plain", skv::BlteLayout::Plain}, {"zlib", skv::BlteLayout::Zlib},
        {"mixed", skv::BlteLayout::Mixed},   {"nested", skv::BlteLayout::Nested}};
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--first-id" && i + 1 < argc) {
            char* end = nullptr;
            const unsigned long value = std::strtoul(argv[++i], &end, 10);
            if (end == nullptr || *end != '\0' || value > UINT32_MAX) return usage();
            first_id = static_cast<std::uint32_t>(value);
        } else if (arg == "--layout" && i + 1 < argc) {
            auto it = layouts.find(argv[++i]);
            if (it == layouts.end()) return usage();
            layout = it->second;
        } else {
            return usage();
        }
    }

    auto files = skv::casc_files_from_folder(argv[1], first_id);
    if (!files) {
        fmt::print(stderr, "{}\n", files.error().text());
        return 1;
    }
    for (skv::CascBuildFile& f : *files) f.layout = layout;
    auto built = skv::build_casc_install(argv[2], *files);
    if (!built) {
        fmt::print(stderr, "{}\n", built.error().text());
        return 1;
    }
    fmt::print("Wrote {} files to '{}' (Build Key {})\n", files->size(), built->install_root.string(), built->build_key);
    return 0;
}
