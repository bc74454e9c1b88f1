// The workbench shell's panels over headless toolkit frames: the activity
// bar and side panel, the top bar's clock, step and combat actions and its
// problem report's screenshot request, the Frame tree's rows and filter, the
// Workspace card's figures and the pieces the shell lends to other panels.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "canvas/window_input.h"
#include "frame_loop/main_layout.h"
#include "headless_gui.h"
#include "item_id_watch.h"
#include "platform/folder_picker.h"
#include "shell/hosted_pieces.h"
#include "shell/side_panel.h"
#include "shell/top_bar.h"
#include "shell/workspace_dialog_parts.h"
#include "side_tabs/frames_tab/frame_tree_tab.h"
#include "side_tabs/frames_tab/list_filters.h"
#include "side_tabs/workspace_tab/workspace_tab.h"
#include "skv/app/loading/loading.h"
#include "skv/app/model/app_commands.h"
#include "skv/app/model/fake_player_actions.h"
#include "skv/app/model/reload_actions.h"
#include "skv/app/model/simulation_actions.h"
#include "skv/app/model/test_run_actions.h"
#include "skv/app/package/package_records.h"
#include "skv/app/report/png_encoder.h"
#include "skv/core/unicode_text.h"
#include "skv/lua/frames/frame_bridge.h"
#include "skv/lua/vm/lua_calls.h"
#include "skv/lua/world/world.h"
#include "skv/lua/world/world_operations.h"
#include "test_support.h"
#include "theme/button_looks.h"
#include "theme/icons.h"
#include "window_panels_fixture.h"

namespace skv {
namespace {

using test::HeadlessGui;
namespace fs = std::filesystem;

using test::kNoPointer;

// The count on a side tab's button.
std::optional<std::string> badge_of(App& app, SidePanelTab tab) {
    // Builds a new set of panels for each call, so the badge has to come from the App alone and
    // not from state that a panel gathered while drawing. It also works in tests that have no
    // Shell fixture.
    const PanelRegistry panels = make_window_panels(app);
    return panels.side_tab(tab)->badge(app);
}

class Shell : public ::testing::Test {
public:
    // Setup is marked complete so that the frames draw the workbench and not the wizard. Loads
    // wait for the caller, so a job that a click starts stays in place for a test to inspect.
    Shell() {
        app_ = new_app_state(dir_ / "data", std::nullopt, std::nullopt);
        app_->run_mode.windowed = true;
        app_->run_mode.loads_stepped_by_caller = true;
        app_->prefs.setup_complete = true;
        panels_.emplace(*app_);
    }

    void frame(ImVec2 pointer = kNoPointer, bool pressed = false) { panels_->frame(pointer, pressed); }

    // A press and release of the left button at `at`.
    void click(ImVec2 at) {
        // Ends on the release frame with the pointer still at the spot. What the click changed may
        // only be drawn by the following frame, so tests that look at windows afterwards call
        // frame() once more.
        frame(at);
        frame(at, true);
        frame(at);
    }

    // Matching by prefix lets a test count lines whose ends carry changing figures, such as the
    // clock's time.
    std::vector<std::string> log_lines_starting(std::string_view start) const {
        std::vector<std::string> lines;
        for (const auto& entry : app_->dev_log.entries) {
            if (entry.text.starts_with(start)) lines.push_back(entry.text);
        }
        return lines;
    }

    FrameTreeState& frame_tree() { return panels_->registry().find<FrameTreePanel>()->state(); }

    // Runs the code in the world; answers its first result as text.
    std::string lua_text(const std::string& code) {
        // Three outcomes share one string: a failure reads "error: ...", while no result and a
        // result that isn't a string both read as empty. Code that wants a number or nil back has
        // to pass it through tostring, and a script without a return is checked by expecting the
        // empty text.
        auto ran = lua::run_lua_text(app_->world->vm(), code, "=test", 1);
        if (!ran) return "error: " + ran.error().text();
        if (ran->empty() || !ran->front().is_string()) return "";
        return ran->front().as_string();
    }

