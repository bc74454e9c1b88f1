// The new-addon templates, the name rule and the writer, which stops at its
// first failure and leaves what it wrote before it.

#include "shell/new_addon_files.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

// Keeps the order of the files, so comparing the result checks the order as well as the names.
std::vector<std::string> paths_of(const std::vector<NewAddonFile>& files) {
    std::vector<std::string> paths;
    for (const NewAddonFile& file : files) paths.push_back(file.path);
    return paths;
}

TEST(NewAddonFiles, RaidNotesWithEventsAndBothOptionsIsFiveExactFiles) {
    // The last two arguments add the test file and .pkgmeta. With both false, as in the next test,
    // a template gives its own files alone.
    const std::vector<NewAddonFile> files =
        build_new_addon_files("RaidNotes", NewAddonTemplate::EventsAndSlashCommand, "120105", true, true);
    // The name appears in several forms: as typed in the title and the file names, with DB
    // appended for the saved variable, in capitals for the slash command's globals and in small
    // letters for the command itself. The .toc lists the two Lua files but not the test file. The
    // texts are compared whole, so a changed blank or line feed in a template has to be changed
    // here too.
    const std::vector<NewAddonFile> expected = {
        {"RaidNotes.toc",
         "## Interface: 120105\n## Title: RaidNotes\n## Version: 0.1.0\n## SavedVariables: RaidNotesDB\n\nCore.lua\n"
         "Commands.lua\n"},
        {"Core.lua",
         "local addonName, ns = ...\n\nlocal f = CreateFrame(\"Frame\")\nf:RegisterEvent(\"ADDON_LOADED\")\n"
         "f:SetScript(\"OnEvent\", function(self, event, name)\n  if name ~= addonName then return end\n"
         "  RaidNotesDB = RaidNotesDB or {}\n  print(addonName .. \" loaded\")\n"
         "  self:UnregisterEvent(\"ADDON_LOADED\")\nend)\n"},
        {"Commands.lua",
         "local addonName, ns = ...\n\nSLASH_RAIDNOTES1 = \"/raidnotes\"\nSlashCmdList.RAIDNOTES = function(msg)\n"
         "  local cmd = msg:match(\"^(%S*)\")\n  if cmd == \"reset\" then\n    RaidNotesDB = {}\n"
         "    print(addonName .. \": settings reset\")\n  else\n    print(addonName .. \": /raidnotes reset\")\n"
         "  end\nend\n"},
        {"skv_tests/RaidNotes_tests.lua",
         "-- Skarvel runs these (Tests panel, --run-tests); the client never loads skv_tests/.\n"
         "if not C_SKV then return end\n\nC_SKV.RegisterTest(\"RaidNotes is loaded\", function()\n"
         "  C_SKV.Assert(C_AddOns.IsAddOnLoaded(\"RaidNotes\"), \"RaidNotes should be loaded\")\nend)\n"},
        {".pkgmeta", "package-as: RaidNotes\n\nignore:\n  - skv_tests\n"},
    };
    EXPECT_EQ(files, expected);
}

TEST(NewAddonFiles, EachTemplateListsItsFiles) {
    struct Case {
        NewAddonTemplate kind;
        std::vector<std::string> paths;
    };
    const Case cases[] = {
        {NewAddonTemplate::Blank, {"Foo.toc", "Core.lua"}},
        {NewAddonTemplate::EventsAndSlashCommand, {"Foo.toc", "Core.lua", "Commands.lua"}},
        {NewAddonTemplate::Ace3Addon, {"Foo.toc", "Core.lua", "Libs/README.txt"}},
    };
    // The interface number has no part in the paths, so any text will do for it.
    for (const Case& c : cases) EXPECT_EQ(paths_of(build_new_addon_files("Foo", c.kind, "0", false, false)), c.paths);
    // The files are read by index: 0 is the .toc and 1 is Core.lua, in the order checked just
    // above.
    const auto ace = build_new_addon_files("RaidNotes", NewAddonTemplate::Ace3Addon, "1", false, false);
    EXPECT_NE(ace[0].text.find("## SavedVariables: RaidNotesDB\n## OptionalDeps: Ace3\n\nCore.lua\n"),
              std::string::npos);
    EXPECT_NE(ace[1].text.find("self:RegisterChatCommand(\"raidnotes\", \"OnSlash\")"), std::string::npos);
}

