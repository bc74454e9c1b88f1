// The window's panels: the registry that the bars and the side panel read,
// intents applied only after every panel drew, and events handed to every
// panel once.

#include "panel/panel_registry.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cfloat>
#include <memory>
#include <string>
#include <vector>

#include "headless_gui.h"
#include "frame_loop/main_layout.h"
#include "platform/folder_picker.h"
#include "side_tabs/workspace_tab/workspace_tab.h"
#include "skv/addon_loader/addon_discovery.h"
#include "skv/app/model/app.h"
#include "skv/app/model/app_commands.h"
#include "skv/app/model/reload_actions.h"
#include "skv/app/model/workspace_actions.h"
#include "shell/workspace_dialog.h"
#include "skv/lua/vm/lua_calls.h"
#include "skv/lua/world/world.h"
#include "test_support.h"
#include "window_panels_fixture.h"

namespace skv {
namespace {

using test::HeadlessGui;

// A side tab of the tests' own: it records what it saw while drawing and
// asks for what the test gives it.
class ProbeTab final : public Panel {
public:
    // The look is filled once here and then handed out by reference, so the registry can read
    // place and tab at any time between frames.
    explicit ProbeTab(SidePanelTab tab) {
        look_.place = PanelPlace::SideTab;
        look_.side_tab = tab;
        look_.title = "Probe";
        look_.hover = "Probe";
        look_.icon = "P";
    }

    const PanelLook& look() const override { return look_; }
    std::optional<std::string> badge(const App&) const override { return std::string("7"); }
    // The zoom is noted before the requests run, so a request that changed the model at once would
    // show in the next recorded value, not in this one.
    void draw(PanelContext& context) override {
        ++draws;
        zoom_while_drawing.push_back(context.model.prefs.ui_zoom_factor);
        // The requests are kept after they run, so a second draw would ask for the same things
        // again.
        for (auto& ask : asks) ask(context.intents);
    }
    void on_event(const AppEvent& event, const App&) override { events.push_back(event); }

