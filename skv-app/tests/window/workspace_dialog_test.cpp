// Opening a workspace, the recent list, the dialog's defaults and footer,
// and the creation of a new addon from the dialog.

#include "shell/workspace_dialog.h"

#include <gtest/gtest.h>

#include <functional>

#include "headless_gui.h"
#include "frame_loop/window_panel_list.h"
#include "shell/workspace_dialog_parts.h"
#include "shell/workspace_menu.h"
#include "skv/addon_loader/addon_discovery.h"
#include "skv/app/model/app_commands.h"
#include "skv/app/model/workspace_actions.h"
#include "skv/app/model/live_addons.h"
#include "test_support.h"
#include "window_panels_fixture.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

// Returns copies of the texts in log order, so the last one is the newest. A list taken earlier
// doesn't grow with the log: call this again after the action whose message is wanted.
std::vector<std::string> log_texts(const App& app) {
    std::vector<std::string> texts;
    for (const auto& entry : app.dev_log.entries) texts.push_back(entry.text);
    return texts;
}

// The test framework builds a new fixture for each test, so every test starts with its own folder,
// App and window state, and with Demo as the open workspace.
class WorkspaceDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The two Interface numbers matter: a new addon's proposed Interface is expected to repeat
        // them as "120105, 120107".
        write_file(dir_ / "ws" / "Demo" / "Demo.toc", "## Interface: 120105, 120107\nCore.lua\n");
        write_file(dir_ / "ws" / "Demo" / "Core.lua", "");
        app_ = new_app_state(dir_ / "data", std::nullopt, (dir_ / "ws" / "Demo").string());
        // Both install paths point to a folder that is not created, so a test that needs a client
        // sets up its own. The log is emptied last, so messages from starting the App don't mix
        // with those a test looks for.
        app_->prefs.retail_install_path = (dir_ / "no-install").string();
        app_->chosen_install_path = app_->prefs.retail_install_path;
        app_->dev_log.entries.clear();
    }

    // Carries out what the dialog asked for, as the frame loop does.
    void apply(PanelIntents& intents) { apply_panel_intents(*app_, window_, intents.take()); }

    // Members are destroyed in reverse order, so the App is gone before the temporary folder is.
    // Keep dir_ first.
    TempDir dir_;
    std::unique_ptr<App> app_;
    WindowState window_;
};

TEST_F(WorkspaceDialogTest, OpeningTrimsLogsAndKeepsEightRecents) {
    App& app = *app_;
    app.prefs.recent_workspaces.clear();
    std::vector<std::string> folders;
    // Nine folders go into a list that keeps eight. The newest comes first, so it ends as w8 down
    // to w1, and w0 has dropped out. The third argument is true for even numbers; the last open,
    // with i = 8, therefore leaves auto_watch_workspace on.
    for (int i = 0; i < 9; ++i) {
        folders.push_back((dir_ / ("w" + std::to_string(i))).string());
        fs::create_directories(folders.back());
        open_workspace(app, "  " + folders.back() + "\t", i % 2 == 0, false);
    }
    EXPECT_EQ(app.workspace_path, folders[8]);
    EXPECT_TRUE(app.prefs.auto_watch_workspace);
    ASSERT_EQ(app.prefs.recent_workspaces.size(), 8u);
    EXPECT_EQ(app.prefs.recent_workspaces.front(), folders[8]);
    EXPECT_EQ(app.prefs.recent_workspaces.back(), folders[1]);
    EXPECT_EQ(log_texts(app).back(), "Opened workspace " + folders[8] + ".");

    // Row k shows folder w(8 - k), so the removed w3 is rows[5] and its neighbour w4 is rows[4].
    // The entry stays in the list; only its detail changes from the path to the message.
    fs::remove_all(folders[3]);
    const std::vector<RecentWorkspaceRow> rows = recent_workspace_rows(app);
    EXPECT_TRUE(rows[0].current);
    EXPECT_EQ(recent_workspace_detail(rows[5]), "Folder not found");
    EXPECT_EQ(recent_workspace_detail(rows[4]), folders[4]);
    EXPECT_EQ(rows[4].display_name, "w4");

    // A missing folder opens the dialog on it instead.
    test::WindowPanels panels(app);
    PanelIntents intents;
    // The choice is written into the intents, and the dialog is read from the panel registry only
    // after they are applied. The open workspace must remain w8, since a missing folder is not
    // switched to.
    choose_recent_workspace(app, intents, rows[5]);
    panels.apply(intents);
    const WorkspaceDialog& dialog = panels.registry().find<WorkspaceDialogPanel>()->dialog();
    EXPECT_EQ(app.workspace_path, folders[8]);
    EXPECT_EQ(dialog.mode, WorkspaceDialogMode::OpenFolder);
    EXPECT_EQ(dialog.open_folder_path, folders[3]);
}

