#pragma once
// Where a catalog build gets the WoWDBDefs files from: a definitions folder
// that keeps every file once fetched, and an optional download function for
// the files it lacks. A download that fails can be remembered in a small
// record so that later runs leave it alone until its retry time.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "skv/casc/bytes.h"
#include "skv/casc/casc_error.h"
#include "skv/casc/dbd_definition.h"
#include "skv/core/result.h"

namespace skv {

class JsonValue;

// Downloads one file by its path relative to the WoWDBDefs repository:
// its contents, or the transport's error text.
using DefinitionFetch = std::function<Result<std::string, std::string>(std::string_view relative_path)>;

// How long a failed download is left alone: a run without a network (or an
// install whose tables WoWDBDefs doesn't know) would otherwise wait on the
// same failing look-ups at every start.
inline constexpr std::chrono::hours kDefinitionRetryDelay{24};

// A download that failed: why (a DB2 definition problem's detail), and the
// time from which it may be asked again.
struct FailedDefinitionDownload {
    std::string reason;
    std::chrono::system_clock::time_point retry_after;
};

// One per catalog build; used by that build alone.
struct DefinitionSource {
    std::filesystem::path folder;
    std::vector<std::string> downloaded;  // relative paths, in download order
    std::map<std::string, std::vector<DbdLayout>> definitions;
    std::set<std::string> refetched_definitions;
    std::optional<DefinitionFetch> fetch;  // none: downloading is off
    std::optional<std::map<std::string, std::uint32_t>> manifest;  // lower-case table name -> FileDataID
    // Downloads that failed, by relative path: asked once, so a build
    // without a network (or without the tables) doesn't wait on the same
    // failing look-up for every section. Holds the failures of the record
    // too, once it was read.
    std::map<std::string, FailedDefinitionDownload, std::less<>> failed_downloads;
    // The file that remembers failed downloads between runs; empty: they
    // are remembered for this build alone.
    std::filesystem::path failure_record;
    bool failure_record_read = false;
    // The time retry times are counted from and compared with.
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now();

    explicit DefinitionSource(std::filesystem::path definitions_folder, std::optional<DefinitionFetch> fetcher = {})
        : folder(std::move(definitions_folder)), fetch(std::move(fetcher)) {}
};

// The table's FileDataID by the WoWDBDefs manifest. A manifest that cannot be
// had is no error: the answer is none and the next call tries again.
std::optional<std::uint32_t> manifest_file_data_id(DefinitionSource& source, std::string_view table_name);

// Whether a file's bytes are what its reader can use; its error says why not.
using DefinitionCheck = std::function<Result<void, CascError>(const Bytes& bytes)>;

// The file at the relative path ('/'-separated): the kept copy unless
// refresh is set, else a download that is then kept under the folder. With a
// check, only bytes that pass it are used or kept: a kept copy that fails it
// is downloaded again, and a download that fails it (a cut-off or wrong
// body) is refused with the check's error and never kept.
Result<Bytes, CascError> fetch_definition_file(DefinitionSource& source, std::string_view relative_path,
                                               bool refresh, const DefinitionCheck& check = {});

// The earliest retry time of the downloads that failed for this source;
// none when none failed.
std::optional<std::chrono::system_clock::time_point> definitions_retry_time(const DefinitionSource& source);

// Whether a catalog problem (a section's name, ": " and its error's text) is
// one of this source's failed downloads: a catalog that lacks only what
// those would have given may be kept until their retry time, one with any
// other problem may not.
bool is_failed_download_problem(const DefinitionSource& source, std::string_view problem);

// The time as the logs show it, to the minute in UTC: "2026-12-15 20:05 UTC".
std::string retry_time_text(std::chrono::system_clock::time_point time);

// Lower-case table name -> FileDataID from the manifest's top-level array;
// elements of any other shape are skipped and the last of a name wins.
std::map<std::string, std::uint32_t> parse_definitions_manifest(const JsonValue& array);

}  // namespace skv