    // An index into ImGui's KeysDown. It means Enter only after KeyMap[ImGuiKey_Enter] has been
    // pointed at it, so a test that presses Enter sets both.
    static constexpr int kEnterKey = 257;
    // Declared first and so destroyed last: the app keeps its data folder in here, and the panels,
    // the app and the toolkit are gone before the folder is removed.
    test::TempDir dir_;
    HeadlessGui gui_{{1280.0f, 1000.0f}};
    std::unique_ptr<App> app_;
    std::optional<test::WindowPanels> panels_;
};

// The Workspace button: the second under the top bar's 42 and 4 of space.
const ImVec2 kWorkspaceButton{23.0f, 42.0f + 4.0f + 42.0f + 21.0f};

TEST_F(Shell, ClickOnTheActiveTabHidesTheSidePanelAndTheSettingsFileSaysSo) {
    // The starting state is asserted because the click's meaning depends on it: the same button
    // hides the panel only when its tab is active and the panel is open.
    ASSERT_EQ(app_->prefs.activity, SidePanelTab::Workspace);
    ASSERT_TRUE(app_->prefs.side_panel_open);
    frame();
    ASSERT_NE(HeadlessGui::drawn_window(kSidePanel), nullptr);

    click(kWorkspaceButton);
    EXPECT_FALSE(app_->prefs.side_panel_open);
    save_app_prefs(*app_);
    EXPECT_NE(test::read_file(dir_ / "data" / "user_prefs.json").find("\"side_panel_open\": false"), std::string::npos);
    frame();
    EXPECT_EQ(HeadlessGui::drawn_window(kSidePanel), nullptr);

    // Again on the hidden panel's tab: shown on that tab.
    click(kWorkspaceButton);
    EXPECT_TRUE(app_->prefs.side_panel_open);
    EXPECT_EQ(app_->prefs.activity, SidePanelTab::Workspace);

    // Another tab's button switches without hiding.
    click({23.0f, 42.0f + 4.0f + 5 * 42.0f + 21.0f});
    // That click fell at y = 42 + 4 + 5 * 42 + 21 = 277, the middle of the sixth button. It names
    // a tab other than the active one, so the panel stays open and only its tab changes.
    EXPECT_TRUE(app_->prefs.side_panel_open);
    EXPECT_EQ(app_->prefs.activity, SidePanelTab::Tests);
}

TEST_F(Shell, HeaderCloseButtonHidesTheSidePanelButNotTheActivityBar) {
    frame();
    // 20 in from the panel's right edge (46 + 292), on the header's middle.
    click({46.0f + 292.0f - 20.0f, 42.0f + 18.0f});
    // The click landed at x = 46 + 292 - 20 = 318 and y = 42 + 18 = 60. Only the side panel may
    // go; the activity bar has to stay, as its buttons bring the panel back.
    EXPECT_FALSE(app_->prefs.side_panel_open);
    frame();
    EXPECT_EQ(HeadlessGui::drawn_window(kSidePanel), nullptr);
    EXPECT_NE(HeadlessGui::drawn_window(kActivityBarPanel), nullptr);
}

TEST_F(Shell, BadgesCountFailedTestsAndLoadErrors) {
    EXPECT_EQ(badge_of(*app_, SidePanelTab::Tests), std::nullopt);
    // A run in which everything passed gives no badge at all, the same as no run, and not a "0".
    // With one pass and three failures added, the badge counts the failures and reads 3, not 4.
    app_->test_run = TestRunState{{{"a", {}, true, {}, {}}}};
    EXPECT_EQ(badge_of(*app_, SidePanelTab::Tests), std::nullopt);
    app_->test_run->results.push_back({"b", {}, false, {}, {}});
    app_->test_run->results.push_back({"c", {}, false, {}, {}});
    app_->test_run->results.push_back({"d", {}, false, {}, {}});
    EXPECT_EQ(badge_of(*app_, SidePanelTab::Tests), "3");

    // The Workspace badge takes the load errors, and the Frames tab stays without one, so the
    // count isn't shown on every tab.
    app_->load->load_errors.assign(12, "error");
    EXPECT_EQ(badge_of(*app_, SidePanelTab::Workspace), "12");
    EXPECT_EQ(badge_of(*app_, SidePanelTab::Frames), std::nullopt);

    // The badge's red box stands on the bar.
    frame();
    const ImGuiWindow* bar = HeadlessGui::drawn_window(kActivityBarPanel);
    ASSERT_NE(bar, nullptr);
    // The badge is looked for by colour among the vertices of the bar's own draw list, which holds
    // what the last frame painted. A frame therefore has to be drawn after the counts are set.
    const ImDrawList& painted = *bar->DrawList;
    EXPECT_TRUE(std::any_of(painted.VtxBuffer.begin(), painted.VtxBuffer.end(),
                            [](const ImDrawVert& vertex) { return vertex.col == palette::kError.packed(); }));
}

TEST_F(Shell, EverySideTabDrawsUnderItsHeader) {
    struct Case {
        SidePanelTab tab;
        std::string_view header, hover;
    };
    const Case cases[] = {
        {SidePanelTab::Workspace, "Workspace", "Workspace & addons"},
        {SidePanelTab::Release, "Release", "Package & check"},
        {SidePanelTab::Frames, "Frame tree", "Frame tree"},
        {SidePanelTab::Players, "Fake players", "Fake players"},
        {SidePanelTab::Agent, "Agent", "Agent"},
    };
    // Title and hover text are checked separately because two of these tabs word them differently.
    // Drawing each tab as well proves that its content can be built with an app that has no
    // workspace.
    for (const Case& c : cases) {
        const Panel* panel = panels_->registry().side_tab(c.tab);
        ASSERT_NE(panel, nullptr) << c.header;
        EXPECT_EQ(panel->look().title, c.header);
        EXPECT_EQ(panel->look().hover, c.hover);
        app_->prefs.activity = c.tab;
        frame();
        EXPECT_NE(HeadlessGui::drawn_window(kSidePanel), nullptr) << c.header;
    }
}

// The first point along the top bar's middle line whose click writes a
// dev-log line that starts so: the bar centres its middle group from the
// width it had last frame, so the test finds the control as a pointer would.
std::optional<float> find_by_click(Shell& shell, float from, float to, std::string_view line) {
    // Each probe is a whole click, so every control on the way is pressed too, and the click that
    // succeeds has already taken effect when its x is returned. Counting the matching lines before
    // and after keeps older log lines from passing for a hit. The step of 3 has to stay below the
    // narrowest control's width, and y = 21 is half of the bar's 42.
    for (float x = from; x < to; x += 3) {
        const std::size_t before = shell.log_lines_starting(line).size();
        shell.click({x, 21.0f});
        if (shell.log_lines_starting(line).size() > before) return x;
    }
    return std::nullopt;
}

TEST_F(Shell, TopBarClockClicksLogTheSpeedAndStepOneFrame) {
    frame();
    frame();
    const auto quarter = find_by_click(*this, 300, 1100, "Simulation OnUpdate clock set to 0.25x.");
    ASSERT_TRUE(quarter.has_value());
    EXPECT_EQ(app_->world_state().simulation_clock_speed, SimulationClockSpeed::Quarter);
    // The speed is already a quarter, so this click changes nothing in the world, yet it has to
    // write its line again.
    click({*quarter, 21.0f});
    EXPECT_EQ(log_lines_starting("Simulation OnUpdate clock set to 0.25x.").size(), 2u);

    const auto step = find_by_click(*this, *quarter, 1100, "Stepped single frame (elapsed = 0.0166s, GetTime = ");
    ASSERT_TRUE(step.has_value());
    // Read after the search, since the click that found the button stepped once already. One more
    // click has to add exactly 0.0166, and the log then holds two step lines.
    const double clock = app_->world->simulated_time();
    click({*step, 21.0f});
    EXPECT_NEAR(app_->world->simulated_time(), clock + 0.0166, 1e-9);
    EXPECT_EQ(log_lines_starting("Stepped single frame").size(), 2u);
    EXPECT_EQ(app_->world_state().simulation_clock_speed, SimulationClockSpeed::Paused);
}

TEST_F(Shell, TopBarCombatPillTogglesCombat) {
    frame();
    frame();
    // The click that finds the pill is also the one that enters combat, so the lockdown is checked
    // without another press.
    const auto pill = find_by_click(*this, 700, 1280, "Fired PLAYER_REGEN_DISABLED");
    ASSERT_TRUE(pill.has_value());
    EXPECT_TRUE(app_->world_state().in_combat_lockdown);
    // "In combat" is shorter, and the pill keeps its right end.
    EXPECT_TRUE(find_by_click(*this, *pill, 1280, "Fired PLAYER_REGEN_ENABLED").has_value());
    EXPECT_FALSE(app_->world_state().in_combat_lockdown);
}

// A click on a player's card opens it, and Enter in its whisper field
// sends the whisper as that player.
TEST_F(Shell, AFakePlayersCardOpensOnAClickAndEnterSendsItsWhisper) {
    add_fake_player(*app_, "Alice", "", "MAGE");
    app_->prefs.activity = SidePanelTab::Players;
    test::ItemIdWatch watch;
    frame();
    frame();
    // The whisper field isn't drawn while the card is closed. Finding it after the click on the
    // header is what shows that the card opened.
    EXPECT_FALSE(watch.centre_of("##skv_player_whisper"));
    const std::optional<ImVec2> header = watch.centre_of("##skv_player_header");
    ASSERT_TRUE(header);
    click(*header);
    frame();
    const std::optional<ImVec2> field = watch.centre_of("##skv_player_whisper");
    ASSERT_TRUE(field);
    click(*field);
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_Enter] = kEnterKey;
    // The characters are queued and reach the focused field in the next frame. Enter goes down one
    // frame later, so the text is complete when it is sent, and is let go again so that one press
    // sends one whisper.
    io.AddInputCharactersUTF8("hello");
    frame();
    io.KeysDown[kEnterKey] = true;
    frame();
    io.KeysDown[kEnterKey] = false;
    frame();
    // The prefix stops after "Alice-" and leaves open what follows the hyphen. It covers the text,
    // the sender's name and that a single event was fired.
    EXPECT_EQ(log_lines_starting("Fired CHAT_MSG_WHISPER (\"hello\", \"Alice-").size(), 1u);
}

TEST_F(Shell, WorkspaceButtonTogglesItsMenu) {
    frame();
    const auto open_popups = [] { return ImGui::GetCurrentContext()->OpenPopupStack.Size; };
    std::optional<float> button;
    for (float x = 60; x < 400 && !button; x += 3) {
        click({x, 21.0f});
        if (open_popups() > 0) button = x;
    }
    ASSERT_TRUE(button.has_value());
    // ImGui closes an open popup when a press lands outside it. A button that simply opened its
    // menu on each click would therefore close and reopen it here, so a count of 0 shows that the
    // second click is a real toggle. The third click shows that it can be opened again.
    click({*button, 21.0f});
    EXPECT_EQ(open_popups(), 0);
    click({*button, 21.0f});
    EXPECT_EQ(open_popups(), 1);
}

TEST_F(Shell, ReportAProblemAsksTheWindowForItsPicture) {
    // Attached to the same toolkit context before the report asks for its picture, and later used
    // in place of the window to hand one back.
    WindowScreenshots screenshots(*ImGui::GetCurrentContext());
    frame();
    const auto open_popups = [] { return ImGui::GetCurrentContext()->OpenPopupStack.Size; };
    // The Help button is the first from the right whose click opens a menu.
    std::optional<float> help;
    for (float x = 1275; x > 1000 && !help; x -= 3) {
        click({x, 21.0f});
        if (open_popups() > 0) help = x;
    }
    ASSERT_TRUE(help.has_value());
    const ImGuiWindow& menu = *ImGui::GetCurrentContext()->OpenPopupStack[0].Window;
    // "Report a problem…" is the menu's first entry, 24 high.
    click({menu.Pos.x + 40, menu.DC.CursorStartPos.y + ImGui::GetStyle().ItemSpacing.y + 12});
    EXPECT_TRUE(app_->problem_report.screenshot_requested_at.has_value());
    // The click only books the picture. has_requests becomes true after one more frame, and that
    // frame is drawn without the menu.
    EXPECT_TRUE(screenshots.wants_next_frame());
    // The picture is of the next frame, with the menu closed.
    frame();
    EXPECT_EQ(open_popups(), 0);
    ASSERT_TRUE(screenshots.has_requests());
    // An image without pixels is enough, because the final check compares pointers: the report has
    // to receive this very object. It is handed in by deliver, and a frame passes before it is
    // taken.
    const auto picture = std::make_shared<const CapturedImage>();
    screenshots.deliver(picture);
    frame();
    EXPECT_EQ(take_report_screenshot(*ImGui::GetCurrentContext()), picture);
}

TEST_F(Shell, TheEmptyReportDescriptionShowsItsHintInsideTheField) {
    app_->problem_report.open = true;
    // The dialog is one of the floating panels the frame draws over the layout.
    for (int i = 0; i < 2; ++i) {
        // Draws the floating panels by hand in place of the usual frame, giving each the whole
        // 1280 by 1000 as its area. The intents they collect aren't applied, as only the drawing
        // matters here.
        HeadlessGui::begin_frame();
        PanelIntents intents;
        for (Panel* panel : panels_->registry().in_place(PanelPlace::Floating)) {
            PanelContext context{*app_, panels_->window(), app_->world.get(), intents, {{0.0f, 0.0f}, {1280.0f, 1000.0f}}};
            panel->draw(context);
        }
        HeadlessGui::end_frame();
    }
    const ImGuiWindow* field = nullptr;
    for (const ImGuiWindow* candidate : GImGui->Windows) {
        // ImGui draws a multi-line input as a child window and builds that window's name from its
        // parent's name and its own ID, hence the search for a part of the name. Active leaves out
        // windows that the last frame didn't draw.
        if (std::strstr(candidate->Name, "##skv_report_description") != nullptr && candidate->Active) field = candidate;
    }
    ASSERT_NE(field, nullptr);
    const ImDrawList& drawn = *field->DrawList;
    // The hint's colour is sought in the field's own draw list. Text that the dialog painted
    // beside or beneath the field would be in another list and wouldn't count.
    EXPECT_TRUE(std::any_of(drawn.VtxBuffer.begin(), drawn.VtxBuffer.end(),
                            [](const ImDrawVert& vertex) { return vertex.col == palette::kFaintText.packed(); }));
}

TEST_F(Shell, TopBarHelpMenuStaysInsideTheWindow) {
    frame();
    const ImGuiContext& context = *ImGui::GetCurrentContext();
    // Checks all four edges against 1280 by 1000, the size the fixture gives its toolkit; change
    // the two together.
    const auto inside = [](const ImGuiWindow& window) {
        return window.Pos.x >= 0 && window.Pos.y >= 0 && window.Pos.x + window.Size.x <= 1280 &&
               window.Pos.y + window.Size.y <= 1000;
    };
    std::optional<float> help;
    for (float x = 1275; x > 1000 && !help; x -= 3) {
        click({x, 21.0f});
        if (context.OpenPopupStack.Size > 0) help = x;
    }
    ASSERT_TRUE(help.has_value());
    // The window draws two frames after input: the popup has measured itself.
    frame({*help, 21.0f});
    frame({*help, 21.0f});
    const ImGuiWindow& menu = *context.OpenPopupStack[0].Window;
    EXPECT_TRUE(inside(menu)) << menu.Pos.x << " + " << menu.Size.x;
}

TEST_F(Shell, ANarrowTopBarStillOffersHotReloadAndTheCombatPill) {
    // At this width the bar's groups need far more room than there is: the
    // bar turns compact, and the centre actions stay where a click reaches.
    ImGui::GetIO().DisplaySize = ImVec2(640.0f, 500.0f);
    frame();
    frame();
    std::optional<float> hot;
    for (float x = 0; x < 640 && !hot; x += 3) {
        // Any button in the way may start a load as well, so the job's reason decides whether this
        // was Hot reload. The job is dropped after each probe, or one left from an earlier x would
        // be credited to a later one. It can be read here because nothing steps it during the
        // frames.
        click({x, 21.0f});
        if (app_->load->job && app_->load->job->reason == shell::kHotReloadButtonReason) hot = x;
        app_->load->job.reset();
    }
    EXPECT_TRUE(hot.has_value());
    EXPECT_TRUE(find_by_click(*this, 300, 640, "Fired PLAYER_REGEN_DISABLED").has_value());
}

TEST_F(Shell, EachClockSpeedClickWritesItsOwnLine) {
    // Called twice with the same speed on purpose: the second call doesn't change the speed but
    // still has to log, so repeated clicks aren't merged.
    set_clock_speed(*app_, SimulationClockSpeed::Quarter, "0.25x");
    set_clock_speed(*app_, SimulationClockSpeed::Quarter, "0.25x");
    EXPECT_EQ(app_->world_state().simulation_clock_speed, SimulationClockSpeed::Quarter);
    EXPECT_EQ(log_lines_starting("Simulation OnUpdate clock set to"),
              (std::vector<std::string>{"Simulation OnUpdate clock set to 0.25x.",
                                        "Simulation OnUpdate clock set to 0.25x."}));
}

TEST_F(Shell, SingleFrameStepsPauseAndAdvanceTheClockBy16Ms) {
    ASSERT_EQ(app_->world_state().simulation_clock_speed, SimulationClockSpeed::Normal);
    const double before = app_->world->simulated_time();
    step_single_frame(*app_);
    EXPECT_NEAR(app_->world->simulated_time(), before + 0.0166, 1e-9);
    step_single_frame(*app_);
    // Measured from the start and not from the first step: 2 * 0.0166 = 0.0332, so no time may
    // slip in between the two steps.
    EXPECT_NEAR(app_->world->simulated_time(), before + 0.0332, 1e-9);
    EXPECT_EQ(app_->world_state().simulation_clock_speed, SimulationClockSpeed::Paused);

    const auto steps = log_lines_starting("Stepped single frame (elapsed = 0.0166s, GetTime = ");
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_NE(steps[1].find("OnUpdate/C_Timer handler(s)."), std::string::npos) << steps[1];
    // The step pauses the clock by itself, but without the line that a click on a speed writes.
    EXPECT_TRUE(log_lines_starting("Simulation OnUpdate clock set to").empty());
}

TEST_F(Shell, CombatPillFiresTheRegenEventsIntoTheWorld) {
    // The handler appends each event to a global, so one string shows both which events arrived
    // and in what order. The empty answer expected here means that the script ran without an
    // error.
    ASSERT_EQ(lua_text(R"(
        local f = CreateFrame("Frame")
        f:RegisterEvent("PLAYER_REGEN_DISABLED")
        f:RegisterEvent("PLAYER_REGEN_ENABLED")
        f:SetScript("OnEvent", function(_, event) SeenRegen = (SeenRegen or "") .. event .. ";" end)
    )"),
              "");
    shell::toggle_combat_lockdown(*app_);
    EXPECT_TRUE(app_->world_state().in_combat_lockdown);
    shell::toggle_combat_lockdown(*app_);
    EXPECT_FALSE(app_->world_state().in_combat_lockdown);
    EXPECT_EQ(lua_text("return SeenRegen"), "PLAYER_REGEN_DISABLED;PLAYER_REGEN_ENABLED;");
    // The complete list is compared, so one toggle writes exactly one line, and the lines come in
    // the order of the toggles.
    EXPECT_EQ(log_lines_starting("Fired PLAYER_REGEN_"),
              (std::vector<std::string>{
                  "Fired PLAYER_REGEN_DISABLED -> InCombatLockdown() is now TRUE (Protected frames locked).",
                  "Fired PLAYER_REGEN_ENABLED -> InCombatLockdown() is now FALSE."}));
}

TEST(ShellTopBar, RunTestsKeepsTheResultsForTheTestsBadgeAndWaitsForARunningLoad) {
    test::TempDir dir;
    test::write_file(dir / "ws" / "Demo" / "Demo.toc", "## Interface: 110200\nCore.lua\n");
    test::write_file(dir / "ws" / "Demo" / "Core.lua", R"(
C_SKV.RegisterTest("passes", function() end)
C_SKV.RegisterTest("one", function() error("no") end)
C_SKV.RegisterTest("two", function() error("no") end)
C_SKV.RegisterTest("three", function() error("no") end)
)");
    // Here loads aren't stepped by the caller, so the workspace is ready when the app is returned
    // and the tests run at once. Its file registers one test that passes and three that raise an
    // error, so four results give a badge of 3.
    std::unique_ptr<App> app = new_app_state(dir / "data", std::nullopt, (dir / "ws" / "Demo").string());
    run_tests_in_app(*app);
    ASSERT_TRUE(app->test_run.has_value());
    EXPECT_EQ(app->test_run->results.size(), 4u);
    EXPECT_EQ(badge_of(*app, SidePanelTab::Tests), "3");

    // Emptied so that a value found later can only come from the second run.
    app->test_run.reset();
    app->run_mode.loads_stepped_by_caller = true;
    request_reload(*app, "Manual Hot-Reload (Ctrl+R)");
    // A load is pending, so no results may appear yet. Finishing the load below fills test_run
    // without another call, which shows that the request is remembered and not dropped.
    run_tests_in_app(*app);
    EXPECT_FALSE(app->test_run.has_value());
    for (int i = 0; i < 1000 && step_load(*app, true) != LoadPoll::Done; ++i) {}
    ASSERT_TRUE(app->test_run.has_value());
    EXPECT_EQ(badge_of(*app, SidePanelTab::Tests), "3");
}

// While paused, the pause segment says how to go on rather than "Pause";
// a click on Hot reload names the button, not the Ctrl+R hotkey.
TEST(ShellTopBar, PauseHoverSaysHowToResumeAndTheButtonNamesItself) {
    EXPECT_EQ(shell::pause_segment_hover(SimulationClockSpeed::Normal), "Pause OnUpdate and timers");
    EXPECT_EQ(shell::pause_segment_hover(SimulationClockSpeed::Quarter), "Pause OnUpdate and timers");
    const std::string_view paused = shell::pause_segment_hover(SimulationClockSpeed::Paused);
    EXPECT_EQ(paused, "Paused: OnUpdate and timers resume at 1\xC3\x97 or \xC2\xBC\xC3\x97, or step one frame");
    EXPECT_EQ(shell::kHotReloadButtonReason.find("Ctrl+R"), std::string_view::npos);
}

TEST(ShellTopBar, CombatOutlinePulsesBetween35And65Percent) {
    struct Case {
        double t;
        Rgba colour;
    };
    // The alpha byte is the fraction of 255: 0.35 * 255 = 89.25 gives 89, and 0.65 * 255 = 165.75
    // gives 166. Red, green and blue shrink with it, 80 against 149, so the expected colours
    // already carry their alpha. At 0.8 the pulse is back at its lowest.
    const Case cases[] = {
        {0.0, {80, 30, 28, 89}},    // a = 0.35
        {0.4, {149, 57, 51, 166}},  // a quarter period: a = 0.65
        {0.8, {80, 30, 28, 89}},
    };
    for (const Case& c : cases) EXPECT_EQ(shell::combat_outline_colour(c.t), c.colour) << c.t;
}

TEST_F(Shell, WorkspaceUsageQueryTakesTheAddonNameAsAValue) {
    // Each name would break out of a different kind of Lua string if it were pasted into code: a
    // double-quoted one, a long-bracket one and a single-quoted one. Passed as a value, it is
    // merely the name of an addon that doesn't exist, and its usage is zero.
    for (const std::string& name : {std::string("x\") SpliceRan = true --"), std::string("]] SpliceRan = true --[["),
                                    std::string("'..(function() SpliceRan = true end)()..'")}) {
        EXPECT_EQ(lua::read_addon_cpu_and_memory(*app_->world, name), (lua::AddonUsage{0, 0})) << name;
    }
    // The global stays nil only if none of the three names ran as code. The tostring is needed
    // because lua_text returns an empty text for a nil.
    EXPECT_EQ(lua_text("return tostring(SpliceRan)"), "nil");
}

TEST(ShellWorkspaceTab, CountsTheFilesAndWritesTheAgentNotesOnceFromItsButton) {
    test::TempDir dir;
    const fs::path addon = dir / "ws" / "Notes";
    test::write_file(addon / "Notes.toc", "## Interface: 110005\n## Title: Notes\nCore.lua\n");
    test::write_file(addon / "Core.lua", "NotesLoaded = true\n");
    // Not listed in the .toc but still counted: the tile shows the folder's files, here Notes.toc,
    // Core.lua and libs/x.lua, which makes 3.
    test::write_file(addon / "libs" / "x.lua", "\n");
    HeadlessGui gui{{1280.0f, 1000.0f}};
    auto app = new_app_state(dir / "data", std::nullopt, addon.string());
    test::WindowPanels panels(*app);
    app->prefs.setup_complete = true;
    app->prefs.side_panel_open = true;
    app->prefs.activity = SidePanelTab::Workspace;
    const auto frame = [&](ImVec2 pointer, bool pressed) { panels.frame(pointer, pressed); };
    // A reference to the panel's live state, so the loop below sees the message as soon as a press
    // sets it.
    const WorkspaceTabState& tab = panels.registry().find<WorkspacePanel>()->state();
    frame(kNoPointer, false);
    EXPECT_EQ(shell::files_tile_text(tab.file_index), "3");

    // The button is found by pressing down the side panel's left part until
    // the notes are written; the card's own buttons only reload.
    for (float y = 60.0f; y < 980.0f && !tab.agent_notes_message; y += 5.0f) {
        frame({130.0f, y}, false);
        frame({130.0f, y}, true);
        frame({130.0f, y}, false);
        if (!tab.agent_notes_message) continue;
        EXPECT_TRUE(fs::exists(addon / "AGENTS.md"));
        EXPECT_TRUE(tab.agent_notes_message->starts_with("Wrote ")) << *tab.agent_notes_message;
        // The second press at the same spot goes through the same button with the file already
        // there. It has to report that and leave the notes as they are.
        frame({130.0f, y}, true);
        frame({130.0f, y}, false);
        EXPECT_TRUE(tab.agent_notes_message->ends_with(" already has SKV's notes")) << *tab.agent_notes_message;
    }
    ASSERT_TRUE(tab.agent_notes_message);
    std::size_t logged = 0;
    for (const auto& entry : app->dev_log.entries) logged += entry.text.find("AGENTS.md") != std::string::npos;
    // One line for the press that wrote the notes and one for the press that found them; both
    // messages name the file.
    EXPECT_EQ(logged, 2u);
    // Without a file index the number isn't known, so the tile shows a sign in its place and not
    // 0.
    EXPECT_EQ(shell::files_tile_text(std::nullopt), "\xE2\x80\x93");
}

// A busy addon's CPU and memory change on every tick; the card reads them
// once a second, with the status bar's readings, so that between readings
// a window that ticks draws the same card.
TEST(ShellWorkspaceTab, CardReadsTheAddonsFiguresOnceASecond) {
    test::TempDir dir;
    const fs::path addon = dir / "ws" / "Busy";
    test::write_file(addon / "Busy.toc", "## Interface: 110005\n## Title: Busy\nCore.lua\n");
    test::write_file(addon / "Core.lua", "BusyLoaded = true\n");
    HeadlessGui gui{{1280.0f, 1000.0f}};
    auto app = new_app_state(dir / "data", std::nullopt, addon.string());
    ASSERT_TRUE(app->world);
    // Replaces the world's memory query with one that counts its calls and returns a different
    // figure each time, 100, then 200. The count shows how often the card really asks, whatever it
    // draws.
    ASSERT_TRUE(lua::run_lua_text(app->world->vm(),
                                  "UsageReads = 0 GetAddOnMemoryUsage = function() UsageReads = UsageReads + 1 "
                                  "return UsageReads * 100 end",
                                  "=test", 0));
    test::WindowPanels panels(*app);
    app->prefs.setup_complete = true;
    app->prefs.side_panel_open = true;
    app->prefs.activity = SidePanelTab::Workspace;
    const auto reads = [&] {
        auto ran = lua::run_lua_text(app->world->vm(), "return UsageReads", "=test", 1);
        // A script that fails or returns something other than a number gives -1, which can't be
        // mistaken for a count of readings.
        return ran && !ran->empty() && ran->front().is_number() ? ran->front().as_number() : -1.0;
    };
    // The headless frames are a sixtieth of a second apart, the first at
    // the clock's start: the second reading comes with the status bar's
    // refresh, on the first frame of the next second.
    panels.frame();
    EXPECT_EQ(reads(), 1.0);
    // These frames end 50/60, about 0.83 of a second, after the first one, still within the same
    // second, so the count stays at 1.
    for (int frame = 0; frame < 50; ++frame) panels.frame();
    EXPECT_EQ(reads(), 1.0);
    // Now 70 frames after the first, about 1.17 seconds, one full second has been passed once, so
    // exactly one more reading is due.
    for (int frame = 0; frame < 20; ++frame) panels.frame();
    EXPECT_EQ(reads(), 2.0);
}

TEST(ShellWorkspaceTab, BrowsePicksTheWorkspaceAndScansItAndCancelKeepsIt) {
    test::TempDir dir;
    const fs::path first = dir / "ws" / "First";
    const fs::path second = dir / "ws" / "Second";
    test::write_file(first / "First.toc", "## Interface: 110005\nCore.lua\n");
    test::write_file(first / "Core.lua", "\n");
    test::write_file(second / "Second.toc", "## Interface: 110005\nCore.lua\n");
    test::write_file(second / "Core.lua", "\n");
    auto app = new_app_state(dir / "data", std::nullopt, first.string());
    test::WindowPanels panels(*app);
    auto picker = std::make_shared<platform::QueuedFolderPicker>();
    // Two answers are used up in order: the first Browse gets a folder, the second an empty
    // answer, which is how a cancelled dialog looks.
    picker->answers = {second, std::nullopt};
    app->folder_picker = picker;
    WorkspaceTabState& tab = panels.registry().find<WorkspacePanel>()->state();
    // Does what a frame does around the button: the call notes what it wants in the intents, and
    // applying them makes the change. Without apply the pick might never reach the workspace.
    const auto browse = [&] {
        PanelIntents intents;
        shell::browse_for_workspace(*app, tab.folder_picker_error, intents);
        panels.apply(intents);
    };

    browse();
    EXPECT_EQ(app->workspace_path, second.string());
    ASSERT_NE(first_workspace_addon(*app), nullptr);
    EXPECT_EQ(first_workspace_addon(*app)->name, "Second");

    browse();
    // A cancel leaves both paths alone, the one in the folder field and the one in use.
    EXPECT_EQ(app->chosen_workspace_path, second.string());
    EXPECT_EQ(app->workspace_path, second.string());
}

// Browse says why no picker came up (zenity missing, or no display for
// it) instead of doing nothing, and that a dialog ended from outside closed
// without an answer; a cancelled picker stays quiet.
TEST(ShellWorkspaceTab, BrowseSaysWhenNoFolderPickerCanRun) {
    test::TempDir dir;
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    // The value is copied into a string at once, because setenv may invalidate the pointer that
    // getenv returned. PATH belongs to the whole process, so it has to be put back for the tests
    // that follow.
    const char* old_path = std::getenv("PATH");
    const std::string saved_path = old_path ? old_path : "";
    ::setenv("PATH", bin.c_str(), 1);
    struct Case {
        std::optional<std::string> zenity;  // the script; none: not installed
        std::string error_start;            // empty: no error
    };
    // For the length of these cases PATH holds only the temporary bin folder, so a zenity
    // installed on the machine can't be found. The scripts manage with that because /bin/sh is
    // named by its full path and they use nothing but the shell's own commands.
    const Case cases[] = {
        {std::nullopt, "No folder picker can run: zenity isn't installed"},
        {"echo '(zenity:1): Gtk-WARNING **: cannot open display: ' >&2; exit 1",
         "No folder picker can run: zenity couldn't show its dialog (no display to show it on)"},
        {"exit 1", ""},
        // Ended from outside: it did show, so no claim that none can run.
        {"kill -TERM $$", "The folder dialog was closed without an answer (zenity was ended before it answered). "
                          "Browse opens it again, or type the folder's path."},
    };
    platform::SystemFolderPicker picker;
    for (const Case& c : cases) {
        // Removed before each case, so a case without a script really has no zenity, wherever it
        // stands in the table.
        fs::remove(bin / "zenity");
        if (c.zenity) {
            test::write_file(bin / "zenity", "#!/bin/sh\n" + *c.zenity + "\n");
            // The script has to be executable to be started from PATH.
            fs::permissions(bin / "zenity", fs::perms::owner_all);
        }
        const platform::FolderPick pick = picker.pick_folder("Pick", std::nullopt);
        // The result has two layers: an error when no answer could be had, and otherwise an
        // optional that is empty when the user cancelled. The plain "exit 1" case is such a cancel
        // and must not count as an error.
        if (c.error_start.empty()) {
            ASSERT_TRUE(pick) << pick.error();
            EXPECT_FALSE(pick->has_value());
        } else {
            ASSERT_FALSE(pick);
            EXPECT_TRUE(pick.error().starts_with(c.error_start)) << pick.error();
        }
    }
    ::setenv("PATH", saved_path.c_str(), 1);

    auto app = new_app_state(dir / "data", std::nullopt, std::nullopt);
    // The second half follows the message through the app: a picker that reports itself
    // unavailable has to put its text in the tab's error and also in the last line of the dev log.
    auto queued = std::make_shared<platform::QueuedFolderPicker>();
    queued->unavailable = "No folder picker can run: zenity isn't installed.";
    app->folder_picker = queued;
    test::WindowPanels panels(*app);
    WorkspaceTabState& tab = panels.registry().find<WorkspacePanel>()->state();
    PanelIntents intents;
    shell::browse_for_workspace(*app, tab.folder_picker_error, intents);
    panels.apply(intents);
    EXPECT_EQ(tab.folder_picker_error, queued->unavailable);
    ASSERT_FALSE(app->dev_log.entries.empty());
    EXPECT_EQ(app->dev_log.entries.back().text, *queued->unavailable);
}

// The folder dialog runs beside the window: Browse returns while it is
// open (a stand-in zenity that waits to be let go), a second Browse opens
// no second dialog, and a frame after it closed takes its folder.
TEST(ShellWorkspaceTab, BrowseReturnsWhileTheFolderDialogIsOpen) {
    test::TempDir dir;
    const fs::path first = dir / "ws" / "First";
    const fs::path second = dir / "ws" / "Second";
    test::write_file(first / "First.toc", "## Interface: 110005\nCore.lua\n");
    test::write_file(first / "Core.lua", "\n");
    test::write_file(second / "Second.toc", "## Interface: 110005\nCore.lua\n");
    test::write_file(second / "Core.lua", "\n");
    const fs::path bin = dir / "bin";
    const fs::path release = dir / "release";
    const fs::path starts = dir / "starts";
    test::write_file(bin / "zenity", "#!/bin/sh\necho >> '" + starts.string() + "'\nwhile [ ! -e '" +
                                         release.string() + "' ]; do sleep 0.02; done\necho '" + second.string() +
                                         "'\n");
    fs::permissions(bin / "zenity", fs::perms::owner_all);
    // Here the bin folder is put in front of the old PATH and doesn't replace it, because the
    // script also calls sleep, which has to be found.
    const char* old_path = std::getenv("PATH");
    const std::string saved_path = old_path ? old_path : "";
    ::setenv("PATH", (bin.string() + ":" + saved_path).c_str(), 1);

    auto app = new_app_state(dir / "data", std::nullopt, first.string());
    app->folder_picker = std::make_shared<platform::SystemFolderPicker>();
    test::WindowPanels panels(*app);
    WorkspaceTabState& tab = panels.registry().find<WorkspacePanel>()->state();
    // Only the part of a frame that collects a finished dialog's answer; nothing is drawn, so no
    // headless toolkit is needed.
    const auto frame = [&] {
        PanelIntents intents;
        deliver_folder_answer(*app, panels.window(), intents);
        panels.apply(intents);
    };
    for (int click = 0; click < 2; ++click) {
        PanelIntents intents;
        shell::browse_for_workspace(*app, tab.folder_picker_error, intents);
        panels.apply(intents);
        frame();
    }
    // After two clicks the question is still open and the workspace unchanged, so Browse came back
    // without waiting for an answer.
    EXPECT_TRUE(panels.window().folder_ask);
    EXPECT_EQ(app->workspace_path, first.string());

    test::write_file(release, "");
    // Once released, the script needs a moment to end. Up to 500 rounds of 10 ms, 5 seconds, are
    // allowed, and the loop stops as soon as the question is settled.
    for (int i = 0; i < 500 && panels.window().folder_ask; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        frame();
    }
    ::setenv("PATH", saved_path.c_str(), 1);
    EXPECT_FALSE(panels.window().folder_ask);
    EXPECT_EQ(app->workspace_path, second.string());
    EXPECT_FALSE(tab.folder_picker_error);
    // One newline means one launch. A second dialog would have added another.
    EXPECT_EQ(test::read_file(starts), "\n");
}

// Enter in the Workspace folder field applies the typed folder, as Rescan
// does.
TEST(ShellWorkspaceTab, EnterInTheFolderFieldAppliesIt) {
    test::TempDir dir;
    const fs::path first = dir / "ws" / "First";
    const fs::path second = dir / "ws" / "Second";
    test::write_file(first / "First.toc", "## Interface: 110005\nCore.lua\n");
    test::write_file(second / "Second.toc", "## Interface: 110005\nCore.lua\n");
    HeadlessGui gui{{1280.0f, 1000.0f}};
    auto app = new_app_state(dir / "data", std::nullopt, first.string());
    test::WindowPanels panels(*app);
    app->prefs.setup_complete = true;
    app->prefs.side_panel_open = true;
    app->prefs.activity = SidePanelTab::Workspace;
    app->run_mode.loads_stepped_by_caller = true;
    ImGuiIO& io = ImGui::GetIO();
    // ImGui marks a key that isn't bound with a negative index, so an existing binding is kept.
    // The key press below goes through KeyMap and works with either.
    if (io.KeyMap[ImGuiKey_Enter] < 0) io.KeyMap[ImGuiKey_Enter] = 257;
    const auto frame = [&](ImVec2 pointer, bool pressed) { panels.frame(pointer, pressed); };
    frame(kNoPointer, false);

    // The field is found by clicking down the side panel until a typed
    // letter lands in it; it then starts over on the other folder's path.
    // The clicks lie further apart than a double click's reach, which
    // would select a word of the path instead.
    std::optional<float> field_y;
    for (float y = 60.0f; y < 980.0f && !field_y; y += 7.0f) {
        frame({200.0f, y}, false);
        frame({200.0f, y}, true);
        frame({200.0f, y}, false);
        io.AddInputCharacter('x');
        frame({200.0f, y}, false);
        // The length is compared and not the text, since the click decides where in the path the
        // letter goes. One character more than the first folder's path means that this click gave
        // the field the focus. The path is then restored, so each round starts from the same
        // length.
        if (app->chosen_workspace_path.size() == first.string().size() + 1) field_y = y;
        app->chosen_workspace_path = first.string();
    }
    ASSERT_TRUE(field_y);
    // While an ImGui text field is active it edits its own copy of the text and would overwrite a
    // value set from outside. Ending the edit lets the field start from the new path at the next
    // click.
    ImGui::ClearActiveID();
    app->chosen_workspace_path = second.string();
    frame({200.0f, *field_y}, true);
    frame({200.0f, *field_y}, false);
    // Neither the changed text nor the focus applies the folder; the workspace moves only after
    // the Enter that follows.
    EXPECT_EQ(app->workspace_path, first.string());

    io.KeysDown[io.KeyMap[ImGuiKey_Enter]] = true;
    frame(kNoPointer, false);
    io.KeysDown[io.KeyMap[ImGuiKey_Enter]] = false;
    frame(kNoPointer, false);
    EXPECT_EQ(app->workspace_path, second.string());
}

TEST(ShellWorkspaceCard, FiguresAndLoadErrorNotices) {
    // The figures are rounded, not cut off: 12.345 becomes 12.35 and 1536.6 becomes 1537. The
    // memory value is already in KB when it gets here.
    EXPECT_EQ(shell::cpu_tile_text(0), "0.00 ms");
    EXPECT_EQ(shell::cpu_tile_text(12.345), "12.35 ms");
    EXPECT_EQ(shell::memory_tile_text(0), "0 KB");
    EXPECT_EQ(shell::memory_tile_text(1536.6), "1537 KB");
    struct Case {
        std::size_t workspace, all;
        std::vector<std::string> notices;
    };
    // The second notice is the total less the workspace's own errors, 5 - 2 = 3, and a count of 0
    // gives no notice. The counts are unsigned, so 2 - 5 would wrap round to a huge number if it
    // weren't held at 0.
    const Case cases[] = {
        {0, 0, {}},
        {2, 5, {"2 load error(s); see the console", "3 load error(s) in other addons"}},
        {0, 3, {"3 load error(s) in other addons"}},
        {4, 4, {"4 load error(s); see the console"}},
        // A count that ran ahead of the list never goes below 0.
        {5, 2, {"5 load error(s); see the console"}},
    };
    for (const Case& c : cases) EXPECT_EQ(shell::load_error_notices(c.workspace, c.all), c.notices) << c.all;
}

FrameRecord frame_record(std::string name, FrameType type, std::optional<std::string> parent) {
    FrameRecord record;
    record.name = std::move(name);
    record.frame_type = type;
    record.parent = std::move(parent);
    return record;
}

// One regular tree under UIParent and two irregular shapes: LoopA and LoopB name each other as
// parent, so no root leads to them, and Orphan names a parent that isn't stored. With the loop
// that makes 8 frames, of which 6 can become rows.
FrameLayoutDag frame_tree_store() {
    FrameLayoutDag store;
    store.upsert(frame_record("UIParent", FrameType::Frame, std::nullopt));
    store.upsert(frame_record("MyAddonFrame", FrameType::Frame, "UIParent"));
    store.upsert(frame_record("MyAddonFrameBg", FrameType::Texture, "MyAddonFrame"));
    store.upsert(frame_record("CloseThing", FrameType::Button, "MyAddonFrame"));
    store.upsert(frame_record("OkayButton", FrameType::Button, "UIParent"));
    store.upsert(frame_record("LoopA", FrameType::Frame, "LoopB"));
    store.upsert(frame_record("LoopB", FrameType::Frame, "LoopA"));
    store.upsert(frame_record("Orphan", FrameType::Frame, "Missing"));
    return store;
}

TEST(ShellFrameTree, RowsWalkTheTreeDepthFirstAndSkipParentLoops) {
    const FrameLayoutDag store = frame_tree_store();
    // Siblings come by name and not in the order they were added: Orphan, stored last, leads the
    // roots, and CloseThing precedes MyAddonFrameBg. A frame whose parent is missing counts as a
    // root at depth 0.
    EXPECT_EQ(shell::build_frame_tree_rows(store), (std::vector<FrameTreeRow>{{"Orphan", 0},
                                                                              {"UIParent", 0},
                                                                              {"MyAddonFrame", 1},
                                                                              {"CloseThing", 2},
                                                                              {"MyAddonFrameBg", 2},
                                                                              {"OkayButton", 1}}));
}

TEST(ShellFrameTree, FilterMatchesNameTypeOrParent) {
    const FrameLayoutDag store = frame_tree_store();
    const std::vector<FrameTreeRow> rows = shell::build_frame_tree_rows(store);
    struct Case {
        std::string filter;
        std::vector<std::string> names;
    };
    // With no filter the texture MyAddonFrameBg is left out, and "bg" brings it in. Case and outer
    // spaces don't matter. "BUTTON" finds CloseThing by its type, and "uiparent" finds
    // MyAddonFrame and OkayButton by their parent, but not MyAddonFrameBg, whose parent is
    // MyAddonFrame.
    const Case cases[] = {
        {"", {"Orphan", "UIParent", "MyAddonFrame", "CloseThing", "OkayButton"}},
        {"bg", {"MyAddonFrameBg"}},
        {"  BUTTON ", {"CloseThing", "OkayButton"}},
        {"uiparent", {"UIParent", "MyAddonFrame", "OkayButton"}},
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names;
        for (const FrameTreeRow& row : shell::filtered_frame_tree_rows(store, rows, c.filter))
            names.push_back(row.name);
        EXPECT_EQ(names, c.names) << c.filter;
    }
    // The total counts every frame of the store, looped ones included.
    const auto buttons = shell::filtered_frame_tree_rows(store, rows, "  BUTTON ");
    EXPECT_EQ(shell::frame_tree_count_line(buttons.size(), store.frames().size()), "2 of 8 frames and regions");
    // A name that isn't in the store matches nothing, not even the empty filter.
    EXPECT_FALSE(frames_match_filter(store, "Gone", ""));
}

// A row's name and type in the room the row leaves them: whole where both
// fit; the name cut from its front ("…" and its end, as the status strip
// cuts) where the type still has its room beside a useful part of it; the
// name alone, cut if need be, where it hasn't.
TEST(ShellFrameTree, ARowCutsALongNameFromItsFrontAndKeepsTheTypeWhileItCan) {
    // Every character one unit wide; the type is 6 wide and 8 follow the name.
    const LineWidth characters = [](std::string_view text) {
        float width = 0;
        // Advances by whole characters and not by bytes, so the three-byte ellipsis counts as 1
        // like any letter.
        for (std::size_t at = 0; at < text.size(); at = unicode::next_char_offset(text, at)) width += 1;
        return width;
    };
    const std::string name = "AchievementObjectiveTracker.Frame23814.ButtonOfAVeryLongName.Border";  // 67 characters
    struct Case {
        const char* what;
        float room;
        shell::FrameTreeRowText text;
    };
    const std::string ellipsis = "\xE2\x80\xA6";
    // The type takes 8 + 6 = 14 units. In a room of 80 the name gets 66: the ellipsis and its last
    // 65 characters, hence substr(2). In 74 it gets 60, the ellipsis and 59. At 70 the type is
    // dropped and all 67 characters fit. At 20 only the ellipsis and 19 remain.
    const Case cases[] = {
        {"room for both", 67 + 8 + 6, {name, true, false}},
        {"a unit short of the type", 67 + 8 + 6 - 1, {ellipsis + name.substr(2), true, true}},
        // 60 units is the least of a name that keeps the type beside it.
        {"the type beside the least of the name", 60 + 8 + 6, {ellipsis + name.substr(67 - 59), true, true}},
        {"too little for the type: the name alone, whole", 70, {name, false, false}},
        {"too little for the whole name alone", 20, {ellipsis + name.substr(67 - 19), false, true}},
        {"no room", 0, {ellipsis, false, true}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shell::fit_frame_tree_row_text(name, c.room, characters, 6), c.text) << c.what;
    }
}

// A frame whose name the narrowed side panel cuts says it whole on hover.
TEST_F(Shell, AFrameTreeRowCutShortSaysItsWholeNameOnHover) {
    // The names begin with AAA and AAB so that they sort to the top of the list. The rows can then
    // be addressed by number, whatever other frames the world holds.
    app_->frames.upsert(frame_record("AAAchievementObjectiveTracker.Frame23814.ButtonOfAVeryLongName.Border",
                                     FrameType::Frame, std::nullopt));
    app_->frames.upsert(frame_record("AAB", FrameType::Frame, std::nullopt));
    app_->prefs.side_panel_open = true;
    app_->prefs.activity = SidePanelTab::Frames;
    ImGui::GetIO().DisplaySize = {880.0f, 700.0f};
    frame();
    const ImGuiWindow* rows = nullptr;
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
        if (window->Active && std::string_view(window->Name).find("##skv_frame_tree_rows") != std::string_view::npos)
            rows = window;
    }
    ASSERT_NE(rows, nullptr);
    // The first row is the long name's, the second the short one's.
    const auto tooltip_over_row = [&](int row) {
        // Rows are 26 high, so the middles are 13 and 39 below the top of the list. The pointer
        // rests there for two frames, and the tooltip is then looked up under ImGui's own name for
        // its first tooltip window.
        const ImVec2 at{rows->Pos.x + 40, rows->Pos.y + 26.0f * static_cast<float>(row) + 13};
        frame(at);
        frame(at);
        return HeadlessGui::drawn_window("##Tooltip_00") != nullptr;
    };
    EXPECT_TRUE(tooltip_over_row(0));
    // The short name fits, so hovering it has nothing to add. This also shows that the tooltip
    // belongs to cut names and not to rows in general.
    EXPECT_FALSE(tooltip_over_row(1));
}

