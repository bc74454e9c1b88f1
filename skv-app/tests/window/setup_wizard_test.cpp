// The first-run setup wizard over headless toolkit frames: what a fresh
// data folder shows, the walk through its four steps on a small real client
// install, and its rules for the step list, the card and the seed.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../../../skv-casc/tests/mini_client.h"
#include "headless_gui.h"
#include "item_id_watch.h"
#include "frame_loop/main_layout.h"
#include "platform/folder_picker.h"
#include "setup/setup_wizard.h"
#include "shell/workspace_dialog.h"
#include "skv/app/loading/loading.h"
#include "skv/app/model/app_commands.h"
#include "skv/app/model/install_actions.h"
#include "skv/app/model/reload_actions.h"
#include "skv/app/settings/user_prefs.h"
#include "test_support.h"
#include "theme/icons.h"
#include "window_panels_fixture.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using test::HeadlessGui;

using test::kNoPointer;

// Compares whole entries, so the text passed in has to match to its last character, the closing
// full stop included. Where the end of a line varies, as with a system error, a test searches the
// entries by prefix instead.
bool logged(const App& app, std::string_view text) {
    return std::any_of(app.dev_log.entries.begin(), app.dev_log.entries.end(),
                       [&](const DevLogEntry& entry) { return entry.text == text; });
}

// A window over an App of a data folder, driven frame by frame.
class Wizard {
public:
    // The run mode and the picker are in place before the panels exist, and a first frame is drawn
    // at once. A test can therefore call shown() or press() straight after construction, since
    // both work on what the last frame drew.
    explicit Wizard(const fs::path& data) : app_(new_app_state(data, std::nullopt, std::nullopt)) {
        app_->run_mode.windowed = true;
        app_->run_mode.loads_stepped_by_caller = true;
        picker_ = std::make_shared<platform::QueuedFolderPicker>();
        app_->folder_picker = picker_;
        panels_.emplace(*app_);
        frame();
    }

    void frame(ImVec2 pointer = kNoPointer, bool pressed = false) { panels_->frame(pointer, pressed); }

    // Presses the control with that label as a person would, then draws
    // the frame after it.
    void press(std::string_view label) {
        // The control comes from the last drawn frame, so its centre is copied into `at` before
        // any further frame redraws the list. The sequence is hover, button down, button up, then
        // a frame with no pointer that shows the outcome. A failed ASSERT leaves this helper only,
        // not the test that called it, so a missing control can bring further failures after it.
        const ShownControl* control = shown().find_control(label);
        ASSERT_NE(control, nullptr) << "no control " << label;
        ASSERT_TRUE(control->enabled) << label << " is disabled";
        const ImVec2 at{(control->rect.min.x + control->rect.max.x) / 2, (control->rect.min.y + control->rect.max.y) / 2};
        frame(at);
        frame(at, true);
        frame(at);
        frame();
    }

