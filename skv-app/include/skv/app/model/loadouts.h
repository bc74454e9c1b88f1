#pragma once
// The addon loadouts on the App: which loadout is in effect for the mounted
// client and the workspace folder, the saved loadout files, and the per-addon
// changes staged in the loadout editor and applied on top of the loadout.
// The load reads what these leave in the load state at every load.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "skv/app/settings/settings_enums.h"

namespace skv {

struct App;
struct AddonEntry;
struct SavedLoadout;

// "{client target}|{workspace path}": one stored choice per pair.
std::string loadout_key(const App& app);

// The session's choice, else the one stored for the key, else the
// workspace addon alone.
LoadoutChoice active_loadout_choice(const App& app);

// Stores the choice for the key; drops the session's choice and the staged
// and applied changes (what addons changed this session stays).
void set_loadout_choice(App& app, const LoadoutChoice& choice);

// set_loadout_choice, then a reload that says so.
void switch_loadout(App& app, const LoadoutChoice& choice);

// What the next load takes: the choice in effect and the key it belongs to.
void prepare_loadout_for_load(App& app);

// Reads the saved loadouts of the mounted client target, by their
// lower-cased names.
void refresh_loadouts(App& app);

// Writes the loadout, logs the outcome, and on success reads the loadouts
// again; answers whether it was written.
bool save_loadout(App& app, const std::string& name, const std::set<std::string>& addons);

// Records the wanted state of an addon for the next apply; a state the addon
// already loads with leaves nothing staged.
void stage_addon_change(App& app, const std::string& name, bool enabled);

// Stages the same wanted state for each of the addons: the editor's Enable
// all and Disable all over the addons its filter shows.
void stage_addon_changes(App& app, const std::vector<std::string>& names, bool enabled);

// Moves the staged changes onto the applied ones (they override what addons
// changed this session) and reloads; answers how many there were.
std::size_t apply_addon_changes(App& app);

// The addons the current state loads that a loadout decides: what a save
// writes.
std::set<std::string> current_loadout_addons(const App& app);

// The saved loadout in effect, when the choice is a saved one that exists.
const SavedLoadout* active_saved_loadout(const App& app);

enum class LoadoutNameMode { SaveAs, Rename, Duplicate };

// Why a name typed in the editor's naming row can't be used, if it can't;
// none for an empty name (the row just can't confirm it).
std::optional<std::string> loadout_name_error(const App& app, LoadoutNameMode mode, const std::string& typed);

// The naming row confirmed: save as a new loadout and switch to it, copy the
// saved loadout in effect and switch to the copy, or rename it (the stored
// choices that named it follow; no reload).
void confirm_loadout_name(App& app, LoadoutNameMode mode, const std::string& typed);

// Saves the current state into the saved loadout in effect; reloads only
// when staged changes went into it.
void save_active_loadout(App& app);

// Deletes the saved loadout in effect and switches to the workspace addon
// alone, even when the file couldn't be deleted.
void delete_active_loadout(App& app);

// Whether out of date addons load, for this session only (the session's
// checkAddonVersion CVar; a mount or a character pick reads the saved one
// again), then a reload that says so.
void set_out_of_date_addons_loading(App& app, bool load);

}  // namespace skv