TEST_F(Shell, FrameTreeRowsAreKeptUntilTheStoreGainsAFrame) {
    FrameTreeState& tree = frame_tree();
    const std::vector<FrameTreeRow> first = shell::cached_frame_tree_rows(tree, *app_);
    // A planted row that no frame stands for. As long as the cache is reused it comes back with
    // the rest, and a rebuild from the store loses it, so its presence tells which of the two
    // happened.
    tree.cache->rows.push_back({"Marker", 0});
    EXPECT_EQ(shell::cached_frame_tree_rows(tree, *app_).back().name, "Marker");
    app_->frames.upsert(frame_record("ANewFrame", FrameType::Frame, std::nullopt));
    const auto& rebuilt = shell::cached_frame_tree_rows(tree, *app_);
    // Just one row more than at first: the new frame was added and the planted row is gone.
    EXPECT_EQ(rebuilt.size(), first.size() + 1);
    EXPECT_TRUE(
        std::none_of(rebuilt.begin(), rebuilt.end(), [](const FrameTreeRow& row) { return row.name == "Marker"; }));

    // The filtered rows follow the filter text and the rows.
    tree.filter = "anew";
    ASSERT_EQ(shell::cached_shown_frame_tree_rows(tree, *app_).size(), 1u);
    tree.cache->shown->push_back({"Marker", 0});
    EXPECT_EQ(shell::cached_shown_frame_tree_rows(tree, *app_).size(), 2u);
    // Only the filter text changes here, and the planted row vanishes from the filtered list, so
    // that list is cached by the text as well. The next step changes the store under the same text
    // and has to rebuild it too.
    tree.filter = "anewf";
    EXPECT_EQ(shell::cached_shown_frame_tree_rows(tree, *app_).size(), 1u);
    app_->frames.upsert(frame_record("ANewFrameToo", FrameType::Frame, std::nullopt));
    EXPECT_EQ(shell::cached_shown_frame_tree_rows(tree, *app_).size(), 2u);
}

