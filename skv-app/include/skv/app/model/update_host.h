#pragma once
// What the updater's hand-over needs of the program: the data folder, its
// own path, whether a load runs, how many code-view files hold unsaved
// edits, and the SavedVariables and settings writes before it closes.

#include "skv/app/update/update_handover.h"
#include "skv/app/update/update_prompts.h"

namespace skv {

struct App;

HandoverHost update_handover_host(App& app);

// Writes every code-view tab with unsaved edits to its file, in tab order,
// then logs "Saved {title}." or "Could not save {path}: {error}" for each.
// No reload: the program is about to close for the installer.
void save_unsaved_tabs_for_update(App& app);

// The window's answers to the updater, each logged in the dev log as the
// updater words it.

// Opens the dialog of the offered update; the next poll drops the request
// when none is offered any more.
void show_update_dialog(App& app);

// A click on the update card. Open the log also shows the installer's log
// in the system's file explorer.
void answer_update_notice(App& app, UpdateNoticeAction action);

// A button of the update dialog; a download goes to "updates" in the data
// folder.
void answer_update_dialog(App& app, UpdateDialogAction action);

// The question before the hand-over while code-view tabs hold unsaved
// edits. Save and install writes them first, and the hand-over goes on only
// when none is left unsaved, so nothing installs over unsaved work unless
// the developer said so.
void answer_save_before_update(App& app, SaveChoice choice);

}  // namespace skv
