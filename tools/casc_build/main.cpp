// skv-casc-build: writes a synthetic local CASC install from a folder of
// loose files, for trying the storage reader by hand and for test fixtures.
//
//   skv-casc-build <loose folder> <install root> [--first-id N] [--layout L]
//                  [--version V] [--product P]
//                  [--definitions FOLDER [--global-strings LUA] [--global-colors LUA]]
//
// Each file becomes a named root entry under its relative path with '\'
// separators; FileDataIDs are given in path order from N (default 1). L is
// one of single, plain, zlib (default), mixed, nested. V is the client's
// version as the game writes it (11.0.5.57171; default 11.0.0.60000) and P
// its product (wow, wowt, wowxptr, wow_beta or wowf; default wow), which
// also names the client folder (_retail_, _ptr_ …). A loose folder without
// Interface/AddOns/Blizzard_APIDocumentationGenerated, the mark of the game's
// public UI source, still builds, with a warning that the install has no
// Blizzard UI.
//
// --definitions adds the tables a client carries beside its files and the
// public UI source lacks, and writes their definitions into
// FOLDER/definitions, the folder the program reads DB2 definitions from (its
// data folder's dbd): the list of the interface's .toc folders, by which the
// client knows its own addons, and with --global-strings the GlobalStrings
// table, read from a Lua file of `_G["TAG"] = "text";` or `TAG = "text";`
// lines, and with --global-colors the GlobalColor table, read from a Lua file
// of `NAME = CreateColor(r, g, b[, a]);` lines (neither file is ever run).

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "skv/casc/casc_builder.h"
#include "skv/casc/casc_error.h"
#include "skv/casc/global_colors_file.h"
#include "skv/casc/global_strings_file.h"
#include "skv/casc/interface_manifest.h"
#include "skv/core/client_target.h"
#include "skv/core/files.h"
#include "skv/core/utf8_path.h"

