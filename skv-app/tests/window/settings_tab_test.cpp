// The Settings side tab over headless toolkit frames: the zoom presets,
// the game-data caches, the companion rows, the Edit Mode import, the own
// agent's setup, the key bindings, the setup and the updates.

#include <fmt/format.h>
#include <gtest/gtest.h>


#include "../../../skv-casc/tests/mini_client.h"
#include "headless_gui.h"
#include "platform/folder_picker.h"
#include "canvas/simulated_display.h"
#include "side_tabs/settings_tab/game_ui_layouts.h"
#include "side_tabs/settings_tab/settings_tab.h"
#include "setup/setup_wizard.h"
#include "canvas/game_screen_panel.h"
#include "skv/app/agent/agent.h"
#include "skv/app/agent/claude_launch.h"
#include "skv/app/loading/loading.h"
#include "skv/app/model/app_commands.h"
#include "skv/core/edit_mode_share_string.h"
#include "skv/lua/vm/lua_calls.h"
#include "skv/lua/world/world.h"
#include "test_support.h"
#include "window_panels_fixture.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using test::HeadlessGui;

using test::kNoPointer;

// Runs the Settings tab in headless frames and checks each action from several sides: what the tab
// shows, what the preferences store, what the live world holds, what the log says and what lands
// on disk. A test changes the app state, draws a frame so the tab picks the change up, then finds
// a control by its label and clicks the middle of the rectangle it was drawn at. What was shown is
// therefore as old as the last frame. Copied text arrives in this variable, which tests share, so
// they empty it before a copy.
std::string clipboard;
// The toolkit's clipboard hook is a plain function pointer and can't carry a fixture, so the text
// goes into a file-level variable.
void capture_clipboard(void*, const char* text) { clipboard = text; }

// Members are destroyed in reverse order: the panels before the app they refer to, and the
// temporary folder last, after everything that may use it.
class SettingsTab : public ::testing::Test {
public:
    SettingsTab() {
        app_ = new_app_state(dir_ / "data", std::nullopt, std::nullopt);
        app_->run_mode.windowed = true;
        app_->run_mode.loads_stepped_by_caller = true;
        app_->prefs.setup_complete = true;
        app_->prefs.side_panel_open = true;
        app_->prefs.activity = SidePanelTab::Settings;
        // The fixture keeps a share of the picker so that a test can queue folders after the app
        // has been given it.
        picker_ = std::make_shared<platform::QueuedFolderPicker>();
        app_->folder_picker = picker_;
        ImGui::GetIO().SetClipboardTextFn = capture_clipboard;
        panels_.emplace(*app_);
    }

    void frame(ImVec2 pointer = kNoPointer, bool pressed = false) { panels_->frame(pointer, pressed); }

    // Draws once to get current rectangles, then hovers, presses, releases and draws again. A
    // missing or disabled control fails here, but the assertion leaves only this helper and the
    // calling test goes on.
    void press(std::string_view label) {
        frame();
        const ShownControl* control = tab().shown().find_control(label);
        ASSERT_NE(control, nullptr) << "no control " << label;
        ASSERT_TRUE(control->enabled) << label << " is disabled";
        const ImVec2 at{(control->rect.min.x + control->rect.max.x) / 2, (control->rect.min.y + control->rect.max.y) / 2};
        frame(at);
        frame(at, true);
        frame(at);
        frame();
    }

    // Compares the whole line; logged_starting takes a prefix, for lines whose end varies, such as
    // one that closes with a temporary path.
    bool logged(std::string_view text) const {
        return std::any_of(app_->dev_log.entries.begin(), app_->dev_log.entries.end(),
                           [&](const DevLogEntry& entry) { return entry.text == text; });
    }
    bool logged_starting(std::string_view text) const {
        return std::any_of(app_->dev_log.entries.begin(), app_->dev_log.entries.end(),
                           [&](const DevLogEntry& entry) { return entry.text.starts_with(text); });
    }

    SettingsTabPanel& tab() { return *panels_->registry().find<SettingsTabPanel>(); }
    // Draws before answering, so a change made just before the call is visible. Calling
    // tab().shown() directly reads the previous frame instead, which suits several checks on one
    // state.
    const ShownItems& shown() {
        frame();
        return tab().shown();
    }

    test::TempDir dir_;
    // The great height leaves room for a long tab, so controls far down it can be clicked without
    // scrolling.
    HeadlessGui gui_{{1600.0f, 4000.0f}};
    std::unique_ptr<App> app_;
    std::shared_ptr<platform::QueuedFolderPicker> picker_;
    std::optional<test::WindowPanels> panels_;
};