TEST(NewAddonFiles, NameRuleMessages) {
    const std::string letters32(32, 'a');
    // A blank name is refused without a message, while the other refusals give their reason. An
    // underscore is allowed, but not as the first character. Blanks around a name don't count
    // against it. The limit lies between 32 letters, which pass, and 33, which don't. The literal
    // with the two escaped bytes is split because the "d" after them is a hex digit and would be
    // read as part of the escape.
    const std::pair<std::string, AddonNameVerdict> cases[] = {
        {"", {false, std::nullopt}},
        {"   ", {false, std::nullopt}},
        {"1Addon", {false, "Must start with a letter"}},
        {"_Addon", {false, "Must start with a letter"}},
        {"My-Addon", {false, "Letters, digits and _ only \xE2\x80\x94 it becomes the folder, .toc and global prefix"}},
        {"My\xC3\x84" "ddon", {false, "Letters, digits and _ only \xE2\x80\x94 it becomes the folder, .toc and global prefix"}},
        {letters32 + "a", {false, "Keep it under 32 characters"}},
        {letters32, {true, std::nullopt}},
        {"  RaidNotes ", {true, std::nullopt}},
    };
    for (const auto& [name, verdict] : cases) EXPECT_EQ(validate_addon_name(name), verdict) << name;
}

TEST(NewAddonFiles, WritesIntoAMissingOrEmptyFolderOnly) {
    TempDir dir;
    const auto files = build_new_addon_files("MyAddon", NewAddonTemplate::Blank, "120105", true, true);
    // Neither "new" nor the folder in it exists yet, so the writer has to create the parents too.
    ASSERT_TRUE(write_new_addon_files(dir / "new" / "MyAddon", files));
    // Blank gives the .toc and Core.lua, then come the test file and .pkgmeta, which puts .pkgmeta
    // at index 3.
    EXPECT_EQ(read_file(dir / "new" / "MyAddon" / ".pkgmeta"), files[3].text);
    EXPECT_TRUE(fs::is_regular_file(dir / "new" / "MyAddon" / "skv_tests" / "MyAddon_tests.lua"));

    fs::create_directories(dir / "empty");
    EXPECT_TRUE(write_new_addon_files(dir / "empty", files));

    // One entry whose name starts with a dot is enough to make the folder count as not empty.
    write_file(dir / "hidden" / ".git", "");
    // A plain file at the target path is refused with the same message as a filled folder.
    write_file(dir / "file", "");
    for (const fs::path& taken : {dir / "hidden", dir / "file"}) {
        // The refusal comes back as an error value that starts with the path, so the caller can
        // show it as it is.
        auto written = write_new_addon_files(taken, files);
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error(), taken.string() + " already exists and isn't empty");
    }
}

TEST(NewAddonFiles, AFailedWriteLeavesTheFilesWrittenBeforeIt) {
    TempDir dir;
    // The third file's folder would be the first file: it fails after two
    // files were written.
    const std::vector<NewAddonFile> failing = {{"a.txt", "a\n"}, {"b.txt", "b\n"}, {"a.txt/c.txt", "c\n"}};
    const fs::path made = dir / "Made" / "MyAddon";
    auto written = write_new_addon_files(made, failing);
    ASSERT_FALSE(written);
    // rfind with position 0 matches at the very start or not at all, so this is a prefix check.
    // The text after the colon is left open.
    EXPECT_EQ(written.error().rfind((made / "a.txt" / "c.txt").string() + ": ", 0), 0u) << written.error();
    EXPECT_EQ(test::read_file(made / "a.txt"), "a\n");
    EXPECT_EQ(test::read_file(made / "b.txt"), "b\n");
    EXPECT_FALSE(fs::exists(made / "a.txt" / "c.txt"));
}

}  // namespace
}  // namespace skv
