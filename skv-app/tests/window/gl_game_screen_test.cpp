/*
 * Compares, pixel by pixel, a dot grid drawn from a kept picture with the same grid painted as
 * quads. GlWindow opens a real OpenGL window on a virtual display, and each call of its frame()
 * draws one list of shapes and reads the result back. The test gets its expected pixels from that
 * path, then draws the grid through the kept painter over enough frames to pass from quads to
 * picture. Window, toolkit and kept painter share one OpenGL context, so they must be made in that
 * order and go in reverse.
 */
#include "frame_loop/gl_game_screen.h"
#include "frame_loop/presented_frame.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "canvas/game_screen.h"
#include "ci_skip.h"
#include "platform/window_library.h"
#include "theme/themed_widgets.h"
#include "virtual_display.h"

namespace skv {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// A window with the toolkit on OpenGL 3.3, as the program's own, that draws
// one list of shapes a frame and answers the frame's pixels.
class GlWindow {
public:
    // Any failed step returns early with ready_ still false, so callers must check ready() before
    // frame().
    explicit GlWindow(const std::string& display) {
        // GLFW picks its X server from DISPLAY when it initialises, so this must come first. The
        // change applies to the whole process and stays after the window closes.
        setenv("DISPLAY", display.c_str(), 1);
        if (!platform::open_window_libraries() || glfwInit() != GLFW_TRUE) return;
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        window_ = glfwCreateWindow(kWidth, kHeight, "kept dots", nullptr, nullptr);
        if (window_ == nullptr) return;
        glfwMakeContextCurrent(window_);
        ImGui::CreateContext();
        // Keeps the toolkit from reading or writing a settings file in the working directory.
        ImGui::GetIO().IniFilename = nullptr;
        ready_ = ImGui_ImplGlfw_InitForOpenGL(window_, false) && ImGui_ImplOpenGL3_Init("#version 330 core");
    }
    // The backends go first, while the toolkit and the OpenGL context they use still exist; then
    // the toolkit's context, the window and GLFW itself.
    ~GlWindow() {
        if (ready_) {
            ImGui_ImplOpenGL3_Shutdown();
            ImGui_ImplGlfw_Shutdown();
        }
        if (ImGui::GetCurrentContext() != nullptr) ImGui::DestroyContext();
        if (window_ != nullptr) glfwDestroyWindow(window_);
        glfwTerminate();
    }
    // A copy would shut down the same window and context a second time.
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    bool ready() const { return ready_; }

