// The workspace folder check: the seven results and their titles, the Lua
// count, the addon sub-folders and the live AddOns rule; and the workspace
// card's name line for the folder once it is the workspace.

#include "shell/workspace_check.h"

#include <gtest/gtest.h>

#include "side_tabs/workspace_tab/workspace_tab.h"
#include "skv/app/model/app.h"
#include "skv/app/model/app_commands.h"
#include "skv/app/model/reload_actions.h"
#include "test_support.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_file;

// One table drives the checks. A kind is compared through index(), so the numbers 0 to 6 pin the
// order of the alternatives in WorkspaceCheck: an alternative put in the middle shifts those after
// it and fails here, even if the titles stay right.
TEST(WorkspaceCheck, ClassifiesEachKindOfFolderWithItsTitle) {
    TempDir dir;
    const fs::path addon = dir / "RaidNotes";
    // The .toc lists only Core.lua, and the disk holds it as Core.LUA. The later count of 2
    // therefore depends on the files found in the folders, with the extension matched in either
    // case, and not on the list in the .toc.
    write_file(addon / "RaidNotes.toc", "## Interface: 120105\n## Version: 1.2\n## SavedVariables: A, B\nCore.lua\n");
    write_file(addon / "Core.LUA", "");
    write_file(addon / "libs" / "x" / "y.lua", "");
    write_file(addon / "readme.lua.txt", "");
    write_file(dir / "Plain" / "notes.txt", "");
    write_file(dir / "Many" / "baz" / "baz.toc", "");
    write_file(dir / "Many" / "Bar" / "Bar.toc", "");
    // Deeper.toc lies two levels below Many, and "deep" has no .toc of its own. Only direct
    // sub-folders count as addons, so Many gives 2 and not 3.
    write_file(dir / "Many" / "deep" / "Deeper" / "Deeper.toc", "");
    write_file(dir / "a-file", "");
    write_file(dir / "One" / "Solo" / "Solo.toc", "");
    const std::string missing = (dir / "nothing").string();

    struct Case {
        std::string text;
        std::size_t kind;
        std::string title;
    };
    // The order of the rules shows in the rows. "interface/addons" is relative, yet it gives 1 and
    // not 2, so the live AddOns rule is asked before the absolute path rule. A path to a plain
    // file gives the same result as a missing path, and the blanks around the RaidNotes path are
    // trimmed before the lookup.
    const Case cases[] = {
        {"  \t ", 0, "Choose a folder"},
        {"C:\\Backup\\Interface\\AddOnsOld", 1, "This is the client's live AddOns folder"},
        {"interface/addons", 1, "This is the client's live AddOns folder"},
        {"Projects/MyAddon", 2, "Not an absolute path"},
        {missing, 3, "Folder not found"},
        {(dir / "a-file").string(), 3, "Folder not found"},
        {(dir / "Plain").string(), 4, "No Plain.toc found"},
        {"  " + addon.string() + " ", 5, "Found RaidNotes.toc"},
        {(dir / "Many").string(), 6, "A folder of 2 addons"},
        {(dir / "One").string(), 6, "A folder of 1 addon"},
    };
    for (const Case& c : cases) {
        // With std::nullopt no AddOns folder is given, so kind 1 can only come from the text of
        // the path.
        const WorkspaceCheck check = classify_workspace_folder(c.text, std::nullopt, false);
        EXPECT_EQ(check.index(), c.kind) << c.text;
        EXPECT_EQ(workspace_check_title(check), c.title) << c.text;
        EXPECT_EQ(is_usable(check), c.kind == 5 || c.kind == 6) << c.text;
    }

    const WorkspaceCheck found = classify_workspace_folder(addon.string(), std::nullopt, false);
    // std::get throws when the check holds another alternative, so a wrong kind ends the test here
    // instead of comparing unrelated fields.
    const auto& details = std::get<WorkspaceCheckFound>(found);
    EXPECT_EQ(details.lua_files, 2u);  // Core.LUA and libs/x/y.lua, not readme.lua.txt
    EXPECT_EQ(details.version, "1.2");
    EXPECT_EQ(details.interface, "120105");
    EXPECT_EQ(details.saved_variables, (std::vector<std::string>{"A", "B"}));
    EXPECT_FALSE(details.shadows_installed);
    const auto many = classify_workspace_folder((dir / "Many").string(), std::nullopt, false);
    // Directory iteration promises no order, so the expected list holds only if the names are put
    // in order. The detail line joins the same names.
    EXPECT_EQ(std::get<WorkspaceCheckFolderOfAddons>(many).names, (std::vector<std::string>{"Bar", "baz"}));
    EXPECT_EQ(workspace_check_detail(many), "Bar, baz");
}

