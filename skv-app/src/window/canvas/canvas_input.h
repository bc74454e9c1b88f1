#pragma once
// The pointer on the game screen turned into the client's hardware input:
// hover, presses, drags, releases and the wheel go to the frames' scripts
// through the world's mouse input, and the canvas gestures (dragging empty
// space or with the middle button, scrolling, Ctrl with the wheel) move the
// view. Hit tests use the previous repaint's paint order and layout, which
// is what the developer sees under the pointer.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "canvas/canvas_keys.h"
#include "canvas/text_gestures.h"
#include "canvas/canvas_view.h"

struct ImGuiIO;

namespace skv {

class FrameLayoutDag;
struct FrameRecord;

enum class PanButton { None, Primary, Middle };

// "LeftButton", "RightButton", "MiddleButton": the toolkit's primary,
// secondary and middle buttons, always examined in that order.
inline constexpr std::array<const char*, 3> kMouseButtonNames = {"LeftButton", "RightButton", "MiddleButton"};

// The mouse events the canvas hands the frames' scripts.
enum class MouseEventKind { Move, Enter, Leave, Down, Up, DragStart, DragStop, Wheel, ClearFocus };

// The name the world's mouse input knows the event by: "move", "enter",
// "leave", "down", "up", "dragstart", "dragstop", "wheel", "clearfocus".
const char* mouse_event_name(MouseEventKind kind);

struct PointerPress {
    // The frame that received "down"; none when no frame took the press.
    std::optional<std::string> target;
    // Frames that received "down" through click propagation, in order.
    std::vector<std::string> others;
    // Index into kMouseButtonNames.
    int button = 0;
    Vec2 press_position;
    Vec2 last_position;
    bool dragging = false;
    // The target refused "dragstart": the press stays a plain click and
    // never asks again.
    bool drag_refused = false;
    // A LeftButton press placed an edit box's cursor; moves extend the
    // selection from the anchor (a byte offset).
    bool selecting_text = false;
    std::uint64_t selection_anchor = 0;
};

// What of a record a hit test reads: whether and where the frame takes the
// pointer, whether it passes the pointer on, and the parent chain that
// clips it.
struct HitFields {
    bool region = false;
    bool mouse_enabled = false;
    bool mouse_wheel_enabled = false;
    bool propagate_mouse_motion = false;
    bool propagate_mouse_clicks = false;
    bool clips_children = false;
    Insets hit_insets{};
    // The parent's name, hashed; none hashes as 0 and sets has_parent false.
    bool has_parent = false;
    std::uint64_t parent_hash = 0;
    bool operator==(const HitFields&) const = default;
};

// The frames a hover walk found and what they were found against: the
// pointer in UI units, the view's shown_generation, the store and the
// records the walk read, with what it read of each.
struct HoverChainMemo {
    Vec2 at;
    std::uint64_t shown_generation = 0;
    std::uint64_t store_lineage = 0;
    std::uint64_t store_serial = 0;
    std::size_t store_size = 0;
    std::vector<std::uint32_t> read;
    std::vector<HitFields> read_fields;
    std::vector<std::string> chain;
};

struct CanvasInputState {
    std::optional<std::string> hover_top;
    // Under hover_top, taking motion because every frame above propagates
    // it; top first.
    std::vector<std::string> hover_rest;
    std::optional<PointerPress> press;
    PanButton pan_button = PanButton::None;
    std::optional<std::string> inspect_hover;
    // The edit-box focus gains last read from the Lua world.
    std::uint64_t focus_gains_seen = 0;
    // The canvas holds the toolkit's keyboard focus (claim_canvas_keys).
    bool keys_focused = false;
    std::optional<HoveredHyperlink> hovered_link;
    // The last hover walk. A still pointer over an unchanged screen is most
    // repaints, and the walk tests every frame of the paint order above the
    // ones it finds.
    std::optional<HoverChainMemo> hover_memo;
};

// What the toolkit reports for one repaint, read once so that the dispatch
// is a function of it.
struct PointerInput {
    // The hover position; none when the toolkit knows no pointer.
    std::optional<Vec2> position;
    // The canvas widget reports itself hovered.
    bool canvas_hovered = false;
    // The canvas widget was clicked with the primary button.
    bool canvas_clicked = false;
    // By button, in the order of kMouseButtonNames.
    std::array<bool, 3> pressed{};
    std::array<bool, 3> released{};
    std::array<bool, 3> held{};
    // Pressed and released without dragging, as the toolkit counts a click.
    std::array<bool, 3> clicked{};
    // The pointer's movement since the last repaint, points.
    Vec2 delta;
    // A pinch or Ctrl with the wheel; 1 = none.
    float zoom_factor = 1.0f;
    // Smoothed scroll, points, positive = up or left.
    Vec2 scroll;
    // This repaint's raw vertical scroll, points.
    float raw_scroll_y = 0.0f;
    bool ctrl = false;
    bool shift = false;
    // Toolkit clock, seconds.
    double clock = 0.0;
    KeyboardInput keyboard;
};

// Reads the toolkit's input; the canvas widget's hover and click are the
// caller's (from its allocation).
PointerInput read_pointer_input(const ImGuiIO& io, bool canvas_hovered, bool canvas_clicked);

// Where the canvas and the simulated screen lie this repaint.
struct CanvasGeometry {
    Rect canvas_rect;
    Rect screen_rect;
    CanvasTransform transform;
    float ui_height = 768.0f;
};

// The world side of the dispatch: the bootstrap's mouse input, moving the
// frames in StartMoving, and the VM pump after delivered events.
class CanvasInputSink {
public:
    virtual ~CanvasInputSink() = default;
    // True when a frame took the event; only "dragstart" reads it.
    virtual bool send_mouse_input(MouseEventKind kind, const std::optional<std::string>& frame,
                                  const std::string& button, float a, float b) = 0;
    // UI units, y up; how many frames moved.
    virtual std::size_t move_moving_frames(double dx, double dy) = 0;
    virtual void pump_vm() = 0;
    // The keyboard's side of the world; none leaves the keys out.
    virtual KeySink* keys() { return nullptr; }
    // Hyperlinks, edit-box selection and sliders; none leaves them out.
    virtual GestureSink* gestures() { return nullptr; }
};

// The sink over the running Lua world and the pump after it.
class WorldInputSink final : public CanvasInputSink {
public:
    explicit WorldInputSink(DrivenWorld driven, RegionDelegate* delegate = nullptr)
        : driven_(driven), keys_(driven), gestures_(driven, delegate) {}
    bool send_mouse_input(MouseEventKind kind, const std::optional<std::string>& frame, const std::string& button,
                          float a, float b) override;
    std::size_t move_moving_frames(double dx, double dy) override;
    void pump_vm() override;
    KeySink* keys() override { return &keys_; }
    GestureSink* gestures() override { return &gestures_; }

private:
    DrivenWorld driven_;
    WorldKeySink keys_;
    WorldGestureSink gestures_;
};

struct CanvasInputResult {
    // The frame a primary click picked in inspect mode.
    std::optional<std::string> inspect_pick;
    // A press on the screen, or a script focusing an edit box: the canvas
    // takes keyboard focus.
    bool focus_canvas = false;
};

// The top-most frame of the paint order under (x, y) (UI units, y down)
// that takes the mouse, not counting those in `skip`; insets and clipping
// ancestors shrink where a frame is hit.
const FrameRecord* topmost_frame_at(const FrameLayoutDag& store, const CanvasState& view, float x, float y,
                                    const std::vector<std::string>& skip);
const FrameRecord* topmost_wheel_frame_at(const FrameLayoutDag& store, const CanvasState& view, float x, float y);

CanvasInputResult dispatch_canvas_input(CanvasInputState& input, CanvasState& view, const FrameLayoutDag& store,
                                        bool inspect_mode, const PointerInput& pointer, const CanvasGeometry& geometry,
                                        CanvasInputSink& sink);

}  // namespace skv