// A frame that changes parent moves in the tree and in or out of the
// filtered rows at once, the filter text unchanged; a change the tree
// doesn't show keeps the rows.
TEST_F(Shell, FrameTreeRowsFollowAParentChangeUnderTheSameFilter) {
    ASSERT_EQ(lua_text("local owner = CreateFrame('Frame', 'TipOwner', UIParent)\n"
                       "CreateFrame('Frame', 'ProbeChildA', owner)\n"
                       "CreateFrame('Frame', 'ProbeChildB', UIParent)\n"
                       "CreateFrame('Frame', 'ProbeChildC', owner)\n"
                       "return 'made'"),
              "made");
    // Frames made or changed in Lua reach the store, and through it the tree, only by this copy.
    // It has to be repeated after each script before the rows are asked for.
    lua::sync_frames_from_lua(*app_->world, app_->frames);
    FrameTreeState& tree = frame_tree();
    tree.filter = "TipOwner";
    // TipOwner by its own name, and ProbeChildA and ProbeChildC by their parent. ProbeChildB still
    // hangs under UIParent.
    EXPECT_EQ(shell::cached_shown_frame_tree_rows(tree, *app_).size(), 3u);

    ASSERT_EQ(lua_text("ProbeChildB:SetParent(TipOwner) return 'moved'"), "moved");
    lua::sync_frames_from_lua(*app_->world, app_->frames);
    const auto& moved = shell::cached_shown_frame_tree_rows(tree, *app_);
    ASSERT_EQ(moved.size(), 4u);
    // UIParent is at depth 0 and TipOwner at 1, so its children are at 2. ProbeChildB sorts in
    // between the other two, which keeps ProbeChildC last.
    EXPECT_EQ(moved.back(), (FrameTreeRow{"ProbeChildC", 2}));
    const auto& rows = shell::cached_frame_tree_rows(tree, *app_);
    const auto child_b =
        std::find_if(rows.begin(), rows.end(), [](const FrameTreeRow& row) { return row.name == "ProbeChildB"; });
    ASSERT_NE(child_b, rows.end());
    EXPECT_EQ(child_b->depth, 2u);

    tree.cache->rows.push_back({"Marker", 0});
    ASSERT_EQ(lua_text("ProbeChildA:SetSize(40, 40) ProbeChildA:Hide() return 'sized'"), "sized");
    lua::sync_frames_from_lua(*app_->world, app_->frames);
    // Size and visibility changed, but neither is part of a row, so the cached rows, the planted
    // one included, are still in use.
    EXPECT_EQ(shell::cached_frame_tree_rows(tree, *app_).back().name, "Marker");
}

