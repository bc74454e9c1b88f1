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
#include "skv/core/json_record.h"
#include "skv/core/result.h"

namespace skv {

using TextPair = std::pair<std::string, std::string>;

template <>
struct JsonKind<TextPair> {
    static std::string expected() { return "a pair of strings"; }
    static JsonResult<TextPair> read(JsonTextReader& reader);
    static JsonResult<TextPair> read(const JsonValue& value);
    static void write(JsonWriter& writer, const TextPair& pair);
};

struct ZipRecord {
    std::string path;
    std::string sha256;
    std::uint64_t size = 0;
    static constexpr std::string_view kJsonName = "ZipRecord";
    static auto json_fields() {
        return std::tuple{json_required("path", &ZipRecord::path), json_required("sha256", &ZipRecord::sha256),
                          json_required("size", &ZipRecord::size)};
    }
};

struct FileRecord {
    std::string path;
    std::string source;
    std::uint64_t size = 0;
    bool filtered = false;
    static constexpr std::string_view kJsonName = "FileRecord";
    static auto json_fields() {
        return std::tuple{json_required("path", &FileRecord::path), json_required("source", &FileRecord::source),
                          json_required("size", &FileRecord::size),
                          json_required("filtered", &FileRecord::filtered)};
    }
};

struct ExternalRecord {
    std::string path;
    std::string url;
    std::string from;
    std::optional<std::string> version;
    static constexpr std::string_view kJsonName = "ExternalRecord";
    static auto json_fields() {
        return std::tuple{json_required("path", &ExternalRecord::path), json_required("url", &ExternalRecord::url),
                          json_required("from", &ExternalRecord::from),
                          json_required("version", &ExternalRecord::version)};
    }
};

struct Relations {
    std::vector<std::string> embedded_libraries;
    std::vector<std::string> required_dependencies;
    std::vector<std::string> optional_dependencies;
    std::vector<std::string> tools_used;
    static constexpr std::string_view kJsonName = "Relations";
    static auto json_fields() {
        return std::tuple{json_required("embedded_libraries", &Relations::embedded_libraries),
                          json_required("required_dependencies", &Relations::required_dependencies),
                          json_required("optional_dependencies", &Relations::optional_dependencies),
                          json_required("tools_used", &Relations::tools_used)};
    }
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

    static constexpr std::string_view kJsonName = "PackageResult";
    static auto json_fields() {
        return std::tuple{json_required("name", &PackageResult::name),
                          json_required("version", &PackageResult::version),
                          json_required("release_type", &PackageResult::release_type),
                          json_required("zip", &PackageResult::zip),
                          json_required("nolib", &PackageResult::nolib),
                          json_required("files", &PackageResult::files),
                          json_required("left_out", &PackageResult::left_out),
                          json_required("externals", &PackageResult::externals),
                          json_required("substituted", &PackageResult::substituted),
                          json_required("tocs", &PackageResult::tocs),
                          json_required("changelog", &PackageResult::changelog),
                          json_required("changelog_source", &PackageResult::changelog_source),
                          json_required("relations", &PackageResult::relations),
                          json_required("warnings", &PackageResult::warnings),
                          json_required("pkgmeta", &PackageResult::pkgmeta)};
    }
};

struct ClientCheckResult {
    std::string target;
    std::string label;
    std::string build;
    bool success = false;
    std::uint64_t passed = 0;
    std::uint64_t failed = 0;
    std::vector<std::string> load_errors;
    std::vector<TextPair> failures;
    std::optional<std::string> report;
    std::optional<std::string> error;
    static constexpr std::string_view kJsonName = "ClientCheckResult";
    static auto json_fields() {
        return std::tuple{json_required("target", &ClientCheckResult::target),
                          json_required("label", &ClientCheckResult::label),
                          json_required("build", &ClientCheckResult::build),
                          json_required("success", &ClientCheckResult::success),
                          json_required("passed", &ClientCheckResult::passed),
                          json_required("failed", &ClientCheckResult::failed),
                          json_required("load_errors", &ClientCheckResult::load_errors),
                          json_required("failures", &ClientCheckResult::failures),
                          json_required("report", &ClientCheckResult::report),
                          json_required("error", &ClientCheckResult::error)};
    }
};

struct CheckSummary {
    std::string zip;
    std::string sha256;
    std::string version;
    std::uint64_t checked = 0;
    std::string loadout;
    std::vector<ClientCheckResult> targets;
    static constexpr std::string_view kJsonName = "CheckSummary";
    static auto json_fields() {
        return std::tuple{json_required("zip", &CheckSummary::zip), json_required("sha256", &CheckSummary::sha256),
                          json_required("version", &CheckSummary::version),
                          json_required("checked", &CheckSummary::checked),
                          json_required("loadout", &CheckSummary::loadout),
                          json_required("targets", &CheckSummary::targets)};
    }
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