// A .toc without a "## Version" line has no version to show: the wizard's
// and the dialog's tiles show the en dash, not the client's default 1.0.0.
TEST(WorkspaceCheck, ATocWithoutAVersionLineShowsNone) {
    TempDir dir;
    struct Case {
        std::string toc;
        std::string version;
    };
    // The last row guards the match on the tag's name: "X-Version" contains "Version" but is
    // another tag, so its 4 must not be shown. The second row proves that a written 1.0.0 is still
    // reported and not taken for a missing one.
    const Case cases[] = {
        {"## Interface: 120105\nCore.lua\n", ""},
        {"## Interface: 120105\n## Version: 1.0.0\nCore.lua\n", "1.0.0"},
        {"## Title: Notes\n## X-Version: 4\nCore.lua\n", ""},
    };
    for (const Case& c : cases) {
        // Each pass replaces the same file. The folder and the .toc share the name Notes, without
        // which the check would not be a Found one.
        write_file(dir / "Notes" / "Notes.toc", c.toc);
        const WorkspaceCheck check = classify_workspace_folder((dir / "Notes").string(), std::nullopt, false);
        ASSERT_TRUE(std::holds_alternative<WorkspaceCheckFound>(check)) << c.toc;
        EXPECT_EQ(std::get<WorkspaceCheckFound>(check).version, c.version) << c.toc;
    }
}

// A folder named otherwise than its .toc (a download as Name-main) is told
// what the game needs; the wizard, which has no template tab, sends no one
// to it.
TEST(WorkspaceCheck, NoTocDetailSaysWhatTheFolderNeeds) {
    TempDir dir;
    write_file(dir / "WinTest-main" / "WinTest.toc", "## Interface: 110005\n");
    write_file(dir / "Plain" / "notes.txt", "");
    struct Case {
        std::string folder;
        bool offers_template;
        std::string detail;
    };
    // The first row passes true and still gets no template sentence, since renaming the folder is
    // what helps there. The two Plain rows differ only in offers_template, so the last sentence
    // depends on that flag alone.
    const Case cases[] = {
        {"WinTest-main", true,
         "The game loads an addon only when its folder and its .toc share a name, and 'WinTest-main' holds "
         "WinTest.toc: name the folder WinTest."},
        {"Plain", true,
         "There's no table-of-contents file at the root of Plain. Use \"New from template\" to scaffold an addon "
         "here."},
        {"Plain", false, "There's no table-of-contents file at the root of Plain."},
    };
    for (const Case& c : cases) {
        const WorkspaceCheck check = classify_workspace_folder((dir / c.folder).string(), std::nullopt, false);
        // The title is made from the folder's name and not from the .toc that lies in it:
        // WinTest-main gives "No WinTest-main.toc found".
        EXPECT_EQ(workspace_check_title(check), "No " + c.folder + ".toc found");
        EXPECT_EQ(workspace_check_detail(check, c.offers_template), c.detail) << c.folder;
    }
}

TEST(WorkspaceCheck, CountsLuaFilesDownToSixFolderLevels) {
    TempDir dir;
    fs::path deep = dir.path();
    // Pass 0 writes into the root and pass 6 into the sixth folder below it. After the loop "deep"
    // names a seventh level, so eight files exist in total and 7 are expected.
    for (int level = 0; level < 7; ++level) {
        write_file(deep / "a.lua", "");
        deep /= "d";
    }
    // Levels 0..6 hold one file each; the folder at depth 6 counts as an
    // entry only, so its file is not reached.
    write_file(deep / "a.lua", "");
    EXPECT_EQ(count_lua_files(dir.path()), 7u);
}