TEST_F(WorkspaceDialogTest, RemovalComparesByteForByte) {
    // The path is listed twice and both copies must go, while the one that differs only in case
    // stays. The entries that remain keep their order.
    std::vector<std::string> recent = {"C:\\A", "c:\\a", "C:\\B", "C:\\A"};
    remove_recent_workspace(recent, "C:\\A");
    EXPECT_EQ(recent, (std::vector<std::string>{"c:\\a", "C:\\B"}));
}

TEST_F(WorkspaceDialogTest, TheLiveAddOnsFolderIsNeverOpenedRecentOrCreatedIn) {
    App& app = *app_;
    const fs::path install = dir_ / "Game";
    const fs::path live = install / "_retail_" / "Interface" / "AddOns";
    write_file(live / "Demo" / "Demo.toc", "");
    // The link gives a second way into the AddOns folder whose text shows nothing of it, so the
    // rule has to compare the folders and not only the spelling.
    fs::create_directory_symlink(live, dir_ / "linked");
    const std::string before = app.workspace_path;
    const std::size_t recents = app.prefs.recent_workspaces.size();
    // The fixture set both paths to a folder that doesn't exist, so both are moved to this install
    // before the rule can know its AddOns folder.
    app.chosen_install_path = app.prefs.retail_install_path = install.string();
    for (const fs::path& folder : {live / "Demo", dir_ / "linked" / "Demo"}) {
        open_workspace(app, folder.string(), true, false);
        EXPECT_EQ(app.workspace_path, before) << folder;
    }
    EXPECT_EQ(app.prefs.recent_workspaces.size(), recents);
    const auto texts = log_texts(app);
    // The refusal names the path as it was given, through the link, and not the folder the link
    // leads to.
    EXPECT_NE(std::find(texts.begin(), texts.end(), live_addons_refusal((dir_ / "linked" / "Demo").string())),
              texts.end());

    // The entry is put into the list directly, because open_workspace would have refused it. Its
    // row counts as missing although the folder exists, so it is treated like a folder that can't
    // be opened.
    app.prefs.recent_workspaces.push_back((dir_ / "linked" / "Demo").string());
    EXPECT_TRUE(recent_workspace_rows(app).back().missing);

    WorkspaceDialog dialog;
    dialog.new_addon_name = "Sneaky";
    // The location is the link itself, so a created addon would land at live/Sneaky. The intents
    // are applied before the check, so that anything asked for would have been done by then, and
    // the check looks through the real path.
    dialog.new_addon_location = (dir_ / "linked").string();
    dialog.new_addon_interface = "120105";
    PanelIntents intents;
    EXPECT_FALSE(create_new_addon(dialog, app, intents));
    apply(intents);
    EXPECT_FALSE(fs::exists(live / "Sneaky"));
}

TEST_F(WorkspaceDialogTest, DialogDefaultsFillOnlyEmptyFields) {
    App& app = *app_;
    WorkspaceDialog dialog;
    open_workspace_dialog(dialog, app, WorkspaceDialogMode::NewFromTemplate);
    EXPECT_EQ(dialog.mode, WorkspaceDialogMode::NewFromTemplate);
    // The proposed location is the parent of the open workspace: ws/Demo gives ws. The Interface
    // comes from Demo's own .toc.
    EXPECT_EQ(dialog.new_addon_location, (dir_ / "ws").string());
    EXPECT_EQ(dialog.new_addon_interface, "120105, 120107");
    dialog.new_addon_interface = "120107";
    dialog.new_addon_location = "/elsewhere";
    // The second opening uses the other mode and still must not replace the two typed values,
    // since defaults go only into empty fields.
    open_workspace_dialog(dialog, app, WorkspaceDialogMode::OpenFolder);
    EXPECT_EQ(dialog.new_addon_interface, "120107");
    EXPECT_EQ(dialog.new_addon_location, "/elsewhere");
}

