// The bottom dock's badges over headless toolkit frames, each against the
// rows its panel lists: the Errors tab over an addon that raises at every
// frame.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "headless_gui.h"
#include "skv/app/model/app_commands.h"
#include "skv/lua/vm/lua_calls.h"
#include "skv/lua/world/simulation_tick.h"
#include "skv/lua/world/world.h"
#include "temp_folder.h"
#include "test_support.h"
#include "window_panels_fixture.h"

namespace skv {
namespace {

using test::HeadlessGui;

// The child window, drawn in the last frame, whose name holds `id`.
const ImGuiWindow* drawn_child(std::string_view id) {
    for (const ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
        if (window->Active && std::string_view(window->Name).find(id) != std::string_view::npos) return window;
    }
    return nullptr;
}

// How far down the window's items reached in the last frame.
float items_height(const ImGuiWindow& window) { return window.DC.CursorMaxPos.y - window.DC.CursorStartPos.y; }

class DockBadges : public ::testing::Test {
protected:
    DockBadges() {
        test::write_file(dir_ / "ws" / "Loud" / "Loud.toc", "## Interface: 110200\nCore.lua\n");
        // Two errors at every frame once `loud` is set; one before.
        test::write_file(dir_ / "ws" / "Loud" / "Core.lua",
                         "loud = false\n"
                         "CreateFrame('Frame', 'First', UIParent):SetScript('OnUpdate', function() local t = nil; return t.x end)\n"
                         "CreateFrame('Frame', 'Second', UIParent):SetScript('OnUpdate', function()\n"
                         "  if loud then error('second problem') end\n"
                         "end)\n");
        app_ = new_app_state(dir_ / "data", std::nullopt, (dir_ / "ws" / "Loud").string());
        app_->run_mode.windowed = true;
        app_->prefs.setup_complete = true;
        app_->prefs.bottom_dock_open = true;
        app_->prefs.bottom_dock_height = 300;
        panels_.emplace(*app_);
    }

    void tick(int frames) {
        for (int i = 0; i < frames; ++i) {
            lua::tick_simulation(*app_->world, 1.0 / 60.0, SimulationClockSpeed::Normal, false);
            pump_vm(*app_);
        }
    }

    void run_lua(const std::string& code) {
        auto ran = lua::run_lua_text(app_->world->vm(), code, "=test");
        ASSERT_TRUE(ran) << ran.error().text();
    }

    // Two frames, so that the second draws what the first settled.
    void draw() {
        panels_->frame();
        panels_->frame();
    }

    std::optional<std::string> badge(BottomTab tab) { return panels_->registry().dock_tab(tab)->badge(*app_); }

    test::TempDir dir_;
    HeadlessGui gui_{{1280.0f, 1000.0f}};
    std::unique_ptr<App> app_;
    std::optional<test::WindowPanels> panels_;
};

// The Errors badge counts the rows its list shows: one per distinct error,
// however many frames raised it.
TEST_F(DockBadges, ErrorsBadgeCountsTheRowsTheErrorsListShows) {
    app_->prefs.active_bottom_tab = BottomTab::StacktraceLocals;
    tick(60);
    draw();
    const ImGuiWindow* list = drawn_child("##skv_errors_list");
    ASSERT_NE(list, nullptr);
    const float one_row = items_height(*list);
    ASSERT_GT(one_row, 0.0f);
    EXPECT_EQ(badge(BottomTab::StacktraceLocals), "1");

    run_lua("loud = true");
    tick(240);
    draw();
    list = drawn_child("##skv_errors_list");
    ASSERT_NE(list, nullptr);
    // Two rows of the one row's height.
    EXPECT_FLOAT_EQ(items_height(*list), 2 * one_row);
    EXPECT_EQ(badge(BottomTab::StacktraceLocals), "2");
}

}  // namespace
}  // namespace skv
