#pragma once
// What the services ask of the window that shows them. The window owns what
// is open on screen (the code view's tabs, the frame picker, the inspector's
// frame) and lends the App this narrow view of it while it runs; a headless
// run has no window, and the App's pointer to one stays empty.

namespace skv {

struct EditorState;

class WindowLink {
public:
    // The code view's open documents: tool calls read their unsaved edits
    // and open files in them, an update saves them before it hands over.
    virtual EditorState& documents() = 0;

    // Flips the visual frame picker; answers whether it is now on.
    virtual bool toggle_frame_picker() = 0;

    // The App is going away before the window.
    virtual void app_gone() = 0;

protected:
    ~WindowLink() = default;
};

}  // namespace skv