TEST_F(WorkspaceDialogTest, FooterEnablesCreateOnlyForAValidNameLocationAndInterface) {
    App& app = *app_;
    WorkspaceDialog dialog;
    dialog.new_addon_location = "/projects";
    dialog.new_addon_interface = "120105";
    struct Case {
        std::string name;
        bool enabled;
        std::string text;
    };
    const Case cases[] = {
        {"", false, "/projects/MyNewAddon"},
        {std::string(33, 'a'), false, "/projects/" + std::string(33, 'a')},
        {std::string(32, 'a'), true, "/projects/" + std::string(32, 'a')},
        {"  RaidNotes ", true, "/projects/RaidNotes"},
    };
    for (const Case& c : cases) {
        dialog.new_addon_name = c.name;
        const WorkspaceDialogFooter footer = workspace_dialog_footer(dialog, app, WorkspaceDialogMode::NewFromTemplate);
        EXPECT_EQ(footer.enabled, c.enabled) << c.name;
        EXPECT_EQ(footer.text, c.text) << c.name;
        EXPECT_EQ(footer.label, "Create & open");
    }
    // Blanks alone count as an empty Interface, even though the last name in the table was valid.
    dialog.new_addon_interface = "  ";
    EXPECT_FALSE(workspace_dialog_footer(dialog, app, WorkspaceDialogMode::NewFromTemplate).enabled);

    dialog.open_folder_path = "";
    WorkspaceDialogFooter open = workspace_dialog_footer(dialog, app, WorkspaceDialogMode::OpenFolder);
    EXPECT_EQ(open.text, "No folder selected");
    EXPECT_FALSE(open.enabled);
    app.prefs.recent_workspaces = {(dir_ / "ws" / "Demo").string()};
    std::string other_case = (dir_ / "ws" / "Demo").string();
    // The cast to unsigned char is needed because std::toupper has undefined behaviour for
    // negative values, which a plain char can hold in a path with non-ASCII bytes.
    for (char& c : other_case) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    dialog.open_folder_path = other_case;
    // Only the label is checked for the upper-case path. On a case-sensitive file system that path
    // names no folder, so "enabled" is checked below with the exact spelling.
    EXPECT_EQ(workspace_dialog_footer(dialog, app, WorkspaceDialogMode::OpenFolder).label, "Switch workspace");
    dialog.open_folder_path = (dir_ / "ws" / "Demo").string();
    open = workspace_dialog_footer(dialog, app, WorkspaceDialogMode::OpenFolder);
    EXPECT_TRUE(open.enabled);
}

// A disabled "Create & open" says in the footer what it still needs.
TEST_F(WorkspaceDialogTest, TheFooterSaysWhatCreateStillNeeds) {
    App& app = *app_;
    struct Case {
        std::string name, location, interface_number;
        std::optional<std::string> missing;
    };
    // An absent name and an invalid one get different words: "1Raid" begins with a digit and needs
    // "a valid addon name". Several missing fields are named in the order name, Location,
    // Interface, with commas and a final "and". An Interface of one blank counts as missing.
    const Case cases[] = {
        {"RaidNotes", "/projects", "120105", std::nullopt},
        {"", "/projects", "120105", "Create & open needs an addon name."},
        {"1Raid", "/projects", "120105", "Create & open needs a valid addon name."},
        {"RaidNotes", "/projects", " ", "Create & open needs an Interface number."},
        {"", "/projects", "", "Create & open needs an addon name and an Interface number."},
        {"", "", "", "Create & open needs an addon name, a Location and an Interface number."},
    };
    for (const Case& c : cases) {
        WorkspaceDialog dialog;
        dialog.new_addon_name = c.name;
        dialog.new_addon_location = c.location;
        dialog.new_addon_interface = c.interface_number;
        const WorkspaceDialogFooter footer = workspace_dialog_footer(dialog, app, WorkspaceDialogMode::NewFromTemplate);
        EXPECT_EQ(footer.missing, c.missing) << c.name << "|" << c.location << "|" << c.interface_number;
        // This ties the two results together: the button is on exactly when nothing is missing, so
        // it can't be off without a reason in the footer.
        EXPECT_EQ(footer.enabled, !c.missing.has_value()) << c.name;
    }
    // The sentence belongs to creation only. With no folder chosen, the OpenFolder footer leaves
    // "missing" empty and uses its text for the message instead.
    WorkspaceDialog open;
    EXPECT_EQ(workspace_dialog_footer(open, app, WorkspaceDialogMode::OpenFolder).missing, std::nullopt);
}

