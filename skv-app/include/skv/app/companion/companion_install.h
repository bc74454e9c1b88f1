#pragma once
// The install manager of the companion addon: the state of the companion in
// each client of the install, and the file operations that install, update,
// replace, back up and remove it. Nothing is written through a link or
// outside the client's folder, and a copy that is not this program's is
// replaced only when the developer asks, after a backup.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/app/settings/app_records.h"
#include "skv/app/devlog/devlog.h"
#include "skv/core/result.h"

namespace skv {

struct CompanionFileChange {
    enum class Kind { Changed, Added, Missing };
    Kind kind = Kind::Changed;
    std::string file;
    bool operator==(const CompanionFileChange&) const = default;
};

struct CompanionInstallStatus {
    enum class Kind { UpToDate, OutOfDate, NewerThanApp, NotOurs, NotInstalled, Unmanageable };
    Kind kind = Kind::NotInstalled;
    // NotOurs: the content differs from what the marker lists (else no marker).
    bool modified = false;
    std::vector<CompanionFileChange> changes;
    // Unmanageable: why.
    std::string reason;
};

struct CompanionReport {
    std::optional<std::string> installed_version;
    CompanionInstallStatus status;
    bool has_marker = false;
};

struct ClientCompanionState {
    std::string key;
    std::filesystem::path client_folder;
    CompanionReport report;
    std::optional<std::string> sync_error;
    bool game_running = false;
};

struct CompanionSyncOutcome {
    enum class Kind { AlreadyCurrent, Adopted, Installed, Updated, LeftAlone, Replaced };
    Kind kind = Kind::AlreadyCurrent;
    std::filesystem::path backup;
};

// The App's fields of the manager.
struct CompanionManagerState {
    std::vector<ClientCompanionState> clients;
    std::optional<std::string> notice;
    bool prompt_dismissed = false;
    bool stop_question_open = false;
};

// What the entry points need of the App: the settings' permission (written
// back by the caller with the other settings), the folders and the dev log.
struct CompanionManagerContext {
    std::optional<Permission>& permission;
    std::filesystem::path data_folder;
    // The install path setting; its install root is looked up.
    std::filesystem::path install_path;
    DevLog& dev_log;
};

// The hashes of the carried files, by file name.
std::map<std::string, std::string> expected_companion_hashes();

// Every file under a companion folder (relative path with "/") to its
// SHA-256, without the marker; a link anywhere is refused.
Result<std::map<std::string, std::string>, std::string> hash_companion_folder(const std::filesystem::path& folder);

// The client's addons folder, refused when any step towards the companion
// folder is a link, a file, or leads out of the client folder.
Result<std::filesystem::path, std::string> companion_addons_dir(const std::filesystem::path& client_folder);

CompanionReport companion_install_report(const std::filesystem::path& client_folder);

Result<CompanionSyncOutcome, std::string> sync_companion(const std::filesystem::path& client_folder,
                                                         const std::filesystem::path& backups, std::string_view key,
                                                         bool replace_allowed, std::uint64_t seconds);

// The backup folder when one was made.
Result<std::optional<std::filesystem::path>, std::string> remove_companion(const std::filesystem::path& client_folder,
                                                                           const std::filesystem::path& backups,
                                                                           std::string_view key, std::uint64_t seconds);

Result<std::filesystem::path, std::string> save_companion_copy(const std::filesystem::path& folder);

// The status text with its first letter in lower case.
std::string companion_status(const CompanionInstallStatus& status);
// The status text as the Settings rows show it.
std::string companion_status_text(const CompanionInstallStatus& status);
std::string format_client_companion_status(const ClientCompanionState& state);

// Whether the game runs from this client folder now.
bool client_is_running(const std::filesystem::path& client_folder);

void manage_companion_installs(CompanionManagerState& state, CompanionManagerContext& context);
void set_companion_managed(CompanionManagerState& state, CompanionManagerContext& context, bool granted);
void stop_managing_companion(CompanionManagerState& state, CompanionManagerContext& context);
void install_companion_in_client(CompanionManagerState& state, CompanionManagerContext& context, std::string_view key);

}  // namespace skv
