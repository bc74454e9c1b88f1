// skv-casc-build, the builder of test game installs that the README's
// recipe runs: its command line as a newcomer types it.

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "skv/core/utf8_path.h"
#include "test_support.h"

namespace skv {
namespace {

namespace fs = std::filesystem;

// A stream's text with the carriage returns the Windows C runtime puts
// before each line feed taken out.
std::string without_carriage_returns(std::string text) {
    std::erase(text, '\r');
    return text;
}

platform::ChildOutcome run_builder(const std::vector<std::string>& arguments, const fs::path& folder) {
    return platform::run_child(utf8_of_path(test::built_program("skv-casc-build")), arguments, utf8_of_path(folder));
}

constexpr std::string_view kUsageStart = "usage: skv-casc-build <loose folder> <install root> ";

// A command line it can't take says why before the usage, with the usage
// error's status, and writes nothing.
TEST(InstallBuilder, SaysWhyItRefusesACommandLine) {
    test::TempDir dir;
    test::write_file(dir / "src" / "Interface" / "a.lua", "x = 1\n");
    struct Case {
        std::vector<std::string> arguments;
        std::string reason;
    };
    const Case cases[] = {
        {{"src", "out", "--global-strings", "enUS.lua"},
         "--global-strings goes with --definitions, the folder the tables' definitions are written to (the data "
         "folder's dbd)."},
        {{"src", "out", "--global-colors", "colors.lua"},
         "--global-colors goes with --definitions, the folder the tables' definitions are written to (the data "
         "folder's dbd)."},
        {{"src", "out", "--global-strings", "enUS.lua", "--global-colors", "colors.lua"},
         "--global-strings and --global-colors go with --definitions, the folder the tables' definitions are "
         "written to (the data folder's dbd)."},
        {{"src"}, "it needs the folder of loose files and the install root it writes."},
        {{"--definitions", "dbd", "src", "out"},
         "the folder of loose files and the install root come first, before '--definitions'."},
        {{"src", "out", "--layout", "big"}, "--layout is single, plain, zlib, mixed or nested, not 'big'."},
        {{"src", "out", "--layout"}, "--layout needs a value after it."},
        {{"src", "out", "--first-id", "-1"}, "--first-id is a number from 0 to 4294967295, not '-1'."},
        {{"src", "out", "--first-id", "4294967296"}, "--first-id is a number from 0 to 4294967295, not '4294967296'."},
        {{"src", "out", "--version", "11.0.5"},
         "--version is four numbers joined by dots, as 11.0.5.57171, not '11.0.5'."},
        {{"src", "out", "--product", "wow_classic"},
         "--product is wow, wowt, wowxptr, wow_beta or wowf, not 'wow_classic'."},
        {{"src", "out", "--verbose"}, "'--verbose' isn't one of its options."},
    };
    for (const Case& c : cases) {
        const std::string command = fmt::format("{}", fmt::join(c.arguments, " "));
        const platform::ChildOutcome outcome = run_builder(c.arguments, dir.path());
        ASSERT_EQ(outcome.start, platform::ChildOutcome::Start::Started) << outcome.start_error;
        EXPECT_EQ(outcome.exit_code, 2) << command;
        const std::string err = without_carriage_returns(outcome.err);
        const std::string said = "skv-casc-build: " + c.reason + "\n";
        EXPECT_TRUE(err.starts_with(said)) << command << "\n" << err;
        EXPECT_TRUE(err.substr(std::min(said.size(), err.size())).starts_with(kUsageStart)) << command << "\n" << err;
        EXPECT_EQ(outcome.out, "") << command;
        EXPECT_FALSE(fs::exists(dir / "out")) << command;
    }
}

// Asked for, the usage is the answer: on standard output, with success.
TEST(InstallBuilder, HelpPrintsTheUsageAndSucceeds) {
    test::TempDir dir;
    const std::vector<std::string> commands[] = {{"--help"}, {"src", "out", "--layout", "zlib", "--help"}};
    for (const std::vector<std::string>& arguments : commands) {
        const platform::ChildOutcome outcome = run_builder(arguments, dir.path());
        ASSERT_EQ(outcome.start, platform::ChildOutcome::Start::Started) << outcome.start_error;
        EXPECT_EQ(outcome.exit_code, 0) << arguments.size();
        EXPECT_TRUE(without_carriage_returns(outcome.out).starts_with(kUsageStart)) << outcome.out;
        EXPECT_EQ(outcome.err, "");
        EXPECT_FALSE(fs::exists(dir / "out"));
    }
}

// An install built from another folder than the game's UI source has no
// Blizzard UI. That may be meant (a fixture), so the build goes on, but
// the builder says so, naming the folder it looked for; given the UI
// source's Interface folder, it names the folder to give instead.
TEST(InstallBuilder, WarnsWhenItsSourceIsNotTheUiSource) {
    test::TempDir dir;
    test::write_file(dir / "ui" / "Interface" / "AddOns" / "Blizzard_APIDocumentationGenerated" / "FooDocumentation.lua",
                     "x = 1\n");
    test::write_file(dir / "ui" / "Interface" / "AddOns" / "Blizzard_UIParent" / "Blizzard_UIParent.toc", "\n");
    test::write_file(dir / "examples" / "HelloSkarvel" / "Core.lua", "x = 1\n");
    const std::string mark = "Interface/AddOns/Blizzard_APIDocumentationGenerated";
    const auto warning = [&](const std::string& folder) {
        return fmt::format("skv-casc-build: WARNING: '{}' has no {}, so the install has no Blizzard UI and no API "
                           "documentation. The game's UI source is the folder that holds {}",
                           folder, mark, mark);
    };
    struct Case {
        std::string source;
        std::string err;
    };
    const Case cases[] = {
        {"ui", ""},
        {"examples", warning("examples") + ".\n"},
        {"ui/Interface", warning("ui/Interface") + ": 'ui/Interface' is its Interface folder, so give '" +
                             utf8_of_path(fs::canonical(dir / "ui")) + "' instead.\n"},
    };
    for (const Case& c : cases) {
        const std::string out = "out-" + std::to_string(&c - cases);
        const platform::ChildOutcome outcome =
            run_builder({c.source, out, "--version", "11.0.5.57171", "--product", "wow"}, dir.path());
        ASSERT_EQ(outcome.start, platform::ChildOutcome::Start::Started) << outcome.start_error;
        EXPECT_EQ(outcome.exit_code, 0) << c.source << outcome.err;
        EXPECT_EQ(without_carriage_returns(outcome.err), c.err) << c.source;
        EXPECT_TRUE(without_carriage_returns(outcome.out).starts_with("Wrote ")) << c.source << outcome.out;
        EXPECT_TRUE(fs::exists(dir / out / ".build.info")) << c.source;
    }
}

}  // namespace
}  // namespace skv
