#include "frame_loop/presented_frame.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdint>
#include <functional>

#include "headless_gui.h"

namespace skv {
namespace {

// One frame of the toolkit with a window that draws what `paint` adds to
// its list. A window's first frame lays it out and draws it differently:
// call once before comparing.
const ImDrawData& frame(const std::function<void(ImDrawList&)>& paint) {
    test::HeadlessGui::begin_frame();
    ImGui::SetNextWindowPos({10, 10});
    ImGui::SetNextWindowSize({200, 120});
    ImGui::Begin("painted");
    paint(*ImGui::GetWindowDrawList());
    ImGui::End();
    test::HeadlessGui::end_frame();
    return *ImGui::GetDrawData();
}

void rectangle(ImDrawList& list, ImU32 colour) { list.AddRectFilled({20, 40}, {60, 80}, colour); }
void blend(const ImDrawList*, const ImDrawCmd*) {}
void other_blend(const ImDrawList*, const ImDrawCmd*) {}

// Every way a frame can differ from the one on the screen is drawn; only a
// frame equal in every part is skipped. Each case starts from a presented
// frame of one white rectangle.
TEST(PresentedFrame, SkipsOnlyAFrameEqualInEveryPart) {
    struct Case {
        const char* name;
        std::function<void(ImDrawList&)> paint;
        std::uint64_t picture_changes;
        bool forget_first;
        bool skipped;
    };
    const auto white = [](ImDrawList& list) { rectangle(list, IM_COL32_WHITE); };
    const Case cases[] = {
        {"the same rectangle", white, 0, false, true},
        {"another colour", [](ImDrawList& list) { rectangle(list, IM_COL32(255, 0, 0, 255)); }, 0, false, false},
        {"a texture's pixels changed", white, 1, false, false},
        {"the screen's pixels were lost", white, 0, true, false},
        {"one more command, drawing nothing",
         [](ImDrawList& list) {
             rectangle(list, IM_COL32_WHITE);
             list.AddCallback(blend, nullptr);
         },
         0, false, false},
        {"a clip rectangle",
         [](ImDrawList& list) {
             list.PushClipRect({20, 40}, {50, 70});
             rectangle(list, IM_COL32_WHITE);
             list.PopClipRect();
         },
         0, false, false},
    };
    for (const Case& c : cases) {
        test::HeadlessGui gui;
        frame(white);
        PresentedFrame presented;
        EXPECT_FALSE(presented.same_as_presented(frame(white), 0)) << c.name << ": the first frame is drawn";
        if (c.forget_first) presented.forget();
        EXPECT_EQ(presented.same_as_presented(frame(c.paint), c.picture_changes), c.skipped) << c.name;
    }
}

// A callback stands in the list by its function and its data: another
// function, or the same one with other data, draws something else.
TEST(PresentedFrame, ACallbackCountsByItsFunctionAndData) {
    test::HeadlessGui gui;
    frame([](ImDrawList&) {});
    PresentedFrame presented;
    int first = 0, second = 0;
    const auto with = [](ImDrawCallback callback, void* data) {
        return [callback, data](ImDrawList& list) { list.AddCallback(callback, data); };
    };
    EXPECT_FALSE(presented.same_as_presented(frame(with(blend, &first)), 0));
    EXPECT_TRUE(presented.same_as_presented(frame(with(blend, &first)), 0));
    EXPECT_FALSE(presented.same_as_presented(frame(with(blend, &second)), 0));
    EXPECT_FALSE(presented.same_as_presented(frame(with(other_blend, &second)), 0));
    // What was drawn last is what later frames compare with.
    EXPECT_TRUE(presented.same_as_presented(frame(with(other_blend, &second)), 0));
}

}  // namespace
}  // namespace skv
