#pragma once
// The records a package leaves beside its zip (`<stem>.package.json`,
// `<stem>.check.json`) and their JSON forms.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "skv/app/package/git_state.h"
#include "skv/core/json_fwd.h"
#include "skv/core/result.h"

namespace skv {

using TextPair = std::pair<std::string, std::string>;

struct ZipRecord {
    std::string path;
    std::string sha256;
    std::uint64_t size = 0;
};

struct FileRecord {
    std::string path;
    std::string source;
    std::uint64_t size = 0;
    bool filtered = false;
};

struct ExternalRecord {
    std::string path;
    std::string url;
    std::string from;
    std::optional<std::string> version;
};

struct Relations {
    std::vector<std::string> embedded_libraries;
    std::vector<std::string> required_dependencies;
    std::vector<std::string> optional_dependencies;
    std::vector<std::string> tools_used;
};

struct PackageResult {
    std::string name;
    std::string version;
    ReleaseType release_type = ReleaseType::Alpha;
    ZipRecord zip;
    std::optional<ZipRecord> nolib;
    std::vector<FileRecord> files;
    std::vector<TextPair> left_out;
    std::vector<ExternalRecord> externals;
    std::map<std::string, std::uint64_t> substituted;
    std::vector<TextPair> tocs;
    std::string changelog;
    std::string changelog_source;
    Relations relations;
    std::vector<std::string> warnings;
    bool pkgmeta = false;
    // Every packaged file with its main-zip bytes, for the package check;
    // never written.
    std::vector<TextPair> staged_files;
};

struct ClientCheckResult {
    std::string target;
    std::string label;
    std::string build;
    bool success = false;
    std::uint64_t passed = 0;
    std::uint64_t failed = 0;
    std::vector<std::string> load_errors;
    // The addons the child's load left out, each with its reason: a
    // dependency the package lacks leaves no test to run, and this says why.
    std::vector<TextPair> not_loading;
    std::vector<TextPair> failures;
    std::optional<std::string> report;
    std::optional<std::string> error;
    // The child found the client but couldn't mount it (its storage didn't
    // open): its tests ran on stand-ins, so the client counts as not checked
    // and `error` holds the mount's reason.
    bool install_not_mounted = false;
};

struct CheckSummary {
    std::string zip;
    std::string sha256;
    std::string version;
    std::uint64_t checked = 0;
    std::string loadout;
    std::vector<ClientCheckResult> targets;
};

// Pretty JSON bytes; fails with "path contains invalid UTF-8 characters"
// when a recorded path is not UTF-8 text.
Result<std::string, std::string> write_package_json(const PackageResult& result);
// Writes `<zip stem>.check.json` beside the zip and returns its path.
Result<std::filesystem::path, std::string> write_check_json(const CheckSummary& summary);
// The value forms for the `--report-json` result (keys in byte order).
Result<JsonValue, std::string> serialize_package_result(const PackageResult& result);
Result<JsonValue, std::string> serialize_check_summary(const CheckSummary& summary);

// Writes bytes to a temporary file beside `path` and renames it over the
// file, so a crash never leaves half a file. The error is the system's text.
Result<void, std::string> write_file_replacing(const std::filesystem::path& path, std::string_view bytes);

}  // namespace skv