TEST_F(Shell, FrameTreeRowClickSelectsItsFrame) {
    app_->prefs.activity = SidePanelTab::Frames;
    // An empty selection is both the starting point and the loop's signal to go on clicking.
    panels_->window().selected_frame.clear();
    FrameTreeState& tree = frame_tree();
    tree.filter = "uiparent";
    const auto shown =
        shell::filtered_frame_tree_rows(app_->frames, shell::cached_frame_tree_rows(tree, *app_), tree.filter);
    ASSERT_FALSE(shown.empty());
    frame();
    // The clicks move down from above the list in steps of 4, so the first one that selects
    // anything has hit the topmost row, which has to be the first of the filtered rows.
    for (float y = 80; y < 300 && panels_->window().selected_frame.empty(); y += 4) click({150.0f, y});
    EXPECT_EQ(panels_->window().selected_frame, shown.front().name);
}

TEST_F(Shell, FrameTreeMenuPutsTheFramesDescriptionInTheAgentsMessageBox) {
    app_->prefs.activity = SidePanelTab::Frames;
    frame_tree().filter = "uiparent";
    panels_->window().agent_message_box.text = "Why is this hidden?  ";
    frame();
    ImGuiIO& io = ImGui::GetIO();
    const auto open_popups = [] { return ImGui::GetCurrentContext()->OpenPopupStack.Size; };
    for (float y = 80; y < 300 && open_popups() == 0; y += 4) {
        frame({150.0f, y});
        // The right button is set in the toolkit's input directly, since frame() takes only the
        // left one.
        io.MouseDown[1] = true;
        frame({150.0f, y});
        io.MouseDown[1] = false;
        frame({150.0f, y});
    }
    ASSERT_EQ(open_popups(), 1);
    const ImGuiWindow& menu = *ImGui::GetCurrentContext()->OpenPopupStack[0].Window;
    click({menu.Pos.x + 30, menu.DC.CursorStartPos.y + 6});
    EXPECT_EQ(app_->prefs.activity, SidePanelTab::Agent);
    EXPECT_TRUE(panels_->window().agent_message_box.focus_requested);
    // The user's own words are kept: the spaces at their end are trimmed, a blank line follows,
    // and then comes the frame's description. The size check after this makes sure that the
    // description isn't empty.
    EXPECT_TRUE(panels_->window().agent_message_box.text.starts_with("Why is this hidden?\n\n")) << panels_->window().agent_message_box.text;
    EXPECT_GT(panels_->window().agent_message_box.text.size(), std::string_view("Why is this hidden?\n\n").size());
}