// A segment is marked only for its own zoom: 116 %, which Ctrl+= stores in
// a 1024 x 640 window, is no preset, though it is near 115 %.
TEST(SettingsZoom, PresetsAreLabelledAndOnlyTheirOwnZoomSelectsOne) {
    EXPECT_EQ(zoom_preset_label(1.15f), "115%");
    EXPECT_EQ(zoom_preset_label(1.35f), "135%");
    struct Case {
        float zoom;
        std::optional<std::size_t> preset;
    };
    // The expected number is the preset's position: 1.0 is 0, 1.15 is 1, 1.2 is 2 and 1.5 is 4.
    // 1.1500001f is a different float from 1.15f yet still selects 1, so rounding noise is
    // tolerated, while 1.14 and 1.16, a whole percent away, select nothing.
    const Case cases[] = {
        {1.16f, std::nullopt}, {1.14f, std::nullopt}, {1.19f, std::nullopt}, {1.25f, std::nullopt},
        {1.0f, 0},             {1.15f, 1},            {1.1500001f, 1},       {1.2f, 2},
        {1.51f, std::nullopt}, {1.5f, 4},             {0.9f, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(zoom_preset_of(c.zoom), c.preset) << c.zoom;
}

TEST_F(SettingsTab, AZoomSegmentStoresItsPreset) {
    // 116 % lies between two presets, and neither neighbour may be marked.
    app_->prefs.ui_zoom_factor = 1.16f;
    EXPECT_FALSE(shown().shows("selected 115%"));
    EXPECT_FALSE(shown().shows("selected 120%"));
    app_->prefs.ui_zoom_factor = 1.2f;
    EXPECT_TRUE(shown().shows("selected 120%"));
    press("135%");
    EXPECT_FLOAT_EQ(app_->prefs.ui_zoom_factor, 1.35f);
}

// In a small window with the inspector open too, the side panel narrows
// below the zoom presets' natural widths: they give up some padding and
// stay whole inside the panel, still in their order.
TEST_F(SettingsTab, TheZoomPresetsStayInsideANarrowedSidePanel) {
    app_->prefs.inspector_open = true;
    app_->prefs.ui_zoom_factor = 1.2f;
    for (const float width : {880.0f, 1000.0f, 1600.0f}) {
        ImGui::GetIO().DisplaySize = {width, 550.0f};
        frame();
        const ImGuiWindow* panel = HeadlessGui::drawn_window(kSidePanel);
        ASSERT_NE(panel, nullptr);
        // Starts at the panel's left edge and moves to each chip's right edge in turn. Requiring
        // the next chip to begin no further left catches an overlap, a wrong order and a chip
        // outside the panel with one comparison.
        float right = panel->Pos.x;
        for (const float preset : kZoomPresets) {
            const ShownControl* chip = shown().find_control(zoom_preset_label(preset));
            ASSERT_NE(chip, nullptr) << zoom_preset_label(preset);
            EXPECT_GE(chip->rect.min.x, right) << zoom_preset_label(preset) << " at " << width;
            right = chip->rect.max.x;
        }
        // Clear of the panel's scroll bar at its right edge.
        EXPECT_LE(right, panel->Pos.x + panel->Size.x - ImGui::GetStyle().ScrollbarSize) << width;
    }
}

// A 1024 x 640 window at 120 % with the inspector open leaves the side
// panel at its narrowest: the Edit Mode import row puts the layout name's
// field where its hint shows whole, and the coding agent's buttons go on a
// line of their own rather than run under the scroll bar, in every state
// of the agent that shows a row of them.
TEST_F(SettingsTab, TheEditModeRowAndTheAgentButtonsStayInsideANarrowedSidePanel) {
    app_->prefs.inspector_open = true;
    // A reference to the app's own agent state, so the values set in the loop are what the next
    // frame draws.
    AgentState& agent = *app_->agent;
    agent.desktop = true;
    struct Case {
        const char* what;
        ClaudeStatus::Kind kind;
        ClaudeSignIn::Kind sign_in;
        std::vector<std::string> buttons;
    };
    const Case cases[] = {
        {"not installed", ClaudeStatus::Kind::NotInstalled, ClaudeSignIn::Kind::SignInUnknown,
         {"Install Claude Code", "Check again"}},
        {"not signed in", ClaudeStatus::Kind::Installed, ClaudeSignIn::Kind::NotSignedIn,
         {"Open a terminal to sign in", "Check again"}},
        {"signed in", ClaudeStatus::Kind::Installed, ClaudeSignIn::Kind::SignedIn,
         {"Open the Agent panel", "Check again"}},
    };
    for (const Case& c : cases) {
        agent.claude_status.kind = c.kind;
        agent.claude_status.sign_in.kind = c.sign_in;
        // 1024 / 1.2 is about 853 points, the narrowest width tried here.
        for (const float width : {1024.0f / 1.2f, 880.0f, 1000.0f, 1600.0f}) {
            ImGui::GetIO().DisplaySize = {width, 550.0f};
            frame();
            frame();
            const ImGuiWindow* panel = HeadlessGui::drawn_window(kSidePanel);
            ASSERT_NE(panel, nullptr);
            const float left = panel->Pos.x;
            // The usable edge lies left of the scroll bar: a control under the bar would still be
            // within the window but partly covered.
            const float right = panel->Pos.x + panel->Size.x - ImGui::GetStyle().ScrollbarSize;
            std::vector<std::string> labels = c.buttons;
            labels.push_back("Layout name");
            for (const std::string& label : labels) {
                const ShownControl* control = tab().shown().find_control(label);
                ASSERT_NE(control, nullptr) << label << " (" << c.what << ")";
                EXPECT_GE(control->rect.min.x, left) << label << " (" << c.what << ") at " << width;
                EXPECT_LE(control->rect.max.x, right) << label << " (" << c.what << ") at " << width;
            }
            // The field's hint and its padding, whole.
            EXPECT_GE(tab().shown().find_control("Layout name")->rect.width(),
                      ImGui::CalcTextSize("Layout name").x + 16)
                << width;
        }
    }
}

// A window too small for the stored zoom draws at less: the control
// marks the zoom asked, not a preset near the one drawn, and says why.
TEST_F(SettingsTab, TheZoomShownIsTheOneDrawn) {
    app_->prefs.ui_zoom_factor = 1.5f;
    // Asked and drawn zoom are separate values. With 1.5 asked and 1.16 drawn, the mark stays on
    // 150% and the note names both; once the two agree at 1.5, the note goes.
    panels_->window().drawn_zoom = 1.16f;
    EXPECT_TRUE(shown().shows("selected 150%"));
    EXPECT_FALSE(shown().shows("selected 115%"));
    EXPECT_TRUE(shown().shows("Drawn at 116%: the window is too small for 150%. A larger window shows it."));
    panels_->window().drawn_zoom = 1.5f;
    EXPECT_TRUE(shown().shows("selected 150%"));
    EXPECT_FALSE(shown().shows("Drawn at 116%: the window is too small for 150%. A larger window shows it."));
}

TEST_F(SettingsTab, AnUnreadableCacheIsListedWithItsSizeAndDeleteRemovesIt) {
    EXPECT_TRUE(shown().shows("Nothing cached yet: mounting the install reads it and caches what it read."));
    // 1572864 bytes are 1.5 x 1024 x 1024, which the row shows as 1.5 MB. The content is no cache,
    // so the row can give a size but no version.
    test::write_file(dir_ / "data" / "game_cache" / "retail" / "junk", std::string(1572864, 'x'));
    // The tab keeps the list of caches it found in an earlier frame. Dropping it makes the next
    // frame look at the folder again; without this the new file would go unnoticed.
    tab().state().game_caches.reset();
    EXPECT_TRUE(shown().shows("no readable cache \u00b7 1.5 MB"));
    EXPECT_TRUE(shown().shows("Retail"));
    // Recache is still drawn for such a cache, but disabled, while Delete works on it.
    EXPECT_FALSE(tab().shown().find_control("Recache")->enabled);
    press("Delete");
    EXPECT_FALSE(fs::exists(dir_ / "data" / "game_cache" / "retail"));
    EXPECT_TRUE(logged("Deleted the Retail game data cache."));
    EXPECT_TRUE(shown().shows("Nothing cached yet"));
}

// Recache deletes the mounted client's cache and only then mounts the
// install again; while that mount may write the folder, Delete waits.
TEST_F(SettingsTab, RecacheDeletesTheMountedCacheThenMountsAgain) {
    const fs::path data = dir_ / "mounted";
    auto client = test::write_mini_client(data, test::mini_client());
    ASSERT_TRUE(client) << client.error().text();
    // The install path has to be in the preferences file before the app state is made, since the
    // test expects the install to be mounted right after.
    test::write_file(data / "user_prefs.json",
                     "{\"retail_install_path\": \"" + client->install.install_root.string() + "\"}");
    // The panels refer to the old app, so they must go before it is replaced, and are built again
    // once the new one has its preferences.
    panels_.reset();
    app_ = new_app_state(data, std::nullopt, std::nullopt);
    app_->run_mode.windowed = true;
    app_->run_mode.loads_stepped_by_caller = true;
    app_->prefs.setup_complete = true;
    app_->prefs.side_panel_open = true;
    app_->prefs.activity = SidePanelTab::Settings;
    panels_.emplace(*app_);
    ASSERT_TRUE(app_->install.storage);
    EXPECT_TRUE(shown().shows(" \u00b7 mounted"));

    press("Recache");
    // Finds the deletion in the log and requires the rebuild to be the very next entry, which pins
    // the order: a mount started first could read or write a folder that is then removed.
    const auto deleted = std::find_if(app_->dev_log.entries.begin(), app_->dev_log.entries.end(),
                                      [](const DevLogEntry& e) { return e.text == "Deleted the Retail game data cache."; });
    ASSERT_NE(deleted, app_->dev_log.entries.end());
    ASSERT_NE(std::next(deleted), app_->dev_log.entries.end());
    EXPECT_EQ(std::next(deleted)->text, "Rebuilding the Retail game data cache from the install.");
    // The mount must still be pending, or the disabled Delete checked below would prove nothing.
    ASSERT_TRUE(app_->install.mount_job);
    // Recache removed the folder, so a file is put back and the kept list dropped; otherwise there
    // might be no row whose Delete button could be checked.
    test::write_file(data / "game_cache" / "retail" / "junk", "x");
    tab().state().game_caches.reset();
    frame();
    ASSERT_NE(tab().shown().find_control("Delete"), nullptr);
    EXPECT_FALSE(tab().shown().find_control("Delete")->enabled);
}

// The Settings copies of the game screen's display controls change the
// settings and the live display as the toolbar's do, and the game screen
// fits the new monitor.
class SettingsDisplay : public SettingsTab {
public:
    SettingsDisplay() {
        // Preferences and live world start from the same display, so a later difference between
        // them comes from the control under test. The log is emptied at the end for the same
        // reason: lines() then holds what the test caused.
        app_->prefs.display = {1920, 1080, 1.0f};
        app_->world->set_display_metrics(app_->prefs.display);
        frame();
        frame();
        app_->dev_log.entries.clear();
    }
    // Returns a value, so it can't use ASSERT, which needs a void function. When the control is
    // missing it records the failure and answers the no-pointer position, so the test carries on
    // without dereferencing null.
    ImVec2 centre_of(std::string_view label) {
        frame();
        const ShownControl* control = tab().shown().find_control(label);
        EXPECT_NE(control, nullptr) << label;
        if (control == nullptr) return kNoPointer;
        return {(control->rect.min.x + control->rect.max.x) / 2, (control->rect.min.y + control->rect.max.y) / 2};
    }
    // Clicks a position rather than a label, for places a test has to work out itself, such as the
    // list's entries or the inner field of the UI scale control.
    void click(ImVec2 at) {
        frame(at);
        frame(at, true);
        frame(at);
        frame();
    }
    // Opens the resolution list and answers where its entries are, top to
    // bottom.
    std::vector<ImVec2> resolution_entries() {
        const ImVec2 combo = centre_of("skv_settings_resolution");
        click(combo);
        std::vector<ImVec2> found;
        ImGuiID last = 0;
        // Walks the pointer down in steps of 2 points below the combo box, drawing a frame at each
        // step because the toolkit works out what is hovered while drawing.
        for (float y = combo.y + 6; y < combo.y + 300; y += 2) {
            frame({combo.x, y});
            const ImGuiWindow* hovered = GImGui->HoveredWindow;
            // Items count only while the pointer is over a popup; anything else reads as 0, so
            // controls of the tab beneath the list are not taken for entries.
            const ImGuiID id = hovered && (hovered->Flags & ImGuiWindowFlags_Popup) ? GImGui->HoveredId : 0;
            // A new id marks the start of an entry, and further steps on the same id add nothing,
            // so each entry gives one point, near its top. The list stays open for the caller to
            // click one.
            if (id != 0 && id != last) found.push_back({combo.x, y});
            last = id;
        }
        return found;
    }
    CanvasState& screen_view() { return panels_->registry().find<GameScreenPanel>()->view(); }
    std::vector<std::string> lines() const {
        std::vector<std::string> texts;
        for (const DevLogEntry& entry : app_->dev_log.entries) texts.push_back(entry.text);
        return texts;
    }
};

TEST_F(SettingsDisplay, APickedResolutionChangesTheDisplayAndRefitsTheGameScreen) {
    EXPECT_TRUE(shown().shows("Game screen"));
    EXPECT_TRUE(tab().shown().shows("UIParent is 768 / UI scale tall, as in the client. The canvas toolbar has the "
                                    "same controls."));
    EXPECT_TRUE(tab().shown().shows("resolution 1920\u00d71080"));
    // An arbitrary zoom that a refit would not be expected to produce: if it changes, the game
    // screen was fitted again, and if it stays, it was left alone.
    screen_view().zoom = 0.123f;
    std::vector<ImVec2> entries = resolution_entries();
    // Checks that the scan met as many entries as there are fixed resolutions before indexing into
    // them; a missed entry would shift the positions after it.
    ASSERT_EQ(entries.size(), std::size(kFixedResolutions));
    click(entries[5]);
    const DisplaySettings wide{2560, 1440, 1.0f};
    // The stored setting and the live world are compared separately, since either could be updated
    // without the other. The log must hold exactly one line for the change.
    EXPECT_EQ(app_->prefs.display, wide);
    EXPECT_EQ(app_->world->get_display_metrics(), wide);
    EXPECT_EQ(lines(), std::vector<std::string>{"DISPLAY_SIZE_CHANGED \u00b7 2560\u00d71440"});
    EXPECT_NE(screen_view().zoom, 0.123f);
    EXPECT_TRUE(screen_view().saved_view);
    EXPECT_TRUE(shown().shows("resolution 2560\u00d71440"));

    // The entry already selected picks nothing and refits nothing.
    app_->dev_log.entries.clear();
    screen_view().zoom = 0.123f;
    // Picking an entry closed the list, so it is opened and scanned again to get fresh positions.
    entries = resolution_entries();
    ASSERT_EQ(entries.size(), std::size(kFixedResolutions));
    click(entries[5]);
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(screen_view().zoom, 0.123f);

    // The recorded display is taken as it is, and followed from then on.
    const DisplaySettings recorded{3440, 1440, 0.64f};
    // A recorded display adds one entry, at the front, so the count is one above the fixed list
    // and the first position is the one to click.
    app_->companion.recorded_display = recorded;
    entries = resolution_entries();
    ASSERT_EQ(entries.size(), std::size(kFixedResolutions) + 1);
    click(entries.front());
    EXPECT_EQ(app_->prefs.display, recorded);
    EXPECT_EQ(app_->world->get_display_metrics(), recorded);
    EXPECT_TRUE(app_->prefs.display_follows_game);
}

TEST_F(SettingsDisplay, TheUiScaleFollowsADragAndCommitsOnceOnRelease) {
    // The slider sits left of the 34-point field, 6 points apart, inside
    // the frame's 4-point right margin.
    const ImVec2 control = centre_of("UI scale");
    const ShownControl* frame_box = tab().shown().find_control("UI scale");
    ASSERT_NE(frame_box, nullptr);
    // Counts back from the control's right edge: 4 of margin, 34 of field and 6 of gap reach the
    // slider's right end, and 45 more land inside it, 89 points in all.
    const ImVec2 slider{frame_box->rect.max.x - 4 - 34 - 6 - 45, control.y};
    frame(slider);
    frame(slider, true);
    // Drags 32 points in four steps with the button held. The live world follows during the drag,
    // while the stored scale stays at 1.0 and nothing is logged.
    for (int step = 1; step <= 4; ++step) frame({slider.x + 8.0f * step, slider.y}, true);
    EXPECT_NE(app_->world->get_display_metrics().ui_scale, 1.0f);
    EXPECT_EQ(app_->prefs.display.ui_scale, 1.0f);
    EXPECT_TRUE(lines().empty());
    // Releases at the point where the drag ended, so letting go adds no movement; this is when the
    // scale is stored and the single log line is written.
    frame({slider.x + 32.0f, slider.y});
    frame();
    const auto texts = lines();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].starts_with("UI_SCALE_CHANGED \u00b7 ")) << texts[0];
    EXPECT_NE(app_->prefs.display.ui_scale, 1.0f);
    EXPECT_EQ(app_->prefs.display.ui_scale, app_->world->get_display_metrics().ui_scale);
    // A scale set by hand must leave the display no longer following the game, or the recorded one
    // could replace the user's choice.
    EXPECT_FALSE(app_->prefs.display_follows_game);
}

