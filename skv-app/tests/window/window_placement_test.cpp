/*
 * Runs fitted_window_box over a table of work areas, frame edges and created boxes, and compares
 * each side of the box it returns; no window or toolkit is needed.
 */
#include "frame_loop/window_placement.h"

#include <gtest/gtest.h>

namespace skv {
namespace {

TEST(WindowPlacement, TheFirstWindowFitsTheWorkArea) {
    struct Case {
        const char* what;
        ScreenBox area;
        FrameEdges frame;
        ScreenBox created;
        ScreenBox expected;
    };
    // The frame's edges come off the work area first: on the laptop 1366 - 8 - 8 leaves 1350
    // across and 728 - 31 - 8 leaves 689 down, placed at (8, 31). A box that fits but sticks out
    // keeps its size and moves: 1920 - 1680 gives x 240.
    const Case cases[] = {
        {"fits as created", {0, 0, 1920, 1040}, {8, 31, 8, 8}, {100, 40, 1680, 980}, {100, 40, 1680, 980}},
        {"a laptop's screen less its taskbar",
         {0, 0, 1366, 728}, {8, 31, 8, 8}, {4, 23, 1680, 980}, {8, 31, 1350, 689}},
        {"no frame, the whole screen", {0, 0, 1366, 768}, {}, {0, 0, 1680, 980}, {0, 0, 1366, 768}},
        {"moved in from past the edge", {0, 0, 1920, 1040}, {}, {600, 300, 1680, 980}, {240, 60, 1680, 980}},
        {"a panel at the top", {0, 27, 1920, 1053}, {}, {0, 0, 1680, 980}, {0, 27, 1680, 980}},
        {"a second monitor's origin", {1920, 0, 1366, 768}, {}, {1920, 0, 1680, 980}, {1920, 0, 1366, 768}},
        {"never below the minimum", {0, 0, 800, 600}, {}, {0, 0, 1680, 980}, {0, 0, 1024, 640}},
        {"no work area known", {0, 0, 0, 0}, {}, {4, 23, 1680, 980}, {4, 23, 1680, 980}},
    };
    for (const Case& c : cases) {
        // The minimum of 1024 by 640 wins over the area, so an 800 by 600 screen still gets that
        // size.
        const ScreenBox got = fitted_window_box(c.area, c.frame, c.created, 1024, 640);
        EXPECT_EQ(got.x, c.expected.x) << c.what;
        EXPECT_EQ(got.y, c.expected.y) << c.what;
        EXPECT_EQ(got.width, c.expected.width) << c.what;
        EXPECT_EQ(got.height, c.expected.height) << c.what;
    }
}

}  // namespace
}  // namespace skv
