#pragma once
// Switching the workspace: the addon workspace dialog that checks a folder
// or scaffolds a new addon and ends in the OpenWorkspace intent, and the
// recent-workspaces list it keeps.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/app/model/app.h"
#include "panel/panel.h"

namespace skv {

enum class WorkspaceDialogMode : std::uint8_t { OpenFolder, NewFromTemplate, Closed };

enum class NewAddonTemplate : std::uint8_t { Blank, EventsAndSlashCommand, Ace3Addon };

// The dialog's fields last as long as the program and are never saved, so
// reopening the dialog shows what was entered last.
struct WorkspaceDialog {
    WorkspaceDialogMode mode = WorkspaceDialogMode::Closed;
    std::string open_folder_path;
    bool open_folder_watch = true;
    bool open_folder_seed = false;
    std::string new_addon_name;
    std::string new_addon_location;
    std::string new_addon_interface;
    NewAddonTemplate new_addon_template = NewAddonTemplate::Blank;
    bool new_addon_include_tests = true;
    bool new_addon_add_pkgmeta = false;
    // Why the last creation failed, shown in the footer until the next try,
    // an edit of the fields it was made from, or the next opening.
    std::string creation_error;
    struct NewAddonFields {
        std::string name;
        std::string location;
        std::string interface_number;
        NewAddonTemplate template_choice = NewAddonTemplate::Blank;
        bool include_tests = true;
        bool add_pkgmeta = false;
        bool operator==(const NewAddonFields&) const = default;
    };
    NewAddonFields creation_error_fields;
    // Why the last Browse could show no picker, until a pick; shown beside
    // the Browse buttons.
    std::optional<std::string> folder_picker_error;
};

// Opens the dialog on a tab and fills the new-addon defaults that are
// still empty (location beside the workspace, the client's interface).
// A creation error of an earlier opening is dropped.
void open_workspace_dialog(WorkspaceDialog& dialog, const App& app, WorkspaceDialogMode mode);

// The new-addon fields as they stand now.
WorkspaceDialog::NewAddonFields new_addon_fields(const WorkspaceDialog& dialog);

// Drops the creation error once a field it was made from has changed, so
// the footer shows the folder that the fields now name.
void forget_outdated_creation_error(WorkspaceDialog& dialog);

// Draws the dialog while it is open and asks for its answer: close, open
// the folder, or create the new addon and open it.
void workspace_dialog_step(WorkspaceDialog& dialog, const App& app, PanelIntents& intents);

// The creation that the dialog's "Create & open" runs: writes the addon's
// files and asks for it to become the workspace; false when it failed,
// which the footer then shows.
bool create_new_addon(WorkspaceDialog& dialog, const App& app, PanelIntents& intents);

// Removes every entry equal to the path byte for byte.
void remove_recent_workspace(std::vector<std::string>& recent, std::string_view path);

// The workspace menu's content: the recent workspaces and the two ways to a
// new one; asks for what was chosen.
void show_workspace_menu(const App& app, PanelIntents& intents);

// The addon workspace dialog as a floating panel. Any panel opens it with
// the OpenWorkspaceDialog intent; the frame loop's Ctrl+O opens it at once.
class WorkspaceDialogPanel final : public Panel {
public:
    WorkspaceDialogPanel();

    const PanelLook& look() const override { return look_; }
    void draw(PanelContext& context) override;
    void on_event(const AppEvent& event, const App& model) override;

    void open(const App& model, WorkspaceDialogMode mode) { open_workspace_dialog(dialog_, model, mode); }
    WorkspaceDialog& dialog() { return dialog_; }

private:
    PanelLook look_;
    WorkspaceDialog dialog_;
};

}  // namespace skv