TEST_F(Shell, FrameTreeMenuNamesTheChosenAgent) {
    struct Case {
        std::string agent;
        std::string text;
    };
    // An empty setting gives the same name as the second case, so the menu has a name to show
    // before an agent has been chosen.
    for (const Case& c : {Case{"", "Ask Claude about this frame"}, Case{"claude", "Ask Claude about this frame"},
                          Case{"gemini", "Ask Gemini about this frame"}}) {
        app_->prefs.coding_agent = c.agent;
        EXPECT_EQ(shell::ask_agent_about_frame_text(*app_), c.text) << c.agent;
    }
}

// One toolkit window for pieces that draw at the cursor.
template <typename Draw>
void in_window(Draw draw, ImVec2 pointer = kNoPointer, bool pressed = false) {
    // ImGui reads the pointer and buttons when a frame begins, so they are set before begin_frame.
    // Each call is one complete frame. The window keeps its name, place and size, so a rectangle
    // reported by one call can be aimed at in the next, and a drag carries on from call to call.
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = pointer;
    io.MouseDown[0] = pressed;
    HeadlessGui::begin_frame();
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({400, 300});
    ImGui::Begin("pieces", nullptr, ImGuiWindowFlags_NoDecoration);
    draw();
    ImGui::End();
    HeadlessGui::end_frame();
}

