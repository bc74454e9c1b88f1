#pragma once
// The real window around the App: GLFW with an OpenGL 3.3 context and the
// toolkit's GLFW and OpenGL backends. It opens the window, hands it to the
// window's creator, then runs one `update` per frame, sleeping until input
// arrives, another thread hands something over (see skv/app/common/ui_wake.h)
// or the earliest repaint that a frame asked for is due.

#include <optional>
#include <string>

#include "skv/core/result.h"

struct ImGuiIO;

namespace skv {

inline constexpr std::string_view kWindowTitle = "Skarvel (SKV) \u2014 WoW Addon Runtime & Diagnostic Sandbox";

// Opens the window and runs it until it closes: by its close button or by a
// request from outside (platform/close_signals.h), or because another
// program destroyed it (platform/window_presence.h); both of those close it
// the same way without asking about unsaved tabs. The error is the toolkit's failure,
// as "GLFW error: " and its message, or why an outside close couldn't write
// the SavedVariables.
//
// SKV_SAVE_FRAME=<file.png> is for the window's tests: the third frame is
// saved as a PNG of what the GPU drew, and the window then closes.
Result<void, std::string> run_window(const std::optional<std::string>& workspace = std::nullopt);

// The window's size and pointer as the toolkit's backend read them, in
// logical points of `scale` pixels each (the zoom times the screen's own
// scale): fewer points on the same pixels. An absent pointer stays absent.
void scale_toolkit_view(ImGuiIO& io, float scale);

// The pixels per point a window of `width` by `height` pixels is drawn at for the wanted
// `scale`: less where the wanted scale would leave the layout fewer points
// than its smallest view, never less than one pixel per point for that.
float fitted_view_scale(float width, float height, float scale);

// Whether the toolkit may lay out a frame of that size, in points: the
// window system answers no size for a window it no longer has, and what
// the backend read then may be negative or not a number at all.
bool drawable_display_size(float width, float height);

// The largest interface zoom a window of `width` by `height` pixels draws
// as it is, on a screen of `content_scale` pixels per point (at least 1,
// which every window draws).
float largest_drawn_zoom(float width, float height, float content_scale);

}  // namespace skv
