#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

// An end-to-end test whose outside piece (node, an SDK from npm) is missing
// skips on a developer's machine; under CI=true the same gap fails the run,
// so a green CI never hides a test that did not run.
#define SKV_SKIP_OR_FAIL_IN_CI(message)                                              \
    do {                                                                             \
        const char* ci_ = std::getenv("CI");                                         \
        if (ci_ != nullptr && std::string_view(ci_) == "true") FAIL() << (message);  \
        GTEST_SKIP() << (message);                                                   \
    } while (false)

namespace skv::test {

// The first of `tools` that no folder on PATH holds as a program; empty when
// every one is there.
inline std::string missing_tool(std::initializer_list<const char*> tools) {
    const char* path = std::getenv("PATH");
    const std::string_view folders = path != nullptr ? path : "";
#ifdef _WIN32
    // Windows separates PATH's folders with ';' and finds a program by its
    // name with one of the executable endings.
    constexpr char kSeparator = ';';
    const auto is_program = [](const std::filesystem::path& program) {
        std::error_code ec;
        for (const char* ending : {".exe", ".cmd", ".bat"}) {
            std::filesystem::path named = program;
            named += ending;
            if (std::filesystem::is_regular_file(named, ec)) return true;
        }
        return false;
    };
#else
    constexpr char kSeparator = ':';
    const auto is_program = [](const std::filesystem::path& program) { return access(program.c_str(), X_OK) == 0; };
#endif
    for (const char* tool : tools) {
        bool found = false;
        for (std::size_t start = 0; !found && start <= folders.size();) {
            std::size_t end = folders.find(kSeparator, start);
            if (end == std::string_view::npos) end = folders.size();
            const std::string_view folder = folders.substr(start, end - start);
            const std::filesystem::path program = std::filesystem::path(folder.empty() ? "." : folder) / tool;
            found = is_program(program);
            start = end + 1;
        }
        if (!found) return tool;
    }
    return {};
}

}  // namespace skv::test

// Skips (fails under CI=true) a test whose outside programs are not all
// installed.
#define SKV_REQUIRE_TOOLS(...)                                                                             \
    do {                                                                                                   \
        const std::string missing_ = ::skv::test::missing_tool({__VA_ARGS__});                             \
        if (!missing_.empty()) SKV_SKIP_OR_FAIL_IN_CI(missing_ + " is missing; scripts/install-deps.sh installs it"); \
    } while (false)

// The tests built on a git repository run git itself. The Windows build's
// tests run under Wine, whose prefix holds no git.exe: there they skip when
// git is missing. Elsewhere git is one of the build's tools, and a missing
// git fails them as before.
#ifdef _WIN32
#define SKV_REQUIRE_GIT()                                                                              \
    do {                                                                                               \
        if (!::skv::test::missing_tool({"git"}).empty())                                               \
            GTEST_SKIP() << "git is not installed (Wine's prefix has no git.exe), and the test builds " \
                            "a git repository.";                                                       \
    } while (false)
#else
#define SKV_REQUIRE_GIT() \
    do {                  \
    } while (false)
#endif
