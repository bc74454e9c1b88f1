/*
 * Checks the lookup and reading of files in a client's WTF folder: chat caches, CVars and
 * SavedVariables. Each test that needs files builds a small client tree in a TempFolder and passes
 * its root to the function under test. Much of what is checked is which file wins when several
 * qualify, by name match, modification time or folder order. Parsing is checked separately, with
 * texts that bend the expected layout.
 */
#include "skv/addon_loader/wtf_folder.h"

#include <gtest/gtest.h>

#include <chrono>

#include "temp_folder.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// Setting times explicitly keeps the order independent of how fast the files are written and how
// finely the file system stores times.
void set_time(const fs::path& path, int seconds_since_epoch) {
    fs::last_write_time(path, std::chrono::file_clock::from_sys(std::chrono::sys_seconds{} +
                                                                std::chrono::seconds(seconds_since_epoch)));
}

TEST(WtfFolder, NamesMatchIgnoringWhiteSpaceAndCase) {
    EXPECT_TRUE(names_match("Area 52", "Area52"));
    EXPECT_TRUE(names_match("Mary Jane", "maryjane"));
    EXPECT_TRUE(names_match("Ælfric", "ælfric"));
    EXPECT_TRUE(names_match("Argent\u00A0Dawn", "ArgentDawn"));
    EXPECT_TRUE(names_match("İstanbul", "i̇stanbul"));
    EXPECT_FALSE(names_match("Mary", "MaryJane"));
}

TEST(WtfFolder, FindsTheSimulatedCharactersFile) {
    TempFolder client;
    client.write("WTF/Account/ACCOUNT1/ArgentDawn/Other/chat-cache.txt", "other");
    fs::path mine = client.write("WTF/Account/ACCOUNT1/ArgentDawn/MaryJane/chat-cache.txt", "mine");
    client.write("WTF/Account/ACCOUNT2/ArgentDawn/MaryJane/chat-cache.txt", "second account");

    // The character exists under both accounts, and the file of the first account in folder order
    // is returned. No character has an AddOns.txt, so the next lookup finds nothing to fall back
    // to.
    EXPECT_EQ(find_character_file(client.path(), "Argent Dawn", "Mary Jane", "chat-cache.txt"), mine);
    EXPECT_EQ(find_character_file(client.path(), "Argent Dawn", "Mary Jane", "AddOns.txt"), std::nullopt);
}

TEST(WtfFolder, FallsBackToTheNewestFileAndTheLaterOnATie) {
    TempFolder client;
    fs::path a = client.write("WTF/Account/A/Realm/Alpha/chat-cache.txt");
    fs::path b = client.write("WTF/Account/A/Realm/Beta/chat-cache.txt");
    fs::path c = client.write("WTF/Account/A/Realm/Gamma/chat-cache.txt");
    set_time(a, 3000);
    set_time(b, 1000);
    set_time(c, 2000);
    // No realm or character matches, so modification time decides: 3000 beats 2000 and 1000. With
    // Gamma also at 3000 below, the tie goes to the later folder.
    EXPECT_EQ(find_character_file(client.path(), "Nowhere", "Nobody", "chat-cache.txt"), a);

    set_time(c, 3000);
    EXPECT_EQ(find_character_file(client.path(), "Nowhere", "Nobody", "chat-cache.txt"), c);
}

TEST(WtfFolder, SubFoldersSortByBytes) {
    TempFolder folder;
    folder.make_folder("abe");
    folder.make_folder("Zed");
    folder.write("file.txt");
    // Byte order puts "Zed" before "abe", as 'Z' is 0x5A and 'a' is 0x61. Plain files are left
    // out, and a missing folder gives an empty list instead of an error.
    auto folders = sorted_sub_folders(folder.path());
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0].filename(), "Zed");
    EXPECT_EQ(folders[1].filename(), "abe");
    EXPECT_TRUE(sorted_sub_folders(folder.path() / "missing").empty());
}

