#pragma once
// Temporary folders, files and git repositories built by the tests.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/child_process.h"
#include "skv/core/json_writer.h"
#include "skv/core/utf8_path.h"

namespace skv::test {

namespace fs = std::filesystem;

// A program this build made: SKV_BINARY_DIR/bin when CTest gives it, else
// the build folder's bin beside this test program's folder. A Windows
// program's file ends in .exe.
inline fs::path built_program(std::string_view name) {
#ifdef _WIN32
    const std::string file = std::string(name) + ".exe";
#else
    const std::string file(name);
#endif
    if (const char* binary_dir = std::getenv("SKV_BINARY_DIR"); binary_dir != nullptr && *binary_dir != '\0') {
        return fs::path(binary_dir) / "bin" / file;
    }
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" / file;
}

class TempDir {
public:
    TempDir() {
        static std::atomic<int> counter{0};
        path_ = fs::temp_directory_path() /
                ("skv-app-test-" + std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1)));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& part) const { return path_ / part; }

private:
    fs::path path_;
};

inline void write_file(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// A path as a JSON string, quotes included: a Windows path's backslashes are
// escapes inside one.
inline std::string json_path_text(const fs::path& path) {
    std::string out;
    append_json_string(out, utf8_of_path(path));
    return out;
}

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Runs git with a fixed author and dates, failing the test when git fails.
inline std::string git(const fs::path& folder, std::vector<std::string> arguments,
                       const std::string& date = "2024-03-01T12:00:00Z") {
    std::vector<std::string> full{"-c", "init.defaultBranch=main", "-c", "protocol.file.allow=always"};
    full.insert(full.end(), arguments.begin(), arguments.end());
    platform::ChildOutcome outcome = platform::run_child(
        "git", full, folder.string(),
        {{"GIT_AUTHOR_NAME", "Dev"},
         {"GIT_AUTHOR_EMAIL", "dev@example.com"},
         {"GIT_COMMITTER_NAME", "Dev"},
         {"GIT_COMMITTER_EMAIL", "dev@example.com"},
         {"GIT_AUTHOR_DATE", date},
         {"GIT_COMMITTER_DATE", date}});
    EXPECT_EQ(outcome.exit_code, 0) << "git failed: " << outcome.err;
    std::string out = outcome.out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

inline void commit_all(const fs::path& folder, const std::string& subject,
                       const std::string& date = "2024-03-01T12:00:00Z") {
    git(folder, {"add", "-A"}, date);
    git(folder, {"commit", "-q", "--allow-empty", "-m", subject}, date);
}

}  // namespace skv::test
