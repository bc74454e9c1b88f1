/*
 * Tests how the command line turns into options and then into one run mode. read_cli_options
 * collects the values, and choose_cli_mode picks the mode from the result, so the mode cases pass
 * through both. Parsing the relay port is a separate function with its own cases.
 */
#include "skv/app/main/main_entry.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.h"

namespace skv {
namespace {

namespace fs = std::filesystem;

TEST(MainEntry, RelayPortIsDecimalWithAnOptionalPlus) {
    EXPECT_EQ(parse_relay_port("+4000"), std::optional<std::uint16_t>(4000));
    EXPECT_EQ(parse_relay_port("0"), std::optional<std::uint16_t>(0));
    EXPECT_EQ(parse_relay_port("65535"), std::optional<std::uint16_t>(65535));
    // 65536 is one past the 16-bit range, and only one leading plus is taken. The ten-character
    // 0000065535 is refused although its value would fit, so the range isn't the only check.
    // Failure is nullopt because 0 is itself a valid result.
    for (const char* bad : {"", "+", "abc", "-1", "70000", "65536", "4000x", "++1", "0000065535"}) {
        EXPECT_EQ(parse_relay_port(bad), std::nullopt) << bad;
    }
}

TEST(MainEntry, ReadsValuesAfterTheFirstOccurrence) {
    test::TempDir dir;
    // Both folders must exist, because the expected workspace is a canonical path and
    // fs::canonical fails on a missing one.
    fs::create_directories(dir / "first");
    fs::create_directories(dir / "second");
    const auto options = read_cli_options({"skv-app", "--workspace", (dir / "first").string(), "--workspace",
                                           (dir / "second").string(), "--loadout", "ALL", "--report-json", "",
                                           "--load-out-of-date", "--client", "ptr"});
    ASSERT_TRUE(options.has_value()) << options.error();
    // When an option is given twice, the first value stands.
    EXPECT_EQ(options->workspace, fs::canonical(dir / "first").string());
    EXPECT_EQ(options->loadout, LoadoutChoice::all());
    // An empty value still counts as given, which differs from the option being absent.
    EXPECT_EQ(options->report_json, std::optional<std::string>(""));
    EXPECT_EQ(options->out_of_date, OutOfDateChoice::Load);
    EXPECT_EQ(options->client, std::optional<std::string>("ptr"));

    // Option names are case-sensitive and take their value from the next argument, so
    // `--Run-Tests` and `--filter=x` set nothing. They don't make the reading fail either.
    const auto saved = read_cli_options({"skv-app", "--loadout", "Raid", "--Run-Tests", "--filter=x"});
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->loadout, LoadoutChoice::saved("Raid"));
    EXPECT_FALSE(saved->run_tests);
    EXPECT_FALSE(saved->filter.has_value());
}

TEST(MainEntry, ChoosesOneModeInOrder) {
    struct Case {
        std::vector<std::string> arguments;
        CliMode mode;
    };
    // The mixed cases fix the order of the choice. `--report-json` alone means a test run, so
    // `--package` has to win over it, and it in turn wins over `--headless-check`. With a filter
    // and a bug report but no JSON report, the headless check remains. The unknown `--run-test`
    // leaves the normal window.
    const std::vector<Case> cases = {
        {{"skv-app"}, CliMode::Window},
        {{"skv-app", "--run-test"}, CliMode::Window},
        {{"skv-app", "--package", "--report-json", "r.json"}, CliMode::Package},
        {{"skv-app", "--check"}, CliMode::Package},
        {{"skv-app", "--mcp", "--client", "beta"}, CliMode::McpServer},
        {{"skv-app", "--headless-check", "--report-json", "r.json"}, CliMode::TestRun},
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