// The install the first-run wizard picked (in the App's paths, not yet in
// the saved settings) gives its own Interface number: the field is filled
// with it, and a footer whose field is empty proposes it.
TEST_F(WorkspaceDialogTest, TheChosenClientsInterfaceNumberIsProposed) {
    App& app = *app_;
    const fs::path install = dir_ / "wow";
    // The first line names the columns and the second holds the values, separated by "|". The
    // Interface number comes from the first three parts of the version: 11.0.5 gives 11 * 10000 +
    // 0 * 100 + 5 = 110005, and the last part is not used.
    write_file(install / ".build.info",
               "Branch!STRING:0|Active!DEC:1|Build Key!HEX:16|Version!STRING:0|Product!STRING:0\n"
               "us|1|00ff00ff|11.0.5.57171|wow\n");
    fs::create_directories(install / "Data" / "config");
    fs::create_directories(install / "_retail_" / "Interface" / "AddOns");
    // With the saved path empty, the number can only come from chosen_install_path.
    app.prefs.retail_install_path.clear();
    app.chosen_install_path = install.string();
    EXPECT_EQ(client_interface_number(app), "110005");

    WorkspaceDialog dialog;
    open_workspace_dialog(dialog, app, WorkspaceDialogMode::NewFromTemplate);
    EXPECT_EQ(dialog.new_addon_interface, "110005");
    dialog.new_addon_name = "RaidNotes";
    // Opening the dialog had filled the field, so it is emptied again. The footer then only
    // proposes the number; the field still counts as missing.
    dialog.new_addon_interface.clear();
    EXPECT_EQ(workspace_dialog_footer(dialog, app, WorkspaceDialogMode::NewFromTemplate).missing,
              "Create & open needs an Interface number (the client's is 110005).");

    // A mounted install is the one that counts.
    app.chosen_install_path = (dir_ / "no-install").string();
    // The chosen path now leads to a folder that doesn't exist, so the same 110005 must come from
    // install_path.
    app.install_path = install.string();
    EXPECT_EQ(client_interface_number(app), "110005");
}

TEST_F(WorkspaceDialogTest, CreatingRaidNotesScaffoldsItAndOpensIt) {
    App& app = *app_;
    WorkspaceDialog dialog;
    // The projects folder is not created beforehand, so the creation has to make the location as
    // well as the addon's folder.
    const fs::path projects = dir_ / "projects";
    dialog.mode = WorkspaceDialogMode::NewFromTemplate;
    dialog.new_addon_name = " RaidNotes ";
    dialog.new_addon_location = projects.string();
    dialog.new_addon_interface = "120105";
    dialog.new_addon_template = NewAddonTemplate::EventsAndSlashCommand;
    dialog.new_addon_add_pkgmeta = true;
    PanelIntents intents;
    // The test stops here on failure, since the checks below read the new files. The intents must
    // be applied before those checks: create_new_addon gets no window, so the editor tab can only
    // appear in that step.
    ASSERT_TRUE(create_new_addon(dialog, app, intents));
    apply(intents);
    const std::string folder = (projects / "RaidNotes").string();
    const auto texts = log_texts(app);
    const auto scaffolded = std::find(texts.begin(), texts.end(),
                                      "Scaffolded RaidNotes (Events + slash command) \xC2\xB7 5 files in " + folder + ".");
    ASSERT_NE(scaffolded, texts.end()) << ::testing::PrintToString(texts);
    // The search begins at the scaffold message and not at the start of the log, so it also proves
    // the order: first the files are written, then the folder is opened.
    EXPECT_NE(std::find(scaffolded, texts.end(), "Opened workspace " + folder + "."), texts.end());
    EXPECT_EQ(app.workspace_path, folder);
    EXPECT_EQ(dialog.mode, WorkspaceDialogMode::Closed);
    EXPECT_EQ(dialog.new_addon_name, "");
    // After a success the name is cleared but the location stays, ready for another addon in the
    // same place.
    EXPECT_EQ(dialog.new_addon_location, projects.string());
    EXPECT_EQ(read_file(projects / "RaidNotes" / ".pkgmeta"), "package-as: RaidNotes\n\nignore:\n  - skv_tests\n");
    EXPECT_TRUE(app.addons().addons.contains("RaidNotes"));
    ASSERT_EQ(window_.editor.tabs.size(), 1u);
    EXPECT_EQ(window_.editor.tabs[0].title, "Core.lua");
}