TEST_F(SettingsDisplay, ATypedUiScaleIsRoundedAndClampedLikeTheToolbars) {
    ImGuiIO& io = ImGui::GetIO();
    // The toolkit finds the A key through this map, and its text fields need it to recognise
    // Ctrl+A.
    io.KeyMap[ImGuiKey_A] = 'A';
    // The comma draws a frame first, so the rectangle belongs to the current layout.
    const ShownControl* frame_box = (frame(), tab().shown().find_control("UI scale"));
    ASSERT_NE(frame_box, nullptr);
    // 4 is the right margin and 17 is half of the 34-point field, which puts the click in the
    // field's middle.
    const ImVec2 field{frame_box->rect.max.x - 4 - 17, (frame_box->rect.min.y + frame_box->rect.max.y) / 2};
    click(field);
    // Ctrl+A selects the old text so that the typed 2 replaces it instead of being inserted into
    // it. Ctrl is let go before typing, because text fields ignore characters entered while it is
    // held.
    io.KeyCtrl = true;
    io.KeysDown['A'] = true;
    frame();
    io.KeyCtrl = false;
    io.KeysDown['A'] = false;
    io.AddInputCharactersUTF8("2");
    frame();
    // Typing alone stores nothing; the click on an empty spot afterwards takes the focus away and
    // commits the value.
    EXPECT_EQ(app_->prefs.display.ui_scale, 1.0f);
    click({1500, 3900});
    EXPECT_EQ(app_->prefs.display.ui_scale, 1.5f);
    EXPECT_EQ(app_->world->get_display_metrics().ui_scale, 1.5f);
    // The typed 2 is clamped to 1.5. UIParent is then 768 / 1.5 = 512 tall, and 512 x 1920 / 1080
    // = 910.2 wide, shown as 910.
    EXPECT_EQ(lines(), std::vector<std::string>{"UI_SCALE_CHANGED \u00b7 1.50 \u2192 UIParent 910\u00d7512"});
}

