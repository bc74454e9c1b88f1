#pragma once
// The self-updater's records: the signed manifest of a channel's newest
// release, release notes, and the pending-install record written just before
// a downloaded installer starts.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/app/settings/record_files.h"
#include "skv/core/json_fwd.h"

namespace skv {

struct ReleaseNotes {
    std::string version;
    std::string released;
    std::string notes;

    bool operator==(const ReleaseNotes&) const = default;
};

struct UpdateManifest {
    std::string version;
    std::string released;
    std::string notes;
    std::string url;
    std::uint64_t size = 0;
    std::string sha256;
    std::vector<ReleaseNotes> history;

    bool operator==(const UpdateManifest&) const = default;
};

struct PendingInstall {
    std::string version;
    std::vector<ReleaseNotes> notes;
    std::string log;

    bool operator==(const PendingInstall&) const = default;
};

JsonResult<UpdateManifest> deserialize_update_manifest(std::string_view text);
JsonResult<std::vector<ReleaseNotes>> deserialize_manifest_history(std::string_view text);
JsonResult<ReleaseNotes> deserialize_release_notes(std::string_view text);
JsonResult<PendingInstall> deserialize_pending_install(std::string_view text);
std::string serialize_pending_install(const PendingInstall& pending);
std::string serialize_release_notes(const ReleaseNotes& notes);

// Downloads of the manifest and of its signature are refused past this size.
inline constexpr std::uint64_t kManifestDownloadLimit = 1'048'576;
inline constexpr std::uint64_t kInstallerSizeLimit = 1'073'741'824;

// A semantic version (2.0.0 grammar). Build metadata is kept as written but
// plays no part in precedence, as SemVer 2.0.0 says: 1.0.0+b and 1.0.0 are
// equally new.
struct Semver {
    std::uint64_t major = 0, minor = 0, patch = 0;
    std::vector<std::string> pre_release;
    std::string build;
};

// The one reader of version texts: every leading "v" or "V" is removed and
// the rest must be a whole SemVer 2.0.0 version. Nothing else is forgiven (no
// blanks, no leading zeros, no number beyond 64 bits), so a manifest's
// version either reads exactly or fails quoting it.
std::optional<Semver> parse_semver(std::string_view text);
bool is_semver_version(std::string_view text);
// Precedence: negative, zero or positive as a is older than, as old as or newer than b.
int compare_semver(const Semver& a, const Semver& b);
// True only when both parse and the candidate is newer than the current one.
bool is_newer_version(std::string_view candidate, std::string_view current);

// The field checks of a manifest read from verified bytes, in their order;
// the first failure's sentence, or an empty text when every field passes.
// `loopback_http` lets an installer URL on http://127.0.0.1 pass, which only
// the tests' settings ask for.
std::string check_update_manifest(const UpdateManifest& manifest, bool loopback_http = false);

// Whether a URL may be fetched by the updater: https, or with `loopback_http`
// plain http to 127.0.0.1.
bool is_update_url(std::string_view url, bool loopback_http);

// ---- the pending-install file ------------------------------------------------

inline constexpr std::string_view kPendingUpdateFileName = "pending_update.json";

// Writes "pending_update.json" into the updates folder.
Result<void, FileError> write_pending_update_file(const std::filesystem::path& updates_folder,
                                                  const PendingInstall& pending);

struct TakenPendingUpdate {
    PendingInstall record;
    // False when the record names a version newer than the running one.
    bool installed = true;
    // The dev-log line that reports the outcome.
    std::string log_line;
};

// Reads and removes "pending_update.json" (removed whatever it holds, so a
// record is taken at most once); nothing when it can't be read or parsed.
std::optional<TakenPendingUpdate> take_pending_update(const std::filesystem::path& updates_folder,
                                                      std::string_view running_version);

}  // namespace skv
