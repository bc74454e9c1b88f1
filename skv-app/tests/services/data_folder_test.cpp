#include "skv/app/settings/data_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"
#include "test_environment.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_file;

// Runs the test body in a chosen current folder and restores the old one.
class InFolder {
public:
    explicit InFolder(const fs::path& folder) : old_(fs::current_path()) { fs::current_path(folder); }
    ~InFolder() { fs::current_path(old_); }

private:
    fs::path old_;
};

// The variables that choose the data folder and the cache folder, cleared
// for each test and put back afterwards.
class DataFolderTest : public ::testing::Test {
protected:
    test::ClearedEnvironment environment_{
        {"SKV_SANDBOX_DIR", "APPDATA", "LOCALAPPDATA", "USERPROFILE", "HOME", "XDG_DATA_HOME"}};
};

struct EnvironmentCase {
    std::string name;
    std::vector<std::pair<const char*, std::string>> set;
    // The folder, or else the refusal's text.
    std::optional<fs::path> folder;
    std::string refusal;
};

#ifdef _WIN32
const char* const kNoDataFolder =
    "SKV doesn't know where to keep its data: neither APPDATA nor USERPROFILE is set to a full path; set APPDATA, "
    "or SKV_SANDBOX_DIR to the folder SKV should use";
#else
const char* const kNoDataFolder =
    "SKV doesn't know where to keep its data: neither HOME nor XDG_DATA_HOME is set to a full path; set HOME, or "
    "SKV_SANDBOX_DIR to the folder SKV should use";
#endif

