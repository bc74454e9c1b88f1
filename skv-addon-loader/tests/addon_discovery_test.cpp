/*
 * Checks how addon folders and their .toc files are found, named and reported, by laying out small
 * folder trees in a temporary folder and comparing the results with whole expected values. The
 * first tests are tables run against single folders: which .toc a client reads, and the notices
 * for folders it can't load. The ScanFixture tests put an installed tree and a workspace side by
 * side and check the registry that one scan of both returns. The last ones load Blizzard .toc
 * files through an AddonFileSource, mainly FakeInstall, which needs no disk.
 */
#include "skv/addon_loader/addon_discovery.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "temp_folder.h"

namespace skv {
namespace {

namespace fs = std::filesystem;

// Gives a missing path a printable name, so a table row can expect "(none)" like any file name.
std::string file_name_of(const std::optional<fs::path>& path) { return path ? path->filename().string() : "(none)"; }

// Together the rows fix the order for Mainline: the _Standard file before the _Mainline one, and
// that before the plain one. Forever takes its own suffix over the plain name.
TEST(AddonDiscovery, PicksTheFlavourTocOfAFolder) {
    struct Case { std::vector<const char*> files; const char* folder; GameType game; const char* chosen; };
    // Each row lists the files put in the folder, the folder's name, the client and the file it
    // should read. Rows where the folder and the files differ in name, such as Foo with
    // Bar_Mainline.toc, show that a right suffix alone isn't enough.
    const Case cases[] = {
        {{"MyAddon_Mainline.toc", "MyAddon.toc"}, "MyAddon", GameType::Mainline, "MyAddon_Mainline.toc"},
        {{"MyAddon_Mainline.toc", "MyAddon.toc", "MyAddon_Forever.toc"}, "MyAddon", GameType::Forever,
         "MyAddon_Forever.toc"},
        {{"MyAddon_Standard.toc", "MyAddon_Mainline.toc"}, "MyAddon", GameType::Mainline, "MyAddon_Standard.toc"},
        // Another flavour's file, or one named otherwise than the folder, is not read.
        {{"MyAddon_Forever.toc"}, "MyAddon", GameType::Mainline, "(none)"},
        {{"X_TBC.toc", "X_Vanilla.toc"}, "X", GameType::Mainline, "(none)"},
        {{"Bar_Mainline.toc", "Bar_Standard.toc"}, "Foo", GameType::Mainline, "(none)"},
        {{"Bar_Mainline.toc", "Bar_Standard.toc"}, "Foo", GameType::Forever, "(none)"},
        {{"X.TOC"}, "Y", GameType::Mainline, "(none)"},
        // The base-name candidate X.toc finds X.TOC whatever the file system's case rule.
        {{"X.TOC"}, "X", GameType::Mainline, "X.TOC"},
        {{"myaddon_mainline.toc", "MyAddon.toc"}, "MyAddon", GameType::Mainline, "myaddon_mainline.toc"},
        {{"Zed.toc", "Ab.toc"}, "Foo", GameType::Mainline, "(none)"},
        {{"readme.txt"}, "Foo", GameType::Mainline, "(none)"},
    };
    for (const Case& c : cases) {
        // A new temporary folder per row: the rows reuse folder names such as MyAddon, and files
        // left from one would change the choice in the next.
        testing::TempFolder temp;
        for (const char* file : c.files) temp.write(std::string(c.folder) + "/" + file, "## Title: T");
        // The writes above have already created the folder; the call is made for its path.
        fs::path folder = temp.make_folder(c.folder);
        // The message prints files[0], so a row must list at least one file, even when it is only
        // a readme.
        EXPECT_EQ(file_name_of(find_flavour_toc(folder, c.game)), c.chosen) << c.folder << " " << c.files[0];
    }
}

// A repository downloaded as Name-main holds Name.toc: the game would load it
// only from a folder named Name, which the notice names.
TEST(AddonDiscovery, MisnamedFolderNoticeNamesTheTocAndTheFolderItNeeds) {
    struct Case { std::vector<const char*> files; const char* folder; GameType game; const char* notice; };
    // The expected notice is the full text. The name it proposes is the .toc name without the
    // client's suffix: Raid_Mainline.toc asks for Raid. Raid_Forever.toc lies beside it but isn't
    // mentioned, as Mainline doesn't read it.
    const Case cases[] = {
        {{"WinTest.toc", "main.lua"}, "WinTest-main", GameType::Mainline,
         "the game loads an addon only when its folder and its .toc share a name, and 'WinTest-main' holds "
         "WinTest.toc: name the folder WinTest"},
        {{"Raid_Mainline.toc", "Raid_Forever.toc"}, "raid-1.2", GameType::Mainline,
         "the game loads an addon only when its folder and its .toc share a name, and 'raid-1.2' holds "
         "Raid_Mainline.toc: name the folder Raid"},
        // Only another flavour's file: no name would make the client read it.
        {{"Raid_Forever.toc"}, "raid-1.2", GameType::Mainline, ""},
        {{"Raid_Standard.toc"}, "raid-1.2", GameType::Forever, ""},
        {{"WinTest.toc"}, "WinTest", GameType::Mainline, ""},
        {{"readme.txt"}, "Docs", GameType::Mainline, ""},
    };
    for (const Case& c : cases) {
        testing::TempFolder temp;
        for (const char* file : c.files) temp.write(std::string(c.folder) + "/" + file, "## Title: T");
        const fs::path folder = temp.make_folder(c.folder);
        // No notice at all becomes "", which is how the rows write that none is expected.
        EXPECT_EQ(misnamed_addon_folder_notice(folder, c.game).value_or(""), c.notice) << c.folder;
    }
}

// A checkout named after its repository is packaged under the name the
// game loads it by: the shortest of its .toc names without a client's
// suffix; a folder named as one of its .toc files keeps its own name.
TEST(AddonDiscovery, AddonNameFromTocsIsTheShortestTocNameWithoutItsSuffix) {
    struct Case { std::vector<const char*> files; const char* folder; const char* name; };
    // MyAddon-BCC.toc shows that a suffix may follow a dash as well as an underscore. _Options is
    // no client's suffix, so MyAddon_Options stays a longer name and loses to MyAddon. Zed and Abc
    // are equally long; the two rows that write them in opposite order both expect Abc, so the
    // order of creation must not decide.
    const Case cases[] = {
        {{"MyAddon.toc", "Core.lua"}, "my-addon", "MyAddon"},
        {{"MyAddon_Mainline.toc", "MyAddon_Vanilla.toc"}, "my-addon", "MyAddon"},
        {{"MyAddon_Cata.toc", "MyAddon-BCC.toc"}, "my-addon", "MyAddon"},
        {{"MyAddon.toc", "MyAddon_Options.toc"}, "my-addon", "MyAddon"},
        {{"Zed.toc", "Abc.toc"}, "repo", "Abc"},
        {{"Abc.toc", "Zed.toc"}, "repo", "Abc"},
        // Named as one of its .toc files (any client's, any letter case): its own name stands.
        {{"Named.toc", "N.toc"}, "Named", ""},
        {{"named_Vanilla.toc"}, "Named", ""},
        {{"readme.txt"}, "Docs", ""},
    };
    for (const Case& c : cases) {
        testing::TempFolder temp;
        for (const char* file : c.files) temp.write(std::string(c.folder) + "/" + file, "## Title: T");
        const fs::path folder = temp.make_folder(c.folder);
        EXPECT_EQ(addon_name_from_tocs(folder).value_or(""), c.name) << c.folder << " " << c.files[0];
    }
}

// An addon, or a repository of addons, with .toc files only for the Classic
// clients is no addon for this client under any folder name: the notice
// names the clients its .toc files are for, where the misnamed-folder
// notice would have the folder renamed after one of them.
TEST(AddonDiscovery, OtherClientsTocNoticeNamesTheClientsTheTocFilesAreFor) {
    // Here files are relative to the temporary folder, not to the folder under test, so that a row
    // can lay out a repository with addon folders inside. Each row gives the expected text of both
    // notices, and at most one of them is not empty.
    struct Case {
        std::vector<const char*> files;
        const char* folder;
        GameType game;
        const char* misnamed;
        const char* notice;
    };
    // In the Repo row each client is named once and Docs, which has no .toc, isn't named. In the
    // row with Core and Old a single .toc that this client reads is enough to silence the notice
    // for the whole repository.
    const Case cases[] = {
        {{"WeakAuras/WeakAuras_Cata.toc", "WeakAuras/WeakAuras_Vanilla.toc"}, "WeakAuras", GameType::Mainline, "",
         "'WeakAuras' holds only other clients' .toc files, WeakAuras_Cata.toc (Cataclysm Classic), "
         "WeakAuras_Vanilla.toc (Classic Era); this client reads WeakAuras_Standard.toc, WeakAuras_Mainline.toc "
         "or WeakAuras.toc"},
        {{"Repo/WeakAuras/WeakAuras_Cata.toc", "Repo/WeakAuras/WeakAuras_Mists.toc",
          "Repo/WeakAurasOptions/WeakAurasOptions_TBC.toc", "Repo/Docs/readme.txt"},
         "Repo", GameType::Mainline, "",
         "the .toc files of its folders (WeakAuras, WeakAurasOptions) are all for other clients: Burning Crusade "
         "Classic (_TBC), Cataclysm Classic (_Cata), Mists of Pandaria Classic (_Mists)"},
        {{"Raid/Raid_Forever.toc"}, "Raid", GameType::Mainline, "",
         "'Raid' holds only other clients' .toc files, Raid_Forever.toc (the Forever client); this client reads "
         "Raid_Standard.toc, Raid_Mainline.toc or Raid.toc"},
        // A folder that holds one the client reads is told its name instead.
        {{"dl/Raid_Wrath.toc", "dl/Raid.toc"}, "dl", GameType::Mainline,
         "the game loads an addon only when its folder and its .toc share a name, and 'dl' holds Raid.toc: name the "
         "folder Raid",
         ""},
        {{"Repo/Core/Core.toc", "Repo/Old/Old_Cata.toc"}, "Repo", GameType::Mainline, "", ""},
        {{"Empty/readme.txt"}, "Empty", GameType::Mainline, "", ""},
    };
    for (const Case& c : cases) {
        testing::TempFolder temp;
        for (const char* file : c.files) temp.write(file, "## Title: T");
        const fs::path folder = temp.path() / c.folder;
        // Both functions get the same folder, which shows that the two notices don't appear
        // together.
        EXPECT_EQ(misnamed_addon_folder_notice(folder, c.game).value_or(""), c.misnamed) << c.folder;
        EXPECT_EQ(other_clients_toc_notice(folder, c.game).value_or(""), c.notice) << c.folder;
    }
}

// Covers the edges of the lookup: a folder that doesn't exist, a path with a trailing slash, an
// empty folder, and folders that are themselves named like .toc files.
TEST(AddonDiscovery, FolderWithoutTocOrReadableListingHasNone) {
    testing::TempFolder temp;
    EXPECT_EQ(find_flavour_toc(temp.path() / "Missing", GameType::Mainline), std::nullopt);
    temp.write("Slash/Slash.toc");
    // The filename() of a path that ends in a slash is empty, so the folder's name has to be found
    // another way for Slash.toc to match.
    EXPECT_EQ(file_name_of(find_flavour_toc(temp.path().string() + "/Slash/", GameType::Mainline)), "Slash.toc");
    EXPECT_EQ(find_flavour_toc(temp.make_folder("Empty"), GameType::Mainline), std::nullopt);
    // Both entries of Dirs are folders whose names end in .toc. The lookups go by name and return
    // them; that such an entry can't be read shows only when it is opened, as the scan tests below
    // check.
    temp.make_folder("Dirs/Dirs.toc");
    temp.write("Dirs/sub.toc/x");
    std::vector<fs::path> tocs = toc_files_in(temp.path() / "Dirs");
    EXPECT_EQ(tocs.size(), 2u);
    EXPECT_EQ(find_toc_for_base(temp.path() / "Dirs", "Dirs", GameType::Mainline), temp.path() / "Dirs" / "Dirs.toc");
}

// Gives each test its own temporary folder with two places in it, AddOns for the installed addons
// and Work for the workspace. Neither exists until a test adds something below it, so a test can
// leave one out.
class ScanFixture : public ::testing::Test {
protected:
    fs::path client() const { return temp.path() / "AddOns"; }
    fs::path workspace() const { return temp.path() / "Work"; }
    // The path is relative to the temporary folder, so it must begin with AddOns/ or Work/ to be
    // seen through client() or workspace(). The default text is a minimal .toc with a title.
    void add(const std::string& relative, std::string_view text = "## Title: T") { temp.write(relative, text); }

