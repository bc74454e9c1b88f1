// The bottom dock's badges over headless toolkit frames, each against the
// rows its panel lists: the Errors tab over an addon that raises at every
// frame, the Comms tab under each of its direction filters.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "dock/dock_glyphs.h"
#include "dock/dock_rules.h"
#include "headless_gui.h"
#include "skv/app/model/app_commands.h"
#include "skv/lua/vm/lua_calls.h"
#include "skv/lua/world/simulation_tick.h"
#include "skv/lua/world/world.h"
#include "temp_folder.h"
#include "test_support.h"
#include "theme/dock_paint.h"
#include "theme/shell_paint.h"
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

    // A press and release of the left button at `at`.
    void click(ImVec2 at) {
        panels_->frame(at);
        panels_->frame(at, true);
        panels_->frame(at);
    }

    // The centre of the Comms tab's direction button of that label, laid
    // out from the dock strip's right edge as the strip lays it out: the
    // hide and clear tools, a divider, then Dropped, Received, Sent, All.
    ImVec2 direction_button(std::string_view label) {
        const ImGuiWindow* dock = HeadlessGui::drawn_window(kBottomDockPanel);
        EXPECT_NE(dock, nullptr);
        if (dock == nullptr) return {};
        const float right = dock->ContentRegionRect.Max.x;
        const float top = dock->DC.CursorStartPos.y;
        // Text is measured in a frame.
        HeadlessGui::begin_frame();
        const auto width = [](std::string_view icon, std::string_view text, const ButtonStyle& look) {
            float content = 0;
            if (!icon.empty()) content += shell::text_size(look.icon_font, icon).x;
            if (!text.empty()) content += shell::text_size(look.label_font, text).x;
            return styled_button_width(content, look.padding, 0);
        };
        float x = right - 8;
        x -= width(dock::glyph(0xE136), "", dock::icon_tool_style()) + 4;
        x -= width(dock::glyph(0xE3DE), "", dock::icon_tool_style()) + 4;
        x -= 1 + 4;
        ImVec2 centre;
        for (std::string_view each : {"Dropped", "Received", "Sent", "All"}) {
            const float w = width("", each, dock::filter_button_style(false));
            if (each == label) centre = ImVec2(x - w / 2, top + 17);
            x -= w + 4;
        }
        panels_->layout();
        HeadlessGui::end_frame();
        return centre;
    }

    // The centres of the console strip's Export tool and search field, laid
    // out from the strip's right edge as the strip lays them out: the hide
    // and clear tools, a divider, Export, a gap, then the search field.
    std::pair<ImVec2, ImVec2> console_export_and_search() {
        const ImGuiWindow* dock = HeadlessGui::drawn_window(kBottomDockPanel);
        EXPECT_NE(dock, nullptr);
        if (dock == nullptr) return {};
        const float right = dock->ContentRegionRect.Max.x;
        const float top = dock->DC.CursorStartPos.y;
        HeadlessGui::begin_frame();
        const auto width = [](std::string_view icon) {
            const ButtonStyle look = dock::icon_tool_style();
            return styled_button_width(shell::text_size(look.icon_font, icon).x, look.padding, 0);
        };
        float x = right - 8;
        x -= width(dock::glyph(0xE136)) + 4;
        x -= width(dock::glyph(0xE3DE)) + 4;
        x -= 1 + 4;
        const float export_width = width(dock::glyph(0xE20C));
        const ImVec2 export_tool(x - export_width / 2, top + 17);
        x -= export_width + 4 + 4;
        const ImVec2 search(x - 75, top + 17);
        panels_->layout();
        HeadlessGui::end_frame();
        return {export_tool, search};
    }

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

