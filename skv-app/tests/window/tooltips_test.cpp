// Tooltips inside the window: where one stands for the pointer or beside
// an item, how wide its text wraps, and a long console row's tooltip drawn
// in headless frames.

#include "theme/tooltips.h"

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "dock/dock_views.h"
#include "headless_gui.h"

namespace skv {
namespace {

struct Box {
    float x0, y0, x1, y1;
};

bool inside(const Box& box, Vec2 display) {
    return box.x0 >= kTooltipMargin - 0.01f && box.y0 >= kTooltipMargin - 0.01f &&
           box.x1 <= display.x - kTooltipMargin + 0.01f && box.y1 <= display.y - kTooltipMargin + 0.01f;
}

// Wherever the pointer is, a tooltip no larger than the display stays in
// it, and keeps off the pointer wherever there is room for that.
TEST(Tooltips, ATooltipStandsBesideThePointerInsideTheDisplay) {
    const Vec2 display{1138, 640};
    struct Case {
        const char* where;
        Vec2 pointer;
        Vec2 size;
        bool off_the_pointer;
    };
    const Case cases[] = {
        {"room right and below", {100, 100}, {300, 40}, true},
        {"at the right edge", {1130, 300}, {600, 40}, true},
        {"at the bottom edge", {400, 630}, {300, 60}, true},
        {"in the bottom right corner", {1120, 620}, {700, 200}, true},
        {"wider than either side", {569, 600}, {720, 30}, true},
        {"wider and taller than any side", {569, 320}, {1000, 600}, false},
        {"left of the display", {-50, 100}, {300, 40}, true},
    };
    for (const Case& c : cases) {
        const Vec2 at = tooltip_position(c.pointer, c.size, display);
        const Box box{at.x, at.y, at.x + c.size.x, at.y + c.size.y};
        EXPECT_TRUE(inside(box, display)) << c.where << ": " << at.x << ", " << at.y;
        const bool covers = c.pointer.x >= box.x0 && c.pointer.x <= box.x1 && c.pointer.y >= box.y0 && c.pointer.y <= box.y1;
        if (c.off_the_pointer) {
            EXPECT_FALSE(covers) << c.where;
        }
    }
    // Larger than the display, its top left corner stays in sight.
    const Vec2 huge = tooltip_position({1100, 600}, {2000, 900}, display);
    EXPECT_FLOAT_EQ(huge.x, kTooltipMargin);
    EXPECT_FLOAT_EQ(huge.y, kTooltipMargin);
}

// A tooltip about an item leaves the item in sight: below it, above it at
// the bottom of the display, and along it within the display.
TEST(Tooltips, ATooltipBesideAnItemLeavesTheItemInSight) {
    const Vec2 display{853, 533};
    struct Case {
        const char* where;
        Rect item;
    };
    const Case cases[] = {
        {"top left", {{10, 10}, {210, 34}}},
        {"at the right edge", {{640, 40}, {850, 64}}},
        {"at the bottom", {{300, 500}, {500, 524}}},
    };
    const Vec2 size{260, 28};
    for (const Case& c : cases) {
        const Vec2 at = tooltip_position_beside(c.item, size, display);
        const Box box{at.x, at.y, at.x + size.x, at.y + size.y};
        EXPECT_TRUE(inside(box, display)) << c.where;
        EXPECT_TRUE(box.y0 >= c.item.max.y || box.y1 <= c.item.min.y) << c.where;
    }
}

TEST(Tooltips, TextWrapsWithinTheDisplay) {
    EXPECT_FLOAT_EQ(tooltip_wrap_width(720, 1400), 720);
    EXPECT_FLOAT_EQ(tooltip_wrap_width(720, 700), 700 - 2 * (kTooltipMargin + kTooltipPadding));
    // A width that is no number, or a display too small for a tooltip,
    // still wraps at a width text can be read at.
    EXPECT_GT(tooltip_wrap_width(std::nanf(""), 1400), 100.0f);
    EXPECT_GT(tooltip_wrap_width(720, 0), 100.0f);
}

// A console row whose text is longer than the window is wide: hovered at
// the empty right end of the row near the window's bottom right corner,
// its tooltip wraps and stands wholly inside the window, its text clear of
// the tooltip's edges.
TEST(Tooltips, ALongConsoleRowsTooltipStaysInsideTheWindow) {
    const ImVec2 display{853, 533};
    test::HeadlessGui gui{display};
    std::string text = "Font 'Fonts\\ARIALN.TTF' could not be loaded:";
    for (int i = 0; i < 6; ++i) text += " not in any addon folder, and no WoW install is mounted to read it from";
    const DevLogEntry row{"10:00:00.000", text, kEngineLine};
    ImGuiIO& io = ImGui::GetIO();
    const ImGuiWindow* tooltip = nullptr;
    for (int frame = 0; frame < 4; ++frame) {
        io.MousePos = {display.x - 30, display.y - 12};
        test::HeadlessGui::begin_frame();
        ImGui::SetNextWindowPos({0, display.y - 24});
        ImGui::SetNextWindowSize({display.x, 24});
        // The dock's views draw without padding.
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
        ImGui::Begin("dock", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::PopStyleVar();
        dock::draw_console_row(row, {});
        ImGui::End();
        test::HeadlessGui::end_frame();
        tooltip = ImGui::FindWindowByName("##Tooltip_00");
    }
    ASSERT_NE(tooltip, nullptr);
    ASSERT_TRUE(tooltip->Active);
    const Box box{tooltip->Pos.x, tooltip->Pos.y, tooltip->Pos.x + tooltip->Size.x, tooltip->Pos.y + tooltip->Size.y};
    EXPECT_TRUE(inside(box, {display.x, display.y})) << box.x0 << ", " << box.y0 << " to " << box.x1 << ", " << box.y1;
    // Wrapped: several lines, no wider than the window.
    EXPECT_GT(tooltip->Size.y, 3 * ImGui::GetFontSize());
    EXPECT_FLOAT_EQ(tooltip->WindowPadding.x, kTooltipPadding);
}

}  // namespace
}  // namespace skv