TEST_F(WorkspaceDialogTest, AFailedCreationShowsItsErrorAndARetryWorks) {
    App& app = *app_;
    WorkspaceDialog dialog;
    const fs::path projects = dir_ / "projects";
    // One file in the target folder is enough to block the creation. The folder's mere existence
    // is not, as the retry below shows.
    write_file(projects / "Taken" / "notes.txt", "");
    dialog.mode = WorkspaceDialogMode::NewFromTemplate;
    dialog.new_addon_name = "Taken";
    dialog.new_addon_location = projects.string();
    dialog.new_addon_interface = "120105";
    PanelIntents intents;
    EXPECT_FALSE(create_new_addon(dialog, app, intents));
    apply(intents);
    const std::string error =
        "Could not create Taken: " + (projects / "Taken").string() + " already exists and isn't empty";
    // The same error text must appear in two places, as the newest log entry and in the footer.
    // The dialog stays open with its name kept, so a retry needs no new typing.
    EXPECT_EQ(log_texts(app).back(), error);
    EXPECT_EQ(app.dev_log.entries.back().category.kind(), DevLogCategory::Kind::LuaError);
    EXPECT_EQ(dialog.mode, WorkspaceDialogMode::NewFromTemplate);
    EXPECT_EQ(dialog.new_addon_name, "Taken");
    EXPECT_EQ(workspace_dialog_footer(dialog, app, WorkspaceDialogMode::NewFromTemplate).text, error);

    // The folder Taken remains, now empty, and no field is changed. The second attempt must
    // therefore accept an existing empty folder and clear the old error itself.
    fs::remove(projects / "Taken" / "notes.txt");
    EXPECT_TRUE(create_new_addon(dialog, app, intents));
    EXPECT_TRUE(dialog.creation_error.empty());
}

// A creation error names the folder that was refused; once a field it was
// made from changes, or the dialog opens again, the footer shows the folder
// the fields now name instead.
TEST_F(WorkspaceDialogTest, ACreationErrorGoesWhenAFieldChangesOrTheDialogOpens) {
    test::HeadlessGui gui;
    App& app = *app_;
    const fs::path projects = dir_ / "projects";
    write_file(projects / "Taken" / "notes.txt", "");
    struct Case {
        const char* change;
        std::function<void(WorkspaceDialog&)> edit;
        bool error_stays;
    };
    // The first row is the control: without a change the error must outlast the frames. Each other
    // row needs a value that differs from what the dialog holds, so if a default for the template,
    // the tests or the .pkgmeta option changes, its row must change too, or there is no edit to
    // notice.
    const Case cases[] = {
        {"nothing", [](WorkspaceDialog&) {}, true},
        {"the name", [](WorkspaceDialog& d) { d.new_addon_name = "Fresh"; }, false},
        {"the location", [&](WorkspaceDialog& d) { d.new_addon_location = (dir_ / "elsewhere").string(); }, false},
        {"the interface", [](WorkspaceDialog& d) { d.new_addon_interface = "110200"; }, false},
        {"the template", [](WorkspaceDialog& d) { d.new_addon_template = NewAddonTemplate::Ace3Addon; }, false},
        {"the tests option", [](WorkspaceDialog& d) { d.new_addon_include_tests = false; }, false},
        {"the .pkgmeta option", [](WorkspaceDialog& d) { d.new_addon_add_pkgmeta = true; }, false},
        {"Cancel, then opening again",
         [&](WorkspaceDialog& d) {
             d.mode = WorkspaceDialogMode::Closed;
             open_workspace_dialog(d, app, WorkspaceDialogMode::NewFromTemplate);
         },
         false},
    };
    for (const Case& c : cases) {
        WorkspaceDialog dialog;
        dialog.mode = WorkspaceDialogMode::NewFromTemplate;
        dialog.new_addon_name = "Taken";
        dialog.new_addon_location = projects.string();
        dialog.new_addon_interface = "120105";
        PanelIntents intents;
        ASSERT_FALSE(create_new_addon(dialog, app, intents));
        // The text is copied, because the frames below may clear it in the dialog.
        const std::string error = dialog.creation_error;
        ASSERT_FALSE(error.empty());
        c.edit(dialog);
        // Assigning to a field runs no code of the dialog, so frames are drawn to let it notice
        // the change before the footer is read.
        for (int i = 0; i < 2; ++i) {
            test::HeadlessGui::begin_frame();
            workspace_dialog_step(dialog, app, intents);
            test::HeadlessGui::end_frame();
        }
        const std::string footer = workspace_dialog_footer(dialog, app, WorkspaceDialogMode::NewFromTemplate).text;
        if (c.error_stays) {
            EXPECT_EQ(footer, error) << c.change;
        } else {
            EXPECT_TRUE(dialog.creation_error.empty()) << c.change;
            EXPECT_EQ(footer, new_addon_target_text(dialog)) << c.change;
        }
        // The next frame's dialog is drawn anew; none stays open between cases.
        dialog.mode = WorkspaceDialogMode::Closed;
        test::HeadlessGui::begin_frame();
        workspace_dialog_step(dialog, app, intents);
        test::HeadlessGui::end_frame();
    }
}

