#pragma once
// What is open on the window's screen: the inspector's frame, the frame
// picker, the windows and dialogs the panels open, the agent's message box,
// the code view's tabs, the Package tab's jobs and the tool listener. The
// window owns it for as long as it shows an App, and lends the services
// the narrow view of it they need (`WindowLink`). Panels read it while they
// draw and change it through window commands, as they change the model.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/folder_picker.h"
#include "skv/app/editor/editor_state.h"
#include "skv/app/model/window_link.h"
#include "skv/app/package/package_tab.h"
#include "panel/key_strokes.h"

namespace skv {

struct App;
struct ToolListenerState;
class PanelIntents;

// A Browse whose folder dialog is open: the dialog's job and what the
// Browse does with the answer, in the frame that takes it.
struct FolderAsk {
    std::shared_ptr<platform::FolderPickJob> job;
    std::function<void(platform::FolderPick pick, const App& app, PanelIntents& intents)> answered;
};

// What the agent panel's message box holds; other surfaces ("Fix with",
// a crash's report) fill it and ask for the focus.
struct AgentMessageBox {
    std::string text;
    bool focus_requested = false;

    // Adds the text below what the box holds, and asks for the focus.
    void add(std::string more);
    // Puts the text in place of what the box holds, and asks for the focus.
    void replace(std::string with);
};

class WindowState final : public WindowLink {
public:
    WindowState() = default;
    WindowState(const WindowState&) = delete;
    WindowState& operator=(const WindowState&) = delete;
    ~WindowState();

    // Lends the App this window until either ends; one App at a time.
    void attach(App& app);

    // The frame inspector (shown while the settings keep it open) and the
    // visual frame picker. The inspector's frame is kept by name across a
    // reload, which makes every frame anew: an author tuning a frame keeps
    // it at every save, and a name the reload no longer makes shows the
    // inspector's select-a-frame note.
    std::string selected_frame = "UIParent";
    bool frame_picker = false;
    // The AddOn Settings window, the stand-in for the game's settings panel.
    bool addon_settings_open = false;
    // The patch impact report window.
    bool patch_report_open = false;

    // The interface zoom the window draws this frame at: below the
    // settings' zoom where the window is too small for it; 0 before the
    // first frame or where it draws at the settings' zoom.
    float drawn_zoom = 0;
    // The largest zoom the window draws as it is; 0 where none is known.
    float largest_zoom = 0;

    AgentMessageBox agent_message_box;
    // This frame's key presses and typed characters, in their order.
    KeyStrokes key_strokes;
    // The code view's open files.
    EditorState editor;
    // The Package tab's inputs, its externals fetch and its check.
    PackageTabState package;
    // The tool listener and the agents' requests it brought that wait for a
    // later frame; none until an agent session opens it. Only the code that
    // makes it knows its parts, so it comes with the function that ends it.
    std::unique_ptr<ToolListenerState, void (*)(ToolListenerState*)> tool_listener{nullptr, nullptr};
    // The world's ticks since the last drawn frame that showed nothing new
    // and drew nothing: the status bar's frame rate counts them as frames.
    int ticks_not_drawn = 0;
    // The folder dialog a Browse opened, until its answer is taken.
    std::optional<FolderAsk> folder_ask;

    EditorState& documents() override { return editor; }
    bool toggle_frame_picker() override { return frame_picker = !frame_picker; }
    void app_gone() override { app_ = nullptr; }

private:
    App* app_ = nullptr;
};

// Shows the frame in the inspector; a name the frame store lacks changes
// nothing.
void select_frame(App& app, WindowState& window, const std::string& name);

}  // namespace skv
