#include "skv/app/settings/data_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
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

// Clears the variables that choose the data folder, and puts HOME,
// XDG_DATA_HOME and APPDATA back afterwards, since the rest of the process
// reads them.
class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"HOME", "XDG_DATA_HOME", "APPDATA"}) {
            if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
        }
        clear();
    }
    void TearDown() override {
        clear();
        for (const auto& [name, value] : saved_) test::set_environment(name.c_str(), value);
    }

private:
    static void clear() {
        for (const char* name : {"SKV_SANDBOX_DIR", "APPDATA", "HOME", "XDG_DATA_HOME"}) test::clear_environment(name);
    }
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(DataFolderTest, ChoosesTheFolderByTheFirstRuleThatApplies) {
    TempDir dir;
    InFolder here(dir.path());
    EXPECT_EQ(resolve_data_dir(), fs::path(".skv_sandbox"));

    test::set_environment("APPDATA", "/users/dev/AppData");
    EXPECT_EQ(resolve_data_dir(), fs::path("/users/dev/AppData") / "SKV");
#ifdef _WIN32
    // Windows' C runtime holds no variable with an empty value: setting one
    // empty clears it.
    const fs::path without_sandbox = fs::path("/users/dev/AppData") / "SKV";
#else
    test::set_environment("APPDATA", "");
    EXPECT_EQ(resolve_data_dir(), fs::path("SKV"));
    const fs::path without_sandbox = "SKV";
#endif

    test::set_environment("SKV_SANDBOX_DIR", "");
    EXPECT_EQ(resolve_data_dir(), without_sandbox);
    test::set_environment("SKV_SANDBOX_DIR", "relative/data");
    EXPECT_EQ(resolve_data_dir(), fs::path("relative/data"));
}

TEST_F(DataFolderTest, OnLinuxTheDataLandsInTheXdgDataFolderNotTheCurrentOne) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows keeps the data under APPDATA alone; HOME and XDG_DATA_HOME are Linux's.";
#endif
    TempDir dir;
    InFolder here(dir.path());
    test::set_environment("HOME", "/home/dev");
    EXPECT_EQ(resolve_data_dir(), fs::path("/home/dev/.local/share/SKV"));
    test::set_environment("XDG_DATA_HOME", "relative");
    EXPECT_EQ(resolve_data_dir(), fs::path("/home/dev/.local/share/SKV"));
    test::set_environment("XDG_DATA_HOME", "/data/dev");
    EXPECT_EQ(resolve_data_dir(), fs::path("/data/dev/SKV"));
    test::set_environment("APPDATA", "/users/dev/AppData");
    EXPECT_EQ(resolve_data_dir(), fs::path("/users/dev/AppData/SKV"));
}

TEST_F(DataFolderTest, SourceCheckoutKeepsItsDataBesideTheSources) {
    TempDir dir;
    write_file(dir / "CMakeLists.txt", "");
    fs::create_directories(dir / "skv-app" / "src");
    InFolder here(dir.path());
    EXPECT_TRUE(is_source_checkout());
    test::set_environment("APPDATA", "/users/dev/AppData");
    EXPECT_EQ(resolve_data_dir(), fs::path(".skv_sandbox"));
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
