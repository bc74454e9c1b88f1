#pragma once
// Switching the workspace: `open_workspace`, which every way of choosing a
// folder ends in, the addon workspace dialog that checks a folder or
// scaffolds a new addon, and the recent-workspaces list it keeps.

#include <string>
#include <string_view>
#include <vector>

#include "skv/app/model/app.h"

namespace skv {

// Makes the folder the workspace: rescans, restarts the watcher, mounts
// again when the install changed and requests a reload; seeding copies the
// addon's SavedVariables from the client's WTF folder first. Never fails;
// the folder need not exist.
void open_workspace(App& app, std::string_view path_text, bool watch, bool seed);

// Opens the dialog on a tab and fills the new-addon defaults that are
// still empty (location beside the workspace, the client's interface).
void open_workspace_dialog(App& app, WorkspaceDialogMode mode);

// Draws the dialog while it is open and acts on its answer in the same
// frame: close, open the folder, or create the new addon and open it.
void workspace_dialog_step(App& app);

// The creation that the dialog's "Create & open" runs; false when it
// failed, which the footer then shows.
bool create_new_addon(App& app);

// Removes every entry equal to the path byte for byte.
void remove_recent_workspace(std::vector<std::string>& recent, std::string_view path);

// The workspace menu's content: the recent workspaces and the two ways to a
// new one; carries out what was chosen.
void show_workspace_menu(App& app);

}  // namespace skv
