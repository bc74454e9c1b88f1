#pragma once
// Which .toc of an addon folder the current client reads, and the scan of
// the client's AddOns folder and the workspace into the addon registry.

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/addon_loader/addon_loader_error.h"
#include "skv/addon_loader/file_source.h"
#include "skv/addon_loader/toc_reader.h"
#include "skv/core/result.h"
#include "skv/core/game_type.h"

namespace skv {

// Where an entry came from. Values below Installed are workspace addons.
enum class AddonOrigin {
    Workspace = 0,
    // A workspace addon in a folder named like an installed addon, which it
    // replaces.
    WorkspaceOverride = 1,
    Installed = 2,
    Blizzard = 4,
};

struct AddonEntry : AddonToc {
    bool enabled = false;
    AddonOrigin origin = AddonOrigin::Installed;
    // Nothing when the addon may load, else the reason why it does not.
    std::optional<std::string> load_state;
};

// A folder with .toc files of which the client reads none.
struct SkippedAddonFolder {
    std::filesystem::path folder;
    // The names of its .toc files, in byte order.
    std::vector<std::string> toc_files;
};

struct AddonRegistry {
    // Keyed by the entry's name, in byte order of the names.
    std::map<std::string, AddonEntry> addons;
    // Folder names of workspace addons that replaced an installed addon.
    std::vector<std::string> overridden_installed;
    // Folders of the scan that hold .toc files but none the client reads, in
    // the order found.
    std::vector<SkippedAddonFolder> skipped_folders;
    // Set by the Blizzard load lists to the client install's file source.
    std::shared_ptr<AddonFileSource> install_source;
    GameType game = GameType::Mainline;
};

// The .toc that the current client reads from the folder: the folder's name
// with a flavour suffix of the client, then the plain name; nothing when
// there is neither. Every candidate is looked up without regard to letter
// case.
std::optional<std::filesystem::path> find_flavour_toc(const std::filesystem::path& folder, GameType game);

// The first existing flavour candidate of one base name, then base.toc.
std::optional<std::filesystem::path> find_toc_for_base(const std::filesystem::path& folder, std::string_view base,
                                                       GameType game);

// The folder's entries whose extension is exactly "toc".
std::vector<std::filesystem::path> toc_files_in(const std::filesystem::path& folder);

// Scans the client's AddOns folder and the workspace (either may be absent).
Result<AddonRegistry, AddonLoaderError> scan_installed_addons(
    const std::optional<std::filesystem::path>& client_addons_folder,
    const std::optional<std::filesystem::path>& workspace_folder, GameType game);

// The entry of a Blizzard UI addon read from the install by name, or nothing
// when the install has no .toc for it.
std::optional<AddonEntry> load_blizzard_toc(const AddonFileSource& source, std::string_view name);

// For a folder with no .toc of its own name that holds one the client would
// read in a folder named after it (a repository downloaded as Name-main):
// why it is no addon and the name it needs, as a clause to follow a colon.
std::optional<std::string> misnamed_addon_folder_notice(const std::filesystem::path& folder, GameType game);

// The name of the addon a .toc's name (without .toc) is for, whichever
// client's suffix it carries (MyAddon_Mainline, MyAddon_Vanilla: MyAddon).
std::string_view toc_addon_base(std::string_view stem);

// For a folder that no client loads under its own name because none of its
// .toc files is named as it (a repository checked out as my-addon holding
// MyAddon.toc): the name the game would load it by, as the community
// packager names a package, the shortest of its .toc names without a
// client's suffix. Nothing when a .toc is named as the folder (letter case
// aside) or the folder holds none.
std::optional<std::string> addon_name_from_tocs(const std::filesystem::path& folder);

// For a folder that is no addon for the client because its .toc files, or
// those of the folders in it, are all other clients' (the Classic clients'
// _Vanilla, _Cata …): which clients they are for, as a clause to follow a
// colon.
std::optional<std::string> other_clients_toc_notice(const std::filesystem::path& folder, GameType game);

// The dev-log line that tells why a skipped folder is no addon.
std::string skipped_folder_notice(const SkippedAddonFolder& skipped, GameType game);

// For each skipped folder of the workspace that holds a .toc of an addon
// the scan took from another folder (a second copy, as a download or a
// backup beside the addon leaves): a line naming both folders and the one
// loaded.
std::vector<std::string> addon_copy_notices(const AddonRegistry& registry);

// Enabled entries that are not Blizzard's.
std::size_t count_enabled_addons(const AddonRegistry& registry);

}  // namespace skv