// Install kind and sync error are set independently, so a client can be up to date and still carry
// an error from its last sync.
ClientCompanionState companion_client(std::string key, CompanionInstallStatus::Kind kind, bool modified = false,
                                      std::optional<std::string> sync_error = std::nullopt) {
    ClientCompanionState client;
    client.key = std::move(key);
    client.report.status.kind = kind;
    client.report.status.modified = modified;
    client.sync_error = std::move(sync_error);
    return client;
}

TEST_F(SettingsTab, CompanionRowsOfferTheActionTheirStatusCallsFor) {
    using K = CompanionInstallStatus::Kind;
    // Five clients in five different install states, so one frame can show the different actions
    // side by side. "ptr" is up to date but has a sync error, which has to be enough to get it a
    // button.
    app_->companion.manager.clients = {
        companion_client("retail", K::NotOurs, true),       companion_client("ptr", K::UpToDate, false, "disk full"),
        companion_client("xptr", K::NotInstalled),          companion_client("beta", K::OutOfDate),
        companion_client("forever", K::Unmanageable, false, "locked"),
    };
    // Not managed: the words only.
    EXPECT_TRUE(shown().shows("Modified"));
    EXPECT_TRUE(tab().shown().shows("Didn't sync: disk full"));
    for (const char* label : {"Repair", "Retry", "Install", "Update", "Remove from all clients"}) {
        EXPECT_EQ(tab().shown().find_control(label), nullptr) << label;
    }
    // With the same clients, granting the permission is the only change, so the buttons that
    // appear depend on it. Labels are looked up across the whole tab, not row by row.
    app_->prefs.companion_permission = Permission{true, 1, Permission::kCurrentVersion};
    frame();
    for (const char* label : {"Repair", "Retry", "Install", "Update", "Show differences", "Remove from all clients"}) {
        EXPECT_NE(tab().shown().find_control(label), nullptr) << label;
    }
}

