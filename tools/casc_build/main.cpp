// skv-casc-build: writes a synthetic local CASC install from a folder of
// loose files, for trying the storage reader by hand and for test fixtures.
//
//   skv-casc-build <loose folder> <install root> [--first-id N] [--layout L]
//                  [--version V] [--product P]
//
// Each file becomes a named root entry under its relative path with '\'
// separators; FileDataIDs are given in path order from N (default 1). L is
// one of single, plain, zlib (default), mixed, nested. V is the client's
// version as the game writes it (11.0.5.57171; default 11.0.0.60000) and P
// its product (wow, wowt, wowxptr, wow_beta or wowf; default wow), which
// also names the client folder (_retail_, _ptr_ …).

#include <fmt/format.h>

#include <cstdlib>
#include <map>
#include <string>

#include "skv/casc/casc_builder.h"
#include "skv/core/client_target.h"

namespace {

int usage() {
    fmt::print(stderr, "usage: skv-casc-build <loose folder> <install root> [--first-id N] [--layout "
                       "single|plain|zlib|mixed|nested] [--version MAJOR.MINOR.PATCH.BUILD] "
                       "[--product wow|wowt|wowxptr|wow_beta|wowf]\n");
    return 2;
}

// Four dot-separated numbers, as the game writes its version.
bool is_client_version(const std::string& text) {
    int parts = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        const std::string part = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (part.empty() || part.size() > 9 || part.find_first_not_of("0123456789") != std::string::npos) return false;
        ++parts;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return parts == 4;
}

// The build name the game's .build.info carries: "WOW-57171patch11.0.5_Retail".
std::string build_name_of(const std::string& version) {
    const std::size_t last = version.rfind('.');
    return "WOW-" + version.substr(last + 1) + "patch" + version.substr(0, last) + "_Retail";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    std::uint32_t first_id = 1;
    skv::BlteLayout layout = skv::BlteLayout::Zlib;
    skv::CascBuildOptions options;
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
        } else if (arg == "--version" && i + 1 < argc) {
            options.version = argv[++i];
            if (!is_client_version(options.version)) return usage();
            options.build_name = build_name_of(options.version);
        } else if (arg == "--product" && i + 1 < argc) {
            options.product = argv[++i];
            if (!skv::client_target_from_product(options.product)) return usage();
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
    auto built = skv::build_casc_install(argv[2], *files, options);
    if (!built) {
        fmt::print(stderr, "{}\n", built.error().text());
        return 1;
    }
    fmt::print("Wrote {} files to '{}' (Build Key {})\n", files->size(), built->install_root.string(), built->build_key);
    return 0;
}
