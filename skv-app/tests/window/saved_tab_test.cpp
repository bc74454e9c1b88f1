// The SavedVariables side tab over headless toolkit frames: Wipe all asks
// first, naming what it removes, and only its answer wipes.

#include "side_tabs/saved_variables_tab/saved_tab.h"

#include <gtest/gtest.h>

#include "headless_gui.h"
#include "skv/app/loading/loading.h"
#include "skv/app/model/app_commands.h"
#include "test_support.h"
#include "window_panels_fixture.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using test::HeadlessGui;
using test::kNoPointer;

// Lays out a throwaway workspace on disk, loads it into an app whose Saved tab is open, and drives
// that tab with a simulated pointer. The files have to exist before the app state is made, because
// the test expects DemoDB to be loaded from the start. The steps then check the question on
// screen, the files on disk and the variables in memory after each answer.
class SavedTab : public ::testing::Test {
public:
    SavedTab() {
        test::write_file(dir_ / "ws" / "Demo" / "Demo.toc",
                         "## Interface: 110200\n## SavedVariables: DemoDB, DemoExtra\nCore.lua\n");
        test::write_file(dir_ / "ws" / "Demo" / "Core.lua", "DemoDB = DemoDB or { n = 0 }\n");
        test::write_file(folder() / "DemoDB.lua", "{ n = 5 }\n");
        test::write_file(folder() / "OtherAddonDB.lua", "{ kept = true }\n");
        app_ = new_app_state(dir_ / "data", std::nullopt, (dir_ / "ws" / "Demo").string());
        app_->run_mode.windowed = true;
        app_->run_mode.loads_stepped_by_caller = true;
        app_->prefs.setup_complete = true;
        app_->prefs.side_panel_open = true;
        app_->prefs.activity = SidePanelTab::Saved;
        panels_.emplace(*app_);
    }

    fs::path folder() const { return dir_ / "data" / "SavedVariables"; }

    void frame(ImVec2 pointer = kNoPointer, bool pressed = false) { panels_->frame(pointer, pressed); }

    void press(std::string_view label) {
        frame();
        frame();
        const ShownControl* control = tab().shown().find_control(label);
        ASSERT_NE(control, nullptr) << "no control " << label;
        ASSERT_TRUE(control->enabled) << label << " is disabled";
        const ImVec2 at{(control->rect.min.x + control->rect.max.x) / 2,
                        (control->rect.min.y + control->rect.max.y) / 2};
        // Hover, press, release, then one more frame, so the items read afterwards already reflect
        // what the click did.
        frame(at);
        frame(at, true);
        frame(at);
        frame();
    }

    SavedTabPanel& tab() { return *panels_->registry().find<SavedTabPanel>(); }
    bool asks() {
        frame();
        return tab().shown().shows("Wipe the workspace SavedVariables?");
    }
    // The file and the loaded value must both be gone; if either remains, this is false.
    bool wiped() const {
        return !fs::exists(folder() / "DemoDB.lua") && !app_->load->saved_variables.contains("DemoDB");
    }

    test::TempDir dir_;
    // Declared before the app and the panels so that it is destroyed after them; the panels, which
    // refer to the app, go first.
    HeadlessGui gui_{{1600.0f, 1200.0f}};
    std::unique_ptr<App> app_;
    std::optional<test::WindowPanels> panels_;
};

TEST_F(SavedTab, WipeAllAsksFirstAndOnlyTheAnswerWipes) {
    ASSERT_TRUE(app_->load->saved_variables.contains("DemoDB"));
    EXPECT_FALSE(asks());

    press("Wipe all");
    EXPECT_TRUE(asks());
    EXPECT_TRUE(tab().shown().shows("Deletes DemoDB, DemoExtra and their files in " + folder().string()));
    EXPECT_FALSE(wiped());

    press("Cancel");
    EXPECT_FALSE(asks());
    EXPECT_FALSE(wiped());

    press("Wipe all");
    press("Wipe");
    EXPECT_FALSE(asks());
    EXPECT_TRUE(wiped());
    // The addon's .toc doesn't list OtherAddonDB, so its file must survive although it sits in the
    // same folder.
    EXPECT_TRUE(fs::exists(folder() / "OtherAddonDB.lua"));
}

}  // namespace
}  // namespace skv