TEST_F(SettingsTab, SaveACopyWritesTheAddonAndSaysWhere) {
    fs::create_directories(dir_ / "copy");
    // The folder must be queued before the press, since the picker is asked while the click is
    // handled. The addon goes into a subfolder of the chosen folder, not straight into it.
    picker_->answers = {dir_ / "copy"};
    press("Save a copy\u2026");
    EXPECT_TRUE(fs::exists(dir_ / "copy" / "SKV_Companion" / "SKV_Companion.toc"));
    EXPECT_TRUE(logged_starting("Saved SKV_Companion 0.15.0 to "));
    ASSERT_TRUE(app_->companion.manager.notice);
    EXPECT_TRUE(app_->companion.manager.notice->starts_with("Saved SKV_Companion 0.15.0 to "));
}

TEST_F(SettingsTab, ARecordingsOriginSaysWhereItWasRecordedOnHover) {
    CompanionImportStatus& imported = app_->companion.import_status;
    imported.mounted = true;
    imported.mounted_target = "retail";
    imported.mounted_version = "11.2.0.62000";
    struct Case {
        std::string name;
        std::optional<std::string> recorded_on;
        ClientMatch match;
        std::string label;
        std::string hover;
    };
    // One row for each way a recording can relate to the mounted client: unknown, the same,
    // another build and another client. The label carries the short version, while the hover text
    // for another build gives the full mounted one.
    const std::vector<Case> cases = {
        {"Characters", std::nullopt, ClientMatch::no_client(), "client unknown",
         "Recorded before the companion stamped its client."},
        {"Key bindings", "Retail 11.2.0", ClientMatch::same(), "Retail 11.2.0", "Recorded on the mounted Retail client."},
        {"CVar defaults", "Retail 11.1.7", ClientMatch::other_build(), "Retail 11.1.7 \u00b7 another build",
         "Recorded on another build than the mounted 11.2.0.62000; still used."},
        {"Engine values", "PTR 11.2.5", ClientMatch::other_client("ptr"), "PTR 11.2.5 \u00b7 not Retail",
         "Recorded on another client than the mounted Retail; still used."},
    };
    for (const Case& c : cases) {
        DataTypeImport row;
        row.name = c.name;
        row.state.kind = DataTypeStateKind::Current;
        row.recorded_on = c.recorded_on;
        row.client_match = c.match;
        imported.data_types.push_back(row);
    }
    for (const Case& c : cases) {
        frame();
        const ShownControl* label = tab().shown().find_control(c.label);
        ASSERT_NE(label, nullptr) << c.label;
        const ImVec2 at{(label->rect.min.x + label->rect.max.x) / 2, (label->rect.min.y + label->rect.max.y) / 2};
        // The pointer rests on the label for two frames before the text is read. The tab reports
        // hover text with "hover " in front, which keeps it apart from text that is simply drawn.
        frame(at);
        frame(at);
        EXPECT_TRUE(tab().shown().shows("hover " + c.hover)) << c.label;
    }
}

