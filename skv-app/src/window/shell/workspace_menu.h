#pragma once
// The rows of the workspace menu's recent list, worked out in every frame,
// and what choosing one does.

#include <string>
#include <vector>

#include "skv/app/model/app.h"
#include "panel/panel_intents.h"

namespace skv {

struct RecentWorkspaceRow {
    std::string path;
    std::string display_name;
    // Not an existing folder, or a folder SKV won't open (the client's live
    // AddOns): the dialog reports on it instead.
    bool missing = false;
    bool current = false;
};
std::vector<RecentWorkspaceRow> recent_workspace_rows(const App& app);

// The row's second line: "Folder not found" or its path.
std::string recent_workspace_detail(const RecentWorkspaceRow& row);

// Asks for the row's folder to open, or, when it is missing, for the
// dialog's Open folder tab on it.
void choose_recent_workspace(const App& app, PanelIntents& intents, const RecentWorkspaceRow& row);

}  // namespace skv