// The toolkit shows a new modal only in its second frame: the first asks
// for that frame, so an idle window shows a dialog a panel opened without
// waiting for input; later frames ask for nothing.
TEST_F(WorkspaceDialogTest, TheFirstFrameOfTheDialogAsksForTheNext) {
    test::HeadlessGui gui;
    App& app = *app_;
    WorkspaceDialog dialog;
    open_workspace_dialog(dialog, app, WorkspaceDialogMode::NewFromTemplate);
    // The same dialog is drawn twice, and the loop value says whether a Redraw is expected. The
    // intents are new in each pass, so the request of the first frame can't be counted again in
    // the second.
    for (const bool first : {true, false}) {
        PanelIntents intents;
        test::HeadlessGui::begin_frame();
        workspace_dialog_step(dialog, app, intents);
        test::HeadlessGui::end_frame();
        const std::vector<PanelIntent> asked = intents.take();
        EXPECT_EQ(std::any_of(asked.begin(), asked.end(),
                              [](const PanelIntent& intent) { return std::holds_alternative<Redraw>(intent); }),
                  first);
    }
    EXPECT_NE(test::HeadlessGui::drawn_window("skv_workspace_dialog"), nullptr);
}

// A repository folder with one addon per sub-folder loads as a workspace,
// so the list shows it as addons and a double click opens it.
TEST_F(WorkspaceDialogTest, AFolderOfAddonsIsListedAsAddonsAndOpensOnADoubleClick) {
    const fs::path repo = dir_ / "ws" / "Repo";
    write_file(repo / "Alpha" / "Alpha.toc", "## Interface: 120105\nCore.lua\n");
    write_file(repo / "Alpha" / "Core.lua", "");
    fs::create_directories(dir_ / "ws" / "Empty" / "docs");
    struct Case {
        fs::path folder;
        PickerFolder::Kind kind;
    };
    // Empty holds a sub-folder without a .toc, so having sub-folders is not enough to count as a
    // folder of addons.
    const Case cases[] = {{repo, PickerFolder::Kind::FolderOfAddons},
                          {dir_ / "ws" / "Demo", PickerFolder::Kind::Addon},
                          {dir_ / "ws" / "Empty", PickerFolder::Kind::NotAnAddon}};
    for (const Case& c : cases) EXPECT_EQ(judge_picker_folder(c.folder, false).kind, c.kind) << c.folder;

    test::HeadlessGui gui;
    App& app = *app_;
    WorkspaceDialog dialog;
    ImGuiIO& io = ImGui::GetIO();
    // The toolkit sees one button state per frame, so up, down, up, down, up is needed to make two
    // separate clicks. The pointer never moves, as two presses too far apart would not make a
    // double click.
    for (bool pressed : {false, true, false, true, false}) {
        io.MousePos = {100.0f, 26.0f};
        io.MouseDown[0] = pressed;
        test::HeadlessGui::begin_frame();
        // The position and size are fixed and there is no title bar, so the point (100, 26) falls
        // on the picker's only row. A change to what is drawn above the rows moves that target.
        ImGui::SetNextWindowPos({0.0f, 0.0f});
        ImGui::SetNextWindowSize({600.0f, 400.0f});
        ImGui::Begin("picker", nullptr, ImGuiWindowFlags_NoTitleBar);
        PanelIntents intents;
        show_workspace_picker({repo}, dialog, app, intents);
        ImGui::End();
        test::HeadlessGui::end_frame();
        // The intents are applied after the frame has ended, so the workspace is not switched
        // while its picker is being drawn.
        apply(intents);
    }
    EXPECT_EQ(app.workspace_path, repo.string());
    EXPECT_EQ(dialog.mode, WorkspaceDialogMode::Closed);
}