// Three presets, one account and one character layout, the slot on the
// character layout.
EditModeState three_presets_and_two_layouts() {
    EditModeState state;
    state.preset_layouts = 3;
    state.account_layouts = {{"Mine", 0, {}}};
    state.character_layouts = {{"Alt", 0, {}}};
    // Layouts are numbered from 1 through presets, then account, then character layouts: the
    // presets are 1 to 3, Mine is 4 and Alt is 5.
    state.active_layouts = {5};
    return state;
}

// Import works on the state alone and doesn't make the new layout active; the form does that on
// top. A refusal has to leave the state exactly as it was, hence the comparison of whole states.
TEST(SettingsEditMode, ImportAddsTheLayoutAndKeepsEverySlotOnItsLayout) {
    EditModeState state = three_presets_and_two_layouts();
    const std::string share = *encode_edit_mode_share_string(state.account_layouts[0]);
    struct Case {
        std::string name;
        bool character;
        std::string error;
    };
    // Names that must be refused: one of blanks only, one used by an account layout, and one that
    // a preset answers to, even though the new layout would be a character one.
    for (const Case& c : {Case{"   ", false, "Name the new layout."}, Case{"Mine", false, "A layout is already named Mine."},
                          Case{"Layout 2", true, "A layout is already named Layout 2."}}) {
        EditModeState copy = state;
        auto refused = import_edit_mode_layout(copy, nullptr, {share, c.name, c.character, std::nullopt});
        ASSERT_FALSE(refused) << c.name;
        EXPECT_EQ(refused.error(), c.error);
        EXPECT_EQ(copy, state);
    }
    auto bad = import_edit_mode_layout(state, nullptr, {"garbage", "Raid", false, std::nullopt});
    ASSERT_FALSE(bad);
    EXPECT_TRUE(bad.error().starts_with("Not a share string SKV reads: ")) << bad.error();

    // Blanks around the share string and the name are trimmed, so the layout is stored as "Raid".
    auto imported = import_edit_mode_layout(state, nullptr, {" " + share + " ", " Raid ", false, std::nullopt});
    ASSERT_TRUE(imported) << imported.error();
    // Raid follows Mine at 4 and takes number 5, which pushes Alt from 5 to 6. The slot that held
    // 5 has to become 6, or it would silently switch from Alt to Raid.
    EXPECT_EQ(imported->index, 5);
    EXPECT_EQ(state.account_layouts.size(), 2u);
    EXPECT_EQ(state.account_layouts[1].name, "Raid");
    EXPECT_EQ(state.active_layouts, std::vector<std::int32_t>{6});
    EXPECT_EQ(format_edit_mode_layout_label(state, nullptr, 6), "Alt (character)");
    EXPECT_EQ(format_edit_mode_layout_label(state, nullptr, 2), "Layout 2 (preset)");
}

