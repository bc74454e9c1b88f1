#pragma once
// The folders, the client and the install the App reads: rescans of the
// addon folders, the client target, mounting and applying an install, and
// what the client's WTF folder gives the simulated character.

#include <filesystem>
#include <optional>
#include <string>

#include "skv/casc/install_mount.h"

namespace skv {

struct App;

// Interface/AddOns of the client's folder in the install.
std::filesystem::path resolve_client_addons_dir(const std::string& install_path, const std::string& client_key);

// The folders an addon scan reads: the client's addons folder and the
// workspace folder, each only when its metadata can be read, so a missing
// folder and one that can't be looked at are both left out.
struct AddonScanFolders {
    std::optional<std::filesystem::path> client_addons;
    std::optional<std::filesystem::path> workspace;
};
AddonScanFolders addon_scan_folders(const std::string& install_path, const std::string& client_key,
                                    const std::string& workspace_path);

// Scans those folders into the load's addon registry and logs the folders
// it skipped. A failed scan keeps the previous addon set and leaves its text
// in `addon_scan_error`. Answers the workspace folder the scan read, if any.
std::optional<std::filesystem::path> scan_addon_folders(App& app, const std::string& install_path,
                                                        const std::string& workspace_path);

void rescan_directories(App& app);
void switch_client_target(App& app, const std::string& key);
void mount_install_now(App& app);
// Whether the chosen folder holds the chosen client, as a mount would find
// it: only then is there anything to mount.
bool chosen_install_found(const App& app);
// The reason of the reload that follows a mount: "Install mounted" when it
// found the install, else its status, which says what it found instead.
std::string mounted_reload_reason(const MountedInstall& mounted);
// Mounts the chosen install on a worker thread, replacing a running mount
// (whose late result is then dropped); `poll_mount` takes the result.
void start_background_mount(App& app);
void apply_mounted_install(App& app, MountedInstall mounted);
// Polls a background mount; answers true while it still runs.
bool poll_mount(App& app);
void rebuild_game_cache(App& app, const std::string& key);
void import_wtf_saved_variables(App& app);
// Reads the WTF folder of the mounted client for the simulated character.
void apply_wtf_data(App& app);

}  // namespace skv
