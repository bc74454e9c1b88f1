#pragma once
// Small operations that other parts of the program run once per element
// while they build a list or look something up: the loadout editor's filter,
// the workspace file walk's entry mapping, the reader of one saved loadout,
// and the key of an agent context item. None keeps state between calls.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "skv/addon_loader/addon_discovery.h"
#include "skv/app/settings/app_records.h"

namespace skv {

// 0 never loads, 1 always loads, 2 the loadout decides (installed addons
// other than the companion addon).
int addon_load_state(const AddonEntry& entry);

// The installed addons a written loadout switches on: each addon the
// loadout decides, by the editor's pending choice under its exact name or
// else its own enabled flag; byte-sorted, never the companion addon.
std::set<std::string> loadout_addon_names(const std::map<std::string, AddonEntry>& addons,
                                          const std::map<std::string, bool>& pending);

// Whether "Enable all" / "Disable all" act on the entry: only addons whose
// enabling the loadout decides, matched by name or title. The filter arrives
// trimmed and lower-cased.
bool matches_loadout_filter(std::string_view filter, const AddonEntry& entry);

struct FolderEntry {
    std::string name;
    std::filesystem::path path;
    bool is_folder = false;

    bool operator==(const FolderEntry&) const = default;
};

// Nothing for a hidden entry (a name that begins with "."), which the walk
// then leaves out with everything below it.
std::optional<FolderEntry> describe_dir_entry(const std::filesystem::directory_entry& entry);

// One saved-loadouts file, or nothing when it can't be read or parsed.
std::optional<SavedLoadout> read_saved_loadout_file(const std::filesystem::path& path);

// An item the agent panel adds to a message's context.
struct ContextItem {
    struct File {
        std::string rel;
        std::optional<std::pair<std::uint64_t, std::uint64_t>> lines;
        bool operator==(const File&) const = default;
    };
    struct Frame {
        std::string name;
        bool operator==(const Frame&) const = default;
    };
    struct Error {
        std::string text;
        bool operator==(const Error&) const = default;
    };
    struct Crash {
        bool operator==(const Crash&) const = default;
    };

    std::variant<File, Frame, Error, Crash> value;
    bool operator==(const ContextItem&) const = default;
};

// Equal keys exactly for equal items.
std::string context_item_key(const ContextItem& item);

}  // namespace skv
