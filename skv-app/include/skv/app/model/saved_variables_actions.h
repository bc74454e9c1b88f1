#pragma once
// The SavedVariables tab's actions on the App: the edited text of the
// workspace addon's first saved variable written to the sandbox folder and
// loaded by a hot reload, and the sandbox wiped like a fresh install.

#include <string>

namespace skv {

struct App;

// Stores the text under the variable, writes the sandbox folder (a failure
// is logged as an error naming the folder) and reloads with it.
void apply_and_hydrate_saved_variable(App& app, const std::string& name, const std::string& text);

// Empties the store and the folder's .lua files, refreshes the editor text
// and reloads.
void wipe_sandbox_saved_variables(App& app);

// The path the table explorer opens for a table row's key under the path:
// the key alone under "_G" or nothing, else path["key"].
std::string child_table_path(const std::string& path, const std::string& key);

}  // namespace skv