    testing::TempFolder temp;
};

// Of the seven entries three become addons. MyLib is in both places and the workspace's copy wins;
// Other and Fresh are in one each. NoToc has no .toc, Broken has a folder in its place and
// loose.lua is no folder.
TEST_F(ScanFixture, ScansInstalledAndWorkspaceAddons) {
    add("AddOns/MyLib/MyLib.toc");
    add("AddOns/Other/Other_Mainline.toc", "## DefaultState: disabled");
    add("AddOns/NoToc/readme.txt");
    add("Work/MyLib/MyLib.toc", "## Title: Mine");
    add("Work/Fresh/Fresh.toc");
    // A folder where its .toc should be: no addon.
    add("Work/Broken/Broken.toc/inside.txt");
    add("Work/loose.lua");
    auto registry = scan_installed_addons(client(), workspace(), GameType::Mainline);
    ASSERT_TRUE(registry.has_value());
    ASSERT_EQ(registry->addons.size(), 3u);
    // The title "Mine" proves that the workspace's .toc was read, and not merely that the origin
    // was changed.
    const AddonEntry& lib = registry->addons.at("MyLib");
    EXPECT_EQ(lib.origin, AddonOrigin::WorkspaceOverride);
    EXPECT_EQ(lib.title, "Mine");
    EXPECT_TRUE(lib.enabled);
    EXPECT_EQ(registry->addons.at("Fresh").origin, AddonOrigin::Workspace);
    const AddonEntry& other = registry->addons.at("Other");
    EXPECT_EQ(other.origin, AddonOrigin::Installed);
    // DefaultState: disabled clears both flags, while load_state stays unset.
    EXPECT_FALSE(other.enabled);
    EXPECT_FALSE(other.default_enabled);
    EXPECT_FALSE(other.load_state.has_value());
    // The installed copy isn't lost silently: its name is kept in this list.
    EXPECT_EQ(registry->overridden_installed, std::vector<std::string>{"MyLib"});
    EXPECT_EQ(registry->install_source, nullptr);
    // MyLib and Fresh count; Other is registered but disabled.
    EXPECT_EQ(count_enabled_addons(*registry), 2u);
}

// Where the file system ignores case, a workspace typed in another case
// than its folder still names the addon as the folder stands on disk; a
// file system that keeps case finds no such folder, so has no such case.
TEST_F(ScanFixture, AWorkspaceTypedInAnotherCaseIsNamedAsOnDisk) {
    // Two kinds of workspace: Edge is an addon itself, so its name comes from the workspace
    // folder; Parent only holds addons, so the name comes from the folder below it.
    add("Edge/Edge.toc", "## Title: E");
    add("Parent/Child/Child.toc");
    // Asks the file system itself, since the case rule can differ between volumes of one platform.
    if (!fs::exists(temp.path() / "EDGE")) GTEST_SKIP() << "This file system keeps the case of names.";
    auto registry = scan_installed_addons(std::nullopt, temp.path() / "EDGE", GameType::Mainline);
    ASSERT_TRUE(registry.has_value());
    ASSERT_EQ(registry->addons.size(), 1u);
    // The key must be the spelling on disk, not the "EDGE" that was passed in.
    EXPECT_EQ(registry->addons.begin()->first, "Edge");
    EXPECT_EQ(registry->addons.begin()->second.title, "E");

    auto parent = scan_installed_addons(std::nullopt, temp.path() / "pARENT", GameType::Mainline);
    ASSERT_TRUE(parent.has_value());
    ASSERT_EQ(parent->addons.size(), 1u);
    // The name is that of the listed subfolder, which the case of the typed parent doesn't touch.
    EXPECT_EQ(parent->addons.begin()->first, "Child");
}

// Windows' C runtime once listed no folder whose path ran past 260
// characters, so a workspace there held no addon and its tests none.
TEST_F(ScanFixture, AWorkspacePastTwoHundredAndSixtyCharactersIsListed) {
    // Two names of 120 characters, since a single one that long would break the usual limit for
    // one name. With "Deep/" and "/Work" they make 120 + 1 + 120 + 10 = 251 characters, and the
    // temporary folder's own path brings the total past 260.
    const std::string deep = std::string(120, 'd') + "/" + std::string(120, 'e');
    add("Deep/" + deep + "/Work/Edge/Edge.toc", "## Title: E");
    add("Deep/" + deep + "/Work/Edge/skv_tests/a_test.lua", "");
    const fs::path work = temp.path() / "Deep" / std::string(120, 'd') / std::string(120, 'e') / "Work";
    // Guards the premise: with a very short temporary path the rest would pass without testing a
    // long one.
    ASSERT_GT(work.native().size(), 260u);
    auto registry = scan_installed_addons(std::nullopt, work, GameType::Mainline);
    ASSERT_TRUE(registry.has_value());
    ASSERT_EQ(registry->addons.size(), 1u);
    EXPECT_EQ(registry->addons.begin()->first, "Edge");
    std::vector<std::string> tests;
    // Lists the folder with the standard library directly, so the test also covers listing outside
    // the scan. The constructor throws if the folder can't be opened, which fails the test.
    for (const auto& entry : fs::directory_iterator(work / "Edge" / "skv_tests")) {
        tests.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(tests, std::vector<std::string>{"a_test.lua"});
}

// Work/Work.toc makes the workspace itself the addon. Its subfolders are then part of that addon,
// so Sub isn't registered although it has a fitting .toc.
TEST_F(ScanFixture, WorkspaceThatIsOneAddon) {
    add("AddOns/Work/Work.toc");
    add("Work/Work.toc", "## Title: Root");
    add("Work/Sub/Sub.toc");
    auto registry = scan_installed_addons(client(), workspace(), GameType::Mainline);
    ASSERT_TRUE(registry.has_value());
    ASSERT_EQ(registry->addons.size(), 1u);
    // The origin is plain Workspace even though an installed Work is replaced; a replaced addon in
    // a subfolder of the workspace, as in the scan test above, gets WorkspaceOverride. The
    // replaced name is recorded in both cases.
    EXPECT_EQ(registry->addons.at("Work").origin, AddonOrigin::Workspace);
    EXPECT_EQ(registry->addons.at("Work").title, "Root");
    EXPECT_TRUE(registry->addons.at("Work").enabled);
    EXPECT_EQ(registry->overridden_installed, std::vector<std::string>{"Work"});
}

// Only X is reported as skipped. Mine also holds another client's file, but has one that Mainline
// reads, and Notes has no .toc at all, so it never looked like an addon.
TEST_F(ScanFixture, FolderWithOnlyAnotherFlavoursTocIsSkippedAndNamed) {
    add("AddOns/X/X_TBC.toc");
    add("AddOns/X/X_Vanilla.toc");
    add("Work/Mine/Mine_Mainline.toc");
    add("Work/Mine/Mine_Wrath.toc");
    add("Work/Notes/readme.txt");
    auto registry = scan_installed_addons(client(), workspace(), GameType::Mainline);
    ASSERT_TRUE(registry.has_value());
    ASSERT_EQ(registry->addons.size(), 1u);
    EXPECT_EQ(registry->addons.begin()->first, "Mine");
    ASSERT_EQ(registry->skipped_folders.size(), 1u);
    const SkippedAddonFolder& skipped = registry->skipped_folders[0];
    EXPECT_EQ(skipped.folder, client() / "X");
    // A directory listing has no guaranteed order, so this comparison relies on the names being
    // sorted. The parentheses keep the macro from splitting the braced list at its comma.
    EXPECT_EQ(skipped.toc_files, (std::vector<std::string>{"X_TBC.toc", "X_Vanilla.toc"}));
    EXPECT_EQ(skipped_folder_notice(skipped, GameType::Mainline),
              "Skipped the folder '" + (client() / "X").string() +
                  "': the client reads only X_Standard.toc, X_Mainline.toc or X.toc from it, and it holds "
                  "X_TBC.toc, X_Vanilla.toc.");
}

// A skipped folder holding a .toc of an addon loaded from another folder is
// named as a copy of it, with the folder loaded; letter case and flavour
// suffixes aside, as the client finds them.
TEST_F(ScanFixture, NamesTheCopiesOfALoadedAddon) {
    // Mine is the one loaded. Mine-main holds a .toc of the same name, and "Mine backup" one that
    // matches once case and suffix are set aside. Stray holds Other.toc, and no addon named Other
    // is loaded, so it gets no notice. AddOns is never created, which the scan accepts.
    add("Work/Mine/Mine.toc");
    add("Work/Mine-main/Mine.toc");
    add("Work/Mine backup/mine_Mainline.toc");
    add("Work/Stray/Other.toc");
    auto registry = scan_installed_addons(client(), workspace(), GameType::Mainline);
    ASSERT_TRUE(registry.has_value());
    const std::string loaded = "SKV loads the one in '" + (workspace() / "Mine").string() + "'.";
    std::vector<std::string> notices = addon_copy_notices(*registry);
    // Sorting makes the comparison independent of the order in which folders were listed. A space
    // sorts before a dash, so "Mine backup" comes first.
    std::sort(notices.begin(), notices.end());
    EXPECT_EQ(notices, (std::vector<std::string>{
                           "'" + (workspace() / "Mine backup").string() + "' holds another copy of Mine: " + loaded,
                           "'" + (workspace() / "Mine-main").string() + "' holds another copy of Mine: " + loaded,
                       }));
}

// A folder that doesn't exist is treated like one that wasn't given: the scan succeeds with what
// the other one holds, and with neither it returns an empty registry.
TEST_F(ScanFixture, MissingFoldersArePassedOver) {
    add("AddOns/A/A.toc");
    add("Work/B/B.toc");
    // Forever finds A through its plain A.toc, the name both clients accept.
    auto installed_only = scan_installed_addons(client(), temp.path() / "NoWork", GameType::Forever);
    ASSERT_TRUE(installed_only.has_value());
    EXPECT_EQ(installed_only->addons.size(), 1u);
    EXPECT_EQ(installed_only->game, GameType::Forever);
    auto workspace_only = scan_installed_addons(temp.path() / "NoClient", workspace(), GameType::Mainline);
    ASSERT_TRUE(workspace_only.has_value());
    EXPECT_EQ(workspace_only->addons.count("B"), 1u);
    auto neither = scan_installed_addons(std::nullopt, std::nullopt, GameType::Mainline);
    ASSERT_TRUE(neither.has_value());
    EXPECT_TRUE(neither->addons.empty());
}

// The counterpart to the missing folders: something that exists but can't be read as expected ends
// the scan with an Io error instead of an empty result.
TEST_F(ScanFixture, UnlistableFolderOrUnreadableRootTocIsAnError) {
    // Creates AddOns as a file, so the path exists but can't be listed as a folder.
    add("AddOns", "a file, not a folder");
    auto listing = scan_installed_addons(client(), std::nullopt, GameType::Mainline);
    ASSERT_FALSE(listing.has_value());
    EXPECT_EQ(listing.error().kind, AddonLoaderError::Kind::Io);

    // A folder where the .toc should be can't be read as one.
    add("Work/Work.toc/inside.txt", "");
    auto root_toc = scan_installed_addons(std::nullopt, workspace(), GameType::Mainline);
    // Here the unreadable .toc belongs to the workspace itself and is an error; the same fault in
    // a subfolder, like Broken above, only leaves that folder out. The assertion comes first
    // because error() may be read only when there is no value.
    ASSERT_FALSE(root_toc.has_value());
    EXPECT_EQ(root_toc.error().kind, AddonLoaderError::Kind::Io) << root_toc.error().text();
}

// An install source over a fixed set of files.
class FakeInstall final : public AddonFileSource {
public:
    FakeInstall(std::map<std::string, std::string> files, GameType game, bool beta_or_ptr)
        : files_(std::move(files)), game_(game), beta_or_ptr_(beta_or_ptr) {}
    std::string debug_description() const override { return "FakeInstall"; }
    fs::path resolve(const fs::path& root, std::string_view relative) const override {
        // Resolves by joining alone, with no folding of case, so a lookup succeeds only with the
        // exact spelling of a key in files_.
        return normalising_join(root, relative);
    }
    std::optional<std::string> read_text(const fs::path& path) const override {
        // generic_string() uses forward slashes on every platform, so the keys can be written one
        // way and still match on Windows.
        auto found = files_.find(path.generic_string());
        if (found == files_.end()) return std::nullopt;
        return found->second;
    }
    bool exists(const fs::path& path) const override { return files_.contains(path.generic_string()); }
    GameType game_type() const override { return game_; }
    bool is_beta_or_ptr() const override { return beta_or_ptr_; }

private:
    std::map<std::string, std::string> files_;
    GameType game_;
    bool beta_or_ptr_;
};

TEST(AddonDiscovery, ReadsBlizzardTocsFromTheInstall) {
    // Blizzard_A has three .toc files with different titles, so the title tells which was read.
    // Blizzard_Beta and Blizzard_Glue have one each, with a line that limits where they load.
    std::map<std::string, std::string> files = {
        {"Interface/AddOns/Blizzard_A/Blizzard_A.toc", "## Title: Plain\nA.lua"},
        {"Interface/AddOns/Blizzard_A/Blizzard_A_Mainline.toc", "## Title: Mainline\nA.lua"},
        {"Interface/AddOns/Blizzard_A/Blizzard_A_Camelot.toc", "## Title: Camelot"},
        {"Interface/AddOns/Blizzard_Beta/Blizzard_Beta.toc", "## OnlyBetaAndPTR: 1"},
        {"Interface/AddOns/Blizzard_Glue/Blizzard_Glue.toc", "## AllowLoad: Glue"},
    };
    FakeInstall retail(files, GameType::Mainline, false);
    auto a = load_blizzard_toc(retail, "Blizzard_A");
    ASSERT_TRUE(a.has_value());
    // The _Mainline file wins over the plain one, as it does for an addon folder on disk.
    EXPECT_EQ(a->title, "Mainline");
    EXPECT_EQ(a->name, "Blizzard_A");
    EXPECT_EQ(a->origin, AddonOrigin::Blizzard);
    EXPECT_TRUE(a->enabled);
    // Paths stay relative to the install's root and carry the chosen file's name, not the plain
    // one's.
    EXPECT_EQ(a->toc_path, "Interface/AddOns/Blizzard_A/Blizzard_A_Mainline.toc");
    EXPECT_EQ(a->folder, "Interface/AddOns/Blizzard_A");
    EXPECT_EQ(a->files, std::vector<std::string>{"A.lua"});

    FakeInstall forever(files, GameType::Forever, false);
    // For Blizzard's own addons Forever reads the _Camelot file, where the addon folders in the
    // tests above use _Forever.
    EXPECT_EQ(load_blizzard_toc(forever, "Blizzard_A")->title, "Camelot");

    // A restricted addon is still returned, only disabled and with allow_load false, so callers
    // can tell it from Blizzard_Missing, which gives no entry.
    EXPECT_FALSE(load_blizzard_toc(retail, "Blizzard_Beta")->enabled);
    EXPECT_FALSE(load_blizzard_toc(retail, "Blizzard_Beta")->allow_load);
    // Differs from retail only in the beta flag. That flag enables Blizzard_Beta but changes
    // nothing for Blizzard_Glue, which is limited by its AllowLoad line.
    FakeInstall beta(files, GameType::Mainline, true);
    EXPECT_TRUE(load_blizzard_toc(beta, "Blizzard_Beta")->enabled);
    EXPECT_FALSE(load_blizzard_toc(beta, "Blizzard_Glue")->enabled);
    EXPECT_EQ(load_blizzard_toc(retail, "Blizzard_Missing"), std::nullopt);
}

TEST(AddonDiscovery, BlizzardNamesStayInsideTheAddOnsFolder) {
    // The fake does hold Interface/Secret/Secret.toc, the folder that "../Secret" leads to from
    // Interface/AddOns, so the names below point at something that is there and must still be
    // refused.
    FakeInstall install({{"Interface/Secret/Secret.toc", "## Title: S"}, {"Interface/AddOns/A.toc", "x"}},
                        GameType::Mainline,
                        false);
    // Covers climbing directly, climbing after a step down, a backslash as separator, and names
    // that stand for no folder of their own: empty, "." and "..".
    for (const char* name : {"../Secret", "..", "", ".", "A/../../Secret", "..\\Secret"}) {
        EXPECT_EQ(load_blizzard_toc(install, name), std::nullopt) << name;
    }
}

TEST(AddonDiscovery, BlizzardTocThroughFolderSourceIgnoresCase) {
    testing::TempFolder temp;
    // The names on disk are all lower-case, while the lookup asks for Blizzard_X below
    // Interface/AddOns. Where the file system keeps case, only a source that ignores it finds the
    // file.
    temp.write("interface/addons/blizzard_x/blizzard_x.toc", "## Title: Found");
    std::filesystem::path previous = std::filesystem::current_path();
    // The lookup uses the relative path Interface/AddOns, so the temporary folder has to be the
    // current one while it runs.
    std::filesystem::current_path(temp.path());
    CaseInsensitivePaths paths;
    auto entry = load_blizzard_toc(paths, "Blizzard_X");
    // Restored before the first assertion: ASSERT_TRUE leaves the function when it fails, and the
    // current folder is shared by the whole process, later tests included.
    std::filesystem::current_path(previous);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->title, "Found");
}

}  // namespace
}  // namespace skv
