#include "canvas/canvas_view.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <limits>
#include <vector>

#include "theme/theme.h"
#include "headless_gui.h"

namespace skv {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(CanvasView, FitLeavesMarginsAndSitsBelowTheMiddle) {
    CanvasState state;
    fit_view(state, {1000, 700}, display_pixels(1920, 1080), 1.0f);
    EXPECT_NEAR(state.zoom, 952.0f / 1920.0f, 1e-5f);
    EXPECT_NEAR(state.pan_x, 24.0f, 1e-3f);
    EXPECT_NEAR(state.pan_y, 92.25f, 1e-3f);
    EXPECT_TRUE(state.fitted);
    EXPECT_FALSE(state.saved_view);

    // Too small a canvas, or no canvas size at all, gives the smallest zoom.
    fit_view(state, {40, 40}, display_pixels(1920, 1080), 1.0f);
    EXPECT_EQ(state.zoom, kMinZoom);
    fit_view(state, {kNaN, 700}, display_pixels(0, 0), 0.0f);
    EXPECT_EQ(state.zoom, kMinZoom);
}

TEST(CanvasView, ZoomButtonsStepThroughTheSteps) {
    struct Case {
        float from;
        ZoomDirection direction;
        float to;
    };
    const Case cases[] = {
        {0.12f, ZoomDirection::Out, 0.1f}, {0.1f, ZoomDirection::Out, 0.1f}, {0.99f, ZoomDirection::In, 1.0f},
        {1.0f, ZoomDirection::In, 1.25f},  {2.0f, ZoomDirection::In, 2.0f},  {3.0f, ZoomDirection::In, 2.0f},
        {3.0f, ZoomDirection::Out, 2.0f},
    };
    for (const Case& c : cases) {
        CanvasState state;
        state.canvas_size = {1000, 700};
        state.zoom = c.from;
        zoom_step(state, c.direction);
        EXPECT_FLOAT_EQ(state.zoom, c.to) << c.from;
        ASSERT_TRUE(state.saved_view);
        EXPECT_EQ(state.saved_view->zoom, state.zoom);
    }
}

TEST(CanvasView, ZoomStepKeepsTheCanvasCentreInPlace) {
    CanvasState state;
    state.canvas_size = {1000, 700};
    state.zoom = 1.0f;
    state.pan_x = 100;
    state.pan_y = 50;
    zoom_step(state, ZoomDirection::In);
    // The screen point under the centre (400, 300 points from the origin) stays.
    EXPECT_FLOAT_EQ(state.pan_x, 500 - 1.25f * 400);
    EXPECT_FLOAT_EQ(state.pan_y, 350 - 1.25f * 300);
}

TEST(CanvasView, WheelZoomKeepsThePointerPointAndStaysInRange) {
    CanvasState state;
    state.zoom = 1.0f;
    state.pan_x = 0;
    state.pan_y = 0;
    zoom_at(state, 2.0f, {110, 60}, {10, 10}, 5.0);
    EXPECT_FLOAT_EQ(state.zoom, 2.0f);
    EXPECT_FLOAT_EQ(state.pan_x, -100.0f);
    EXPECT_FLOAT_EQ(state.pan_y, -50.0f);
    zoom_at(state, 10.0f, {0, 0}, {0, 0}, 5.0);
    EXPECT_FLOAT_EQ(state.zoom, kMaxZoom);
    zoom_at(state, 0.0001f, {0, 0}, {0, 0}, 5.0);
    EXPECT_FLOAT_EQ(state.zoom, kMinZoom);
    // A factor of about 1 is no zoom.
    state.save_deadline.reset();
    zoom_at(state, 1.00005f, {0, 0}, {0, 0}, 5.0);
    EXPECT_FALSE(state.save_deadline);
}

TEST(CanvasView, ViewIsSavedOnlyAfterTheUserMovesIt) {
    CanvasState state = new_canvas_state(std::nullopt);
    EXPECT_FALSE(state.fitted);
    state.canvas_size = {1000, 700};
    fit_view(state, state.canvas_size, display_pixels(1920, 1080), 1.0f);
    EXPECT_FALSE(save_if_due(state, 100.0));
    EXPECT_FALSE(state.saved_view);

    // Wheel steps: one save, 0.3 s after the last.
    zoom_at(state, 1.1f, {500, 350}, {0, 0}, 10.0);
    zoom_at(state, 1.1f, {500, 350}, {0, 0}, 10.2);
    EXPECT_FALSE(save_if_due(state, 10.45));
    EXPECT_FALSE(state.saved_view);
    EXPECT_TRUE(save_if_due(state, 10.5));
    ASSERT_TRUE(state.saved_view);
    EXPECT_EQ(state.saved_view->zoom, state.zoom);
    EXPECT_FALSE(state.save_deadline);

    // A scroll saves later; a drag saves at its end, even without movement.
    scroll_by(state, {0, 12}, 20.0);
    EXPECT_EQ(state.save_deadline, 20.0 + kViewSaveDelay);
    CanvasState dragged = new_canvas_state(std::nullopt);
    pan_by(dragged, {5, 5});
    EXPECT_FALSE(dragged.saved_view);
    end_pan_drag(dragged);
    EXPECT_TRUE(dragged.fitted);
    EXPECT_EQ(dragged.saved_view, (CanvasView{0.5f, 45, 45}));

    CanvasState commanded;
    commanded.canvas_size = {1000, 700};
    fit_command(commanded, display_pixels(1920, 1080), 1.0f);
    EXPECT_TRUE(commanded.saved_view);
    actual_pixels_command(commanded, display_pixels(1920, 1080), 2.0f);
    EXPECT_EQ(commanded.saved_view, (CanvasView{1.0f, 20, 80}));
}

// A fitted screen keeps fitting when the window grows (1920 x 1080 to
// 2560 x 1440): it doesn't stay at its old size in the corner. A view the
// developer moved stays where it is.
TEST(CanvasView, AFittedViewFollowsTheCanvasSize) {
    const DisplayPixels display = display_pixels(1920, 1080);
    CanvasState state = new_canvas_state(std::nullopt);
    follow_canvas_size(state, {1000, 700}, display, 1.0f, 0.0);
    fit_view(state, state.canvas_size, display, 1.0f);
    follow_canvas_size(state, {1500, 1000}, display, 1.0f, 1.0);
    CanvasState expected;
    fit_view(expected, {1500, 1000}, display, 1.0f);
    EXPECT_FLOAT_EQ(state.zoom, expected.zoom);
    EXPECT_FLOAT_EQ(state.pan_x, expected.pan_x);
    EXPECT_FLOAT_EQ(state.pan_y, expected.pan_y);
    EXPECT_EQ(state.canvas_size.x, 1500.0f);
    // The first fit was never saved, and the refit isn't either.
    EXPECT_FALSE(state.save_deadline);

    // A saved fit is saved again, a little later.
    fit_command(state, display, 1.0f);
    follow_canvas_size(state, {1200, 800}, display, 1.0f, 5.0);
    EXPECT_EQ(state.save_deadline, 5.0 + kViewSaveDelay);
    fit_view(expected, {1200, 800}, display, 1.0f);
    EXPECT_FLOAT_EQ(state.zoom, expected.zoom);

    // Zoomed away from the fit: the view stays.
    zoom_step(state, ZoomDirection::In);
    const CanvasView moved{state.zoom, state.pan_x, state.pan_y};
    follow_canvas_size(state, {1600, 900}, display, 1.0f, 9.0);
    EXPECT_EQ((CanvasView{state.zoom, state.pan_x, state.pan_y}), moved);
}

// The interface zoom changes the canvas's size in points and the pixels
// per point together, by a key (Ctrl+-, Ctrl+=) or by a window too small
// for the zoom holding it back. A fitted screen keeps fitting through every
// such change, whatever comes with it; one the developer moved stays.
TEST(CanvasView, AFittedViewFollowsEveryChangeOfTheInterfaceZoom) {
    const DisplayPixels display = display_pixels(1920, 1080);
    // The canvas of a window of that many pixels at that zoom: the window in
    // points less the side panel, the bars and the dock.
    struct Sized {
        Vec2 window;
        float ppp;
        float side = 330;
    };
    const auto canvas_of = [](const Sized& at) {
        return Vec2{at.window.x / at.ppp - at.side, at.window.y / at.ppp - 360};
    };
    struct Case {
        const char* what;
        std::vector<Sized> steps;
    };
    const Case cases[] = {
        {"1920 x 1080 fitted, Ctrl+-, then 1600 x 1000",
         {{{1920, 1080}, 1.2f}, {{1920, 1080}, 1.1f}, {{1600, 1000}, 1.1f}}},
        {"1920 x 1080 to 2560 x 1440, to 1024 x 640 (zoom held back to 1.16), back to 1920 x 1080",
         {{{1920, 1080}, 1.2f}, {{2560, 1440}, 1.2f}, {{1024, 640}, 1.16f}, {{1920, 1080}, 1.2f}}},
        {"1024 x 640 at 1.5 in Split, Ctrl+-, then Game UI",
         {{{1024, 640}, 1.16f, 650}, {{1024, 640}, 1.06f, 650}, {{1024, 640}, 1.06f, 330}}},
    };
    for (const Case& c : cases) {
        CanvasState state = new_canvas_state(std::nullopt);
        const Sized& first = c.steps.front();
        follow_canvas_size(state, canvas_of(first), display, first.ppp, 0.0);
        fit_view(state, state.canvas_size, display, first.ppp);
        for (std::size_t i = 1; i < c.steps.size(); ++i) {
            const Sized& step = c.steps[i];
            follow_canvas_size(state, canvas_of(step), display, step.ppp, static_cast<double>(i));
            CanvasState expected;
            fit_view(expected, canvas_of(step), display, step.ppp);
            EXPECT_FLOAT_EQ(state.zoom, expected.zoom) << c.what << ", step " << i;
            EXPECT_FLOAT_EQ(state.pan_x, expected.pan_x) << c.what << ", step " << i;
            EXPECT_FLOAT_EQ(state.pan_y, expected.pan_y) << c.what << ", step " << i;
        }
    }

    // A view zoomed by hand stays through a zoom step as through a resize.
    CanvasState moved = new_canvas_state(std::nullopt);
    follow_canvas_size(moved, {1270, 540}, display, 1.2f, 0.0);
    fit_view(moved, moved.canvas_size, display, 1.2f);
    zoom_step(moved, ZoomDirection::In);
    const CanvasView kept{moved.zoom, moved.pan_x, moved.pan_y};
    follow_canvas_size(moved, {1415, 621}, display, 1.1f, 1.0);
    EXPECT_EQ((CanvasView{moved.zoom, moved.pan_x, moved.pan_y}), kept);

    // A stored view that is the fit of the first canvas follows from there;
    // the first repaint itself changes nothing.
    CanvasState fitted_before;
    fit_view(fitted_before, {1270, 540}, display, 1.2f);
    CanvasState restored = new_canvas_state(CanvasView{fitted_before.zoom, fitted_before.pan_x, fitted_before.pan_y});
    follow_canvas_size(restored, {1270, 540}, display, 1.2f, 0.0);
    EXPECT_EQ(restored.zoom, fitted_before.zoom);
    follow_canvas_size(restored, {1415, 621}, display, 1.1f, 1.0);
    CanvasState expected;
    fit_view(expected, {1415, 621}, display, 1.1f);
    EXPECT_FLOAT_EQ(restored.zoom, expected.zoom);
    EXPECT_EQ(restored.save_deadline, 1.0 + kViewSaveDelay);
}

TEST(CanvasView, StoredViewIsUsedOnlyWhenSound) {
    const CanvasState restored = new_canvas_state(CanvasView{1.25f, -12.5f, 40});
    EXPECT_TRUE(restored.fitted);
    EXPECT_EQ(restored.zoom, 1.25f);
    EXPECT_EQ(restored.pan_x, -12.5f);

    for (const CanvasView& broken : {CanvasView{0, 0, 0}, CanvasView{kNaN, 0, 0}, CanvasView{4, 0, 0},
                                     CanvasView{0.01f, 0, 0}, CanvasView{1, kInf, 0}}) {
        CanvasState state = new_canvas_state(broken);
        EXPECT_FALSE(state.fitted);
        EXPECT_EQ(state.zoom, 0.5f);
        EXPECT_FALSE(state.saved_view);
    }

    // A live zoom that went bad is never divided by: the pan stays finite.
    CanvasState state;
    state.canvas_size = {1000, 700};
    state.zoom = 0.0f;
    zoom_step(state, ZoomDirection::In);
    EXPECT_TRUE(std::isfinite(state.pan_x));
    state.zoom = kNaN;
    zoom_at(state, 2.0f, {10, 10}, {0, 0}, 0.0);
    EXPECT_TRUE(std::isfinite(state.pan_x));
    EXPECT_FLOAT_EQ(state.zoom, 2 * kMinZoom);
}

TEST(CanvasViewButtons, ClicksStepTheZoom) {
    test::HeadlessGui gui(ImVec2(400, 200));
    setup_theme(ImGui::GetCurrentContext());
    ImGuiIO& io = ImGui::GetIO();

    CanvasState state;
    state.canvas_size = {1000, 700};
    state.zoom = 1.0f;
    ImVec2 zoom_out, zoom_in;
    const auto frame = [&](ImVec2 mouse, bool down) {
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        test::HeadlessGui::begin_frame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 200));
        ImGui::Begin("toolbar", nullptr, ImGuiWindowFlags_NoDecoration);
        const ImVec2 start = ImGui::GetCursorScreenPos();
        show_zoom_buttons(state);
        zoom_out = ImVec2(start.x + 4, start.y + 11);
        zoom_in = ImVec2(ImGui::GetItemRectMin().x + 4, ImGui::GetItemRectMin().y + 11);
        ImGui::End();
        ImGui::Render();
    };
    const auto click = [&](ImVec2 at) {
        frame(at, false);
        frame(at, true);
        frame(at, false);
    };
    frame(ImVec2(-1, -1), false);
    click(zoom_out);
    EXPECT_FLOAT_EQ(state.zoom, 0.75f);
    click(zoom_in);
    EXPECT_FLOAT_EQ(state.zoom, 1.0f);
    EXPECT_TRUE(state.saved_view);
}

}  // namespace
}  // namespace skv