TEST(ShellPieces, OverrideChipIsAtLeast70Wide) {
    HeadlessGui gui;
    Response chip;
    in_window([&] { chip = shell::override_chip(warning_chip_style()); });
    EXPECT_FLOAT_EQ(chip.rect.width(), 70.0f);
    EXPECT_FLOAT_EQ(chip.rect.height(), 18.0f);
}

TEST(ShellPieces, DisabledButtonNeverReportsAClick) {
    HeadlessGui gui;
    // The enabled round proves that this click sequence works at all. Without it, a button missed
    // by the pointer would look just like a disabled one.
    for (bool enabled : {true, false}) {
        Response button;
        bool clicked = false;
        const auto draw = [&] {
            button = shell::enabled_button(enabled, icons::kPlus, "Add", secondary_button_style(), 0);
            // A click is reported only in the frame in which it happens, so it is gathered over
            // all four frames.
            clicked = clicked || button.clicked;
        };
        in_window(draw);
        const ImVec2 centre{(button.rect.min.x + button.rect.max.x) / 2, (button.rect.min.y + button.rect.max.y) / 2};
        in_window(draw, centre);
        in_window(draw, centre, true);
        in_window(draw, centre);
        EXPECT_EQ(clicked, enabled);
    }
    EXPECT_EQ(shell::rerun_failed_label(1234), "Re-run failed (1234)");
    EXPECT_EQ(shell::rerun_failed_label(0), "Re-run failed (0)");
}