// The addon's own tests are no part of the addon the client loads.
TEST(WorkspaceCheck, LeavesTheTestsFolderOutOfTheLuaFiles) {
    TempDir dir;
    write_file(dir / "Core.lua", "");
    write_file(dir / "Libs" / "Lib.lua", "");
    write_file(dir / "skv_tests" / "core_test.lua", "");
    write_file(dir / "skv_tests" / "more" / "helpers.lua", "");
    // Only a skv_tests folder at the addon's root is left out. This one belongs to a library
    // inside Libs, so its file counts: Core.lua, Lib.lua and theirs.lua make 3.
    write_file(dir / "Libs" / "skv_tests" / "theirs.lua", "");
    EXPECT_EQ(count_lua_files(dir.path()), 3u);
}

TEST(WorkspaceCheck, AFolderLinkedIntoTheClientsAddOnsIsItsLiveFolder) {
    TempDir dir;
    const fs::path addons = dir / "Game" / "_retail_" / "Interface" / "AddOns";
    write_file(addons / "MyAddon" / "MyAddon.toc", "");
    // This overload throws on failure, so a system that refuses to create the link fails the test
    // at this line.
    fs::create_directory_symlink(addons, dir / "link");
    const std::string through_link = (dir / "link" / "MyAddon").string();
    // The text "link/MyAddon" holds no Interface/AddOns part, so the text rule alone misses it.
    // Only with the real AddOns folder to compare against is the link recognised, and then the
    // result is kind 1 although a matching MyAddon.toc is there.
    EXPECT_FALSE(names_live_addons_folder(through_link, std::nullopt));
    EXPECT_TRUE(names_live_addons_folder(through_link, addons));
    EXPECT_EQ(classify_workspace_folder(through_link, addons, false).index(), 1u);

    // A source folder outside AddOns that shares its name with an installed addon stays usable.
    // Only its title changes; the escaped bytes are the UTF-8 form of the middle dot.
    write_file(dir / "src" / "MyAddon" / "MyAddon.toc", "");
    const WorkspaceCheck source = classify_workspace_folder((dir / "src" / "MyAddon").string(), addons, false);
    EXPECT_EQ(workspace_check_title(source), "Found MyAddon.toc \xC2\xB7 overrides installed copy");
}

// The card says what the folder needs, as the command line does.
TEST(WorkspaceCard, NamesWhatAFolderWithoutAReadableAddonNeeds) {
    TempDir dir;
    write_file(dir / "Mine" / "Mine.toc", "## Title: Mine\n");
    write_file(dir / "WinTest-main" / "WinTest.toc", "## Title: WinTest\n");
    write_file(dir / "Plain" / "notes.txt", "");
    struct Case {
        std::string folder;
        shell::WorkspaceCardName name;
    };
    // The second text is a reason, filled only where a .toc exists under another name. Mine needs
    // none, and Plain has no .toc that could be named.
    const Case cases[] = {
        {"Mine", {"Mine", ""}},
        {"WinTest-main",
         {"No addon SKV can read",
          "The game loads an addon only when its folder and its .toc share a name, and 'WinTest-main' holds "
          "WinTest.toc: name the folder WinTest."}},
        {"Plain", {"No addon .toc in workspace", ""}},
    };
    for (const Case& c : cases) {
        // Each case builds a new App on its own folder, because the addons are found from the
        // workspace path given here. The App of one pass is destroyed before the next one uses the
        // same data folder.
        const std::unique_ptr<App> app = new_app_state(dir / "data", std::nullopt, (dir / c.folder).string());
        EXPECT_EQ(shell::workspace_card_name(*app, first_workspace_addon(*app)), c.name) << c.folder;
    }
}

}  // namespace
}  // namespace skv
