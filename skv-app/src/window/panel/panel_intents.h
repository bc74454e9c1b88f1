#pragma once
// What a panel asks for while it draws. Panels never change the model or
// another panel's state themselves: they record intents here, and the frame
// loop applies them in order once every panel has drawn, so that what one
// panel draws never depends on which panel drew before it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "skv/app/devlog/devlog.h"
#include "skv/app/model/app_events.h"
#include "skv/app/settings/settings_enums.h"

namespace skv {

struct App;
struct UserPrefs;
class WindowState;

// Navigation.
struct ShowSideTab {
    SidePanelTab tab;
};
struct CloseSidePanel {};
struct ShowDockTab {
    BottomTab tab;
};
struct SelectFrame {
    std::string name;
};
struct OpenWorkspaceDialog {
    WorkspaceDialogMode mode;
    // The Open folder tab's folder, when the dialog should show one.
    std::optional<std::string> folder;
};
struct OpenPatchReport {};

// Changes to the model.
struct RequestReload {
    std::string reason;
};
struct LogLine {
    DevLogCategory category;
    std::string text;
};
// Makes the folder the workspace, as the workspace dialog and menu choose it.
struct OpenWorkspace {
    std::string path;
    bool watch = true;
    bool seed = false;
};
// News for the other panels, which they get as an event with the next
// frame's events.
struct TellPanels {
    AppEvent event;
};
// A change of the settings; the frame loop's settings save persists it.
struct EditPrefs {
    std::function<void(UserPrefs&)> edit;
};
// Any other command on the model.
struct ModelCommand {
    std::function<void(App&)> run;
};
// A change of what the window shows (its open windows, the code view's
// tabs, the Package tab's jobs), with the model beside it.
struct WindowCommand {
    std::function<void(App&, WindowState&)> run;
};

// What a panel's own call into the world queued (printed lines, errors)
// reaches the model. Asked every frame by panels that read the world while
// they show, so unlike the others it changes nothing that waits on screen.
struct PumpWorld {};

// One more frame, without waiting for input: the panel's look settles over
// it (a size measured while drawing).
struct Redraw {};

using PanelIntent =
    std::variant<ShowSideTab, CloseSidePanel, ShowDockTab, SelectFrame, OpenWorkspaceDialog, OpenPatchReport,
                 RequestReload, LogLine, EditPrefs, ModelCommand, WindowCommand, OpenWorkspace, TellPanels, PumpWorld,
                 Redraw>;

class PanelIntents {
public:
    void add(PanelIntent intent) { intents_.push_back(std::move(intent)); }

    void show_side_tab(SidePanelTab tab) { add(ShowSideTab{tab}); }
    void close_side_panel() { add(CloseSidePanel{}); }
    void show_dock_tab(BottomTab tab) { add(ShowDockTab{tab}); }
    void select_frame(std::string name) { add(SelectFrame{std::move(name)}); }
    void open_workspace_dialog(WorkspaceDialogMode mode, std::optional<std::string> folder = std::nullopt) {
        add(OpenWorkspaceDialog{mode, std::move(folder)});
    }
    void open_patch_report() { add(OpenPatchReport{}); }
    void reload(std::string reason) { add(RequestReload{std::move(reason)}); }
    void log(DevLogCategory category, std::string text) { add(LogLine{std::move(category), std::move(text)}); }
    void edit_prefs(std::function<void(UserPrefs&)> edit) { add(EditPrefs{std::move(edit)}); }
    void command(std::function<void(App&)> run) { add(ModelCommand{std::move(run)}); }
    void window_command(std::function<void(App&, WindowState&)> run) { add(WindowCommand{std::move(run)}); }
    void open_workspace(std::string path, bool watch, bool seed) { add(OpenWorkspace{std::move(path), watch, seed}); }
    void tell_panels(AppEvent event) { add(TellPanels{std::move(event)}); }
    void pump_world() { add(PumpWorld{}); }
    void redraw() { add(Redraw{}); }

    bool empty() const { return intents_.empty(); }
    const std::vector<PanelIntent>& pending() const { return intents_; }
    std::vector<PanelIntent> take() { return std::exchange(intents_, {}); }

private:
    std::vector<PanelIntent> intents_;
};

}  // namespace skv