TEST_F(SettingsTab, ImportingFromTheFormMakesTheLayoutActive) {
    EditModeState state = three_presets_and_two_layouts();
    // The app's own state and the live world each get the layouts, so both start the import from
    // the same list.
    app_->world_state().edit_mode = state;
    app_->world->set_edit_mode_state(state);
    // The form lives in the tab's state, so this reference sees what later frames write to it,
    // including the error.
    EditModeImportForm& form = tab().state().import_form;
    form.share_text = *encode_edit_mode_share_string(state.account_layouts[0]);
    form.name_text = "   ";
    // The label includes the icon glyph before the word, and the lookup needs both.
    press("\xEE\x88\x8C Import");
    EXPECT_EQ(form.error, "Name the new layout.");
    EXPECT_TRUE(tab().shown().shows("Name the new layout."));

    // The refused attempt left the share string in the form, so correcting the name is enough to
    // import, and the success clears the error.
    form.name_text = "Raid";
    press("\xEE\x88\x8C Import");
    EXPECT_FALSE(form.error);
    EXPECT_EQ(app_->world_state().edit_mode.account_layouts.size(), 2u);
    EXPECT_TRUE(logged("Imported Edit Mode layout Raid (account) and made it active."));
}

TEST_F(SettingsTab, AnUnknownOwnAgentShowsClaudeCodeAndACopyReachesTheClipboard) {
    app_->prefs.own_agent = "somebody";
    EXPECT_TRUE(shown().shows("own agent Claude Code"));
    clipboard.clear();
    press("Copy command");
    EXPECT_FALSE(clipboard.empty());
    EXPECT_TRUE(logged_starting("Copied "));
    // Falling back to Claude Code affects what is shown and copied; the unknown name stays in the
    // preferences instead of being overwritten.
    EXPECT_EQ(app_->prefs.own_agent, "somebody");
}

