#pragma once
// Where the first window goes: its default size where the monitor's work
// area (the screen less its taskbar or panels) holds it, with its frame,
// and smaller where it doesn't, so that the status bar and the console's
// input never open under a taskbar or past the screen's edge.

namespace skv {

struct ScreenBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The frame the window system draws around the content, in screen units.
struct FrameEdges {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The content's box for a window whose content is `content` (its place and
// size as created), inside `work_area`: as created where it fits, else as
// large as fits and no smaller than `minimum_width` × `minimum_height`,
// moved in so that its frame starts inside the work area. An empty work
// area (none known) leaves the window as created.
ScreenBox fitted_window_box(const ScreenBox& work_area, const FrameEdges& frame, const ScreenBox& content,
                            int minimum_width, int minimum_height);

}  // namespace skv
