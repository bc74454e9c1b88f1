#include "skv/addon_loader/addon_enable.h"

#include <algorithm>

#include "skv/core/ascii_text.h"
#include "skv/core/unicode_text.h"

namespace skv {

namespace {

// The companion addon records the real game; in the client's own folder it
// must never run inside the emulation.
bool is_companion_addon(std::string_view name) { return ascii::equals_ignoring_case(name, "SKV_Companion"); }

bool enabled_by_loadout(const AddonEntry& entry, const LoadoutInEffect& loadout) {
    switch (loadout.kind) {
        case LoadoutInEffect::Kind::Character: {
            if (!loadout.addons_txt) return false;
            auto found = loadout.addons_txt->find(unicode::to_lower_full(entry.name));
            return found == loadout.addons_txt->end() ? entry.default_enabled : found->second;
        }
        case LoadoutInEffect::Kind::All: return true;
        case LoadoutInEffect::Kind::Workspace: return false;
        case LoadoutInEffect::Kind::Saved:
            if (!loadout.saved_addons) return false;
            return std::any_of(loadout.saved_addons->begin(), loadout.saved_addons->end(),
                               [&](const std::string& name) { return ascii::equals_ignoring_case(name, entry.name); });
    }
    return false;
}

}  // namespace

void decide_enabled_addons(AddonRegistry& registry, const LoadoutInEffect& loadout,
                           const std::map<std::string, bool>& run_enable_changes,
                           const std::map<std::string, bool>& loadout_editor_choices) {
    for (auto& [key, entry] : registry.addons) {
        switch (entry.origin) {
            case AddonOrigin::Workspace:
            case AddonOrigin::WorkspaceOverride: entry.enabled = true; break;
            case AddonOrigin::Blizzard: break;
            case AddonOrigin::Installed:
                if (is_companion_addon(entry.name)) {
                    entry.enabled = false;
                } else if (auto change = run_enable_changes.find(entry.name); change != run_enable_changes.end()) {
                    entry.enabled = change->second;
                } else if (auto choice = loadout_editor_choices.find(entry.name);
                           choice != loadout_editor_choices.end()) {
                    entry.enabled = choice->second;
                } else {
                    entry.enabled = enabled_by_loadout(entry, loadout);
                }
                break;
        }
    }
}

}  // namespace skv