TEST(ShellPieces, HealthSliderRowKeepsItsValueWithinTheRange) {
    HeadlessGui gui;
    std::uint8_t health = 0;
    Response slider;
    const auto draw = [&] { slider = shell::percentage_slider_row("Health", "UNIT_HEALTH player", health, 1, 100); };
    in_window(draw);
    // Drawing alone is enough to bring the value into range: 0 becomes 1 without any input.
    EXPECT_EQ(health, 1);

    const float y = (slider.rect.min.y + slider.rect.max.y) / 2;
    const ImVec2 middle{(slider.rect.min.x + slider.rect.max.x) / 2, y};
    in_window(draw, middle);
    in_window(draw, middle, true);
    // The slider is gripped in its middle and then dragged far past either end with the button
    // held. The value has to stop at 100 and at 1, and letting go outside must not change it.
    in_window(draw, {5000, y}, true);
    EXPECT_EQ(health, 100);
    in_window(draw, {-5000, y}, true);
    EXPECT_EQ(health, 1);
    in_window(draw, {-5000, y});
    EXPECT_EQ(health, 1);
}

// The event text beside the title is cut short of the value where the row is
// too narrow for both, and shown whole where it fits.
TEST(ShellPieces, PercentageRowCutsItsEventTextBeforeTheValue) {
    HeadlessGui gui;
    std::uint8_t power = 100;
    for (const float width : {190.0f, 400.0f}) {
        HeadlessGui::begin_frame();
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize({width, 300});
        ImGui::Begin("pieces", nullptr, ImGuiWindowFlags_NoDecoration);
        shell::percentage_slider_row("Power", "UNIT_POWER_UPDATE player", power, 0, 100);
        const ImDrawList& list = *ImGui::GetWindowDrawList();
        ImGui::End();
        HeadlessGui::end_frame();
        // Starting from the opposite extremes lets the first vertex of each colour set its figure.
        // The two texts are told apart by colour alone.
        float event_right = -FLT_MAX, value_left = FLT_MAX;
        std::size_t event_vertices = 0;
        for (const ImDrawVert& vertex : list.VtxBuffer) {
            if (vertex.col == palette::kFaintText.packed()) {
                event_right = std::max(event_right, vertex.pos.x);
                ++event_vertices;
            }
            if (vertex.col == palette::kText.packed()) value_left = std::min(value_left, vertex.pos.x);
        }
        ASSERT_GT(event_vertices, 0u) << width;
        EXPECT_LT(event_right, value_left) << width;
        // Four corners a glyph; the whole text has 23 glyphs, the cut one
        // fewer.
        const std::size_t glyphs = event_vertices / 4;
        // ImGui draws a glyph as a quad and a space as nothing, so "UNIT_POWER_UPDATE player" with
        // its 24 characters makes 23 glyphs, or 92 vertices.
        if (width > 300) {
            EXPECT_EQ(glyphs, 23u);
        } else {
            EXPECT_LT(glyphs, 23u);
        }
    }
}

TEST(ShellPieces, TracebackShowsTrimmedLinesWithoutTheHeader) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // The heading and blank lines are dropped, and each remaining line loses its indentation and
    // any carriage return. A text with nothing but the heading therefore gives an empty list, as
    // does an empty one.
    const Case cases[] = {
        {"stack traceback:\n\n   \n", {}},
        {"stack traceback:\r\n\tCore.lua:3: in main chunk\r\n  [C]: ?\n", {"Core.lua:3: in main chunk", "[C]: ?"}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(shell::traceback_display_lines(c.text), c.lines) << c.text;
}

TEST(ShellPieces, ConsoleRowsPaintOnlyTheVisibleRangeOneRowAndTheSpacingApart) {
    HeadlessGui gui;
    // Positions in this list are the rows, and its values are the entries they show. The painter
    // is handed the entry, so row 2 arrives as 9.
    const std::vector<std::size_t> visible = {7, 3, 9, 12, 40};
    std::vector<std::pair<std::size_t, float>> painted;
    float top = 0;
    in_window([&] {
        // Pins the spacing so that the offsets can be worked out: a row of 20 and a gap of 4 make
        // 24, which puts row 2 at 48, row 3 at 72 and row 4 at 96.
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4, 4));
        top = ImGui::GetCursorScreenPos().y;
        // A range past the end of the list stops at its last row.
        shell::console_visible_rows(0, top, visible, 2, 9, [&](std::size_t entry) {
            painted.emplace_back(entry, ImGui::GetCursorScreenPos().y - top);
            ImGui::Dummy(ImVec2(10, 20));
        });
        ImGui::PopStyleVar();
    });
    const std::vector<std::pair<std::size_t, float>> expected = {{9, 48.0f}, {12, 72.0f}, {40, 96.0f}};
    EXPECT_EQ(painted, expected);
}

TEST(ShellPieces, ACrashFramesHeaderIsOneCutLineAndItsNoteWrapsUnderIt) {
    HeadlessGui gui;
    const auto height_of = [](std::string_view name, std::string_view note) {
        float height = 0;
        in_window([&] {
            ImGui::BeginChild("column", ImVec2(200, 400));
            shell::crash_frame_header(name, "Interface/AddOns/Edge/Core.lua:12", true, note);
            // Measures the last item only, so the header, note included, has to end as a single
            // group for its whole height to be read here.
            height = ImGui::GetItemRectSize().y;
            ImGui::EndChild();
        });
        return height;
    };
    const float one_line = height_of("OnEvent", "");
    EXPECT_GT(one_line, 0.0f);
    // 400 letters can't fit a column 200 wide. The equal height shows that the name is cut and not
    // wrapped, whereas the note in the next check has to add height.
    EXPECT_FLOAT_EQ(height_of(std::string(400, 'f'), ""), one_line);
    EXPECT_GT(height_of("OnEvent", "upvalue 'frame' of a handler that the addon set in its main chunk"), one_line);
}

TEST(ShellPieces, CheckResultShowsFiveLoadErrorsAndTenFailures) {
    ClientCheckResult result;
    for (int i = 0; i < 7; ++i) result.load_errors.push_back("load " + std::to_string(i));
    for (int i = 0; i < 12; ++i) result.failures.push_back({"test" + std::to_string(i), "failed"});
    const auto lines = shell::check_result_error_lines(result);
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[4], "load 4");
    EXPECT_EQ(lines[5], "test0: failed");
    EXPECT_EQ(lines[14], "test9: failed");
}

TEST(ShellPieces, WorkspaceFolderLineIsNeverNarrowerThan80) {
    HeadlessGui gui;
    float narrow = 0, wide = 0;
    in_window([&] {
        narrow = shell::workspace_folder_line("/a/very/long/path/that/does/not/fit/anywhere", 300);
        wide = shell::workspace_folder_line("/short", 700);
    });
    // The wide case gives 440 of 700, which leaves 260 for the rest of the row. Taking the same
    // 260 from 300 would leave 40, so the lower limit of 80 applies. The short path still gets the
    // full 440: the width follows the room and not the text.
    EXPECT_FLOAT_EQ(narrow, 80.0f);
    EXPECT_FLOAT_EQ(wide, 440.0f);
}

TEST(ShellButtonLooks, SecondaryChangesOnHoverAndToolDoesNot) {
    const ButtonStyle secondary = secondary_button_style();
    EXPECT_EQ(secondary.fill, rgb(0x1B1A17));
    EXPECT_EQ(secondary.hover_fill, rgb(0x23211D));
    EXPECT_EQ(secondary.border, rgb(0x2A2723));
    EXPECT_EQ(secondary.hover_border, rgb(0x3A362F));
    const ButtonStyle tool = tool_button_style();
    // The tool style is compared with itself and not with fixed colours, so its palette may change
    // as long as hovering makes no difference.
    EXPECT_EQ(tool.fill, tool.hover_fill);
    EXPECT_EQ(tool.border, tool.hover_border);
    EXPECT_EQ(warning_chip_style().border, rgb(0xE2B04A, 115));
}

}  // namespace
}  // namespace skv
