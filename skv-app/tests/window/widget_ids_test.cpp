// Every panel of the window over headless toolkit frames, each side tab,
// sub-tab, dock tab and centre view in turn, with the toolkit's item
// registrations watched: no two widgets of one frame share an id.

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headless_gui.h"
#include "item_id_watch.h"
#include "skv/app/loading/loading.h"
#include "skv/app/model/app.h"
#include "skv/app/model/app_commands.h"
#include "test_support.h"
#include "window_panels_fixture.h"

namespace skv {
namespace {

using test::HeadlessGui;
using test::ItemIdConflict;
using test::ItemIdWatch;
using test::TempDir;
using test::WindowPanels;
using test::write_file;

// Conflicts are gathered over 22 views (13 of the side panel, 6 of the dock, 3 of the centre) and
// checked only at the end, so one run reports them all.
TEST(WidgetIds, EveryPanelGivesEachOfItsWidgetsAnIdOfItsOwn) {
    TempDir dir;
    write_file(dir / "ws" / "Demo" / "Demo.toc", "## Interface: 110200\n## SavedVariables: DemoDB\nCore.lua\n");
    // The add-on sets up a saved table, a named frame and a message prefix, so the panels are
    // drawn over a world with something in it.
    write_file(dir / "ws" / "Demo" / "Core.lua",
               "DemoDB = DemoDB or {}\nlocal f = CreateFrame('Frame', 'DemoFrame', UIParent)\nf:SetSize(10, 10)\n"
               "f:SetPoint('CENTER')\nC_ChatInfo.RegisterAddonMessagePrefix('Demo')\n");
    // The assert finds DemoFrame because Core.lua passes that name to CreateFrame, which makes the
    // frame a global.
    write_file(dir / "ws" / "Demo" / "skv_tests" / "demo_test.lua",
               "C_SKV.RegisterTest('loads', function() assert(DemoFrame) end)\n");
    // Declared before the app and the panels, so it is destroyed after both; every frame below
    // needs its toolkit context.
    HeadlessGui gui({1600.0f, 1000.0f});
    std::unique_ptr<App> app = new_app_state(dir / "data", std::nullopt, (dir / "ws" / "Demo").string());
    app->run_mode.windowed = true;
    app->run_mode.loads_stepped_by_caller = true;
    app->prefs.setup_complete = true;
    // With the side panel or the dock closed, the tabs chosen further down could go undrawn and
    // their widgets unchecked.
    app->prefs.side_panel_open = true;
    app->prefs.bottom_dock_open = true;
    WindowPanels panels(*app);
    // Draws until the load's job is gone, for 500 frames at most, so a load that never ends fails
    // the assertion below instead of hanging the test.
    for (int i = 0; i < 500 && app->load->job; ++i) panels.frame();
    ASSERT_FALSE(app->load->job);

    ItemIdWatch watch;
    std::vector<std::string> found;
    // Draws whatever the prefs select at that moment, so they must be set before each call; `what`
    // only names the view in the message.
    const auto look = [&](const std::string& what) {
        // A few frames: some panels lay out from what they measured before.
        for (int i = 0; i < 3; ++i) panels.frame();
        for (const ItemIdConflict& conflict : watch.take_conflicts()) {
            // The id is padded to eight hex digits: 0x1a2b prints as 00001A2B. The two positions
            // tell the items apart when the label alone can't.
            found.push_back(fmt::format("{}: window '{}', id {:08X} ('{}'), items at ({}, {}) and ({}, {})", what,
                                        conflict.window, conflict.id, conflict.label, conflict.first_at.x,
                                        conflict.first_at.y, conflict.again_at.x, conflict.again_at.y));
        }
    };
    const SidePanelTab side_tabs[] = {SidePanelTab::Explorer, SidePanelTab::Workspace, SidePanelTab::Frames,
                                      SidePanelTab::Scenarios, SidePanelTab::Players,  SidePanelTab::Tests,
                                      SidePanelTab::Saved,    SidePanelTab::Agent,     SidePanelTab::Release,
                                      SidePanelTab::Settings};
    const ScenarioTab scenario_tabs[] = {ScenarioTab::CombatLoot, ScenarioTab::UnitsGroup,
                                         ScenarioTab::SocialAddonComm, ScenarioTab::EconomyInventory};
    for (const SidePanelTab tab : side_tabs) {
        app->prefs.activity = tab;
        // Scenarios is looked at only through its sub-tabs, once for each of the four.
        if (tab != SidePanelTab::Scenarios) {
            look(std::string(side_panel_tab_title(tab)));
            continue;
        }
        for (const ScenarioTab sub_tab : scenario_tabs) {
            app->prefs.active_scenario_tab = sub_tab;
            look(fmt::format("Scenarios, sub-tab {}", static_cast<int>(sub_tab)));
        }
    }
    // The loop above ends on Settings, and the test leaves that tab chosen while the dock tabs and
    // centre views take their turns.
    const BottomTab dock_tabs[] = {BottomTab::DevLogConsole,   BottomTab::StacktraceLocals, BottomTab::Comms,
                                   BottomTab::ConflictAuditor, BottomTab::FrameInspector,   BottomTab::CpuEventProfiler};
    for (const BottomTab tab : dock_tabs) {
        app->prefs.active_bottom_tab = tab;
        look(fmt::format("dock tab {}", static_cast<int>(tab)));
    }
    for (const CenterView view : {CenterView::GameUi, CenterView::Split, CenterView::Code}) {
        app->prefs.center_view = view;
        look(fmt::format("centre view {}", static_cast<int>(view)));
    }
    EXPECT_TRUE(found.empty()) << fmt::format("{}", fmt::join(found, "\n"));
}

}  // namespace
}  // namespace skv
