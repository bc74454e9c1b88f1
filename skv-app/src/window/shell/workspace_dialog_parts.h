#pragma once
// The addon workspace dialog's pieces that its tests reach: the footer's
// answers for each tab and the bodies of the two tabs.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/folder_picker.h"
#include "panel/window_state.h"
#include "skv/app/model/app.h"
#include "shell/workspace_dialog.h"

namespace skv {

// What a Browse does with the folder its dialog answered.
using FolderChosen = std::function<void(const std::filesystem::path& folder, const App& app, PanelIntents& intents)>;

// A folder picker's answer: the chosen folder, or nothing. A picker that
// could not run is remembered in `error` (shown beside the Browse buttons),
// logged and told to the other panels that show it, so that Browse never
// silently does nothing.
std::optional<std::filesystem::path> take_folder_pick(std::optional<std::string>& error, PanelIntents& intents,
                                                      platform::FolderPick pick);

// Opens the system's folder dialog for a Browse and returns at once: the
// window goes on drawing while the dialog is open. The answer is taken as
// take_folder_pick takes it, and `chosen` runs with a chosen folder, in the
// frame after the dialog closed (deliver_folder_answer), or at once from a
// picker that answers without a dialog. Only then is the answer written
// to `error`; a later answer reaches the panel that holds it through the
// news take_folder_pick tells. While a dialog is open another Browse opens
// nothing.
void ask_for_folder(const App& app, PanelIntents& intents, std::optional<std::string>& error, std::string_view title,
                    const std::optional<std::filesystem::path>& start, FolderChosen chosen);

// Once a frame, before the panels draw: hands the answer of a dialog that
// closed to the Browse that opened it.
void deliver_folder_answer(const App& app, WindowState& window, PanelIntents& intents);

// Where a picker for the chosen folder opens: the folder when it is one,
// else its parent when that is one, else where the system opens it.
std::optional<std::filesystem::path> picker_start_folder(const std::string& chosen);

// The Interface number of the mounted client, or of the chosen one before
// a mount took it; empty when neither resolves to a version with a number.
std::string client_interface_number(const App& app);

// What the footer shows and whether its primary button is enabled, worked
// out after the body so that it reflects this frame's edits.
struct WorkspaceDialogFooter {
    std::string text;
    std::string label;
    bool enabled = false;
    // Why "Create & open" is disabled: the fields it still needs, as a
    // sentence the footer shows in place of the folder.
    std::optional<std::string> missing;
};
WorkspaceDialogFooter workspace_dialog_footer(const WorkspaceDialog& dialog, const App& app, WorkspaceDialogMode mode);

// The dialog as a modal; answers the close and the confirm request.
struct WorkspaceDialogRequests {
    bool close = false;
    bool confirm = false;
};
WorkspaceDialogRequests show_workspace_dialog(WorkspaceDialog& dialog, const App& app, PanelIntents& intents,
                                              WorkspaceDialogMode shown);

void show_open_workspace_dialog(WorkspaceDialog& dialog, const App& app, PanelIntents& intents);
void show_new_addon_tab(WorkspaceDialog& dialog, const App& app, PanelIntents& intents);

// The folders beside the one in the field (or beside the workspace): the
// parent's sub-folders without hidden ones, by lower-cased name, at most 30.
struct NeighbourFolders {
    std::filesystem::path folder;
    std::vector<std::filesystem::path> entries;
};
std::optional<NeighbourFolders> neighbour_folders(const WorkspaceDialog& dialog, const App& app);

// How a row of the list judges its folder, as the workspace load does: an
// addon (detail: its .toc's file name), a folder of addons (one addon per
// sub-folder), or neither. The first two open on a double click.
struct PickerFolder {
    enum class Kind { Addon, FolderOfAddons, NotAnAddon };
    Kind kind = Kind::NotAnAddon;
    std::string detail;
};
PickerFolder judge_picker_folder(const std::filesystem::path& folder, bool forever);
void show_workspace_picker(const std::vector<std::filesystem::path>& entries, WorkspaceDialog& dialog, const App& app,
                           PanelIntents& intents);

// A check box row whose whole area flips the flag.
void option_checkbox(bool& flag, std::string_view label, std::string_view hint);

// The dialog's creation target shown in the footer and the Location line.
std::string new_addon_target_text(const WorkspaceDialog& dialog);

}  // namespace skv