TEST(WtfFolder, ReadsSetLines) {
    TempFolder client;
    client.write("WTF/Config.wtf",
                 "SET uiScale \"0.64\"\r\n"
                 "SET empty \"\"\n"
                 "SET lone \"\n"
                 "set lower \"1\"\n"
                 "SET novalue\n"
                 "  SET spaced   value with words  \n"
                 "SET shared \"config\"\n");
    client.write("WTF/Account/A/config-cache.wtf", "SET shared \"account\"\n");

    auto cvars = read_install_cvars(client.path());
    // SET must be in capitals and needs a value, so "lower" and "novalue" are absent. Quotes are
    // removed only as a pair, which leaves the lone one in place. The account's config-cache.wtf
    // overrides Config.wtf for "shared".
    std::map<std::string, std::string> expected{{"uiScale", "0.64"}, {"empty", ""},
                                                {"lone", "\""},      {"spaced", "value with words"},
                                                {"shared", "account"}};
    EXPECT_EQ(cvars, expected);
    EXPECT_TRUE(read_install_cvars(client.path() / "nothing").empty());

    // A file that isn't UTF-8 contributes nothing.
    client.write("WTF/Account/B/config-cache.wtf", "SET shared \"\xff\"\n");
    EXPECT_EQ(read_install_cvars(client.path()).at("shared"), "account");
}

TEST(WtfFolder, FindsAccountSavedVariablesOnly) {
    TempFolder client;
    client.write("WTF/Account/A/Realm/Char/SavedVariables/MyAddon.lua");
    // A file below a realm and character is not an account file and is ignored. Account A's file
    // is created last and still wins, so folder order decides, not age.
    EXPECT_EQ(find_saved_variables_file(client.path(), "MyAddon"), std::nullopt);
    fs::path second = client.write("WTF/Account/B/SavedVariables/MyAddon.lua");
    EXPECT_EQ(find_saved_variables_file(client.path(), "MyAddon"), second);
    fs::path first = client.write("WTF/Account/A/SavedVariables/MyAddon.lua");
    EXPECT_EQ(find_saved_variables_file(client.path(), "MyAddon"), first);
}

TEST(WtfFolder, SplitsSavedVariablesAtBlankLines) {
    struct Case {
        std::string text;
        std::map<std::string, std::string> variables;
        std::size_t count;
    };
    // Blocks end at an empty line, and each must start with a name and an equals sign, so the one
    // opening with a comment is lost whole. The count is of accepted blocks: MyDB twice counts 2
    // but leaves one entry, the later. With CR LF line ends there are no two adjacent newlines, so
    // the text stays one block under its first name.
    const Case cases[] = {
        {"MyDB = {\n  [\"a\"] = 1,\n}\n\nMyOtherDB = nil\n",
         {{"MyDB", "MyDB = {\n  [\"a\"] = 1,\n}"}, {"MyOtherDB", "MyOtherDB = nil"}},
         2},
        {"-- comment\nMyDB = 1\n\nOther = 2\n", {{"Other", "Other = 2"}}, 1},
        {"MyDB = 1\n\nMyDB = 2\n", {{"MyDB", "MyDB = 2"}}, 2},
        {"MyDB = 1\r\n\r\nOther = 2\r\n", {{"MyDB", "MyDB = 1\r\n\r\nOther = 2"}}, 1},
        {"1abc = 1\n\nno assignment\n\n = 3\n\n\x1bLua = 1\n", {{"1abc", "1abc = 1"}}, 1},
        {"Über_Daten = true", {{"Über_Daten", "Über_Daten = true"}}, 1},
    };
    for (const Case& c : cases) {
        std::map<std::string, std::string> variables;
        EXPECT_EQ(split_saved_variables(variables, c.text), c.count) << c.text;
        EXPECT_EQ(variables, c.variables) << c.text;
    }
}

TEST(WtfFolder, ReadsSavedVariablesFilesAsDataAndRefusesHugeOnes) {
    TempFolder folder;
    fs::path file = folder.write("MyAddon.lua", "MyDB = { os.exit() }\n");
    std::map<std::string, std::string> variables;
    auto count = read_saved_variables_file(file, variables);
    ASSERT_TRUE(count) << count.error().text();
    EXPECT_EQ(*count, 1u);
    // The call inside the table is kept as text and never run; running it would end the test
    // program.
    EXPECT_EQ(variables.at("MyDB"), "MyDB = { os.exit() }");

    auto missing = read_saved_variables_file(folder.path() / "Missing.lua", variables);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, SavedVariablesFileError::Kind::Unreadable);

    // A sparse file: its size says too large before anything is read.
    fs::path huge = folder.write("Huge.lua");
    // One byte over the limit is enough to be refused.
    fs::resize_file(huge, kMaxSavedVariablesFileBytes + 1);
    auto refused = read_saved_variables_file(huge, variables);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, SavedVariablesFileError::Kind::TooLarge);
    EXPECT_EQ(refused.error().text(), "The SavedVariables file '" + huge.string() +
                                          "' is larger than 256 MB, so SKV doesn't read it.");
}

}  // namespace
}  // namespace skv
