#pragma once
// The small, pure rules that place a World of Warcraft client on disk: the
// client keys and their folders, the install root of a folder the developer
// names, the registry's record of the install, and the .build.info table
// that says which build of which product is installed.
//
// Client keys are text here because settings and other callers may hold
// keys outside the known five; each function says what such a key gives.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "skv/casc/platform_registry.h"

namespace skv {

// One row of .build.info.
struct BuildInfoRow {
    std::string version;  // "unknown" when the row has no Version cell
    std::string product;
    // Absent when the column is missing, the row is too short, the cell is
    // empty, or the cell is not a plain name (letters and digits only): the
    // storage turns the key into a path below its config folder.
    std::optional<std::string> build_key;

    bool operator==(const BuildInfoRow&) const = default;
};

// The install root joined with the key's client folder; every key outside
// ptr, xptr, beta and forever gives "_retail_".
std::filesystem::path client_dir(const std::filesystem::path& install_root, std::string_view key);

// The key's display name; a key outside the table is returned unchanged.
std::string client_display_name(std::string_view key);

// The key's client folder and product code; nothing for a key outside the table.
std::optional<std::pair<std::string, std::string>> client_folder_and_product(std::string_view key);

// The client key of a product code; an unknown code is returned unchanged.
std::string client_key_of_product(std::string_view product);

// The install root of a folder that is either the root or one client's
// folder inside it (with or without trailing separators). Looks at no disk.
std::filesystem::path install_root_of(const std::filesystem::path& path);

// Asks the registry, through its query tool, where the game is installed;
// a recorded folder counts only when it holds .build.info. Blocks while the
// tool runs.
std::optional<std::filesystem::path> find_registered_install(const RegistryQueryTool& tool);
std::optional<std::filesystem::path> find_registered_install();

// The first active row of the product in the text of .build.info.
std::optional<BuildInfoRow> build_info_row(std::string_view text, std::string_view product);

// The active row to use without a product code: the first active retail
// ("wow") row, else the first active row of any product.
std::optional<BuildInfoRow> active_build_info_row(std::string_view text);

}  // namespace skv