// Outside the source checkout the data folder is never the current folder
// unless a setting says so: with no folder of the user's named, SKV refuses.
// A variable that is empty or not a full path names no folder of the user's
// and counts as unset; only SKV_SANDBOX_DIR, the user's own choice, may be
// relative.
TEST_F(DataFolderTest, ChoosesTheFolderByTheFirstRuleThatApplies) {
    TempDir dir;
    InFolder here(dir.path());
#ifdef _WIN32
    const std::string appdata = "D:\\Users\\dev\\AppData";
#else
    const std::string appdata = "/users/dev/AppData";
#endif
    const std::vector<EnvironmentCase> cases = {
        {"nothing set", {}, std::nullopt, kNoDataFolder},
        {"SKV_SANDBOX_DIR alone", {{"SKV_SANDBOX_DIR", "relative/data"}}, fs::path("relative/data"), ""},
        {"SKV_SANDBOX_DIR before APPDATA",
         {{"SKV_SANDBOX_DIR", "relative/data"}, {"APPDATA", appdata}},
         fs::path("relative/data"),
         ""},
        {"APPDATA", {{"APPDATA", appdata}}, fs::path(appdata) / "SKV", ""},
        {"a relative APPDATA", {{"APPDATA", "relAppData"}}, std::nullopt, kNoDataFolder},
#ifdef _WIN32
        {"the profile's roaming folder without APPDATA",
         {{"USERPROFILE", "C:\\Users\\dev"}},
         fs::path("C:\\Users\\dev") / "AppData" / "Roaming" / "SKV",
         ""},
        {"APPDATA before the profile",
         {{"APPDATA", "D:\\Roaming"}, {"USERPROFILE", "C:\\Users\\dev"}},
         fs::path("D:\\Roaming") / "SKV",
         ""},
        {"a relative APPDATA before the profile",
         {{"APPDATA", "relAppData"}, {"USERPROFILE", "C:\\Users\\dev"}},
         fs::path("C:\\Users\\dev") / "AppData" / "Roaming" / "SKV",
         ""},
        {"an APPDATA relative to a drive's current folder", {{"APPDATA", "C:Roaming"}}, std::nullopt, kNoDataFolder},
        {"an APPDATA relative to the current drive", {{"APPDATA", "\\Roaming"}}, std::nullopt, kNoDataFolder},
        {"APPDATA on a share", {{"APPDATA", "\\\\server\\dev"}}, fs::path("\\\\server\\dev") / "SKV", ""},
        {"APPDATA on a drive that isn't there", {{"APPDATA", "Q:\\Roaming"}}, fs::path("Q:\\Roaming") / "SKV", ""},
        {"a relative profile folder", {{"USERPROFILE", "dev"}}, std::nullopt, kNoDataFolder},
        {"HOME is Linux's", {{"HOME", "C:\\Users\\dev"}}, std::nullopt, kNoDataFolder},
#else
        // The C runtime of Windows holds no variable with an empty value.
        {"an empty APPDATA", {{"APPDATA", ""}}, std::nullopt, kNoDataFolder},
        {"an empty APPDATA before HOME",
         {{"APPDATA", ""}, {"HOME", "/home/dev"}},
         fs::path("/home/dev/.local/share/SKV"),
         ""},
        {"a relative APPDATA before HOME",
         {{"APPDATA", "relAppData"}, {"HOME", "/home/dev"}},
         fs::path("/home/dev/.local/share/SKV"),
         ""},
        {"a Windows APPDATA", {{"APPDATA", "C:\\Users\\dev"}}, std::nullopt, kNoDataFolder},
        {"a relative HOME", {{"HOME", "rel"}}, std::nullopt, kNoDataFolder},
        {"a relative HOME after XDG_DATA_HOME",
         {{"HOME", "rel"}, {"XDG_DATA_HOME", "/data/dev"}},
         fs::path("/data/dev/SKV"),
         ""},
        {"an empty SKV_SANDBOX_DIR",
         {{"SKV_SANDBOX_DIR", ""}, {"HOME", "/home/dev"}},
         fs::path("/home/dev/.local/share/SKV"),
         ""},
        {"HOME", {{"HOME", "/home/dev"}}, fs::path("/home/dev/.local/share/SKV"), ""},
        {"an empty HOME", {{"HOME", ""}}, std::nullopt, kNoDataFolder},
        {"a relative XDG_DATA_HOME",
         {{"HOME", "/home/dev"}, {"XDG_DATA_HOME", "relative"}},
         fs::path("/home/dev/.local/share/SKV"),
         ""},
        {"a relative XDG_DATA_HOME without HOME", {{"XDG_DATA_HOME", "relative"}}, std::nullopt, kNoDataFolder},
        {"XDG_DATA_HOME without HOME", {{"XDG_DATA_HOME", "/data/dev"}}, fs::path("/data/dev/SKV"), ""},
        {"APPDATA before XDG_DATA_HOME",
         {{"XDG_DATA_HOME", "/data/dev"}, {"APPDATA", "/users/dev/AppData"}},
         fs::path("/users/dev/AppData/SKV"),
         ""},
#endif
    };
    for (const EnvironmentCase& c : cases) {
        test::ClearedEnvironment cleared({"SKV_SANDBOX_DIR", "APPDATA", "USERPROFILE", "HOME", "XDG_DATA_HOME"});
        for (const auto& [name, value] : c.set) test::set_environment(name, value);
        const Result<fs::path, std::string> folder = resolve_data_dir();
        if (c.folder) {
            ASSERT_TRUE(folder) << c.name << ": " << folder.error();
            EXPECT_EQ(*folder, *c.folder) << c.name;
        } else {
            ASSERT_FALSE(folder) << c.name << ": " << folder->string();
            EXPECT_EQ(folder.error(), c.refusal) << c.name;
        }
    }
}