    template <typename Paint>
    std::vector<std::uint8_t> frame(const Paint& paint) {
        // The backends' new-frame calls come before the toolkit's, which needs the display size
        // and time they supply.
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        ImGui::NewFrame();
        ImDrawList& list = *ImGui::GetBackgroundDrawList();
        list.Flags |= ImDrawListFlags_AllowVtxOffset;
        list.PushClipRect({12.0f, 9.0f}, {301.0f, 207.0f}, true);
        list.AddRectFilled({0.0f, 0.0f}, {320.0f, 240.0f}, IM_COL32(30, 28, 24, 255));
        paint(list);
        // Over the dots: the kept picture keeps its place among the shapes.
        list.AddRectFilled({40.0f, 40.0f}, {90.0f, 70.0f}, IM_COL32(200, 90, 40, 160));
        list.PopClipRect();
        ImGui::Render();
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        // Four bytes a pixel: 320 * 240 * 4 = 307200.
        std::vector<std::uint8_t> pixels(std::size_t{kWidth} * kHeight * 4);
        // The pixels are read before the swap, because the back buffer's contents are undefined
        // after it.
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glfwSwapBuffers(window_);
        return pixels;
    }

private:
    GLFWwindow* window_ = nullptr;
    bool ready_ = false;
};

TEST(GlGameScreen, KeptDotGridDrawsThePixelsOfItsQuadsAndFollowsEveryChange) {
    SKV_REQUIRE_TOOLS("Xvfb");
    const test::VirtualDisplay display("640x480x24");
    ASSERT_TRUE(display.error().empty()) << display.error();
    // Declared after the display, the window is destroyed before it and never loses its X server
    // while open.
    GlWindow window(display.name());
    ASSERT_TRUE(window.ready());
    // The painter is made once the window's context is current. As a later local it also goes
    // before the window, while that context still exists.
    const auto kept = kept_dot_grid_for_context(std::make_shared<PictureChanges>());
    ASSERT_TRUE(kept);

    const auto painted = [&](const DotGrid& grid) {
        return window.frame([&](ImDrawList& list) {
            paint_dot_grid(&list, grid.rect, grid.origin, grid.spacing, grid.colour);
        });
    };
    const auto from_kept = [&](const DotGrid& grid) {
        return window.frame([&](ImDrawList& list) { kept(list, grid); });
    };
    // A frame without dots shows that the expected pictures hold some; two empty pictures would
    // match each other as well.
    const std::vector<std::uint8_t> no_dots = window.frame([](ImDrawList&) {});

    // Fractional origins and spacings put the dots' edges between pixels
    // differently from dot to dot; the clip cuts the grid on every side.
    const DotGrid grids[] = {
        {{{5.3f, 4.1f}, {315.7f, 230.2f}}, {5.3f, 4.1f}, 6.37f, {31, 29, 25, 255}},
        {{{5.3f, 4.1f}, {315.7f, 230.2f}}, {5.3f, 4.1f}, 6.37f, {31, 29, 25, 255}},
        {{{5.7f, 4.5f}, {315.7f, 230.2f}}, {5.7f, 4.5f}, 6.37f, {31, 29, 25, 255}},
        {{{5.7f, 4.5f}, {315.7f, 230.2f}}, {5.7f, 4.5f}, 9.1f, {31, 29, 25, 255}},
        {{{5.7f, 4.5f}, {315.7f, 230.2f}}, {5.7f, 4.5f}, 9.1f, {120, 180, 60, 255}},
        {{{60.0f, 50.0f}, {200.0f, 150.0f}}, {60.0f, 50.0f}, 9.1f, {120, 180, 60, 255}},
    };
    // Each grid changes one thing from the one before: the second nothing, then the place, the
    // spacing, the colour and last the rectangle.
    std::vector<std::uint8_t> previous;
    for (std::size_t i = 0; i < std::size(grids); ++i) {
        const std::vector<std::uint8_t> expected = painted(grids[i]);
        ASSERT_NE(expected, no_dots) << "grid " << i;
        // Painted as quads at first, then kept: the first kept frame draws
        // the picture, the next draws what was kept.
        for (int frame = 0; frame <= kDotGridFramesBeforeKept + 1; ++frame) {
            EXPECT_EQ(from_kept(grids[i]), expected) << "grid " << i << ", frame " << frame;
        }
        // Grid 1 repeats grid 0 and so has to look the same. Each later one must differ from the
        // last, or an outdated kept picture could pass for the right one.
        if (i > 0 && i != 1) {
            EXPECT_NE(expected, previous) << "grid " << i;
        }
        previous = expected;
    }

    // Two grids in one frame, the second over the first, each from its own
    // picture and in its place among the shapes.
    const auto both = [&](bool keep) {
        return window.frame([&](ImDrawList& list) {
            // The first and last grids overlap and differ in spacing and colour. The translucent
            // rectangle after each one blends with what lies below it, so a picture drawn out of
            // turn changes the pixels.
            for (const DotGrid& grid : {grids[0], grids[5]}) {
                if (keep) {
                    kept(list, grid);
                } else {
                    paint_dot_grid(&list, grid.rect, grid.origin, grid.spacing, grid.colour);
                }
                list.AddRectFilled({100.0f, 100.0f}, {130.0f, 120.0f}, IM_COL32(20, 120, 220, 200));
            }
        });
    };
    const std::vector<std::uint8_t> expected = both(false);
    // The frames cover the whole passage from quads to kept pictures, now with two grids asking in
    // every frame.
    for (int frame = 0; frame <= kDotGridFramesBeforeKept + 1; ++frame) {
        EXPECT_EQ(both(true), expected) << "frame " << frame;
    }
}

}  // namespace
}  // namespace skv
