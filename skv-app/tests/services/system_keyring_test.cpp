// The agent providers' keys in the system keyring, for real: gnome-keyring
// on a D-Bus session of the test's own, its keyring unlocked with a test
// password in a home folder of the test's. One process of the window's
// start-up saves a key, the next one finds it, and no file of the data
// folder holds it. A machine where no Secret Service starts skips the test
// with the reason; nothing here waits without a limit.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "ci_skip.h"
#include "platform/child_process.h"
#include "test_support.h"

namespace skv {
namespace {

namespace fs = std::filesystem;

// gnome-keyring's --unlock reads the password on its standard input and
// creates the login keyring, which becomes the default collection. Both
// steps run on that one bus; the bus and the keyring end with the script.
constexpr const char* kSession = R"sh(
printf '%s' "$KEYRING_PASSWORD" | gnome-keyring-daemon --unlock --components=secrets > /dev/null 2>&1 ||
  { echo "no-keyring gnome-keyring-daemon --unlock failed"; exit 0; }
"$STEP" "$DATA" save "$KEY"
"$STEP" "$DATA" read
)sh";

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

TEST(SystemKeyring, AKeySavedInOneRunIsReadInTheNextAndNeverReachesTheDataFolder) {
#ifdef _WIN32
    GTEST_SKIP() << "The round trip runs the freedesktop Secret Service under a POSIX shell; the Credential "
                    "Manager has a test of its own.";
#endif
    SKV_REQUIRE_TOOLS("dbus-run-session", "gnome-keyring-daemon", "timeout");
    test::TempDir dir;
    const fs::path data = dir / "data";
    test::write_file(data / "user_prefs.json", "{\"setup_complete\": true}");
    fs::create_directories(dir / "home");
    fs::create_directories(dir / "runtime");
    fs::permissions(dir / "runtime", fs::perms::owner_all);
    const std::string key = "sk-ant-TESTKEY1234";

    // No display, so nothing can start a bus for it or ask on screen; the
    // outer limit ends the whole session should anything stop answering.
    const auto run = platform::run_child("timeout",
                                         {"-k", "5", "90", "env", "-u", "DISPLAY", "-u", "DBUS_SESSION_BUS_ADDRESS",
                                          "dbus-run-session", "--", "sh", "-c", kSession},
                                         dir.path().string(),
                                         {{"HOME", (dir / "home").string()},
                                          {"XDG_DATA_HOME", (dir / "home" / ".local" / "share").string()},
                                          {"XDG_CONFIG_HOME", (dir / "home" / ".config").string()},
                                          {"XDG_CACHE_HOME", (dir / "home" / ".cache").string()},
                                          {"XDG_RUNTIME_DIR", (dir / "runtime").string()},
                                          {"KEYRING_PASSWORD", "test-password"},
                                          {"STEP", test::built_program("skv-keyring-step").string()},
                                          {"DATA", data.string()},
                                          {"KEY", "  " + key + "  "}});
    ASSERT_EQ(run.start, platform::ChildOutcome::Start::Started) << run.start_error;
    ASSERT_NE(run.exit_code, 124) << "the keyring session didn't end within 90 seconds\n" << run.out << run.err;
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;

    const std::vector<std::string> lines = lines_of(run.out);
    if (!lines.empty() && lines[0].starts_with("no-keyring "))
        GTEST_SKIP() << "no Secret Service could start here: " << lines[0].substr(11) << "\n" << run.err;

    // Neither start-up says the keys stay in memory, and the second finds
    // the key the first saved, trimmed as Settings saves it.
    std::vector<std::string> expected = {"store keyring", "saved", "store keyring", "found " + key};
    std::vector<std::string> steps;
    for (const std::string& line : lines)
        if (!line.starts_with("log ")) steps.push_back(line);
    EXPECT_EQ(steps, expected) << run.out << run.err;
    for (const std::string& line : lines) EXPECT_EQ(line.find("in memory"), std::string::npos) << line;

    // The keyring kept it in its own file, outside the data folder, and
    // nothing in the data folder holds the key's text.
    EXPECT_TRUE(fs::exists(dir / "home" / ".local" / "share" / "keyrings" / "login.keyring"));
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(data)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        EXPECT_EQ(test::read_file(entry.path()).find("TESTKEY1234"), std::string::npos) << entry.path();
    }
    EXPECT_GT(files, 1u);
}

}  // namespace
}  // namespace skv