// The Comms badge counts the rows the list shows under the direction
// filter picked in the strip; with none, the list says there is no traffic
// and the badge says 0.
TEST_F(DockBadges, CommsBadgeCountsTheRowsItsFilterLists) {
    using Direction = lua::AddonMessageDirection;
    for (int i = 0; i < 6; ++i) {
        lua::AddonMessageRecord record;
        record.time = "10:00:00";
        record.direction = i < 4 ? Direction::Sent : Direction::Dropped;
        record.prefix = "LOUD";
        record.text = "message " + std::to_string(i);
        record.chat_type = "RAID";
        record.sender = "Player";
        app_->messages.comms_log.push_back(record);
    }
    app_->prefs.active_bottom_tab = BottomTab::Comms;
    draw();
    struct Case {
        const char* filter;
        int rows;
    };
    const Case cases[] = {{"Received", 0}, {"Dropped", 2}, {"Sent", 4}, {"All", 6}};
    for (const Case& c : cases) {
        click(direction_button(c.filter));
        draw();
        EXPECT_EQ(badge(BottomTab::Comms), std::to_string(c.rows)) << c.filter;
        const ImGuiWindow* list = drawn_child("##skv_comms_list");
        const ImGuiWindow* empty = drawn_child("##skv_comms_empty");
        if (c.rows == 0) {
            EXPECT_EQ(list, nullptr) << c.filter;
            EXPECT_NE(empty, nullptr) << c.filter;
            continue;
        }
        ASSERT_NE(list, nullptr) << c.filter;
        EXPECT_EQ(empty, nullptr) << c.filter;
        EXPECT_FLOAT_EQ(items_height(*list), static_cast<float>(c.rows) * dock::kListRowHeight) << c.filter;
    }
}

}  // namespace
}  // namespace skv

namespace skv {
namespace {

// The Console badge counts the rows the list shows under its filter, the
// Blizzard switch and the search; Export writes the whole log.
TEST_F(DockBadges, ConsoleBadgeHoldsTheRowsShownAndTheExportTheWholeLog) {
    using Category = DevLogCategory;
    // The export's own line joins the log: each case starts from these.
    const auto fill_log = [this] {
        clear_dev_log(app_->dev_log);
        push_dev_log(app_->dev_log, kEngineLine, "engine hello");
        push_dev_log(app_->dev_log, Category{Category::UnimplementedApiWarning{"GetFoo", "Loud/Core.lua:3", "nil"}},
                     "GetFoo is not implemented");
        push_dev_log(app_->dev_log,
                     Category{Category::UnimplementedApiWarning{"GetBar", "Blizzard_Thing/a.lua:1", "nil"}},
                     "GetBar is not implemented");
        push_dev_log(app_->dev_log, Category{Category::UiDefinitionWarning{"Loud/UI.xml:4"}}, "unknown attribute");
    };
    app_->prefs.active_bottom_tab = BottomTab::DevLogConsole;
    struct Case {
        DevLogFilterMode mode;
        bool blizzard;
        const char* search;
        int rows;
    };
    const Case cases[] = {
        {DevLogFilterMode::All, true, "", 4},
        {DevLogFilterMode::All, false, "", 3},
        {DevLogFilterMode::WarningsOnly, false, "", 2},
        {DevLogFilterMode::WarningsOnly, true, "", 3},
        {DevLogFilterMode::WarningsOnly, true, "getfoo", 1},
    };
    const std::filesystem::path exported = dir_ / "data" / "exports" / "dev_log.txt";
    for (const Case& c : cases) {
        fill_log();
        app_->prefs.dev_log_filter_mode = c.mode;
        app_->prefs.show_blizzard_log = c.blizzard;
        draw();
        const auto [export_tool, search] = console_export_and_search();
        if (*c.search != 0) {
            click(search);
            ImGui::GetIO().AddInputCharactersUTF8(c.search);
            draw();
        }
        const ImGuiWindow* list = drawn_child("##skv_console_list");
        ASSERT_NE(list, nullptr) << c.search;
        EXPECT_FLOAT_EQ(items_height(*list), static_cast<float>(c.rows) * dock::kListRowHeight) << c.rows;
        EXPECT_EQ(badge(BottomTab::DevLogConsole), std::to_string(c.rows)) << c.rows << c.search;

        // The export holds the whole log, whatever the list shows.
        click(export_tool);
        const std::string text = test::read_file(exported);
        EXPECT_EQ(static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1, 4) << text;
    }
}

}  // namespace
}  // namespace skv
