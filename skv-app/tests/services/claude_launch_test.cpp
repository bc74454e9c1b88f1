/*
 * Checks that the sign-in program is opened in a terminal found on the PATH, started in the user's
 * home folder and without the API key in its environment. The tests put small shell scripts named
 * like terminal programs into a temporary folder and point PATH and the home variables at it
 * through ScopedEnv. In the first test the script runs on its own and reports through a file,
 * which wait_for_file() polls for. The other two check the errors when no terminal or no home
 * folder is there.
 */
#include "skv/app/agent/claude_launch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "temp_folder.h"
#include "test_environment.h"

namespace fs = std::filesystem;

namespace skv {
namespace {

using testing::TempFolder;
using testing::read_file;

// Sets an environment variable for the length of a test.
class ScopedEnv {
public:
    // The old value is copied into a string, because the pointer from getenv may not survive the
    // change that follows. Passing no value unsets the variable.
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old;
        if (value)
            test::set_environment(name, value->c_str());
        else
            test::clear_environment(name);
    }
    // A variable that was unset before is cleared again and not set to an empty string, which a
    // program could tell apart.
    ~ScopedEnv() {
        if (saved_)
            test::set_environment(name_, saved_->c_str());
        else
            test::clear_environment(name_);
    }
    // A copy would restore the variable a second time, perhaps in the middle of a test.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* name_;
    std::optional<std::string> saved_;
};

// Looks every 10 ms for up to 10 seconds. It checks only that the file exists, so the writer has
// to make it appear complete. After a timeout the read goes ahead anyway and the caller's
// comparison fails.
std::string wait_for_file(const fs::path& file) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(file) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return read_file(file);
}

TEST(SignInTerminal, OpensTheProgramInATerminalAtHomeWithTheFilteredEnvironment) {
#ifdef _WIN32
    GTEST_SKIP() << "On Windows the program opens in a console of its own; no terminal program is looked for.";
#endif
    TempFolder temp;
    const fs::path log = temp.path() / "terminal.log";
    // The terminal records how it was asked, then moves its record into place whole.
    const fs::path terminal = temp.write("bin/x-terminal-emulator",
                                         "#!/bin/sh\n{ printf '%s\\n' \"$@\"; pwd; echo \"key=$ANTHROPIC_API_KEY\"; "
                                         "echo \"keep=$SKV_SIGN_IN_TEST\"; } > '" +
                                             log.string() + ".part'; mv '" + log.string() + ".part' '" +
                                             log.string() + "'\n");
    // A file just written isn't executable, and the terminal has to be one that can be run.
    fs::permissions(terminal, fs::perms::owner_all);
    fs::create_directories(temp.path() / "home");
    // The test's folder comes first, so its script wins over an installed terminal. The system
    // folders stay because the script needs mv.
    const ScopedEnv path("PATH", (temp.path() / "bin").string() + ":/usr/bin:/bin");
    // USERPROFILE is cleared so that HOME decides the folder; the last test shows that USERPROFILE
    // is used as the home as well.
    const ScopedEnv profile("USERPROFILE", std::nullopt);
    const ScopedEnv home("HOME", (temp.path() / "home").string());
    // The key must reach the terminal empty while the ordinary variable below passes through,
    // which shows that the environment is filtered and not wiped.
    const ScopedEnv key("ANTHROPIC_API_KEY", "sk-secret");
    const ScopedEnv kept("SKV_SIGN_IN_TEST", "yes");

    ASSERT_TRUE(open_sign_in_terminal("/opt/claude/claude").has_value());
    // The script prints its arguments one a line, then the folder and the two variables. The
    // expected folder is made canonical because the temporary folder may lie behind a symbolic
    // link.
    EXPECT_EQ(wait_for_file(log), "-e\n/opt/claude/claude\n" + fs::canonical(temp.path() / "home").string() +
                                      "\nkey=\nkeep=yes\n");
}

TEST(SignInTerminal, WithoutATerminalProgramTheStartFails) {
#ifdef _WIN32
    GTEST_SKIP() << "On Windows the program opens in a console of its own; no terminal program is looked for.";
#endif
    TempFolder temp;
    fs::create_directories(temp.path() / "empty");
    // PATH is this empty folder alone, so a terminal installed on the machine can't be found.
    const ScopedEnv path("PATH", (temp.path() / "empty").string());
    auto opened = open_sign_in_terminal("/opt/claude/claude");
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error(), "no terminal program was found on the PATH (x-terminal-emulator, xterm or konsole)");
}

TEST(SignInTerminal, AHomeThatIsNotThereIsTheStartError) {
    TempFolder temp;
    // A terminal that would start without trouble, so the missing home folder is the only thing
    // that can fail.
    const fs::path terminal = temp.write("bin/xterm", "#!/bin/sh\nexit 0\n");
    fs::permissions(terminal, fs::perms::owner_all);
    const ScopedEnv path("PATH", (temp.path() / "bin").string());
    const ScopedEnv profile("USERPROFILE", (temp.path() / "missing").string());
    auto opened = open_sign_in_terminal("/opt/claude/claude");
    ASSERT_FALSE(opened.has_value());
    const std::string named = "couldn't enter the folder '" + (temp.path() / "missing").string() + "': ";
    // The system's own reason follows this prefix and its wording differs by platform, so the full
    // text is compared only outside Windows.
    EXPECT_TRUE(opened.error().starts_with(named)) << opened.error();
#ifndef _WIN32
    EXPECT_EQ(opened.error(), named + "No such file or directory");
#endif
}

}  // namespace
}  // namespace skv