namespace {

constexpr std::string_view kUsage =
    "usage: skv-casc-build <loose folder> <install root> [--first-id N] [--layout "
    "single|plain|zlib|mixed|nested] [--version MAJOR.MINOR.PATCH.BUILD] "
    "[--product wow|wowt|wowxptr|wow_beta|wowf] [--definitions <folder> [--global-strings <lua "
    "file>] [--global-colors <lua file>]]\n";

// A command line the builder can't take: why, then how it is written. The
// status is 2, as for any program's usage error.
int refuse(std::string_view reason) {
    fmt::print(stderr, "skv-casc-build: {}\n{}", reason, kUsage);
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

// Adds a table to the files and writes its definition; an error text when
// the definition can't be written.
std::optional<std::string> add_client_table(std::string_view name, skv::Bytes db2, const std::string& definition,
                                            const std::filesystem::path& definitions,
                                            std::vector<skv::CascBuildFile>& files) {
    std::uint32_t next_id = 1;
    for (const skv::CascBuildFile& f : files) next_id = std::max(next_id, f.file_data_id + 1);
    skv::CascBuildFile file;
    file.path = fmt::format("DBFilesClient\\{}.db2", name);
    file.file_data_id = next_id;
    file.bytes = std::move(db2);
    files.push_back(std::move(file));

    const std::filesystem::path folder = definitions / "definitions";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return skv::casc_folder_error(folder, error).text();
    const std::filesystem::path dbd = folder / skv::path_from_utf8(fmt::format("{}.dbd", name));
    if (auto written = skv::replace_file_bytes(dbd, definition); !written) {
        return fmt::format("Could not write '{}': {}", skv::utf8_of_path(dbd), written.error().message);
    }
    return std::nullopt;
}

// The folders under Interface\AddOns that hold a .toc file.
std::vector<std::string> interface_toc_folders_of(const std::vector<skv::CascBuildFile>& files) {
    std::set<std::string> folders;
    for (const skv::CascBuildFile& f : files) {
        if (!f.path || f.path->size() < 4) continue;
        std::string tail = f.path->substr(f.path->size() - 4);
        for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (tail != ".toc") continue;
        if (std::optional<std::string> folder = skv::interface_toc_folder(*f.path)) folders.insert(*folder);
    }
    return {folders.begin(), folders.end()};
}

// Reads the global strings file and adds its table; an error text when
// either fails.
std::optional<std::string> add_global_strings(const std::filesystem::path& lua_file,
                                              const std::filesystem::path& definitions,
                                              std::vector<skv::CascBuildFile>& files) {
    auto text = skv::read_file_at_most(lua_file, std::uintmax_t{64} << 20);
    if (!text) return text.error().text();
    auto lines = skv::parse_global_strings_lua(*text);
    if (!lines) return fmt::format("'{}': {}", skv::utf8_of_path(lua_file), lines.error().text());
    skv::GlobalStringsTable table = skv::write_global_strings_table(*lines);
    if (auto failed = add_client_table(skv::kGlobalStringsTableName, std::move(table.db2), table.definition,
                                       definitions, files)) {
        return failed;
    }
    fmt::print("Read {} global strings from '{}'.\n", lines->size(), skv::utf8_of_path(lua_file));
    return std::nullopt;
}

// Reads the global colors file and adds its table; an error text when
// either fails.
std::optional<std::string> add_global_colors(const std::filesystem::path& lua_file,
                                             const std::filesystem::path& definitions,
                                             std::vector<skv::CascBuildFile>& files) {
    auto text = skv::read_file_at_most(lua_file, std::uintmax_t{64} << 20);
    if (!text) return text.error().text();
    auto lines = skv::parse_global_colors_lua(*text);
    if (!lines) return fmt::format("'{}': {}", skv::utf8_of_path(lua_file), lines.error().text());
    skv::GlobalColorTable table = skv::write_global_color_table(*lines);
    if (auto failed = add_client_table(skv::kGlobalColorTableName, std::move(table.db2), table.definition,
                                       definitions, files)) {
        return failed;
    }
    fmt::print("Read {} global colors from '{}'.\n", lines->size(), skv::utf8_of_path(lua_file));
    return std::nullopt;
}

// The folder by which the game's public UI source is known; an install
// built without it has neither Blizzard's UI nor the API documentation.
constexpr std::string_view kUiSourceMark = "Interface/AddOns/Blizzard_APIDocumentationGenerated";

bool holds_ui_source_mark(const std::vector<skv::CascBuildFile>& files) {
    std::string mark(kUiSourceMark);
    std::replace(mark.begin(), mark.end(), '/', '\\');
    mark += '\\';
    for (const skv::CascBuildFile& f : files) {
        if (!f.path || f.path->size() <= mark.size()) continue;
        bool same = true;
        for (std::size_t i = 0; same && i < mark.size(); ++i) {
            same = std::tolower(static_cast<unsigned char>((*f.path)[i])) ==
                   std::tolower(static_cast<unsigned char>(mark[i]));
        }
        if (same) return true;
    }
    return false;
}

// Building from another folder may be meant (a fixture, a try of the
// storage reader), so the build goes on; but an install built from the
// wrong folder of the UI source is otherwise silently one without
// Blizzard's UI, so the builder says so, naming the folder it looked for.
void warn_without_ui_source(const std::filesystem::path& source, const std::vector<skv::CascBuildFile>& files) {
    if (holds_ui_source_mark(files)) return;
    const std::string folder = skv::utf8_of_path(source);
    std::string text = fmt::format(
        "skv-casc-build: WARNING: '{}' has no {}, so the install has no Blizzard UI and no API documentation. The "
        "game's UI source is the folder that holds {}",
        folder, kUiSourceMark, kUiSourceMark);
    std::error_code error;
    const std::filesystem::path mark(skv::path_from_utf8(std::string(kUiSourceMark)));
    const std::filesystem::path inner = mark.lexically_relative("Interface");
    if (std::filesystem::is_directory(source / inner, error)) {
        std::filesystem::path parent = std::filesystem::absolute(source, error).lexically_normal();
        if (!parent.has_filename()) parent = parent.parent_path();
        text += fmt::format(": '{}' is its Interface folder, so give '{}' instead", folder,
                            skv::utf8_of_path(parent.parent_path()));
    }
    fmt::print(stderr, "{}.\n", text);
}

// The build name the game's .build.info carries: "WOW-57171patch11.0.5_Retail".
std::string build_name_of(const std::string& version) {
    const std::size_t last = version.rfind('.');
    return "WOW-" + version.substr(last + 1) + "patch" + version.substr(0, last) + "_Retail";
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--help") {
            fmt::print("{}", kUsage);
            return 0;
        }
    }
    if (argc < 3) return refuse("it needs the folder of loose files and the install root it writes.");
    for (int i = 1; i <= 2; ++i) {
        if (std::string_view(argv[i]).starts_with("--")) {
            return refuse(
                fmt::format("the folder of loose files and the install root come first, before '{}'.", argv[i]));
        }
    }
    std::uint32_t first_id = 1;
    skv::BlteLayout layout = skv::BlteLayout::Zlib;
    skv::CascBuildOptions options;
    std::filesystem::path global_strings;
    std::filesystem::path global_colors;
    std::filesystem::path definitions;
    const std::map<std::string, skv::BlteLayout> layouts = {{"single", skv::BlteLayout::Single},
                                                            {"plain", skv::BlteLayout::Plain},
                                                            {"zlib", skv::BlteLayout::Zlib},
                                                            {"mixed", skv::BlteLayout::Mixed},
                                                            {"nested", skv::BlteLayout::Nested}};
    const std::set<std::string> takes_value = {"--first-id",       "--layout",        "--version",    "--product",
                                               "--global-strings", "--global-colors", "--definitions"};
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!takes_value.contains(arg)) return refuse(fmt::format("'{}' isn't one of its options.", arg));
        if (i + 1 >= argc) return refuse(fmt::format("{} needs a value after it.", arg));
        const std::string value = argv[++i];
        if (arg == "--first-id") {
            const char* const end = value.data() + value.size();
            const auto [stop, error] = std::from_chars(value.data(), end, first_id);
            if (value.empty() || error != std::errc() || stop != end) {
                return refuse(fmt::format("--first-id is a number from 0 to 4294967295, not '{}'.", value));
            }
        } else if (arg == "--layout") {
            auto it = layouts.find(value);
            if (it == layouts.end()) {
                return refuse(fmt::format("--layout is single, plain, zlib, mixed or nested, not '{}'.", value));
            }
            layout = it->second;
        } else if (arg == "--version") {
            if (!is_client_version(value)) {
                return refuse(
                    fmt::format("--version is four numbers joined by dots, as 11.0.5.57171, not '{}'.", value));
            }
            options.version = value;
            options.build_name = build_name_of(options.version);
        } else if (arg == "--product") {
            if (!skv::client_target_from_product(value)) {
                return refuse(fmt::format("--product is wow, wowt, wowxptr, wow_beta or wowf, not '{}'.", value));
            }
            options.product = value;
        } else if (arg == "--global-strings") {
            global_strings = skv::path_from_utf8(value);
        } else if (arg == "--global-colors") {
            global_colors = skv::path_from_utf8(value);
        } else {
            definitions = skv::path_from_utf8(value);
        }
    }
    // A table is of no use without its definition, which the program reads
    // from its data folder's dbd, not from the install.
    if ((!global_strings.empty() || !global_colors.empty()) && definitions.empty()) {
        const char* given = global_colors.empty()    ? "--global-strings goes"
                            : global_strings.empty() ? "--global-colors goes"
                                                     : "--global-strings and --global-colors go";
        return refuse(
            fmt::format("{} with --definitions, the folder the tables' definitions are written to (the "
                        "data folder's dbd).",
                        given));
    }

    auto files = skv::casc_files_from_folder(skv::path_from_utf8(argv[1]), first_id);
    if (!files) {
        fmt::print(stderr, "{}\n", files.error().text());
        return 1;
    }
    if (!definitions.empty()) {
        const std::vector<std::string> folders = interface_toc_folders_of(*files);
        skv::InterfaceTocTable tocs = skv::write_interface_toc_table(folders);
        std::optional<std::string> failed =
            add_client_table(skv::kInterfaceTocTableName, std::move(tocs.db2), tocs.definition, definitions, *files);
        if (!failed && !global_strings.empty()) failed = add_global_strings(global_strings, definitions, *files);
        if (!failed && !global_colors.empty()) failed = add_global_colors(global_colors, definitions, *files);
        if (failed) {
            fmt::print(stderr, "{}\n", *failed);
            return 1;
        }
        fmt::print("Listed {} interface addon folders; the tables' definitions are in '{}'.\n", folders.size(),
                   skv::utf8_of_path(definitions / "definitions"));
    }
    for (skv::CascBuildFile& f : *files) f.layout = layout;
    auto built = skv::build_casc_install(skv::path_from_utf8(argv[2]), *files, options);
    if (!built) {
        fmt::print(stderr, "{}\n", built.error().text());
        return 1;
    }
    fmt::print("Wrote {} files to '{}' (Build Key {})\n", files->size(), skv::utf8_of_path(built->install_root),
               built->build_key);
    std::fflush(stdout);
    warn_without_ui_source(skv::path_from_utf8(argv[1]), *files);
    return 0;
}