// Caches go where the machine keeps its own (LOCALAPPDATA on Windows, which
// doesn't roam with the user), but only for the user's own data folder: a
// chosen one keeps them in itself. On Linux the data folder serves.
TEST_F(DataFolderTest, CachesOfTheUsersDataFolderStayOnTheMachine) {
    struct Case {
        std::string name;
        std::vector<std::pair<const char*, std::string>> set;
        fs::path data_folder;
        fs::path cache_folder;
    };
#ifdef _WIN32
    const fs::path roaming = fs::path("C:\\Users\\dev") / "AppData" / "Roaming" / "SKV";
    const fs::path local = fs::path("C:\\Users\\dev") / "AppData" / "Local" / "SKV";
    const std::vector<Case> cases = {
        {"LOCALAPPDATA",
         {{"APPDATA", "D:\\Roaming"}, {"LOCALAPPDATA", "D:\\Local"}},
         fs::path("D:\\Roaming") / "SKV",
         fs::path("D:\\Local") / "SKV"},
        {"the profile's local folder",
         {{"APPDATA", "C:\\Users\\dev\\AppData\\Roaming"}, {"USERPROFILE", "C:\\Users\\dev"}},
         roaming,
         local},
        {"the profile alone", {{"USERPROFILE", "C:\\Users\\dev"}}, roaming, local},
        {"a relative LOCALAPPDATA", {{"USERPROFILE", "C:\\Users\\dev"}, {"LOCALAPPDATA", "Local"}}, roaming, local},
        {"a relative LOCALAPPDATA without the profile",
         {{"APPDATA", "D:\\Roaming"}, {"LOCALAPPDATA", "Local"}},
         fs::path("D:\\Roaming") / "SKV",
         fs::path("D:\\Roaming") / "SKV"},
        {"no local folder named",
         {{"APPDATA", "D:\\Roaming"}},
         fs::path("D:\\Roaming") / "SKV",
         fs::path("D:\\Roaming") / "SKV"},
        {"a chosen data folder",
         {{"APPDATA", "D:\\Roaming"}, {"LOCALAPPDATA", "D:\\Local"}},
         fs::path("E:\\sandbox"),
         fs::path("E:\\sandbox")},
    };
#else
    const std::vector<Case> cases = {
        {"the XDG data folder",
         {{"HOME", "/home/dev"}, {"LOCALAPPDATA", "/local"}},
         "/home/dev/.local/share/SKV",
         "/home/dev/.local/share/SKV"},
        {"a chosen data folder", {{"HOME", "/home/dev"}}, "/sandbox", "/sandbox"},
    };
#endif
    for (const Case& c : cases) {
        test::ClearedEnvironment cleared({"APPDATA", "LOCALAPPDATA", "USERPROFILE", "HOME"});
        for (const auto& [name, value] : c.set) test::set_environment(name, value);
        EXPECT_EQ(resolve_cache_dir(c.data_folder), c.cache_folder) << c.name;
    }
}

// A cache an older version left in the roaming data folder moves, by one
// rename, to the cache folder, unless one of its name is there already.
TEST_F(DataFolderTest, MovesOldCachesOutOfTheUsersDataFolderOnce) {
    TempDir dir;
    test::set_environment("APPDATA", (dir / "Roaming").string());
    test::set_environment("LOCALAPPDATA", (dir / "Local").string());
    const fs::path data = dir / "Roaming" / "SKV";
    write_file(data / "game_cache" / "retail" / "mount.bin", "cached");
    write_file(data / "externals" / "old" / "fetched.json", "old");
    write_file(dir / "Local" / "SKV" / "externals" / "new" / "fetched.json", "new");
    write_file(data / "user_prefs.json", "{}");

    const std::vector<std::string> messages = move_caches_to_cache_dir(data);
#ifdef _WIN32
    const fs::path local = dir / "Local" / "SKV";
    EXPECT_EQ(messages,
              (std::vector<std::string>{"Moved the cache " + display_path(data / "game_cache") + " to " +
                                        display_path(local / "game_cache") + ", which stays on this machine."}));
    EXPECT_EQ(test::read_file(local / "game_cache" / "retail" / "mount.bin"), "cached");
    EXPECT_FALSE(fs::exists(data / "game_cache"));
    // The cache folder's own copy wins; the old one is left as it was.
    EXPECT_EQ(test::read_file(data / "externals" / "old" / "fetched.json"), "old");
    EXPECT_FALSE(fs::exists(local / "externals" / "old"));
#else
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(test::read_file(data / "game_cache" / "retail" / "mount.bin"), "cached");
#endif
    EXPECT_TRUE(fs::exists(data / "user_prefs.json"));
    EXPECT_TRUE(move_caches_to_cache_dir(data).empty());
}

