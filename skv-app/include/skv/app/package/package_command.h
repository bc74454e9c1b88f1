#pragma once
// `--package` on the command line: finds the addon, its version, release
// type and output place, fetches the externals its folder lacks, packages
// it and prints one account of the result.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "skv/core/result.h"

namespace skv {

struct PackageCommand {
    // The `--workspace` folder as the entry checked it.
    std::optional<std::string> workspace;
    std::optional<std::string> report_json;
    std::optional<std::string> package_version;
    std::optional<std::string> release_type;
    std::optional<std::string> out;
    // `--check`: check the package after making it, on every installed
    // client it is for, with this loadout text.
    bool check = false;
    std::string loadout = "workspace";
};

// The packaging values of the argument list: the value after the first
// occurrence, refused (with "<option> requires a value") when missing,
// empty or beginning with "--".
Result<PackageCommand, std::string> read_package_options(const std::vector<std::string>& args);

// What packaging reads of `user_prefs.json`.
struct PackageSettings {
    std::string active_workspace_path;
    std::string retail_install_path;
    std::map<std::string, std::string> package_out_dirs;
};

// The settings of the data folder (their defaults when the file is absent or unreadable).
PackageSettings read_package_settings(const std::filesystem::path& data_folder);

Result<void, std::string> run_package_command(const PackageCommand& command, std::FILE* out, std::FILE* err);

}  // namespace skv