TEST_F(WorkspaceDialogTest, BodyStaysInsideItsRightMarginAtTheDefaultWindowSize) {
    test::HeadlessGui gui({1680.0f, 980.0f});
    // Tiles too wide for one row, and neighbouring folders for the rows.
    write_file(dir_ / "ws" / "Demo" / "Demo.toc",
               "## Interface: 120105, 120107\n## Version: 1.2.3-with-a-rather-long-build-suffix\n"
               "## SavedVariables: DemoDB, DemoCharacterDB, DemoAccountSettings, DemoProfiles\nCore.lua\n");
    write_file(dir_ / "ws" / "Other" / "Other.toc", "## Interface: 120105\n");
    WorkspaceDialog dialog;
    PanelIntents intents;
    open_workspace_dialog(dialog, *app_, WorkspaceDialogMode::OpenFolder);
    // The path leads to the addon with the long version and variable names, so the tiles that
    // could run over the margin are really drawn.
    dialog.open_folder_path = (dir_ / "ws" / "Demo").string();
    for (WorkspaceDialogMode mode : {WorkspaceDialogMode::OpenFolder, WorkspaceDialogMode::NewFromTemplate}) {
        dialog.mode = mode;
        // The content is measured after a second frame, because the first one only prepares a new
        // modal.
        for (int i = 0; i < 2; ++i) {
            test::HeadlessGui::begin_frame();
            workspace_dialog_step(dialog, *app_, intents);
            test::HeadlessGui::end_frame();
        }
        const ImGuiWindow* body = nullptr;
        for (const ImGuiWindow* window : GImGui->Windows) {
            // The toolkit keeps windows of earlier frames in this list, so the name alone is not
            // enough: Active limits the search to windows used in the current frame.
            if (window->Active && std::string_view(window->Name).find("##body") != std::string_view::npos) body = window;
        }
        ASSERT_NE(body, nullptr);
        // CursorMaxPos is the farthest point the content reached, and WorkRect ends where the
        // margin begins. The half pixel allows for rounding.
        EXPECT_LE(body->DC.CursorMaxPos.x, body->WorkRect.Max.x + 0.5f) << static_cast<int>(mode);
    }
}

TEST_F(WorkspaceDialogTest, DialogDrawsAsAModalAndEscapeClosesIt) {
    test::HeadlessGui gui;
    App& app = *app_;
    WorkspaceDialog dialog;
    PanelIntents intents;
    open_workspace_dialog(dialog, app, WorkspaceDialogMode::OpenFolder);
    // The mode changes while the dialog stays open, so both bodies are drawn in the same modal.
    for (WorkspaceDialogMode mode : {WorkspaceDialogMode::OpenFolder, WorkspaceDialogMode::NewFromTemplate}) {
        dialog.mode = mode;
        test::HeadlessGui::begin_frame();
        workspace_dialog_step(dialog, app, intents);
        test::HeadlessGui::end_frame();
        EXPECT_NE(test::HeadlessGui::drawn_window("skv_workspace_dialog"), nullptr);
    }
    ImGuiIO& io = ImGui::GetIO();
    // An unmapped key has a negative index, which would reach outside KeysDown on the next line.
    // Any free slot will do as long as the same one is pressed and released.
    if (io.KeyMap[ImGuiKey_Escape] < 0) io.KeyMap[ImGuiKey_Escape] = 256;
    io.KeysDown[io.KeyMap[ImGuiKey_Escape]] = true;
    test::HeadlessGui::begin_frame();
    workspace_dialog_step(dialog, app, intents);
    test::HeadlessGui::end_frame();
    io.KeysDown[io.KeyMap[ImGuiKey_Escape]] = false;
    EXPECT_EQ(dialog.mode, WorkspaceDialogMode::Closed);
    // Escape only sets the mode during the frame that handles it. Another frame is needed to prove
    // that the window is no longer drawn.
    test::HeadlessGui::begin_frame();
    workspace_dialog_step(dialog, app, intents);
    test::HeadlessGui::end_frame();
    EXPECT_EQ(test::HeadlessGui::drawn_window("skv_workspace_dialog"), nullptr);
}