    // A request gets the intents alone and not the model, so it can ask for a change but not make
    // one itself.
    std::vector<std::function<void(PanelIntents&)>> asks;
    std::vector<float> zoom_while_drawing;
    std::vector<AppEvent> events;
    int draws = 0;

private:
    PanelLook look_;
};

TEST(PanelRegistry, FindsPanelsByPlaceAndTabInTheOrderTheyWereAdded) {
    App app;
    PanelRegistry panels;
    panels.add(std::make_unique<ProbeTab>(SidePanelTab::Scenarios));
    panels.add(std::make_unique<ProbeTab>(SidePanelTab::Explorer));
    // A null panel is dropped, so the count below stays at 2 and callers need no null check on the
    // list.
    panels.add(nullptr);
    ASSERT_EQ(panels.in_place(PanelPlace::SideTab).size(), 2u);
    // Scenarios was added first and comes first, whatever the order of the tabs in their enum.
    EXPECT_EQ(panels.in_place(PanelPlace::SideTab)[0]->look().side_tab, SidePanelTab::Scenarios);
    // Both lookups give the same object, not a copy of it.
    EXPECT_EQ(panels.side_tab(SidePanelTab::Explorer), panels.in_place(PanelPlace::SideTab)[1]);
    // A tab or place without a panel gives null, so callers have to check before they use the
    // result.
    EXPECT_EQ(panels.side_tab(SidePanelTab::Tests), nullptr);
    EXPECT_EQ(panels.only_in(PanelPlace::Center), nullptr);
    EXPECT_EQ(panels.dock_tab(BottomTab::Comms), nullptr);
    EXPECT_NE(panels.find<ProbeTab>(), nullptr);
}

TEST(PanelRegistry, TheWindowsListHasOneSideTabPerTabAndOnePanelPerSinglePlace) {
    App app;
    const PanelRegistry panels = make_window_panels(app);
    // A tab is listed here by hand. A new side tab has to be added to this list to be covered.
    for (SidePanelTab tab : {SidePanelTab::Explorer, SidePanelTab::Workspace, SidePanelTab::Frames,
                             SidePanelTab::Scenarios, SidePanelTab::Players, SidePanelTab::Tests, SidePanelTab::Saved,
                             SidePanelTab::Agent, SidePanelTab::Release, SidePanelTab::Settings}) {
        const Panel* panel = panels.side_tab(tab);
        // Ends the test before the null panel is read, and names the tab that lacks one.
        ASSERT_NE(panel, nullptr) << side_panel_tab_title(tab);
        EXPECT_FALSE(panel->look().title.empty());
        EXPECT_FALSE(panel->look().icon.empty());
    }
    for (PanelPlace place : {PanelPlace::TopBar, PanelPlace::Inspector, PanelPlace::Center}) {
        EXPECT_EQ(panels.in_place(place).size(), 1u);
    }
}

// A tab added to the registry gets its button on the activity bar; a click
// on it shows it, and what it asks for while drawing waits until every
// panel has drawn.
TEST(PanelRegistry, AnAddedTabIsShownFromItsButtonAndItsIntentsWaitForTheEndOfTheFrame) {
    test::TempDir dir;
    HeadlessGui gui{{1280.0f, 1000.0f}};
    auto app = new_app_state(dir / "data", std::nullopt, std::nullopt);
    WindowState window;
    app->prefs.setup_complete = true;
    // The side panel starts closed, so the click has to open it as well as choose the tab.
    app->prefs.side_panel_open = false;
    // A known start value, so that 1.5 can come from the probe's request and nothing else.
    app->prefs.ui_zoom_factor = 1.0f;
    PanelRegistry panels;
    panels.add(std::make_unique<ProbeTab>(SidePanelTab::Scenarios));
    // The registry owns the probe. This pointer is good for as long as the registry keeps it.
    auto* probe = panels.find<ProbeTab>();
    probe->asks.push_back([](PanelIntents& intents) {
        intents.edit_prefs([](UserPrefs& prefs) { prefs.ui_zoom_factor = 1.5f; });
    });

    // One queue serves all frames of the test. It is emptied by take(), not by the start of a new
    // frame.
    PanelIntents intents;
    // The pointer and the button are set before the frame begins, because ImGui reads its input at
    // that moment.
    const auto frame = [&](ImVec2 pointer, bool pressed) {
        ImGui::GetIO().MousePos = pointer;
        ImGui::GetIO().MouseDown[0] = pressed;
        HeadlessGui::begin_frame();
        layout_main_window(*app, panels, intents);
        HeadlessGui::end_frame();
    };
    // The bar starts under the 42-point top bar with a 4-point gap; its
    // first button is 42 points high.
    const ImVec2 button{23.0f, 42.0f + 4.0f + 21.0f};
    // ImGui reports a click when the mouse button is let go over the item it was pressed on, so it
    // takes a frame to hover, one to press and one to release.
    frame(button, false);
    frame(button, true);
    frame(button, false);
    // The click has only queued its intent. The side panel is still closed, so the probe hasn't
    // drawn yet.
    EXPECT_EQ(probe->draws, 0);
    ASSERT_EQ(intents.pending().size(), 1u);
    apply_panel_intents(*app, window, intents.take());
    EXPECT_TRUE(app->prefs.side_panel_open);
    EXPECT_EQ(app->prefs.activity, SidePanelTab::Scenarios);

    frame(button, false);
    EXPECT_EQ(probe->draws, 1);
    EXPECT_EQ(probe->zoom_while_drawing, std::vector<float>{1.0f});
    // The frame is over and the model still has the old value: the request sits in the queue until
    // it is applied.
    EXPECT_EQ(app->prefs.ui_zoom_factor, 1.0f);
    apply_panel_intents(*app, window, intents.take());
    EXPECT_EQ(app->prefs.ui_zoom_factor, 1.5f);
}

TEST(PanelIntentsApplied, NavigationChangesTheSettingsTheBarsRead) {
    test::TempDir dir;
    auto app = new_app_state(dir / "data", std::nullopt, std::nullopt);
    WindowState window;
    // The dock starts closed, so showing one of its tabs has to open it too.
    app->prefs.bottom_dock_open = false;
    PanelIntents intents;
    intents.show_side_tab(SidePanelTab::Tests);
    intents.show_dock_tab(BottomTab::Comms);
    intents.select_frame("UIParent");
    intents.select_frame("NoSuchFrame");
    intents.log(kEngineLine, "from a panel");
    // The command appends instead of assigning, which makes the order visible. Had it run before
    // the selection, the name would have replaced its "!".
    intents.window_command([](App&, WindowState& shown) { shown.selected_frame += "!"; });
    apply_panel_intents(*app, window, intents.take());
    // take() moved the intents out, so applying them can't happen twice from the same queue.
    EXPECT_TRUE(intents.empty());
    EXPECT_EQ(app->prefs.activity, SidePanelTab::Tests);
    EXPECT_TRUE(app->prefs.side_panel_open);
    EXPECT_EQ(app->prefs.active_bottom_tab, BottomTab::Comms);
    EXPECT_TRUE(app->prefs.bottom_dock_open);
    // The unknown frame changed nothing; the command ran after the selection.
    EXPECT_EQ(window.selected_frame, "UIParent!");
    EXPECT_TRUE(app->prefs.inspector_open);
    // back() on an empty list is undefined, so the test stops here if nothing was logged.
    ASSERT_FALSE(app->dev_log.entries.empty());
    EXPECT_EQ(app->dev_log.entries.back().text, "from a panel");
    // Selecting the frame is news for the panels.
    const std::vector<AppEvent> events = app->events.take();
    // Two frames were selected but one event came out: the unknown name gives none, and neither do
    // the tab changes or the log line.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::get<FrameSelected>(events[0]).name, "UIParent");
}

// The dialog's state lives in its panel: a panel's intent reaches it as an
// event before the next frame, with the defaults filled and the folder set.
TEST(PanelIntentsApplied, WorkspaceIntentsReachTheDialogPanelAndTheModel) {
    test::TempDir dir;
    test::write_file(dir / "ws" / "Demo" / "Demo.toc", "## Interface: 110005\nCore.lua\n");
    // The second addon lies beside the first, so their common parent can be told apart from both
    // of them.
    test::write_file(dir / "ws" / "Other" / "Other.toc", "## Interface: 110005\nCore.lua\n");
    const std::string other = (dir / "ws" / "Other").string();
    auto app = new_app_state(dir / "data", std::nullopt, (dir / "ws" / "Demo").string());
    test::WindowPanels panels(*app);
    // This refers to the state inside the panel, so the checks below see its changes without
    // looking it up again.
    const WorkspaceDialog& dialog = panels.registry().find<WorkspaceDialogPanel>()->dialog();
    const std::vector<Panel*> floating = panels.registry().in_place(PanelPlace::Floating);
    ASSERT_NE(std::find(floating.begin(), floating.end(), panels.registry().find<WorkspaceDialogPanel>()),
              floating.end());

    PanelIntents intents;
    intents.open_workspace_dialog(WorkspaceDialogMode::NewFromTemplate);
    // Asking changes nothing yet. The dialog opens when the intents are applied.
    EXPECT_EQ(dialog.mode, WorkspaceDialogMode::Closed);
    panels.apply(intents);
    EXPECT_EQ(dialog.mode, WorkspaceDialogMode::NewFromTemplate);
    // The default place for a new addon is the parent of the open workspace: with ws/Demo open,
    // that is ws.
    EXPECT_EQ(dialog.new_addon_location, (dir / "ws").string());
    EXPECT_EQ(dialog.open_folder_path, "");

    intents.open_workspace_dialog(WorkspaceDialogMode::OpenFolder, other);
    panels.apply(intents);
    EXPECT_EQ(dialog.mode, WorkspaceDialogMode::OpenFolder);
    // The path given with the intent fills the field, where the call without one left it empty.
    EXPECT_EQ(dialog.open_folder_path, other);

    intents.open_workspace(other, false, false);
    panels.apply(intents);
    EXPECT_EQ(app->workspace_path, other);
    EXPECT_FALSE(app->prefs.auto_watch_workspace);
    // Guards the name check below, as there may be no workspace addon at all.
    ASSERT_NE(first_workspace_addon(*app), nullptr);
    EXPECT_EQ(first_workspace_addon(*app)->name, "Other");
}

// Both the Workspace tab and the dialog say why Browse showed no picker,
// whichever of them asked, until a picker shows again.
TEST(PanelIntentsApplied, AFolderPickerThatCannotRunIsNewsForTheTabAndTheDialog) {
    test::TempDir dir;
    auto app = new_app_state(dir / "data", std::nullopt, std::nullopt);
    WindowState window;
    // The test keeps a share of the picker, so it can change how the picker answers after the app
    // has been given it.
    auto picker = std::make_shared<platform::QueuedFolderPicker>();
    picker->unavailable = "No folder picker can run: zenity isn't installed.";
    app->folder_picker = picker;
    test::WindowPanels panels(*app);
    WorkspaceTabState& tab = panels.registry().find<WorkspacePanel>()->state();
    const WorkspaceDialog& dialog = panels.registry().find<WorkspaceDialogPanel>()->dialog();

    PanelIntents intents;
    // The tab's error is passed by reference and is set during the call. The dialog hears of it
    // through the intents, so it stays without an error until they are applied.
    shell::browse_for_workspace(*app, tab.folder_picker_error, intents);
    EXPECT_EQ(tab.folder_picker_error, picker->unavailable);
    EXPECT_FALSE(dialog.folder_picker_error);
    panels.apply(intents);
    EXPECT_EQ(dialog.folder_picker_error, picker->unavailable);

    // A cancelled pick still showed the picker.
    picker->unavailable.reset();
    // The same path clears the error again: the tab's at once, the dialog's with the intents.
    shell::browse_for_workspace(*app, tab.folder_picker_error, intents);
    panels.apply(intents);
    EXPECT_FALSE(tab.folder_picker_error);
    EXPECT_FALSE(dialog.folder_picker_error);
}

TEST(PanelRegistry, TheLiveWorldsLinesStayBeforeWhatTheCallQueued) {
    test::TempDir dir;
    std::unique_ptr<App> app = new_app_state(dir / "data", std::nullopt, std::nullopt);
    // Drops the lines from building the app, so that front() is the first line of this test.
    app->dev_log.entries.clear();
    ModelLiveWorld live(*app);
    // The printed line waits in a queue until pump(), while log() writes straight away. That is
    // how the line about the call gets ahead of the output that the call made before it.
    ASSERT_TRUE(lua::run_lua_text(app->world->vm(), "print('from the call')", "=test"));
    live.log(kEventLine, "about the call");
    live.pump();
    // At least two, because the two lines read below are what matters and further ones may follow.
    ASSERT_GE(app->dev_log.entries.size(), 2u);
    EXPECT_EQ(app->dev_log.entries.front().text, "about the call");
    EXPECT_NE(app->dev_log.entries[1].text.find("from the call"), std::string::npos);
    // The addresses are compared: the live world works on the app's own frames and state, not on
    // copies that could fall behind.
    EXPECT_EQ(&live.frames(), &app->frames);
    EXPECT_EQ(live.world_state(), &app->world_state());
}

}  // namespace
}  // namespace skv
