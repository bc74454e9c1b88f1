/*
 * Checks how a command line becomes a decision: path values with a stray quote are split, options
 * are read, and one mode is chosen from them; beside these stand a port parser and the test for
 * whether a run loads Blizzard's UI. The steps are called separately, on argument lists that begin
 * with the program name. Two tests change environment variables, which belong to the whole
 * process: one puts its variable back, the other ends with both of its variables unset.
 */
#include "skv/app/headless/command_line.h"

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/process_start.h"
#include "test_support.h"
#include "test_environment.h"

namespace skv {
namespace {

namespace fs = std::filesystem;

TEST(MainEntry, RelayPortIsDecimalWithAnOptionalPlus) {
    EXPECT_EQ(parse_relay_port("+4000"), std::optional<std::uint16_t>(4000));
    EXPECT_EQ(parse_relay_port("1"), std::optional<std::uint16_t>(1));
    EXPECT_EQ(parse_relay_port("65535"), std::optional<std::uint16_t>(65535));
    // 65536 is one past the 16-bit top, and a parser that cut 70000 to 16 bits would return 4464
    // instead of refusing. Zero is refused in all the spellings listed, and 0000065535 although
    // its value would fit.
    for (const char* bad : {"", "+", "abc", "-1", "70000", "65536", "4000x", "++1", "0000065535", "0", "+0", "00"}) {
        EXPECT_EQ(parse_relay_port(bad), std::nullopt) << bad;
    }
}

TEST(MainEntry, ReadsValuesAfterTheFirstOccurrence) {
    test::TempDir dir;
    // Both folders must exist, because fs::canonical throws on a missing path. The option comes
    // back in canonical form, so a temporary folder behind a symbolic link still compares equal.
    fs::create_directories(dir / "first");
    fs::create_directories(dir / "second");
    const auto options = read_cli_options({"skv-app", "--workspace", (dir / "first").string(), "--workspace",
                                           (dir / "second").string(), "--loadout", "ALL", "--report-json", "",
                                           "--load-out-of-date", "--client", "ptr"});
    ASSERT_TRUE(options.has_value()) << options.error();
    EXPECT_EQ(options->workspace, fs::canonical(dir / "first").string());
    EXPECT_EQ(options->loadout, LoadoutChoice::all());
    EXPECT_EQ(options->report_json, std::optional<std::string>(""));
    EXPECT_EQ(options->out_of_date, OutOfDateChoice::Load);
    EXPECT_EQ(options->client, std::optional<std::string>("ptr"));

    // Option names are matched by exact case and take their value from the next argument, so
    // --Run-Tests and --filter=x are passed over without an error.
    const auto saved = read_cli_options({"skv-app", "--loadout", "Raid", "--Run-Tests", "--filter=x"});
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->loadout, LoadoutChoice::saved("Raid"));
    EXPECT_FALSE(saved->run_tests);
    EXPECT_FALSE(saved->filter.has_value());
}

// A folder written with a backslash before its closing quote arrives from
// Windows' command-line rule with a quote in it and the later arguments run
// into it: the path ends at the quote and the rest are arguments again.
TEST(MainEntry, APathValueEndsAtAQuoteThatNamesNothing) {
    struct Case {
        std::vector<std::string> given;
        std::vector<std::string> expected;
    };
    // In the second case one argument becomes three: the path up to the quote, --filter and x,
    // with the double space adding no empty argument between them.
    const Case cases[] = {
        {{"skv-app", "--workspace", "C:\\My Addons\\Edge\""}, {"skv-app", "--workspace", "C:\\My Addons\\Edge"}},
        {{"skv-app", "--run-tests", "--workspace", "C:\\A\\Edge\" --filter  x"},
         {"skv-app", "--run-tests", "--workspace", "C:\\A\\Edge", "--filter", "x"}},
        {{"skv-app", "--out", "D:\\out\"", "--package"}, {"skv-app", "--out", "D:\\out", "--package"}},
        // A text that isn't a path keeps its quotes.
        {{"skv-app", "--filter", "say \"hi\""}, {"skv-app", "--filter", "say \"hi\""}},
        {{"skv-app", "--workspace"}, {"skv-app", "--workspace"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(split_quoted_path_values(c.given), c.expected) << c.given.back();
    }
}

// The second start costs a run a few milliseconds: only a run that fills
// the heap with Blizzard's UI is worth it.
TEST(MainEntry, OnlyARunThatLoadsBlizzardsUiFromAnInstallAsksForTheHugePageHeap) {
    test::TempDir dir;
    fs::create_directories(dir / "install");
    // Forward slashes keep the path valid inside the JSON text below, where a backslash would
    // start an escape.
    const std::string install = (dir / "install").generic_string();
    struct Case {
        const char* prefs;  // null: no settings file
        std::vector<std::string> arguments;
        bool loads;
    };
    const std::string on = R"({"retail_install_path": ")" + install + R"(", "load_blizzard_ui": true})";
    const std::string off = R"({"retail_install_path": ")" + install + R"(", "load_blizzard_ui": false})";
    const std::string gone = R"({"retail_install_path": ")" + install + R"(/gone", "load_blizzard_ui": true})";
    // The table keeps pointers into the three strings above, so they must outlive it. The same
    // settings give different answers by mode: --package and --mcp-connect do not load the UI.
    const std::vector<Case> cases = {
        {on.c_str(), {"skv-app", "--run-tests"}, true},
        {on.c_str(), {"skv-app", "--mcp"}, true},
        {on.c_str(), {"skv-app"}, true},
        {on.c_str(), {"skv-app", "--package"}, false},
        {on.c_str(), {"skv-app", "--mcp-connect", "4000"}, false},
        {off.c_str(), {"skv-app", "--run-tests"}, false},
        {gone.c_str(), {"skv-app", "--run-tests"}, false},
        {"not json", {"skv-app", "--run-tests"}, false},
        {nullptr, {"skv-app", "--run-tests"}, false},
    };
    const char* sandbox_before = std::getenv("SKV_SANDBOX_DIR");
    // A copy, because changing the variable can invalidate the text getenv returned; afterwards
    // the old pointer is only tested for null.
    const std::string kept = sandbox_before ? sandbox_before : "";
    int index = 0;
    for (const Case& c : cases) {
        // A fresh folder for each case, so that the one without a settings file does not find the
        // file of an earlier case.
        const fs::path data = dir / ("data" + std::to_string(index++));
        fs::create_directories(data);
        if (c.prefs) std::ofstream(data / "user_prefs.json") << c.prefs;
        test::set_environment("SKV_SANDBOX_DIR", data.string());
        EXPECT_EQ(run_loads_blizzard_ui(c.arguments), c.loads) << (c.prefs ? c.prefs : "(none)") << " " << c.arguments.back();
    }
    if (sandbox_before) {
        test::set_environment("SKV_SANDBOX_DIR", kept);
    } else {
        test::clear_environment("SKV_SANDBOX_DIR");
    }
}

#ifdef __GLIBC__
// The programs the run starts see the environment the user gave it.
TEST(ProcessStart, TheSecondStartPutsTheGivenTunablesBack) {
    test::clear_environment("SKV_GIVEN_GLIBC_TUNABLES");
    test::set_environment("GLIBC_TUNABLES", "glibc.malloc.hugetlb=1");
    // Without the saved variable this is no second start, so a hugetlb setting of the user's own
    // is left alone.
    EXPECT_FALSE(finish_huge_page_restart());
    EXPECT_STREQ(std::getenv("GLIBC_TUNABLES"), "glibc.malloc.hugetlb=1");

    // The leading equals sign marks that a value was given and is stripped when the value is put
    // back; the saved variable is removed afterwards.
    test::set_environment("SKV_GIVEN_GLIBC_TUNABLES", "=glibc.malloc.arena_max=2");
    test::set_environment("GLIBC_TUNABLES", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1");
    EXPECT_TRUE(finish_huge_page_restart());
    EXPECT_STREQ(std::getenv("GLIBC_TUNABLES"), "glibc.malloc.arena_max=2");
    EXPECT_EQ(std::getenv("SKV_GIVEN_GLIBC_TUNABLES"), nullptr);

    test::set_environment("SKV_GIVEN_GLIBC_TUNABLES", "");
    test::set_environment("GLIBC_TUNABLES", "glibc.malloc.hugetlb=1");
    EXPECT_TRUE(finish_huge_page_restart());
    EXPECT_EQ(std::getenv("GLIBC_TUNABLES"), nullptr);
    EXPECT_EQ(std::getenv("SKV_GIVEN_GLIBC_TUNABLES"), nullptr);
}
#endif

TEST(MainEntry, ChoosesOneModeInOrder) {
    struct Case {
        std::vector<std::string> arguments;
        CliMode mode;
    };
    // A test run wins over --headless-check. --report-json starts a test run by itself but yields
    // to --package and --headless-check. The misspelt --run-test counts for nothing and leaves the
    // window.
    const std::vector<Case> cases = {
        {{"skv-app"}, CliMode::Window},
        {{"skv-app", "--run-test"}, CliMode::Window},
        {{"skv-app", "--package", "--report-json", "r.json"}, CliMode::Package},
        {{"skv-app", "--check"}, CliMode::Package},
        {{"skv-app", "--mcp", "--client", "beta"}, CliMode::McpServer},
        {{"skv-app", "--headless-check", "--report-json", "r.json"}, CliMode::HeadlessCheck},
        {{"skv-app", "--headless-check", "--run-tests", "--report-json", "r.json"}, CliMode::TestRun},
        {{"skv-app", "--report-json", "r.json"}, CliMode::TestRun},
        {{"skv-app", "--headless-check", "--filter", "x", "--bug-report", "b.zip"}, CliMode::HeadlessCheck},
    };
    for (const Case& c : cases) {
        auto options = read_cli_options(c.arguments);
        ASSERT_TRUE(options.has_value()) << options.error();
        auto mode = choose_cli_mode(*options);
        ASSERT_TRUE(mode.has_value()) << mode.error();
        EXPECT_EQ(*mode, c.mode) << c.arguments.back();
    }
}

}  // namespace
}  // namespace skv
