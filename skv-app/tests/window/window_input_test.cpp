// The small look-ups of the window's input: the zoom-in hotkey, moving a
// suggestion list's selection by keyboard, and the screenshot events.

#include "canvas/window_input.h"

// Only the key codes: no OpenGL header comes along.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "headless_gui.h"
#include "skv/app/report/png_encoder.h"

namespace skv {
namespace {

class WindowInput : public ::testing::Test {
protected:
    WindowInput() {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyMap[ImGuiKey_UpArrow] = GLFW_KEY_UP;
        io.KeyMap[ImGuiKey_DownArrow] = GLFW_KEY_DOWN;
        io.KeyMap[ImGuiKey_Enter] = GLFW_KEY_ENTER;
        io.KeyMap[ImGuiKey_Tab] = GLFW_KEY_TAB;
    }
    // One frame with the keys pressed, running the look-up inside it.
    template <class F>
    void frame(std::vector<int> keys, bool ctrl, F&& look_up) {
        ImGuiIO& io = ImGui::GetIO();
        std::fill(std::begin(io.KeysDown), std::end(io.KeysDown), false);
        test::HeadlessGui::begin_frame();
        test::HeadlessGui::end_frame();
        for (int key : keys) io.KeysDown[key] = true;
        io.KeyCtrl = ctrl;
        test::HeadlessGui::begin_frame();
        look_up(*ImGui::GetCurrentContext());
        test::HeadlessGui::end_frame();
    }
    test::HeadlessGui gui_;
};

TEST_F(WindowInput, ZoomInIsCtrlWithPlusOrEquals) {
    struct Case {
        int key;
        bool ctrl;
        bool want;
    };
    for (const Case& c : std::vector<Case>{{GLFW_KEY_EQUAL, true, true},
                                           {GLFW_KEY_KP_ADD, true, true},
                                           {GLFW_KEY_EQUAL, false, false},
                                           {GLFW_KEY_MINUS, true, false}}) {
        bool pressed = false;
        frame({c.key}, c.ctrl, [&](ImGuiContext& context) { pressed = zoom_in_hotkey_pressed(context); });
        EXPECT_EQ(pressed, c.want) << c.key;
    }
}

TEST_F(WindowInput, ArrowsWrapAndEnterOrTabPicks) {
    struct Case {
        std::vector<int> keys;
        bool ctrl;
        std::size_t index;
        std::size_t want;
        std::optional<std::size_t> picked;
    };
    const std::vector<Case> cases = {
        {{GLFW_KEY_DOWN}, false, 2, 0, std::nullopt},
        {{GLFW_KEY_UP}, false, 0, 2, std::nullopt},
        {{GLFW_KEY_UP, GLFW_KEY_DOWN}, false, 1, 1, std::nullopt},
        {{GLFW_KEY_TAB}, false, 1, 1, 1u},
        {{GLFW_KEY_ENTER, GLFW_KEY_DOWN}, false, 0, 1, 1u},
        {{GLFW_KEY_DOWN}, true, 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        std::size_t index = c.index;
        std::optional<std::size_t> picked;
        bool tab_left = true;
        frame(c.keys, c.ctrl, [&](ImGuiContext& context) {
            step_suggestion_selection(context, index, 3, picked);
            tab_left = ImGui::IsKeyPressed(GLFW_KEY_TAB);
        });
        EXPECT_EQ(index, c.want);
        EXPECT_EQ(picked, c.picked);
        // A taken Tab does not reach a text field drawn after the list.
        if (c.picked) {
            EXPECT_FALSE(tab_left);
        }
    }
}

TEST_F(WindowInput, AHeldScaleArrowRepeatsAsTypingDoes) {
    ImGuiIO& io = ImGui::GetIO();
    std::fill(std::begin(io.KeysDown), std::end(io.KeysDown), false);
    test::HeadlessGui::begin_frame();
    test::HeadlessGui::end_frame();
    io.KeysDown[GLFW_KEY_UP] = true;
    int presses = 0;
    // Half a second held at 60 frames a second.
    for (int i = 0; i < 30; ++i) {
        test::HeadlessGui::begin_frame();
        const ScaleFieldArrows arrows = scale_field_arrow_keys(*ImGui::GetCurrentContext());
        presses += arrows.up;
        EXPECT_FALSE(arrows.down);
        test::HeadlessGui::end_frame();
    }
    EXPECT_GT(presses, 1);
    EXPECT_LT(presses, 30);
}

// Frames as the window draws them: whatever a frame requested is answered
// with one image of the frame after it, told apart from the others by its
// width (the frame's number, from 1).
class Screenshots : public ::testing::Test {
protected:
    struct Seen {
        std::shared_ptr<const CapturedImage> report;
        std::shared_ptr<const CapturedImage> agent;
    };
    Seen frame(std::vector<std::string_view> requests = {}) {
        test::HeadlessGui::begin_frame();
        ImGuiContext& context = *ImGui::GetCurrentContext();
        Seen seen{take_report_screenshot(context), take_agent_screenshot(context)};
        for (std::string_view tag : requests) EXPECT_TRUE(request_window_screenshot(context, std::string(tag)));
        test::HeadlessGui::end_frame();
        ++frames_;
        if (screenshots_.has_requests()) {
            images_.push_back(std::make_shared<const CapturedImage>(CapturedImage{frames_, 1, {}}));
            screenshots_.deliver(images_.back());
        }
        return seen;
    }
    test::HeadlessGui gui_;
    WindowScreenshots screenshots_{*ImGui::GetCurrentContext()};
    std::uint32_t frames_ = 0;
    std::vector<std::shared_ptr<const CapturedImage>> images_;
};

TEST_F(Screenshots, EachQueryTakesOnlyTheImageTaggedForIt) {
    frame({kAgentScreenshotTag, kReportScreenshotTag});
    frame();
    Seen both = frame();
    // One read-back answers both requests: the same image, shared, of the
    // frame after the one that asked.
    ASSERT_EQ(images_.size(), 1u);
    EXPECT_EQ(images_[0]->width, 2u);
    EXPECT_EQ(both.report, images_[0]);
    EXPECT_EQ(both.agent, images_[0]);

    frame({kAgentScreenshotTag});
    frame();
    Seen agent_only = frame();
    EXPECT_EQ(agent_only.agent, images_[1]);
    EXPECT_EQ(agent_only.report, nullptr);

    frame({"skv_other_screenshot"});
    frame();
    Seen other = frame();
    EXPECT_EQ(other.report, nullptr);
    EXPECT_EQ(other.agent, nullptr);
}

TEST_F(Screenshots, EventsLiveOnlyForTheFrameTheyArriveIn) {
    EXPECT_EQ(frame({kReportScreenshotTag}).report, nullptr);
    EXPECT_EQ(frame().report, nullptr);
    EXPECT_EQ(frame().report, images_[0]);
    EXPECT_EQ(frame().report, nullptr);
    // Only the frame after the request was read back.
    EXPECT_EQ(images_.size(), 1u);
}

TEST(ScreenshotsWithoutWindow, RequestsFailAndQueriesAnswerNothing) {
    test::HeadlessGui gui;
    ImGuiContext& context = *ImGui::GetCurrentContext();
    {
        WindowScreenshots screenshots(context);
        EXPECT_TRUE(request_window_screenshot(context, std::string(kReportScreenshotTag)));
        screenshots.deliver(std::make_shared<const CapturedImage>());
    }
    // The window's screenshots went with it, and so did their events.
    EXPECT_FALSE(request_window_screenshot(context, std::string(kReportScreenshotTag)));
    test::HeadlessGui::begin_frame();
    EXPECT_FALSE(request_window_screenshot(context, std::string(kAgentScreenshotTag)));
    EXPECT_EQ(take_report_screenshot(context), nullptr);
    EXPECT_EQ(take_agent_screenshot(context), nullptr);
    test::HeadlessGui::end_frame();
}

}  // namespace
}  // namespace skv
