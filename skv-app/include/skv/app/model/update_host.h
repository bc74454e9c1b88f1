#pragma once
// What the updater's hand-over needs of the program: the data folder, its
// own path, whether a load runs, how many code-view files hold unsaved
// edits, and the SavedVariables and settings writes before it closes.

#include "skv/app/update/update_handover.h"

namespace skv {

struct App;

HandoverHost update_handover_host(App& app);

// Writes every code-view tab with unsaved edits to its file, in tab order,
// then logs "Saved {title}." or "Could not save {path}: {error}" for each.
// No reload: the program is about to close for the installer.
void save_unsaved_tabs_for_update(App& app);

}  // namespace skv
