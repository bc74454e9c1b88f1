// The sandbox SavedVariables folder: written whole before stale files go,
// names that share a file where case is ignored refused, and a written
// value read back unchanged.

#include "skv/app/loading/sandbox_saved_variables.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

TEST(SandboxSavedVariables, WritesEveryValueThenRemovesOnlyStaleLuaFiles) {
    TempDir dir;
    for (const char* name : {"A.lua", "C.lua", "MyDB.LUA", "notes.txt"}) write_file(dir / name, "old");
    std::set<std::string> keep;
    auto written = write_saved_variables_folder({{"A", "A = 1"}, {"B", "B = {}"}}, dir.path(), keep);
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(*written, 2u);
    EXPECT_EQ(read_file(dir / "A.lua"), "A = 1\n");
    EXPECT_EQ(read_file(dir / "B.lua"), "B = {}\n");
    EXPECT_FALSE(fs::exists(dir / "C.lua"));
    EXPECT_TRUE(fs::exists(dir / "MyDB.LUA"));
    EXPECT_TRUE(fs::exists(dir / "notes.txt"));

    const SandboxSavedVariables loaded = load_sandbox_saved_variables(dir.path());
    EXPECT_EQ(loaded.variables, (std::map<std::string, std::string>{{"A", "A = 1"}, {"B", "B = {}"}}));
}

TEST(SandboxSavedVariables, NamesThatDifferOnlyInCaseAreRefusedBeforeAnyChange) {
    TempDir dir;
    write_file(dir / "Stale.lua", "Stale = 1");
    std::set<std::string> keep;
    auto written = write_saved_variables_folder({{"MyDB", "MyDB = 1"}, {"mydb", "mydb = 2"}}, dir.path(), keep);
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find("'MyDB' and 'mydb'"), std::string::npos) << written.error();
    EXPECT_FALSE(fs::exists(dir / "MyDB.lua"));
    EXPECT_TRUE(fs::exists(dir / "Stale.lua"));
}

TEST(SandboxSavedVariables, AFailedWriteLeavesTheStaleFilesInPlace) {
    TempDir dir;
    write_file(dir / "Stale.lua", "Stale = 1");
    // A folder where the value's file should go makes its write fail.
    fs::create_directories(dir / "B.lua");
    std::set<std::string> keep;
    auto written = write_saved_variables_folder({{"A", "A = 1"}, {"B", "B = 1"}}, dir.path(), keep);
    ASSERT_FALSE(written);
    EXPECT_TRUE(fs::exists(dir / "Stale.lua"));
}

}  // namespace
}  // namespace skv
