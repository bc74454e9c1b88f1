#pragma once
// Before each load, whether each addon of the registry is enabled.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "skv/addon_loader/addon_discovery.h"

namespace skv {

// The loadout in effect for one load, with what it carries. The loadout
// records themselves belong to the loadout editor; this is only what the
// decision reads of them.
struct LoadoutInEffect {
    enum class Kind { Character, All, Workspace, Saved };

    Kind kind = Kind::Character;
    // Character: the character's AddOns.txt, keyed by lower-cased addon
    // name, or nothing when the character has no such file.
    std::optional<std::map<std::string, bool>> addons_txt;
    // Saved: the addon names that the saved loadout lists, or nothing when
    // no saved loadout of the chosen name exists.
    std::optional<std::vector<std::string>> saved_addons;
};

// Sets enabled on every entry. Workspace addons always load, Blizzard's keep
// what their .toc allows, the companion addon never loads from the client's
// folder, and other installed addons follow, in order: the changes addon code
// made this run, the loadout editor's choices, then the loadout.
void decide_enabled_addons(AddonRegistry& registry, const LoadoutInEffect& loadout,
                           const std::map<std::string, bool>& run_enable_changes,
                           const std::map<std::string, bool>& loadout_editor_choices);

}  // namespace skv
