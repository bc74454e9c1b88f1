/*
 * Runs the saving, listing and loading of world states as JSON files against real files on disk. A
 * profile name is reduced to a file stem, and a save writes that stem plus `.json` in the folder
 * it is given. Loading turns a name back into a file, then parses the text into one world state or
 * returns an error with a kind and a full message. The fixture gives a test its own root under the
 * system's temporary folder, so tests share no files.
 */
#include "skv/core/scenario_profiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "skv/core/json_value.h"
#include "skv/core/utf8_path.h"

namespace skv {
namespace {

namespace fs = std::filesystem;

class ScenarioProfiles : public ::testing::Test {
protected:
    // The profiles folder is named here but not created. Tests can therefore see a save make it,
    // or put a plain file in its way first.
    void SetUp() override {
        std::random_device random;
        root_ = fs::temp_directory_path() / ("skv_profiles_" + std::to_string(random()));
        fs::create_directories(root_);
        folder_ = root_ / "data" / "profiles";
    }
    // The overload with an error code does not throw, so a file that cannot be removed leaves a
    // stray folder behind rather than an exception in the teardown.
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // Binary mode keeps `\r\n` and broken bytes as given on Windows too. The stream is a
    // temporary, closed at the end of its statement, so the bytes are written out before a test
    // reads the file.
    static void write_file(const fs::path& path, std::string_view bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string read_file(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path root_;
    fs::path folder_;
};

TEST(ProfileFileStem, KeepsLettersDigitsHyphensAndUnderscores) {
    struct Case { std::string name; std::string stem; };
    // Letters and numbers of other scripts stay, while spaces, dots, slashes and colons go, so no
    // folder part survives: `..\C:\boss` gives `Cboss`. When nothing is left the stem is
    // `custom_profile`. Literals such as `"\x9C" "ber"` are split because a hex escape would take
    // the following `be` as further digits.
    const Case cases[] = {
        {"My Raid: Test #1", "MyRaidTest1"},
        {"../boss", "boss"},
        {"..\\C:\\boss", "Cboss"},
        {"\xC3\x9C" "ber-Boss_2", "\xC3\x9C" "ber-Boss_2"},
        {"\xE6\x97\xA5\xE6\x9C\xAC \xD9\xA3\xE2\x85\xA2\xC2\xBD", "\xE6\x97\xA5\xE6\x9C\xAC\xD9\xA3\xE2\x85\xA2\xC2\xBD"},
        {"wave.final", "wavefinal"},
        {"", "custom_profile"},
        {"   ", "custom_profile"},
        {"!!!", "custom_profile"},
        {"\x01\xFF\xE2\x82\xAC", "custom_profile"},  // a control character, a stray byte, the euro sign
    };
    for (const Case& c : cases) EXPECT_EQ(profile_file_stem(c.name), c.stem) << c.name;
}

TEST_F(ScenarioProfiles, SavesIntoANewFolderAndLoadsBack) {
    EngineWorldState world = default_engine_world_state();
    world.money_copper = 12345;
    world.fake_players = {new_fake_player("Ana", "Stone Vale", "PRIEST")};
    auto path = save_scenario_profile(world, folder_, "My Raid: Test #1");
    ASSERT_TRUE(path) << path.error().text();
    EXPECT_EQ(*path, folder_ / "MyRaidTest1.json");
    std::string text = read_file(*path);
    EXPECT_EQ(text, engine_world_state_json(world));
    // The text ends at the closing brace with no newline after it.
    EXPECT_TRUE(text.ends_with("\"character\": null\n}"));

    // These names lose their spaces and punctuation to the same stem, `MyRaidTest1`, so they open
    // the one saved file.
    for (const char* name : {"My Raid: Test #1", "MyRaidTest1", "My Raid Test 1"}) {
        auto loaded = load_scenario_profile(folder_, name);
        ASSERT_TRUE(loaded) << loaded.error().text();
        EXPECT_EQ(*loaded, world) << name;
    }
    // Nothing but the profile is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

// Both names reduce to `ab`, so the second save replaces the first without an error, and loading
// `a b` returns the 2 that was saved under `ab`.
TEST_F(ScenarioProfiles, NamesWithOneStemShareOneFile) {
    EngineWorldState first;
    first.money_copper = 1;
    EngineWorldState second;
    second.money_copper = 2;
    ASSERT_TRUE(save_scenario_profile(first, folder_, "a b"));
    ASSERT_TRUE(save_scenario_profile(second, folder_, "ab"));
    EXPECT_EQ(list_scenario_profiles_at(folder_), std::vector<std::string>{"ab"});
    EXPECT_EQ(load_scenario_profile(folder_, "a b")->money_copper, 2u);
}

TEST_F(ScenarioProfiles, FailedSaveKeepsTheEarlierFile) {
    EngineWorldState first;
    first.money_copper = 1;
    ASSERT_TRUE(save_scenario_profile(first, folder_, "Raid"));
    std::string before = read_file(folder_ / "Raid.json");
    // A folder where the temporary file must go makes the write fail.
    fs::create_directories(folder_ / ".Raid.json.tmp");
    EngineWorldState second;
    second.money_copper = 2;
    auto failed = save_scenario_profile(second, folder_, "Raid");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, ProfileErrorKind::Write);
    // Finding the prefix at position 0 is a "starts with" test. What follows it is left open,
    // since the system's own wording differs between platforms.
    EXPECT_EQ(failed.error().text().rfind("Could not write the scenario profile '" + (folder_ / "Raid.json").string() +
                                              "': ",
                                          0),
              0u)
        << failed.error().text();
    EXPECT_EQ(read_file(folder_ / "Raid.json"), before);
    EXPECT_EQ(load_scenario_profile(folder_, "Raid")->money_copper, 1u);
    // Cleaning up after the failure must not remove what was there before the save.
    EXPECT_TRUE(fs::is_directory(folder_ / ".Raid.json.tmp"));
}

TEST_F(ScenarioProfiles, SaveReportsAFolderThatCannotBeMade) {
    // `data` is now a regular file, so `data/profiles` cannot be created below it.
    write_file(root_ / "data", "a file where the data folder should be");
    auto failed = save_scenario_profile(EngineWorldState{}, folder_, "Raid");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, ProfileErrorKind::CreateFolder);
    EXPECT_NE(failed.error().text().find("'" + folder_.string() + "'"), std::string::npos);
}

TEST_F(ScenarioProfiles, ListsJsonFileStemsInByteOrder) {
    // The extension must be exactly `.json`, in lower case, and just that last part is cut:
    // `wave.final.json` is listed as `wave.final`. A file called `.json` has no extension in
    // std::filesystem's terms. The directory made below is passed over as well.
    for (const char* name : {"b.json", "A.json", "a.json", "notes.txt", "x.JSON", "y.json.bak", ".json",
                             "wave.final.json", "\xC3\x9C.json", "bad\xFF.json", "ab.json"}) {
        write_file(folder_ / path_from_utf8(name), "{}");
    }
    fs::create_directories(folder_ / "folder.json");
#ifdef _WIN32
    // Windows' file names ignore case: a.json is A.json written again. A
    // name holds UTF-16, so the stray byte was written as U+FFFD, and that
    // name is UTF-8 like any other. A lone surrogate has no UTF-8 form and
    // is passed over (where the file system takes one: Wine's does not).
    write_file(folder_ / std::wstring(L"lone\xD800.json"), "{}");
    std::vector<std::string> expected = {"A", "ab", "b", "bad\xEF\xBF\xBD", "wave.final", "\xC3\x9C"};
#else
    // Bytes compare as unsigned values: `A` (0x41) sorts before `a` (0x61), and a name starting
    // with 0xC3 comes after the ASCII ones. The name with the stray 0xFF is left out because it is
    // not UTF-8.
    std::vector<std::string> expected = {"A", "a", "ab", "b", "wave.final", "\xC3\x9C"};
#endif
    EXPECT_EQ(list_scenario_profiles_at(folder_), expected);
    EXPECT_EQ(list_scenario_profiles(folder_), expected);
    EXPECT_TRUE(list_scenario_profiles_at(root_ / "missing").empty());
    // A path that names a file, like a missing folder, gives an empty list and no error.
    EXPECT_TRUE(list_scenario_profiles(folder_ / "b.json").empty());
}

TEST_F(ScenarioProfiles, EveryListedProfileLoads) {
    EngineWorldState world;
    world.realm_name = "Hand Made";
    write_file(folder_ / "wave.final.json", engine_world_state_json(world));
    write_file(folder_ / "a b.json", engine_world_state_json(world));
    ASSERT_TRUE(save_scenario_profile(EngineWorldState{}, folder_, "ab"));
    // An existing file with the exact name wins over the stem. `wave.final` would reduce to
    // `wavefinal`, which does not exist, and `a b` would reduce to `ab`, which holds the default
    // realm instead of `Hand Made`.
    for (const std::string& name : list_scenario_profiles_at(folder_)) {
        auto loaded = load_scenario_profile(folder_, name);
        ASSERT_TRUE(loaded) << name << ": " << loaded.error().text();
        EXPECT_EQ(loaded->realm_name, name == "ab" ? "Skarvel" : "Hand Made") << name;
    }
    // A name with a folder part never reaches outside the profiles folder.
    write_file(root_ / "data" / "outside.json", engine_world_state_json(world));
    // The file exists one level up, but the name is reduced to `outside` and looked for inside the
    // folder, as the path in the message shows.
    auto outside = load_scenario_profile(folder_, "../outside");
    ASSERT_FALSE(outside);
    EXPECT_EQ(outside.error().text(),
              "The scenario profile '" + (folder_ / "outside.json").string() + "' does not exist.");
}

TEST_F(ScenarioProfiles, LoadRefusesWhatIsNotOneWorldState) {
    std::string valid = engine_world_state_json(EngineWorldState{});
    struct Case { std::string bytes; std::string detail; };
    const Case cases[] = {
        {valid + "\n{}", "trailing characters at line 58 column 1"},
        {valid + " \r\n\t", ""},
        {"{\"name\": \"\xFF\"}", "the file is not UTF-8 text"},
        {"{}", "missing field `in_combat_lockdown` at line 1 column 2"},
        {"", "EOF while parsing a value at line 1 column 0"},
        {"5", "invalid type: integer `5`, expected struct EngineWorldState at line 1 column 1"},
    };
    for (const Case& c : cases) {
        write_file(folder_ / "p.json", c.bytes);
        auto loaded = load_scenario_profile(folder_, "p");
        if (c.detail.empty()) {
            EXPECT_TRUE(loaded) << loaded.error().text();
            continue;
        }
        ASSERT_FALSE(loaded) << c.bytes;
        EXPECT_EQ(loaded.error().kind, ProfileErrorKind::InvalidData);
        EXPECT_EQ(loaded.error().text(), "The scenario profile '" + (folder_ / "p.json").string() +
                                             "' is not a valid world state: " + c.detail + ".");
    }
    auto missing = load_scenario_profile(folder_, "nothing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, ProfileErrorKind::NotFound);
    // The name exists but is a directory, so the error is a failed read and not a missing profile.
    fs::create_directories(folder_ / "dir.json");
    auto folder = load_scenario_profile(folder_, "dir");
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().kind, ProfileErrorKind::Read) << folder.error().text();
}

}  // namespace
}  // namespace skv
