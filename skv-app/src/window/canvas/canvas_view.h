#pragma once
// The game screen's view of the simulated monitor: its zoom and pan, the
// commands and gestures that change them, and when a changed view is handed
// to the settings. Also the rest of the screen's per-repaint state, which
// the repaint fills and input reads on the next one.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "skv/app/settings/app_records.h"
#include "theme/themed_widgets.h"
#include "skv/frame_engine/anchor_layout.h"

namespace skv {

// Zoom limits of every operation; the buttons stop at kMaxStepZoom while
// the wheel reaches kMaxZoom.
inline constexpr float kMinZoom = 0.05f;
inline constexpr float kMaxZoom = 3.0f;
inline constexpr float kMaxStepZoom = 2.0f;
// How long after the last wheel or scroll step the view is saved.
inline constexpr double kViewSaveDelay = 0.3;

// The simulated display's pixel size as the view reads it: 0 counts as 1.
struct DisplayPixels {
    float width = 1.0f;
    float height = 1.0f;
    bool operator==(const DisplayPixels&) const = default;
};

// What a fit depends on beside the canvas's size: the display and the
// interface's pixels per point, which the interface zoom changes.
struct FitBasis {
    DisplayPixels display;
    float ppp = 1.0f;
    bool operator==(const FitBasis&) const = default;
};
DisplayPixels display_pixels(unsigned width, unsigned height);

struct CanvasState {
    // The live view: window pixels per simulated pixel, and the screen's
    // top-left corner from the canvas's, in points.
    float zoom = 0.5f;
    float pan_x = 40.0f;
    float pan_y = 40.0f;
    // False until fitted, restored or set by a command; the next repaint
    // outside a load then fits.
    bool fitted = false;
    // What the settings record as `canvas_view`.
    std::optional<CanvasView> saved_view;
    // Toolkit clock seconds after which the live view is saved.
    std::optional<double> save_deadline;
    Vec2 canvas_size;
    // The display and pixels per point that `canvas_size` was taken with;
    // none before the first repaint.
    std::optional<FitBasis> sized_for;

    // Results of the last repaint.
    std::optional<CanvasTransform> screen_transform;
    bool visible_rect_valid = false;
    Rect visible_rect;
    bool edge_fades_present = false;
    // Back to front.
    std::vector<std::string> paint_order;
    LayoutResult last_layout;
    // Grows whenever paint_order or the rectangles of last_layout change, so
    // that an answer worked out from them can tell that it still holds.
    std::uint64_t shown_generation = 0;
};

// A stored view that is finite with its zoom in [kMinZoom, kMaxZoom] is
// taken as it is; any other is ignored, so that the first repaint fits
// rather than dividing by a broken zoom.
CanvasState new_canvas_state(const std::optional<CanvasView>& stored);

// Fits the screen into the canvas, centred, 10 points below the middle;
// sets `fitted` and saves nothing.
void fit_view(CanvasState& state, Vec2 canvas_size, DisplayPixels display, float ppp);
// Takes the canvas's size at this repaint, with the display and pixels per
// point. A view that is the fit of what the repaint before had keeps
// fitting as any of them changes (the window resized, a panel shown or
// hidden, the interface zoomed by the keys or held back by a small
// window), and a saved one is saved again `kViewSaveDelay` after `clock`; a
// view zoomed or panned away from the fit stays where it is.
void follow_canvas_size(CanvasState& state, Vec2 canvas_size, DisplayPixels display, float ppp, double clock);
// The toolbar's Fit: the fit of the last canvas size, saved now.
void fit_command(CanvasState& state, DisplayPixels display, float ppp);
// The toolbar's 1:1: one game pixel on one window pixel, centred, saved now.
void actual_pixels_command(CanvasState& state, DisplayPixels display, float ppp);

enum class ZoomDirection { Out, In };
// The zoom buttons: the next step about the canvas centre, saved now.
void zoom_step(CanvasState& state, ZoomDirection direction);
// A pinch or Ctrl with the wheel about the pointer, saved `kViewSaveDelay`
// after `clock`.
void zoom_at(CanvasState& state, float factor, Vec2 pointer, Vec2 canvas_top_left, double clock);
// A drag's movement: saved when the drag ends.
void pan_by(CanvasState& state, Vec2 delta);
// A scroll: saved `kViewSaveDelay` after `clock`.
void scroll_by(CanvasState& state, Vec2 delta, double clock);
// The drag's button was released.
void end_pan_drag(CanvasState& state);
// Copies the live view into `saved_view` once the deadline has passed;
// true when it did.
bool save_if_due(CanvasState& state, double clock);

// The toolbar's zoom group: zoom out, the zoom in percent, zoom in.
void show_zoom_buttons(CanvasState& state);

}  // namespace skv