TEST_F(DataFolderTest, SourceCheckoutKeepsItsDataBesideTheSources) {
    TempDir dir;
    write_file(dir / "CMakeLists.txt", "");
    fs::create_directories(dir / "skv-app" / "src");
    InFolder here(dir.path());
    EXPECT_TRUE(is_source_checkout());
    test::set_environment("APPDATA", "/users/dev/AppData");
    EXPECT_EQ(resolve_data_dir().value(), fs::path(".skv_sandbox"));
    // The checkout keeps its data beside the sources even where the system
    // names no data folder of the user's.
    test::clear_environment("APPDATA");
    EXPECT_EQ(resolve_data_dir().value(), fs::path(".skv_sandbox"));
}

TEST_F(DataFolderTest, MigratesLegacyFilesWithoutOverwriting) {
    TempDir dir;
    InFolder here(dir.path());
    write_file(dir / "target" / "skv_sandbox_wtf" / "A.lua", "a");
    write_file(dir / "target" / "skv_sandbox_wtf" / "B.lua", "b");
    write_file(dir / "target" / "skv_sandbox_wtf" / "C.lua", "c");
    write_file(dir / "target" / "skv_sandbox_wtf" / "sub" / "D.lua", "d");
    write_file(dir / "target" / "skv_profiles" / "nested" / "x.json", "{}");
    write_file(dir / ".skv_sandbox" / "SavedVariables" / "B.lua", "kept");

    const auto messages = migrate_legacy_data(".skv_sandbox");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Migrated 2 file(s) from " + (fs::path("target") / "skv_sandbox_wtf").string() + " to " +
                               (fs::path(".skv_sandbox") / "SavedVariables").string() +
                               " (the old copy is left in place).");
    EXPECT_EQ(test::read_file(dir / ".skv_sandbox" / "SavedVariables" / "B.lua"), "kept");
    EXPECT_EQ(test::read_file(dir / ".skv_sandbox" / "SavedVariables" / "A.lua"), "a");
    EXPECT_FALSE(fs::exists(dir / ".skv_sandbox" / "SavedVariables" / "sub"));
    EXPECT_TRUE(fs::exists(dir / "target" / "skv_sandbox_wtf" / "A.lua"));

    EXPECT_TRUE(migrate_legacy_data(".skv_sandbox").empty());
}

TEST(DisplayPath, DropsOnlyTheExtendedLengthPrefix) {
    EXPECT_EQ(display_path("\\\\?\\C:\\Addons\\MyAddon"), "C:\\Addons\\MyAddon");
    EXPECT_EQ(display_path("C:\\Addons\\MyAddon"), "C:\\Addons\\MyAddon");
    EXPECT_EQ(display_path("/x/\\\\?\\y"), "/x/\\\\?\\y");
}

// A name that is no text in the system's own form (a byte that is not UTF-8
// on POSIX, a lone surrogate in Windows' UTF-16) shows U+FFFD in its place.
TEST(DisplayPath, ShowsANameThatIsNoTextWithTheReplacementCharacter) {
#ifdef _WIN32
    const fs::path name(std::wstring(L"bad") + wchar_t(0xD800) + L"name");
#else
    const fs::path name(std::string("bad\xFFname"));
#endif
    EXPECT_EQ(display_path(name), "bad\xEF\xBF\xBDname");
}

}  // namespace
}  // namespace skv