// An agent of the user's own can reach this window's live world: Settings
// opens the tool listener, shows its port and copies the command that
// connects to it; the listener outlives the Agent panel's sessions.
TEST_F(SettingsTab, ShowsHowToConnectAnAgentToThisWindow) {
    ASSERT_FALSE(app_->agent->listener);
    press("Open this window's tool listener");
    ASSERT_TRUE(app_->agent->listener);
    // A copy, so the port can be compared after the session's tools are dropped.
    const ToolListenerAddress listener = *app_->agent->listener;
    EXPECT_TRUE(shown().shows(fmt::format("Listening on 127.0.0.1:{}", listener.port)));
    clipboard.clear();
    press("Copy this window's command");
    // The token goes in front of the command as an environment variable and the port comes last,
    // so each is checked at its own place in the text.
    EXPECT_NE(clipboard.find(fmt::format("SKV_MCP_TOKEN={} ", listener.token)), std::string::npos) << clipboard;
    EXPECT_TRUE(clipboard.ends_with(fmt::format(" --mcp-connect {}", listener.port))) << clipboard;
    clipboard.clear();
    press("Copy this window's JSON");
    EXPECT_NE(clipboard.find(listener.token), std::string::npos) << clipboard;
    // The Agent panel's own token stays the panel's: an agent connected with
    // it would count as the panel's agent.
    EXPECT_EQ(clipboard.find(listener.panel_token), std::string::npos) << clipboard;
    // Ending the session must leave the listener on the same port, or commands already copied
    // would stop connecting.
    forget_session_tools(*app_->agent);
    frame();
    ASSERT_TRUE(app_->agent->listener);
    EXPECT_EQ(app_->agent->listener->port, listener.port);
}

// Forget takes a workspace's allowance from the agents at once, not only
// from the settings file: the next call there asks again.
TEST_F(SettingsTab, ForgetTakesAWorkspacesAllowanceFromTheAgentsToo) {
    // Approvals are keyed by the full path, while the row shows just the folder's name, so the
    // checks below use two different strings for one workspace.
    const std::string workspace = (dir_ / "Addon").string();
    app_->agent->workspace_approvals[workspace] = {"run_lua"};
    app_->prefs.agent_approvals = app_->agent->workspace_approvals;
    EXPECT_TRUE(shown().shows("Addon: run_lua"));
    press("Forget");
    EXPECT_FALSE(app_->agent->workspace_approvals.contains(workspace));
    EXPECT_FALSE(app_->prefs.agent_approvals.contains(workspace));
    EXPECT_FALSE(shown().shows("Addon: run_lua"));
}

TEST_F(SettingsTab, ABoundKeysButtonPressesIt) {
    // The binding is made through Lua in the running world, so the tab has to list what the world
    // holds at that moment. The button is labelled with the key itself.
    ASSERT_TRUE(lua::run_lua_text(app_->world->vm(), "SetBinding('ALT-R', 'TOGGLEWORLDMAP')", "=test"));
    press("ALT-R");
    EXPECT_TRUE(logged("Pressed ALT-R -> TOGGLEWORLDMAP"));
}

TEST_F(SettingsTab, RunningTheSetupAgainShowsTheWizardFromItsFirstStep) {
    press("Run first-time setup again");
    EXPECT_FALSE(app_->prefs.setup_complete);
    // Clearing the setup flag is what brings the wizard up, and it has to be drawn once before its
    // text can be read.
    frame();
    SetupWizardPanel& wizard = *panels_->registry().find<SetupWizardPanel>();
    EXPECT_TRUE(wizard.shown().shows("Step 1 of 4"));
}

TEST_F(SettingsTab, UpdatesSayWhyTheyAreOffOrOfferTheirControls) {
    EXPECT_TRUE(shown().shows("Updates are off here: only the desktop app checks for updates."));
    EXPECT_EQ(tab().shown().find_control("Check for updates"), nullptr);

    // Two things turn the controls on here: the app no longer counts as a source checkout, and it
    // has update settings with a host. The text shows that host without its scheme.
    app_->update.source_checkout = false;
    UpdateSettings settings;
    settings.host = "https://updates.example.com";
    app_->update.settings = settings;
    app_->update.available = UpdateManifest{};
    app_->update.available->version = "0.16.0";
    app_->update.check_status = "SKV 0.16.0 is available.";
    EXPECT_TRUE(shown().shows("A check downloads the signed update manifest from updates.example.com"));
    EXPECT_NE(tab().shown().find_control("Show update"), nullptr);
    // Changing the channel discards the update already found, as it was found under the channel
    // just left; its Show update button must vanish with it.
    press("Preview");
    EXPECT_EQ(app_->update.update_channel, UpdateChannel::Preview);
    EXPECT_FALSE(app_->update.available);
    EXPECT_EQ(tab().shown().find_control("Show update"), nullptr);
}

}  // namespace
}  // namespace skv
