#include "platform/curl_library.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/child_process.h"

namespace skv {
namespace {

namespace fs = std::filesystem;

TEST(CurlLibrary, FindsEveryFunctionOfTheInstalledLibrary) {
    const auto& library = curl_library();
    ASSERT_TRUE(library) << library.error();
    EXPECT_NE(library->easy_init, nullptr);
    EXPECT_EQ(std::string(library->easy_strerror(CURLE_OK)), "No error");
}

TEST(CurlLibrary, SaysWhichLibraryItCouldNotLoad) {
    auto library = load_curl_library("libskv-no-such-library.so.9");
    ASSERT_FALSE(library);
    EXPECT_EQ(library.error().rfind("SKV couldn't load the web library libskv-no-such-library.so.9 (", 0), 0u)
        << library.error();
    EXPECT_EQ(library.error().back(), '.');
}

// A test run or a reload makes no web request, so the program must start
// without waiting for the web library and all it brings along.
TEST(CurlLibrary, TheProgramStartsWithoutIt) {
#ifdef _WIN32
    GTEST_SKIP() << "The test lists the program's libraries with ldd, which reads ELF files only.";
#endif
    const char* binary_dir = std::getenv("SKV_BINARY_DIR");
    const fs::path program = binary_dir != nullptr && *binary_dir != '\0'
                                 ? fs::path(binary_dir) / "bin" / "skv-app"
                                 : fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" / "skv-app";
    ASSERT_TRUE(fs::exists(program)) << program;
    const auto outcome = platform::run_child("ldd", {program.string()}, std::nullopt);
    ASSERT_EQ(outcome.start, platform::ChildOutcome::Start::Started);
    ASSERT_EQ(outcome.exit_code, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("libc.so"), std::string::npos) << outcome.out;
    EXPECT_EQ(outcome.out.find("libcurl"), std::string::npos) << outcome.out;
}

}  // namespace
}  // namespace skv
