#pragma once
// The patch report: what changed in the game's documented API between two
// clients of one install, and where the workspace addon uses what changed.
// The builder reads both clients' documentation out of their storage, diffs
// it and attaches the addon's uses; it keeps no state and touches nothing
// shared, so it runs on a worker thread of its own.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/app/common/palette.h"
#include "skv/core/result.h"
#include "skv/lua/callbacks/api_docs.h"

namespace skv {

// The order of the variants is the report's sort order.
enum class ApiKind { Function, Event, Enum, Structure, Constant };

struct ApiChangeType {
    enum class Kind { Added, Removed, Renamed, Changed };

    Kind kind = Kind::Added;
    std::string from;    // Renamed: the old name
    std::string before;  // Changed: the definition in the older client
    std::string after;   // Changed: the definition in the newer client

    static ApiChangeType added() { return {Kind::Added, {}, {}, {}}; }
    static ApiChangeType removed() { return {Kind::Removed, {}, {}, {}}; }
    static ApiChangeType renamed(std::string from) { return {Kind::Renamed, std::move(from), {}, {}}; }
    static ApiChangeType changed(std::string before, std::string after) {
        return {Kind::Changed, {}, std::move(before), std::move(after)};
    }
    bool operator==(const ApiChangeType&) const = default;
};

// One place in the addon: the path relative to the addon folder with '/'
// separators, and the line from 1.
struct ApiUse {
    std::string file;
    std::uint64_t line = 0;
    auto operator<=>(const ApiUse&) const = default;
};

struct ApiChange {
    ApiKind kind = ApiKind::Function;
    std::string name;
    ApiChangeType change;
    // Structure changes only: the documented functions and events that carry
    // the structure and that the addon uses.
    std::vector<std::string> through;
    std::vector<ApiUse> uses;
    bool operator==(const ApiChange&) const = default;
};

struct PatchReportClient {
    std::string target;   // the client key as the caller gave it
    std::string label;    // its display name
    std::string version;  // the .build.info Version, "unknown" when the row has none
    bool operator==(const PatchReportClient&) const = default;
};

struct PatchReport {
    PatchReportClient from;
    PatchReportClient to;
    std::optional<std::string> addon;
    std::uint64_t files_scanned = 0;
    std::vector<ApiChange> changes;  // sorted by kind, then name
    // Problems met while reading either client's documentation, each
    // prefixed with its client's label.
    std::vector<std::string> failures;
};

// One client's documentation as the builder reads it.
struct ClientApiDocs {
    std::string target;
    std::string label;
    std::string version;
    lua::ApiDocs docs;
};

// Why one client's documentation could not be read.
struct ClientDocsError {
    enum class Kind {
        NotInstalled,          // the install is there, the client is not
        NoInstall,             // any other failure to resolve the client
        StorageUnopened,
        NoDocumentation,
        DocumentationUnreadable,
    };

    Kind kind = Kind::NoInstall;
    std::string label;         // the client's display name
    std::string install_path;  // as the caller gave it
    std::string detail;        // the lower layer's own text; unused for NotInstalled

    std::string text() const;
};

// A failed report: one error per client read that failed, the older
// client's first.
struct PatchReportError {
    std::vector<ClientDocsError> reads;

    // The messages joined by line feeds.
    std::string text() const;
};

struct PatchReportAddon {
    std::string name;
    std::filesystem::path folder;
};

Result<ClientApiDocs, ClientDocsError> read_client_api_docs(std::string_view install_path, std::string_view client_key);

// Reads both clients (always both, the older first), diffs their
// documentation and attaches the addon's uses when an addon is given.
Result<PatchReport, PatchReportError> build_patch_report(std::string_view install_path, std::string_view from_key,
                                                         std::string_view to_key,
                                                         std::optional<PatchReportAddon> addon);

// "patch-report-<from>-<to>-<YYYYMMDD>-<HHMMSS>.<extension>" in UTC.
std::string patch_report_file_name(const PatchReport& report, std::uint64_t unix_seconds, std::string_view extension);

// The badge colour of a change type.
Rgba change_colour(ApiChangeType::Kind kind);

}  // namespace skv
