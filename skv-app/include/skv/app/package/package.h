#pragma once
// The packager: builds an addon's release zip, the `-nolib` zip and the
// package record from the addon's folder, its `.pkgmeta`, its git state and
// the external libraries the caller fetched.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "skv/app/package/externals.h"
#include "skv/app/package/git_state.h"
#include "skv/app/package/package_blocks.h"
#include "skv/app/package/package_keywords.h"
#include "skv/app/package/package_records.h"
#include "skv/app/common/zip_writer.h"
#include "skv/core/result.h"

namespace skv {

struct PackageOptions {
    std::string version;
    std::string changelog;
    std::filesystem::path output_folder;
    std::vector<FetchedExternal> fetched_externals;
    std::optional<std::string> zip_name;
    std::uint64_t build_time = 0;
    ReleaseType release_type = ReleaseType::Alpha;
};

struct PackageItem {
    std::string path;
    std::filesystem::path source;
    // Nothing for a workspace file, else the position among the used fetched externals.
    std::optional<std::size_t> origin;
};

struct PackageEntry {
    std::string zip_path;
    std::string source;
    std::uint64_t size = 0;
    bool filtered = false;
    std::string bytes;
    std::optional<std::string> nolib_bytes;
};

// One synchronous call: reads the folder, writes only into the output
// folder, and returns the result or one sentence.
Result<PackageResult, std::string> package_addon(const std::filesystem::path& addon_folder,
                                                 const std::string& addon_name, const PackageOptions& options);

// The error, naming its .pkgmeta line, for a value that would name a place
// outside the zip's folders or the addon's (package-as, move-folders,
// externals, manual-changelog); callers that fetch first ask before they do.
Result<void, std::string> check_pkgmeta_paths(const Pkgmeta& meta);

bool under_external_path(const std::vector<ExternalRecord>& externals, std::string_view path);
bool path_outside_folders(const std::vector<ExternalRecord>& externals, const PackageEntry& entry);

std::string apply_keyword_table(std::string text, const KeywordTable& table, std::vector<std::string>& replaced,
                                std::vector<std::string>& unreplaced);
std::string make_nolib_variant(const std::string& text, PackageFileKind kind, bool keep_alpha,
                               const std::string& path);

// Builds the archive with the fixed time of 1980-01-01 and writes it.
Result<ZipRecord, std::string> write_package_zip(const std::filesystem::path& output_folder,
                                                 const std::string& file_name,
                                                 const std::vector<ZipEntry>& entries);

// Keeps ASCII letters, digits and `._!-`; every other character becomes '_'.
std::string filter_package_name_chars(std::string_view text);

}  // namespace skv