// Escape while a field is being typed in closes the dialog without undoing
// that field's edit: the text field's own Escape puts back the text it held
// when the click began the edit, and the dialog keeps what was typed.
TEST_F(WorkspaceDialogTest, EscapeKeepsWhatIsBeingTyped) {
    test::HeadlessGui gui;
    App& app = *app_;
    WorkspaceDialog dialog;
    PanelIntents intents;
    ImGuiIO& io = ImGui::GetIO();
    if (io.KeyMap[ImGuiKey_Escape] < 0) io.KeyMap[ImGuiKey_Escape] = 256;
    // Draws one frame with exactly the given input. Unnamed inputs go back to "not pressed", so a
    // key or button is held only in the frames that ask for it. Typed characters are queued before
    // the frame begins, because the active field takes them during that frame.
    const auto frame = [&](ImVec2 mouse, bool down = false, const char* typed = "", bool escape = false) {
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        io.KeysDown[io.KeyMap[ImGuiKey_Escape]] = escape;
        if (*typed != '\0') io.AddInputCharactersUTF8(typed);
        test::HeadlessGui::begin_frame();
        workspace_dialog_step(dialog, app, intents);
        test::HeadlessGui::end_frame();
    };
    // Moving, pressing and releasing take a frame each, so the pointer already rests on the target
    // when the button goes down.
    const auto click = [&](ImVec2 at) {
        frame(at);
        frame(at, true);
        frame(at);
    };
    open_workspace_dialog(dialog, app, WorkspaceDialogMode::NewFromTemplate);
    // The modal is measured in its first frames and centred once its size
    // is known.
    for (int i = 0; i < 4; ++i) frame({0, 0});
    const ImGuiWindow* body = nullptr;
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
        if (window->Active && std::string_view(window->Name).find("##body") != std::string_view::npos) body = window;
    }
    ASSERT_NE(body, nullptr);
    // The name field is the first field of the body: the first place whose
    // click takes typing into the name.
    std::optional<ImVec2> field;
    // The field's place depends on the layout, so it is searched for from 18 to 118 pixels below
    // the top of the body in steps of 4. A click beside the field sends the "R" nowhere and the
    // search goes on. The mode is checked each time, so a click that closes the dialog stops the
    // test with the position that did it.
    for (float y = body->Pos.y + 18; y < body->Pos.y + 120 && !field; y += 4) {
        const ImVec2 at{body->Pos.x + 40, y};
        click(at);
        frame(at, false, "R");
        ASSERT_EQ(dialog.mode, WorkspaceDialogMode::NewFromTemplate) << y;
        if (dialog.new_addon_name == "R") field = at;
    }
    ASSERT_TRUE(field);
    // The field still has the focus from the search, so "aid" follows the "R" without another
    // click.
    frame(*field, false, "aid");
    ASSERT_EQ(dialog.new_addon_name, "Raid");
    // Out of the field and back in: the field's edit now starts at "Raid".
    click({body->Pos.x + 4, body->Pos.y + 4});
    // Past the text's end, so the typing goes after it.
    const ImVec2 end_of_text{field->x + 250, field->y};
    click(end_of_text);
    frame(end_of_text, false, "Notes");
    ASSERT_EQ(dialog.new_addon_name, "RaidNotes");
    // Escape is pressed for one frame and released in the next. If the field's own undo won, the
    // name would fall back to "Raid", the text at the start of the second edit.
    frame(end_of_text, false, "", true);
    frame(end_of_text);
    EXPECT_EQ(dialog.mode, WorkspaceDialogMode::Closed);
    EXPECT_EQ(dialog.new_addon_name, "RaidNotes");

    // Reopening draws the field again, which must not bring back older text that the toolkit may
    // still hold. The name also survives the defaults, because it isn't empty.
    open_workspace_dialog(dialog, app, WorkspaceDialogMode::NewFromTemplate);
    frame({0, 0});
    frame({0, 0});
    EXPECT_EQ(dialog.new_addon_name, "RaidNotes");
}

}  // namespace
}  // namespace skv
