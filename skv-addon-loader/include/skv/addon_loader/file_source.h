#pragma once
// How the loader finds addon files. Addons are written for a client whose
// file system ignores letter case, so no addon file is opened by the path as
// written: an AddonFileSource turns a root folder plus a relative path into
// the path of the file, and reads and tests files through the same source.
//
// A relative path never leaves its root: ".." climbs only over components
// that the same relative path added, so a .toc or XML file cannot reach
// outside its addon's folder.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "skv/addon_loader/channel.h"
#include "skv/core/game_type.h"

namespace skv {

// An addon file is source text; anything larger (or a link to an endless
// device) is not read.
inline constexpr std::uintmax_t kMaxAddonFileBytes = std::uintmax_t{256} << 20;

class AddonFileSource {
public:
    virtual ~AddonFileSource() = default;

    virtual std::string debug_description() const = 0;
    // Never fails: a file that exists in any letter case comes back with the
    // case found; anything else comes back as written, and the following
    // read_text or exists reports the absence.
    virtual std::filesystem::path resolve(const std::filesystem::path& root, std::string_view relative) const = 0;
    // The file's bytes without leading byte-order marks, or nothing when it
    // can't be read. The bytes need not be UTF-8: the game compiles Lua from
    // bytes, so each reader decides what text that isn't UTF-8 means to it.
    virtual std::optional<std::string> read_text(const std::filesystem::path& path) const = 0;
    // Why read_text gave nothing, where that is more than the file's
    // absence (a path too long for the system); empty otherwise.
    virtual std::string unreadable_reason(const std::filesystem::path&) const { return {}; }
    virtual bool exists(const std::filesystem::path& path) const = 0;
    // Whether a path below the addon's folder is, or goes through, a link
    // that leads out of that folder. Such a file is not the addon's to load.
    virtual bool leads_outside(const std::filesystem::path& folder, const std::filesystem::path& path) const {
        return false;
    }
    virtual GameType game_type() const = 0;
    virtual bool is_beta_or_ptr() const = 0;
    // The names of the addon folders under the install's Interface/AddOns,
    // or nothing when the source cannot enumerate them (a storage that names
    // its files only by hash, without the install's list of them).
    virtual std::optional<std::vector<std::string>> blizzard_addon_folders() const { return std::nullopt; }
};

// The names of one directory as they were when it was first listed.
struct DirListing {
    std::unordered_set<std::string> exact;
    // Folded form to the name on disk; the first entry of the enumeration
    // keeps a folded form that several names share.
    std::unordered_map<std::string, std::string> folded;
};

std::string describe_dir_listing(const DirListing& listing);

// Addon files in folders on disk, each directory listed once per cache
// lifetime. Safe to share between threads.
class CaseInsensitivePaths final : public AddonFileSource {
public:
    std::string debug_description() const override;
    std::filesystem::path resolve(const std::filesystem::path& root, std::string_view relative) const override;
    std::optional<std::string> read_text(const std::filesystem::path& path) const override;
    std::string unreadable_reason(const std::filesystem::path& path) const override;
    bool exists(const std::filesystem::path& path) const override;
    bool leads_outside(const std::filesystem::path& folder, const std::filesystem::path& path) const override;
    GameType game_type() const override { return GameType::Mainline; }
    bool is_beta_or_ptr() const override { return false; }

private:
    friend void reset_path_cache(CaseInsensitivePaths& paths);
    std::shared_ptr<const DirListing> listing_of(const std::filesystem::path& directory) const;

    mutable std::mutex listings_mutex_;
    // Keyed by the path's own text: a look-up per component of every path
    // resolved, where comparing paths compares them component by component.
    mutable std::unordered_map<std::filesystem::path::string_type, std::shared_ptr<const DirListing>> listings_;
    // The real path of each addon folder leads_outside was asked about,
    // forgotten with the listings.
    mutable std::map<std::filesystem::path, std::filesystem::path> real_folders_;
};

std::filesystem::path resolve_case_insensitive_path(const CaseInsensitivePaths& paths,
                                                    const std::filesystem::path& root, std::string_view relative);

// Forgets every listing; files added or renamed since are seen again.
void reset_path_cache(CaseInsensitivePaths& paths);

// The addon files of the mounted client install. The install's file cache
// folds letter case itself, so resolve only joins and normalises the path.
class InstallAddonFileSource final : public AddonFileSource {
public:
    using ReadGameFile = std::function<std::optional<std::string>(std::string_view path)>;
    using GameFileExists = std::function<bool(std::string_view path)>;

    // addon_folders: the install's own list of its addon folders, when it
    // has one.
    InstallAddonFileSource(ReadGameFile read_game_file, GameFileExists game_file_exists, GameType game,
                           bool beta_or_ptr, std::optional<std::vector<std::string>> addon_folders = std::nullopt);

    std::string debug_description() const override { return "InstallAddonFileSource"; }
    std::filesystem::path resolve(const std::filesystem::path& root, std::string_view relative) const override;
    std::optional<std::string> read_text(const std::filesystem::path& path) const override;
    bool exists(const std::filesystem::path& path) const override;
    GameType game_type() const override { return game_; }
    bool is_beta_or_ptr() const override { return beta_or_ptr_; }
    std::optional<std::vector<std::string>> blizzard_addon_folders() const override { return addon_folders_; }

private:
    ReadGameFile read_game_file_;
    GameFileExists game_file_exists_;
    GameType game_;
    bool beta_or_ptr_;
    std::optional<std::vector<std::string>> addon_folders_;
};

// The root joined with the relative path split at "/" and "\", empty and "."
// parts skipped and ".." removing the last part it added.
std::filesystem::path normalising_join(const std::filesystem::path& root, std::string_view relative);

// Every change notice waiting on the workspace watcher's channel, each path
// once, in order of first arrival. Never blocks.
std::vector<std::filesystem::path> drain_changed_paths(ChannelReceiver<std::filesystem::path>& changes);

}  // namespace skv
