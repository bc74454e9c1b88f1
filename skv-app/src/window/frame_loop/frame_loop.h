#pragma once
// One window frame of the application: everything the window does between
// two frames happens inside `update`, on the UI thread, inside the GUI
// toolkit's frame (after ImGui::NewFrame, before ImGui::Render).

namespace skv {

struct App;
class PanelRegistry;

// What the frame loop asks of the native window around it. The window shell
// implements it over GLFW; tests drive frames through a fake.
class WindowShell {
public:
    virtual ~WindowShell() = default;

    // The toolkit's input clock: seconds since the window opened.
    virtual double input_time() const = 0;
    // The toolkit's estimate of one frame's duration, in seconds.
    virtual double predicted_frame_interval() const = 0;
    // Ask for another frame as soon as possible.
    virtual void request_repaint() = 0;
    // Ask for another frame within `seconds`; the earliest request wins.
    virtual void request_repaint_after(double seconds) = 0;
    // Ask for the world's next tick within `seconds`: a frame like any
    // other, unless the shell ticks the world without drawing when nothing
    // else asked for that frame (tick_without_drawing).
    virtual void request_tick_after(double seconds) { request_repaint_after(seconds); }
    // The interface zoom (points to logical pixels), applied from the next
    // frame on.
    virtual void set_zoom_factor(float factor) = 0;
    // The interface zoom this frame is drawn at: below the one set where
    // the window is too small for that (the layout keeps its smallest
    // view); 0 where the shell draws at the one set.
    virtual float drawn_zoom() const { return 0; }
    // The largest interface zoom the window draws as it is; 0 where the
    // shell knows no limit.
    virtual float largest_zoom() const { return 0; }
    // Close the window after this frame (the update hand-over).
    virtual void request_close() = 0;
    // Whether the window has the keyboard focus; the agent runtime looks
    // for coding agents again when it comes back.
    virtual bool window_focused() const { return true; }
    // Whether the window is minimized, so that nothing of it shows.
    virtual bool window_minimized() const { return false; }
};

// One frame of the App in the window, drawn by its panels.
void update(App& app, PanelRegistry& panels, WindowShell& shell);

// A frame that only the world's tick asked for, outside the toolkit's
// frame: the world's handlers run and the next tick is planned as `update`
// does. The world must tick at its rate, but drawing the window (in
// software, every pixel of it) is for frames that show something new.
enum class TickOutcome {
    // Nothing the window shows changed: the window stays as it was drawn.
    Unseen,
    // The world may show something new (a frame table written, a frame
    // made or moved, a line for the chat, news for the panels): draw this
    // frame with update_after_tick.
    Seen,
    // Only what the dock's live views show changed (a new row of the log,
    // an addon message): drawn with update_after_tick once the live views
    // are due to refresh (FramePacing).
    Logged,
    // The world didn't tick (a load or a mount runs, or the world can't
    // tell what changed): draw this frame with update.
    NotTicked,
};
TickOutcome tick_without_drawing(App& app, WindowShell& shell);

// `update` for a frame in which the world doesn't tick: the one after a
// tick that tick_without_drawing answered, or one drawn only so that a new
// picture settles. The world ticks at its own rate; a frame drawn again to
// see whether the layout stands must not move it, or a world that changes
// at every tick never lets the picture settle.
void update_after_tick(App& app, PanelRegistry& panels, WindowShell& shell);

// The interface zoom after a hotkey's step from `zoom`, for a window that
// draws at `drawn` (0: at the zoom itself) and at most at `largest` (0:
// no limit known): a step in stops at the largest zoom the window draws.
// A zoom the step changes lands on a whole percent.
float zoom_after_step(float zoom, float step, float drawn, float largest);

}  // namespace skv