    // Runs the frames' work until the background mount is applied and the
    // load it asked for has finished.
    void finish_mount() {
        // Waits at most 600 polls of 20 ms, about 12 seconds, for the background work, and leaves
        // early once poll_mount returns false. Running out of tries shows up as a mount_job still
        // held on the next line.
        for (int i = 0; i < 600 && poll_mount(*app_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_FALSE(app_->install.mount_job);
        // With loads_stepped_by_caller set, the load moves on only when it is stepped here; frames
        // alone leave the job standing, which the walk through all four steps relies on when it
        // reads the job's reason.
        while (app_->load->job && step_load(*app_, true) != LoadPoll::Done) {
        }
        frame();
    }

    // A press and release of the left button at `at`, then a frame after.
    void click(ImVec2 at) {
        // For controls outside the wizard's own list, such as the workspace dialog's buttons,
        // which press() can't look up. Nothing here checks that a control lies at the point.
        frame(at);
        frame(at, true);
        frame(at);
        frame();
    }
    const ShownItems& shown() { return panel().shown(); }
    SetupWizardPanel& panel() { return *panels_->registry().find<SetupWizardPanel>(); }
    WorkspaceDialog& workspace_dialog() { return panels_->registry().find<WorkspaceDialogPanel>()->dialog(); }
    App& app() { return *app_; }
    platform::QueuedFolderPicker& picker() { return *picker_; }

private:
    // Members are destroyed in reverse order: the panels, which are built on *app_, go first, then
    // the picker and the app, and the headless toolkit last. Keep this order when adding members.
    HeadlessGui gui_{{1280.0f, 900.0f}};
    std::unique_ptr<App> app_;
    std::shared_ptr<platform::QueuedFolderPicker> picker_;
    std::optional<test::WindowPanels> panels_;
};

TEST(SetupWizard, AFreshDataFolderShowsOnlyTheWizardAndASettingsFileWithoutTheKeyTheWorkbench) {
    test::TempDir dir;
    {
        // The block ends this Wizard, and its toolkit with it, before the second one is made.
        // HeadlessGui::drawn_window is static and takes only a name, so it has no way to say which
        // of two live wizards it means.
        Wizard fresh(dir / "fresh");
        EXPECT_TRUE(fresh.shown().shows("Step 1 of 4"));
        EXPECT_TRUE(fresh.shown().shows("Point to your game client"));
        EXPECT_NE(fresh.shown().find_control("Run without a client"), nullptr);
        EXPECT_TRUE(fresh.shown().shows("Not a World of Warcraft install: "));
        EXPECT_FALSE(fresh.shown().find_control("Mount & index")->enabled);
        EXPECT_NE(HeadlessGui::drawn_window(kSetupWizardPanel), nullptr);
        EXPECT_EQ(HeadlessGui::drawn_window(kTopBarPanel), nullptr);
    }
    // A settings file that exists but lacks setup_complete counts as an install already set up,
    // while a data folder with no settings file gets the wizard.
    test::write_file(dir / "older" / "user_prefs.json", "{\"ui_zoom_factor\": 1.2}");
    Wizard older(dir / "older");
    EXPECT_TRUE(older.app().prefs.setup_complete);
    EXPECT_TRUE(older.shown().texts().empty());
    EXPECT_EQ(HeadlessGui::drawn_window(kSetupWizardPanel), nullptr);
    EXPECT_NE(HeadlessGui::drawn_window(kTopBarPanel), nullptr);
}

// The workspace addon of the walk: one SavedVariables table.
fs::path write_raid_notes(const fs::path& dir) {
    const fs::path addon = dir / "ws" / "RaidNotes";
    // Folder, .toc and Lua file share one name because the wizard goes by the folder's name: it
    // looks for RaidNotes.toc in RaidNotes, and later for RaidNotes.lua under the client's WTF
    // folder.
    test::write_file(addon / "RaidNotes.toc",
                     "## Interface: 110000\n## SavedVariables: RaidNotesDB\n## SavedVariablesPerCharacter: "
                     "RaidNotesChar\nRaidNotes.lua\n");
    test::write_file(addon / "RaidNotes.lua", "RaidNotesDB = RaidNotesDB or {}\n");
    return addon;
}

TEST(SetupWizard, WalksFromTheClientToTheArenaOnASmallInstallAndSavesTheChoices) {
    test::TempDir dir;
    const fs::path data = dir / "data";
    auto client = test::write_mini_client(data, test::mini_client());
    ASSERT_TRUE(client) << client.error().text();
    const fs::path install = client->install.install_root;
    const fs::path addon = write_raid_notes(dir.path());
    // A table left from earlier use. Start clean has to remove it, which the end of the walk
    // checks by the file being gone.
    test::write_file(data / "SavedVariables" / "RaidNotesDB.lua", "RaidNotesDB = { old = true }\n");

    Wizard wizard(data);
    App& app = wizard.app();
    // Typing the folder edits the chosen install; nothing mounts yet.
    app.chosen_install_path = install.string();
    wizard.frame();
    EXPECT_TRUE(wizard.shown().shows("Detected build 11.0.0.60000 via .build.info"));
    EXPECT_TRUE(wizard.shown().shows("Ready to mount"));

    wizard.press("Mount & index");
    ASSERT_TRUE(app.install.mount_job);
    // The button changes its label while the mount runs, so it is looked up by the new one. The
    // ASSERT guards the dereference on the next line.
    ASSERT_NE(wizard.shown().find_control("Indexing\u2026"), nullptr);
    EXPECT_FALSE(wizard.shown().find_control("Indexing\u2026")->enabled);
    EXPECT_TRUE(wizard.shown().shows("Mounting client storage\u2026 "));
    wizard.finish_mount();
    EXPECT_TRUE(wizard.shown().shows("Storage mounted \u00b7 API documentation indexed"));
    EXPECT_TRUE(wizard.shown().shows("API signatures"));

    wizard.press("Continue");
    EXPECT_TRUE(wizard.shown().shows("Step 2 of 4"));
    // The bracket lists the clients of the mounted install, here Retail alone; with no client
    // chosen the same sentence names five.
    EXPECT_TRUE(wizard.shown().shows("\u2022  It does that in each client it finds (Retail), since each client needs "
                                     "its own copy."));
    wizard.press("Allow");
    // The permission is optional: unset means never asked, which is different from a stored
    // refusal with granted false. That is why its presence is asserted before its value is read.
    ASSERT_TRUE(app.prefs.companion_permission);
    EXPECT_TRUE(app.prefs.companion_permission->granted);

    EXPECT_TRUE(wizard.shown().shows("Step 3 of 4"));
    EXPECT_FALSE(wizard.shown().find_control("Continue")->enabled);
    // The answer is queued before Browse is pressed, because the picker takes it from this list
    // when asked.
    wizard.picker().answers = {addon};
    wizard.press("Browse\u2026");
    EXPECT_TRUE(wizard.shown().shows("Found RaidNotes.toc"));
    EXPECT_EQ(app.workspace_path, addon.string());
    wizard.press("Continue");

    EXPECT_TRUE(wizard.shown().shows("Step 4 of 4"));
    EXPECT_TRUE(wizard.shown().shows("No RaidNotes.lua in the client's WTF/Account/*/SavedVariables folders."));
    EXPECT_FALSE(wizard.shown().find_control("Import from client WTF")->enabled);
    EXPECT_TRUE(wizard.shown().shows("First-login behavior: RaidNotesDB is nil at ADDON_LOADED."));
    wizard.press("Start clean");
    wizard.press("Enter the arena  \u2192");

    EXPECT_TRUE(app.prefs.setup_complete);
    EXPECT_EQ(wizard.panel().state().step, 0u);
    // The job is still here to inspect because nobody has stepped it; press() only draws frames.
    ASSERT_TRUE(app.load->job);
    EXPECT_EQ(app.load->job->reason, "First-run setup finished");
    EXPECT_TRUE(logged(app, "Starting with empty SavedVariables."));
    EXPECT_FALSE(fs::exists(data / "SavedVariables" / "RaidNotesDB.lua"));
    EXPECT_NE(HeadlessGui::drawn_window(kTopBarPanel), nullptr);

    save_app_prefs(app);
    const LoadedUserPrefs saved = load_user_prefs(data / "user_prefs.json");
    EXPECT_TRUE(saved.prefs.setup_complete);
    ASSERT_TRUE(saved.prefs.companion_permission);
    EXPECT_TRUE(saved.prefs.companion_permission->granted);
    ASSERT_FALSE(saved.prefs.recent_workspaces.empty());
    EXPECT_EQ(saved.prefs.recent_workspaces[0], addon.string());
    // Reading the settings back can't prove on its own that the key was written, since a file
    // without setup_complete also loads as complete. The raw text settles it.
    EXPECT_NE(test::read_file(data / "user_prefs.json").find("\"setup_complete\": true"), std::string::npos);
}

// An author with no addon yet: the Workspace step offers the dialog's New
// from template, and the addon made there becomes the workspace, which the
// step's check finds and Continue takes on.
TEST(SetupWizard, TheWorkspaceStepMakesANewAddonThatBecomesTheWorkspace) {
    test::TempDir dir;
    const fs::path empty = dir / "projects" / "empty";
    fs::create_directories(empty);
    Wizard wizard(dir / "data");
    App& app = wizard.app();
    // Records where items are drawn, so a button of the dialog can be found by its ID. It has to
    // exist before the frames whose items it is asked about.
    test::ItemIdWatch watch;
    wizard.press("Run without a client");
    wizard.press("Not now");
    ASSERT_TRUE(wizard.shown().shows("Step 3 of 4"));
    app.chosen_workspace_path = empty.string();
    wizard.frame();
    EXPECT_TRUE(wizard.shown().shows("No empty.toc found"));
    EXPECT_FALSE(wizard.shown().find_control("Continue")->enabled);

    wizard.press("New from template");
    ASSERT_NE(HeadlessGui::drawn_window("skv_workspace_dialog"), nullptr) << "the dialog stands over the wizard";
    WorkspaceDialog& dialog = wizard.workspace_dialog();
    EXPECT_EQ(dialog.mode, WorkspaceDialogMode::NewFromTemplate);
    // The suggested location is the parent of the chosen folder: projects/empty gives projects, so
    // the new addon lands beside the empty folder and not inside it.
    EXPECT_EQ(dialog.new_addon_location, (dir / "projects").string());
    dialog.new_addon_name = "FirstAddon";
    dialog.new_addon_interface = "110200";
    wizard.frame();
    const std::optional<ImVec2> create = watch.centre_of(std::string("##") + icons::kSparkle + "|Create & open");
    ASSERT_TRUE(create);
    wizard.click(*create);

    const fs::path made = dir / "projects" / "FirstAddon";
    EXPECT_TRUE(fs::is_regular_file(made / "FirstAddon.toc"));
    EXPECT_EQ(app.workspace_path, made.string());
    EXPECT_EQ(HeadlessGui::drawn_window("skv_workspace_dialog"), nullptr);
    // Creating the addon closes the dialog but doesn't advance the wizard; the step checks the new
    // folder and waits for Continue.
    EXPECT_TRUE(wizard.shown().shows("Step 3 of 4"));
    EXPECT_TRUE(wizard.shown().shows("Found FirstAddon.toc"));
    wizard.press("Continue");
    EXPECT_TRUE(wizard.shown().shows("Step 4 of 4"));
}

// The install folder typed into the first step is the setting at once: a
// user who quits before mounting finds it again.
TEST(SetupWizard, AnInstallPathTypedIsSavedBeforeAnyMount) {
    test::TempDir dir;
    Wizard wizard(dir / "data");
    App& app = wizard.app();
    const std::string typed = (dir / "Games" / "World of Warcraft").string();
    // What the step's folder field edits as it is typed into.
    app.chosen_install_path = typed;
    wizard.frame();
    EXPECT_NE(wizard.shown().find_control("Mount & index"), nullptr);
    EXPECT_FALSE(app.install.mount_job);
    save_app_prefs(app);
    EXPECT_EQ(load_user_prefs(dir / "data" / "user_prefs.json").prefs.retail_install_path, typed);
}

// A folder typed while a mount runs outdates that mount: its result is
// dropped, and the step offers to mount the new folder.
TEST(SetupWizard, AMountOfAFolderNoLongerChosenIsDropped) {
    test::TempDir dir;
    const fs::path data = dir / "data";
    auto client = test::write_mini_client(data, test::mini_client());
    ASSERT_TRUE(client) << client.error().text();
    Wizard wizard(data);
    App& app = wizard.app();
    app.chosen_install_path = client->install.install_root.string();
    wizard.frame();
    wizard.press("Mount & index");
    ASSERT_TRUE(app.install.mount_job);
    // The folder changes while the job is still held, so finish_mount receives a result for a
    // folder that is no longer the chosen one. No storage may be left by it, and without a mount
    // there is no Continue.
    app.chosen_install_path = (dir / "elsewhere").string();
    wizard.finish_mount();
    EXPECT_FALSE(app.install.storage);
    EXPECT_TRUE(wizard.shown().shows("Ready to mount"));
    EXPECT_EQ(wizard.shown().find_control("Continue"), nullptr);
    ASSERT_NE(wizard.shown().find_control("Mount & index"), nullptr);
}

TEST(SetupWizard, NotNowRecordsARefusalThatTheStepShowsWhenVisitedAgain) {
    test::TempDir dir;
    Wizard wizard(dir / "data");
    wizard.press("Run without a client");
    EXPECT_TRUE(wizard.shown().shows("It does that in each client it finds (Retail, PTR, Experimental PTR, Beta, "
                                     "Forever)"));
    wizard.press("Not now");
    ASSERT_TRUE(wizard.app().prefs.companion_permission);
    EXPECT_FALSE(wizard.app().prefs.companion_permission->granted);
    // The state counts steps from 0, the heading from 1, so step 2 is "Step 3 of 4".
    EXPECT_EQ(wizard.panel().state().step, 2u);

    // Rows ahead of the current step do nothing; earlier ones go back.
    wizard.press("SavedVariables");
    EXPECT_EQ(wizard.panel().state().step, 2u);
    wizard.press("Companion addon");
    EXPECT_EQ(wizard.panel().state().step, 1u);
    EXPECT_TRUE(wizard.shown().shows("You chose Not now: SKV still reads what the companion recorded"));
}

// A seed that can't be written is an error, and the wizard never claims
// the sandbox starts empty.
TEST(SetupWizard, AStartCleanThatCannotWriteTheFolderLogsTheErrorInstead) {
    test::TempDir dir;
    const fs::path data = dir / "data";
    const fs::path addon = write_raid_notes(dir.path());
    // A plain file stands where the folder belongs, so nothing can be written under that path.
    test::write_file(data / "SavedVariables", "not a folder");
    Wizard wizard(data);
    wizard.press("Run without a client");
    wizard.press("Not now");
    wizard.picker().answers = {addon};
    wizard.press("Browse\u2026");
    wizard.press("Continue");
    // Start clean isn't pressed here, yet the seed is still attempted: an empty start is what
    // entering the arena does when nothing else was chosen. Setup completes even though the write
    // fails.
    wizard.press("Enter the arena  \u2192");
    App& app = wizard.app();
    EXPECT_TRUE(app.prefs.setup_complete);
    EXPECT_FALSE(logged(app, "Starting with empty SavedVariables."));
    EXPECT_TRUE(std::any_of(app.dev_log.entries.begin(), app.dev_log.entries.end(), [](const DevLogEntry& entry) {
        return entry.text.starts_with("The sandbox SavedVariables couldn't be written: ") &&
               entry.category == kLuaErrorLine;
    }));
}

TEST(SetupWizard, StepRowsAndCardSize) {
    struct RowCase {
        unsigned current, clicked, after;
    };
    // In each case the result is the smaller of the two steps: from 2 a click on 3 stays at 2, and
    // a click on 0 goes back to 0.
    for (const RowCase& c : {RowCase{2, 3, 2}, RowCase{2, 2, 2}, RowCase{2, 0, 0}, RowCase{0, 1, 0}}) {
        EXPECT_EQ(step_after_row_click(c.current, c.clicked), c.after) << c.current << "->" << c.clicked;
    }
    struct SizeCase {
        Vec2 window, card;
    };
    // The card is 860 by 500 at most and otherwise leaves 32 of the window in each direction: 800
    // by 400 gives 768 by 368. The last case is the exact boundary, 860 + 32 by 500 + 32.
    for (const SizeCase& c : {SizeCase{{1920, 1080}, {860, 500}}, SizeCase{{800, 400}, {768, 368}},
                              SizeCase{{892, 532}, {860, 500}}}) {
        const Vec2 card = setup_card_size(c.window);
        EXPECT_EQ(card.x, c.card.x);
        EXPECT_EQ(card.y, c.card.y);
    }
}

}  // namespace
}  // namespace skv
