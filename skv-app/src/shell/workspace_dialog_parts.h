#pragma once
// The addon workspace dialog's pieces that its tests reach: the footer's
// answers for each tab and the bodies of the two tabs.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "skv/app/main/app.h"

namespace skv {

// What the footer shows and whether its primary button is enabled, worked
// out after the body so that it reflects this frame's edits.
struct WorkspaceDialogFooter {
    std::string text;
    std::string label;
    bool enabled = false;
};
WorkspaceDialogFooter workspace_dialog_footer(const App& app, WorkspaceDialogMode mode);

// The dialog as a modal; answers the close and the confirm request.
struct WorkspaceDialogRequests {
    bool close = false;
    bool confirm = false;
};
WorkspaceDialogRequests show_workspace_dialog(App& app, WorkspaceDialogMode shown);

void show_open_workspace_dialog(App& app);
void show_new_addon_tab(App& app);

// The folders beside the one in the field (or beside the workspace): the
// parent's sub-folders without hidden ones, by lower-cased name, at most 30.
struct NeighbourFolders {
    std::filesystem::path folder;
    std::vector<std::filesystem::path> entries;
};
std::optional<NeighbourFolders> neighbour_folders(const App& app);
void show_workspace_picker(const std::vector<std::filesystem::path>& entries, App& app);

// A check box row whose whole area flips the flag.
void option_checkbox(bool& flag, std::string_view label, std::string_view hint);

// The dialog's creation target shown in the footer and the Location line.
std::string new_addon_target_text(const WorkspaceDialog& dialog);

}  // namespace skv
