#pragma once
// The SavedVariables tab's actions on the App: the edited text of the
// workspace addon's first saved variable written to the sandbox folder and
// loaded by a hot reload, and the workspace addons' variables wiped like a
// fresh install. Either way the reload loads what was given, not what the
// running addon still holds.

#include <string>
#include <vector>

namespace skv {

struct App;

// Stores the text under the variable, writes the sandbox folder (a failure
// is logged as an error naming the folder) and reloads with it.
void apply_and_hydrate_saved_variable(App& app, const std::string& name, const std::string& text);

// The variables the workspace addons declare (account-wide and per
// character), sorted: what the tab shows and what a wipe removes.
std::vector<std::string> workspace_saved_variable_names(const App& app);

// Removes the workspace addons' variables from the store and their files
// from the folder, leaving Blizzard's and other addons', refreshes the
// editor text and reloads with them gone.
void wipe_workspace_saved_variables(App& app);

// The path the table explorer opens for a table row's key under the path:
// the key alone under "_G" or nothing, else path["key"].
std::string child_table_path(const std::string& path, const std::string& key);

}  // namespace skv
