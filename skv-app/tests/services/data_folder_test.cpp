#include "skv/app/settings/data_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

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

// Clears the variables that choose the data folder, and puts HOME and
// XDG_DATA_HOME back afterwards, since the rest of the process reads them.
class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"HOME", "XDG_DATA_HOME"}) {
            if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
        }
        clear();
    }
    void TearDown() override {
        clear();
        for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    }

private:
    static void clear() {
        for (const char* name : {"SKV_SANDBOX_DIR", "APPDATA", "HOME", "XDG_DATA_HOME"}) unsetenv(name);
    }
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(DataFolderTest, ChoosesTheFolderByTheFirstRuleThatApplies) {
    TempDir dir;
    InFolder here(dir.path());
    EXPECT_EQ(resolve_data_dir(), fs::path(".skv_sandbox"));

    setenv("APPDATA", "/users/dev/AppData", 1);
    EXPECT_EQ(resolve_data_dir(), fs::path("/users/dev/AppData") / "SKV");
    setenv("APPDATA", "", 1);
    EXPECT_EQ(resolve_data_dir(), fs::path("SKV"));

    setenv("SKV_SANDBOX_DIR", "", 1);
    EXPECT_EQ(resolve_data_dir(), fs::path("SKV"));
    setenv("SKV_SANDBOX_DIR", "relative/data", 1);
    EXPECT_EQ(resolve_data_dir(), fs::path("relative/data"));
}

TEST_F(DataFolderTest, OnLinuxTheDataLandsInTheXdgDataFolderNotTheCurrentOne) {
    TempDir dir;
    InFolder here(dir.path());
    setenv("HOME", "/home/dev", 1);
    EXPECT_EQ(resolve_data_dir(), fs::path("/home/dev/.local/share/SKV"));
    setenv("XDG_DATA_HOME", "relative", 1);
    EXPECT_EQ(resolve_data_dir(), fs::path("/home/dev/.local/share/SKV"));
    setenv("XDG_DATA_HOME", "/data/dev", 1);
    EXPECT_EQ(resolve_data_dir(), fs::path("/data/dev/SKV"));
    setenv("APPDATA", "/users/dev/AppData", 1);
    EXPECT_EQ(resolve_data_dir(), fs::path("/users/dev/AppData/SKV"));
}

TEST_F(DataFolderTest, SourceCheckoutKeepsItsDataBesideTheSources) {
    TempDir dir;
    write_file(dir / "CMakeLists.txt", "");
    fs::create_directories(dir / "skv-app" / "src");
    InFolder here(dir.path());
    EXPECT_TRUE(is_source_checkout());
    setenv("APPDATA", "/users/dev/AppData", 1);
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
    EXPECT_EQ(messages[0], "Migrated 2 file(s) from target/skv_sandbox_wtf to .skv_sandbox/SavedVariables "
                           "(the old copy is left in place).");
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
    EXPECT_EQ(display_path(std::string("bad\xFFname")), "bad\xEF\xBF\xBDname");
}

}  // namespace
}  // namespace skv
