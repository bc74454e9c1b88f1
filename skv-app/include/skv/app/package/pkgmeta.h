#pragma once
// The reader of `.pkgmeta`, an addon's package settings: an indentation-based
// subset of the usual key-value notation, read by a small parser of its own.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "skv/core/result.h"

namespace skv {

struct PkgmetaExternal {
    std::string path;
    std::string url;
    std::optional<std::string> reference_kind;
    std::optional<std::string> reference;
    std::optional<std::string> external_type;
    std::optional<std::string> sub_path;
    std::optional<std::string> curse_slug;
    // The line of the external's key, for messages about its path.
    std::size_t line = 0;
};

struct Pkgmeta {
    std::optional<std::string> package_as;
    std::vector<std::string> ignore;
    std::vector<std::string> plain_copy;
    std::vector<std::pair<std::string, std::string>> move_folders;
    // (file name, markup type)
    std::optional<std::pair<std::string, std::string>> manual_changelog;
    bool enable_nolib_creation = false;
    std::vector<PkgmetaExternal> externals;
    std::vector<std::string> embedded_libraries;
    std::vector<std::string> required_dependencies;
    std::vector<std::string> optional_dependencies;
    std::vector<std::string> tools_used;
    std::vector<std::string> warnings;
    // Where the values that name folders and files stand (0 when absent), so
    // that the packager can say which line it refuses: package-as, the
    // manual-changelog file, and each move-folders rule in order.
    std::size_t package_as_line = 0;
    std::size_t manual_changelog_line = 0;
    std::vector<std::size_t> move_folders_lines;
};

// The whole text of a `.pkgmeta` file; the error is one sentence such as
// "line 7: indented with a tab; .pkgmeta takes spaces".
Result<Pkgmeta, std::string> read_pkgmeta(std::string_view text);

// One scalar's text, trimmed and with its quotes removed.
std::string unquote_yaml_scalar(std::string_view text);

}  // namespace skv
