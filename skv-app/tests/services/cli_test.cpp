// End-to-end runs of the built program on small fixtures.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "ci_skip.h"
#include "platform/child_process.h"
#include "platform/piped_child.h"
#include "skv/addon_loader/blizzard_ui_set.h"
#include "skv/app/headless/command_line.h"
#include "skv/app/package/externals.h"
#include "skv/casc/casc_builder.h"
#include "skv/core/game_type.h"
#include "skv/core/utf8_path.h"
#include "source_dir.h"
#include "test_environment.h"
#include "test_support.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_file;

std::string program_path() { return test::built_program("skv-app").string(); }

platform::ChildOutcome run_skv(const std::vector<std::string>& arguments, const fs::path& data_folder,
                               const fs::path& working_folder) {
    return platform::run_child(program_path(), arguments, working_folder.string(),
                               {{"SKV_SANDBOX_DIR", data_folder.string()}, {"SKV_MCP_TOKEN", "token"}});
}

// Everything a child wrote on one of its streams, up to its end.
std::string read_whole_cli_stream(int descriptor) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const auto count = ::read(descriptor, buffer, sizeof buffer);
        if (count <= 0) break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(descriptor);
    return text;
}

// The program started on pipes, as a coding agent starts the tool server.
Result<std::unique_ptr<platform::PipedChild>, std::string> start_skv(const std::vector<std::string>& arguments,
                                                                     const fs::path& data_folder,
                                                                     const fs::path& working_folder) {
    platform::PipedChildStart start;
    start.program = program_path();
    start.args = arguments;
    start.env = platform::current_environment();
    start.env.emplace_back("SKV_SANDBOX_DIR", data_folder.string());
    start.folder = working_folder.string();
    return platform::start_piped_child(start);
}

// Runs the program with `input` on its standard input, as a coding agent
// drives the tool server, and captures both output streams.
platform::ChildOutcome run_skv_with_input(const std::vector<std::string>& arguments, const std::string& input,
                                          const fs::path& data_folder, const fs::path& working_folder) {
    platform::ChildOutcome outcome;
    auto child = start_skv(arguments, data_folder, working_folder);
    if (!child) {
        outcome.start_error = child.error();
        return outcome;
    }
    outcome.start = platform::ChildOutcome::Start::Started;
    // The input is a few lines, well inside a pipe's buffer.
    EXPECT_TRUE((*child)->write_stdin(input));
    (*child)->close_stdin();
    outcome.out = read_whole_cli_stream((*child)->take_stdout_fd());
    outcome.err = read_whole_cli_stream((*child)->take_stderr_fd());
    (*child)->wait();
    std::string error;
    (void)(*child)->poll_exit(outcome.exit_code, error);
    return outcome;
}

void make_addon(const fs::path& folder) {
    write_file(folder / "MyAddon.toc", "## Interface: 110000\n## Title: MyAddon\nCore.lua\n");
    write_file(folder / "Core.lua", "print('hi')\n");
}

TEST(CommandLine, RefusesBadOptionsWithOneErrorLine) {
    TempDir dir;
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const std::string client_keys = "(retail, ptr, xptr, beta, forever)";
    const std::string no_port =
        "isn't a port: the window's port is a number from 1 to 65535, as the window's Settings tab (Coding agents, "
        "This window) gives it";
    const std::string packaging =
        "--package and --check run on their own; --mcp, --run-tests, --headless-check, --filter, and --bug-report "
        "don't go with them";
    const std::vector<Case> cases = {
        {{"--client", "Retail"}, "--client: 'Retail' is not a client target SKV knows " + client_keys},
        {{"--client", ".."}, "--client: '..' is not a client target SKV knows " + client_keys},
        {{"--client", ""}, "--client: '' is not a client target SKV knows " + client_keys},
        {{"--client"}, "--client requires a client target " + client_keys},
        {{"--filter"}, "--filter requires text: the tests whose name or file contains it run"},
        {{"--filter", ""}, "--filter requires text: the tests whose name or file contains it run"},
        {{"--filter", "--run-tests"}, "--filter requires text: the tests whose name or file contains it run"},
        {{"--mcp-connect", "70000"}, "--mcp-connect: '70000' " + no_port},
        {{"--mcp-connect", "abc"}, "--mcp-connect: 'abc' " + no_port},
        {{"--mcp-connect", "-5"}, "--mcp-connect: '-5' " + no_port},
        {{"--mcp-connect", "0"}, "--mcp-connect: '0' " + no_port},
        {{"--mcp-connect", "--mcp"}, "--mcp-connect: '--mcp' " + no_port},
        {{"--mcp", "--mcp-connect"}, "--mcp-connect requires the window's port"},
        {{"--load-out-of-date", "--skip-out-of-date"},
         "--load-out-of-date and --skip-out-of-date can't both be given"},
        {{"--report-json"}, "--report-json requires a file path"},
        {{"--bug-report", "--run-tests"}, "--bug-report requires a file path (the .zip to write)"},
        {{"--loadout"}, "--loadout requires a loadout: character, all, workspace, or a saved loadout's name"},
        {{"--workspace"}, "--workspace requires the addon's folder"},
        {{"--workspace", "no-such-folder"}, "--workspace: no-such-folder isn't a folder"},
        {{"--package", "--filter", "x"}, packaging},
        {{"--check", "--run-tests"}, packaging},
        {{"--mcp", "--report-json", "r.json"},
         "--mcp serves the tools over stdin and stdout; --run-tests, --headless-check, --report-json, --filter, "
         "and --bug-report don't go with it"},
        {{"--bug-report", "r.zip"},
         "--bug-report goes with --run-tests or --headless-check; in the app, use Help → Report a problem"},
        {{"--filter", "x"}, "--filter goes with --run-tests"},
    };
    for (const Case& c : cases) {
        const auto outcome = run_skv(c.arguments, dir / "data", dir.path());
        EXPECT_EQ(outcome.exit_code, 1) << c.message;
        EXPECT_EQ(outcome.err, "Error: " + c.message + "\n");
        EXPECT_EQ(outcome.out, "");
    }
    // Refusals happen before any work: nothing lands in the data folder.
    EXPECT_FALSE(fs::exists(dir / "data" / "exports"));
}

TEST(CommandLine, RefusesUnknownOptionsAndPrintsHelp) {
    TempDir dir;
    const std::string usage = cli_usage_text();
    EXPECT_NE(usage.find("  --workspace FOLDER"), std::string::npos) << usage;
    EXPECT_NE(usage.find("  --run-tests"), std::string::npos) << usage;
    // --check packages first, so the packaging options are its too.
    for (const std::string option : {"--package-version VERSION", "--release-type TYPE", "--out PATH"}) {
        const std::size_t row = usage.find("  " + option);
        ASSERT_NE(row, std::string::npos) << option;
        const std::string line = usage.substr(row, usage.find('\n', row) - row);
        EXPECT_NE(line.find("with --package or --check: "), std::string::npos) << line;
    }
    struct Case {
        std::vector<std::string> arguments;
        std::string unknown;
    };
    // A misspelt option, one written with '=', and a short one all stop the run before any work.
    const std::vector<Case> cases = {
        {{"--mcp", "--workspce", dir.path().string()}, "--workspce"},
        {{"--run-tests", "--filter=x"}, "--filter=x"},
        {{"--client", "ptr", "-v"}, "-v"},
    };
    for (const Case& c : cases) {
        const auto outcome = run_skv(c.arguments, dir / "data", dir.path());
        EXPECT_EQ(outcome.exit_code, 1) << c.unknown;
        EXPECT_EQ(outcome.err, "Error: unknown option '" + c.unknown + "'\n\n" + usage);
        EXPECT_EQ(outcome.out, "");
    }
    // Values are never taken for options, even when they begin with a dash.
    const auto valued = run_skv({"--filter", "-x", "--run-tests", "--workspace", "no-such-folder"}, dir / "data",
                                dir.path());
    EXPECT_EQ(valued.err, "Error: --workspace: no-such-folder isn't a folder\n");

    const auto help = run_skv({"--help"}, dir / "data", dir.path());
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_EQ(help.out, usage);
    EXPECT_EQ(help.err, "");
    EXPECT_FALSE(fs::exists(dir / "data" / "exports"));
}

TEST(CommandLine, PackagesAnAddonWithAGivenVersion) {
    TempDir dir;
    make_addon(dir / "MyAddon");
    const auto outcome = run_skv({"--package", "--workspace", (dir / "MyAddon").string(), "--package-version",
                                  "1.0.0", "--out", (dir / "o").string()},
                                 dir / "data", dir.path());
    ASSERT_EQ(outcome.exit_code, 0) << outcome.err << outcome.start_error;
    EXPECT_EQ(outcome.err, "");
    const std::regex expected(
        "Packaged MyAddon 1\\.0\\.0 \\(Alpha\\): 2 file\\(s\\), 0 left out\n"
        "  (.*MyAddon-1\\.0\\.0\\.zip) \\([0-9.]+ (B|KB), SHA-256 [0-9a-f]{64}\\)\n");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(outcome.out, match, expected)) << outcome.out;
    EXPECT_TRUE(fs::is_regular_file(match[1].str()));
    EXPECT_EQ(fs::path(match[1].str()).parent_path(), dir / "o");
}

TEST(CommandLine, PackageGoesToTheDataFolderAndWritesTheResultFile) {
    TempDir dir;
    make_addon(dir / "MyAddon");
    const fs::path report = dir / "reports" / "deep" / "result.json";
    const auto outcome = run_skv({"--package", "--workspace", "MyAddon", "--package-version", "2.0",
                                  "--release-type", "BETA", "--report-json", report.string()},
                                 dir / "data", dir.path());
    ASSERT_EQ(outcome.exit_code, 0) << outcome.err << outcome.start_error;
    EXPECT_NE(outcome.out.find("Packaged MyAddon 2.0 (Beta): 2 file(s), 0 left out\n"), std::string::npos);
    EXPECT_NE(outcome.out.find("Wrote JSON result to " + report.string() + "\n"), std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(dir / "data" / "exports" / "MyAddon-2.0.zip"));
    const std::string json = test::read_file(report);
    EXPECT_NE(json.find("\"package\""), std::string::npos);
    EXPECT_NE(json.find("\"release_type\": \"beta\""), std::string::npos);
}

TEST(CommandLine, OutEndingInZipInAnyCaseNamesTheArchive) {
    TempDir dir;
    make_addon(dir / "MyAddon");
    const auto outcome = run_skv({"--package", "--workspace", "MyAddon", "--package-version", "1", "--out",
                                  (dir / "out" / "Custom.ZIP").string()},
                                 dir / "data", dir.path());
    ASSERT_EQ(outcome.exit_code, 0) << outcome.err << outcome.start_error;
    // A zip path, not a folder: the archive lies in `out` under the given name.
    EXPECT_FALSE(fs::is_directory(dir / "out" / "Custom.ZIP"));
    EXPECT_NE(outcome.out.find((dir / "out" / "Custom.ZIP").string() + " "), std::string::npos) << outcome.out;
    EXPECT_TRUE(fs::is_regular_file(dir / "out" / "Custom.ZIP"));
}

TEST(CommandLine, PackageRefusals) {
    TempDir dir;
    make_addon(dir / "MyAddon");
    write_file(dir / "Broken" / "Broken.toc", "## Title: Broken\n");
    write_file(dir / "Broken" / ".pkgmeta", "package-as: [unclosed\n\tignore: x\n");
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"--package"}, "--package needs the addon: pass --workspace <addon folder>, or pick a workspace in SKV"},
        {{"--package", "--workspace", "MyAddon"},
         "--package needs a version: tag the commit in git, or pass --package-version <version>"},
        {{"--package", "--workspace", "MyAddon", "--package-version", "1", "--release-type", "rc"},
         "--release-type: rc isn't alpha, beta, or release"},
        {{"--package", "--workspace", "MyAddon", "--package-version", ""}, "--package-version requires a value"},
        {{"--package", "--workspace", "MyAddon", "--package-version", "1", "--out"}, "--out requires a value"},
    };
    for (const Case& c : cases) {
        const auto outcome = run_skv(c.arguments, dir / "data", dir.path());
        EXPECT_EQ(outcome.exit_code, 1) << c.message;
        EXPECT_EQ(outcome.err, "Error: " + c.message + "\n");
    }
    const auto broken = run_skv({"--package", "--workspace", "Broken", "--package-version", "1"}, dir / "data",
                                dir.path());
    EXPECT_EQ(broken.exit_code, 1);
    EXPECT_EQ(broken.err.rfind("Error: .pkgmeta: ", 0), 0u) << broken.err;
}

TEST(CommandLine, WorkspaceFromTheSettingsIsUsedWithoutTheOption) {
    TempDir dir;
    make_addon(dir / "MyAddon");
    write_file(dir / "data" / "user_prefs.json",
               "{\"active_workspace_path\": " + test::json_path_text(dir / "MyAddon") + "}");
    const auto outcome = run_skv({"--package", "--package-version", "3"}, dir / "data", dir.path());
    ASSERT_EQ(outcome.exit_code, 0) << outcome.err << outcome.start_error;
    EXPECT_TRUE(fs::is_regular_file(dir / "data" / "exports" / "MyAddon-3.zip"));
}

// A retail install of build 11.0.5.1 whose storage opens: a check runs on
// a client only when its child mounts it.
Result<BuiltCascInstall, CascError> make_retail_install(const fs::path& install,
                                                        const std::string& version = "11.0.5.1") {
    CascBuildOptions client;
    client.version = version;
    auto built = build_casc_install(install, casc_files_from_map({{"Interface\\x.lua", Bytes{'x'}}}), client);
    if (built) fs::create_directories(built->client_folder / "Interface" / "AddOns");
    return built;
}

TEST(CommandLine, CheckWithoutAnInstallPackagesFirstThenRunsOnNoClient) {
    TempDir dir;
    make_addon(dir / "MyAddon");
    const auto outcome = run_skv({"--check", "--workspace", "MyAddon", "--package-version", "1.0.0", "--out", "o",
                                  "--report-json", "results/r.json"},
                                 dir / "data", dir.path());
    EXPECT_EQ(outcome.exit_code, 1);
    // The result file is written before the run fails, with the package and why the check did not run.
    const std::string result = test::read_file(dir / "results" / "r.json");
    EXPECT_NE(result.find("\"package\": {"), std::string::npos) << result;
    EXPECT_NE(result.find("\"check_error\": \"the check ran on no client: no World of Warcraft install is set in "
                          "SKV\""),
              std::string::npos)
        << result;
    EXPECT_NE(outcome.out.find("Packaged MyAddon 1.0.0 (Alpha): 2 file(s), 0 left out\n"), std::string::npos)
        << outcome.out;
    EXPECT_NE(outcome.out.find("  Not checked on any client: no World of Warcraft install is set in SKV\n"
                               "  To check on a client, set the World of Warcraft folder as \"retail_install_path\" in "),
              std::string::npos)
        << outcome.out;
    EXPECT_NE(outcome.out.find("user_prefs.json (SKV_SANDBOX_DIR picks the data folder).\n"), std::string::npos)
        << outcome.out;
    EXPECT_EQ(outcome.err, "Error: the check ran on no client: no World of Warcraft install is set in SKV\n");
    EXPECT_TRUE(fs::is_regular_file(dir / "data" / "package_check" / "MyAddon" / "MyAddon.toc"));
}

// An install folder that holds none of the clients gives the check no
// client either, and the error says that rather than blame the package.
TEST(CommandLine, CheckOnAnInstallWithoutAClientSaysSo) {
    TempDir dir;
    make_addon(dir / "MyAddon");
    // Apart from the data folder, which Windows would take for the Data
    // folder of an install in the folder beside it.
    const fs::path install = dir / "installs" / "wow";
    fs::create_directories(install);
    write_file(dir / "data" / "user_prefs.json", "{\"retail_install_path\": " + test::json_path_text(install) + "}");
    const auto outcome = run_skv({"--check", "--workspace", "MyAddon", "--package-version", "1.0.0", "--out", "o"},
                                 dir / "data", dir.path());
    EXPECT_EQ(outcome.exit_code, 1);
    for (const char* skipped : {"Retail", "PTR", "Experimental PTR", "Beta", "Forever"}) {
        EXPECT_NE(outcome.out.find(std::string("  Not checked on ") + skipped + ": not installed\n"), std::string::npos)
            << outcome.out;
    }
    EXPECT_EQ(outcome.err,
              "Error: the check ran on no client: the World of Warcraft install set in SKV has no client installed\n");
}

// The check starts this same program per client, which runs the tests
// against the staged package; the records are written either way.
TEST(CommandLine, CheckRunsTheProgramOnEachInstalledClientAndWritesItsRecords) {
    TempDir dir;
    make_addon(dir / "MyAddon");
    write_file(dir / "MyAddon" / "skv_tests" / "core_test.lua", "C_SKV.RegisterTest('loads', function() end)\n");
    const fs::path install = dir / "wow";
    ASSERT_TRUE(make_retail_install(install));
    write_file(dir / "data" / "user_prefs.json", "{\"retail_install_path\": " + test::json_path_text(install) + "}");
    const fs::path report = dir / "result.json";
    const auto outcome = run_skv({"--package", "--check", "--workspace", "MyAddon", "--package-version", "1.3.0",
                                  "--out", "o", "--report-json", report.string()},
                                 dir / "data", dir.path());
    EXPECT_EQ(outcome.exit_code, 0) << outcome.out << outcome.err;
    EXPECT_EQ(outcome.err, "");
    for (const char* skipped : {"PTR", "Experimental PTR", "Beta", "Forever"}) {
        EXPECT_NE(outcome.out.find(std::string("  Not checked on ") + skipped + ": not installed\n"),
                  std::string::npos)
            << outcome.out;
    }
    EXPECT_NE(outcome.out.find("Checking on Retail 11.0.5.1\u2026\n  PASS: 1 passed, 0 failed\n"), std::string::npos)
        << outcome.out;
    const fs::path check_json = dir / "o" / "MyAddon-1.3.0.check.json";
    EXPECT_NE(outcome.out.find("Wrote the check's record to " + (fs::path("o") / "MyAddon-1.3.0.check.json").string() +
                               "\n"),
              std::string::npos)
        << outcome.out;
    const std::string record = test::read_file(check_json);
    EXPECT_EQ(record.rfind("{\n  \"zip\": ", 0), 0u) << record;
    EXPECT_NE(record.find("\"loadout\": \"workspace\""), std::string::npos);
    EXPECT_NE(record.find("\"target\": \"retail\""), std::string::npos);
    const std::string result = test::read_file(report);
    EXPECT_LT(result.find("\"check\""), result.find("\"package\"")) << result;
}

// A folder typed with `/` names the zip and the result file with the
// system's one separator (`\` on Windows), in the output and in the JSON.
TEST(CommandLine, PackagePathsReadWithTheSystemsOneSeparator) {
    TempDir dir;
    make_addon(dir / "MyAddon");
    const auto outcome = run_skv({"--package", "--workspace", "MyAddon", "--package-version", "9.9", "--out",
                                  "out/acepkg", "--report-json", "out/r.json"},
                                 dir / "data", dir.path());
    ASSERT_EQ(outcome.exit_code, 0) << outcome.out << outcome.err;
    const std::string zip = preferred_utf8_of_path(fs::path("out") / "acepkg" / "MyAddon-9.9.zip");
    EXPECT_NE(outcome.out.find("\n  " + zip + " ("), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("Wrote JSON result to " + preferred_utf8_of_path(fs::path("out") / "r.json") + "\n"),
              std::string::npos)
        << outcome.out;
    std::string escaped;
    for (char c : zip) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    EXPECT_NE(test::read_file(dir / "out" / "r.json").find("\"path\": \"" + escaped + "\""), std::string::npos);
}

void make_tested_addon(const fs::path& folder, const std::string& tests);

// A client whose install is found but doesn't mount (its configuration
// gone, its data archive cut short) runs its tests on stand-ins: that
// checks nothing of the client. The check names the mount's reason and
// fails as it does without an install, and the test run's report names no
// client build.
TEST(CommandLine, CheckOnAnInstallThatDoesntMountChecksNoClient) {
    TempDir dir;
    make_addon(dir / "MyAddon");
    write_file(dir / "MyAddon" / "skv_tests" / "core_test.lua", "C_SKV.RegisterTest('loads', function() end)\n");
    auto built = make_retail_install(dir / "wow", "11.0.5.57171");
    ASSERT_TRUE(built) << built.error().text();
    for (const auto& entry : fs::recursive_directory_iterator(built->data_folder / "config")) {
        if (entry.is_regular_file()) fs::remove(entry.path());
    }
    fs::resize_file(built->data_folder / "data" / "data.000", 10);
    write_file(dir / "data" / "user_prefs.json",
               "{\"retail_install_path\": " + test::json_path_text(dir / "wow") + "}");
    const std::string found = "Found WoW 11.0.5.57171 at '";
    const std::string failed = "', but opening its CASC storage failed: ";

    const auto check = run_skv({"--check", "--workspace", "MyAddon", "--package-version", "1.0.0", "--out", "o",
                                "--report-json", "r.json"},
                               dir / "data", dir.path());
    EXPECT_EQ(check.exit_code, 1) << check.out << check.err;
    const std::string checking = "Checking on Retail 11.0.5.57171\u2026\n  Not checked on Retail: " + found;
    ASSERT_NE(check.out.find(checking), std::string::npos) << check.out;
    EXPECT_NE(check.out.find(failed, check.out.find(checking)), std::string::npos) << check.out;
    EXPECT_EQ(check.out.find("PASS"), std::string::npos) << check.out;
    EXPECT_EQ(check.err.rfind("Error: the check ran on no client: " + found, 0), 0u) << check.err;
    EXPECT_NE(check.err.find(failed), std::string::npos) << check.err;
    EXPECT_FALSE(fs::exists(dir / "o" / "MyAddon-1.0.0.check.json"));
    const std::string result = test::read_file(dir / "r.json");
    EXPECT_NE(result.find("\"check_error\": \"the check ran on no client: " + found), std::string::npos) << result;

    const auto run =
        run_skv({"--run-tests", "--workspace", "MyAddon", "--report-json", "t.json"}, dir / "data", dir.path());
    const std::string report = test::read_file(dir / "t.json");
    EXPECT_NE(report.find("\"client_build\": null"), std::string::npos) << report;
    EXPECT_NE(report.find("\"install_problem\": \"" + found), std::string::npos) << report;
}

// A client that mounts reports its build, and no install problem.
TEST(CommandLine, TestRunReportNamesTheBuildOfAMountedInstall) {
    TempDir dir;
    make_tested_addon(dir / "Tested", "C_SKV.RegisterTest('doubles', function() assert(TestedDouble(3) == 6) end)\n");
    auto built = make_retail_install(dir / "wow", "11.0.5.57171");
    ASSERT_TRUE(built) << built.error().text();
    write_file(dir / "data" / "user_prefs.json",
               "{\"retail_install_path\": " + test::json_path_text(dir / "wow") + "}");
    const auto run =
        run_skv({"--run-tests", "--workspace", "Tested", "--report-json", "t.json"}, dir / "data", dir.path());
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    const std::string report = test::read_file(dir / "t.json");
    EXPECT_NE(report.find("\"client_build\": \"11.0.5.57171\""), std::string::npos) << report;
    EXPECT_EQ(report.find("install_problem"), std::string::npos) << report;
}

// An install folder the settings name that isn't there (a typo in a CI
// job's settings) is named in every headless mode and in the check's
// error; the default folder, which the user never set, stays unnamed.
TEST(HeadlessRuns, AnInstallFolderSetThatIsntThereIsNamed) {
    TempDir dir;
    make_tested_addon(dir / "Tested", "C_SKV.RegisterTest('doubles', function() assert(TestedDouble(3) == 6) end)\n");
    const std::string typo = (dir / "Games" / "World of Warcarft").string();
    const std::string named = "the folder set in SKV (" + typo + ") doesn't exist";
    write_file(dir / "data" / "user_prefs.json", "{\"retail_install_path\": " + test::json_path_text(typo) + "}");
    const std::string install_line =
        "Install: " + named +
        "; the run goes on without the install's game files, API documentation, tables and Blizzard UI\n";
    for (const char* mode : {"--run-tests", "--headless-check", "--mcp"}) {
        const bool mcp = mode == std::string("--mcp");
        const auto outcome = mcp ? run_skv_with_input({mode, "--workspace", "Tested"}, "", dir / "data", dir.path())
                                 : run_skv({mode, "--workspace", "Tested"}, dir / "data", dir.path());
        EXPECT_EQ(outcome.exit_code, 0) << mode << outcome.out << outcome.err;
        const std::string first =
            mcp ? "SKV MCP server (No install mounted): Tested\n" : "Client: No install mounted\n";
        EXPECT_EQ((mcp ? outcome.err : outcome.out).rfind(first + install_line, 0), 0u)
            << mode << "\n"
            << (mcp ? outcome.err : outcome.out);
    }
    const auto check = run_skv({"--check", "--workspace", "Tested", "--package-version", "1.0.0", "--out", "o"},
                               dir / "data", dir.path());
    EXPECT_EQ(check.exit_code, 1);
    EXPECT_NE(check.out.find("  Not checked on any client: " + named + "\n"), std::string::npos) << check.out;
    EXPECT_EQ(check.out.find("set the World of Warcraft folder as"), std::string::npos) << check.out;
    EXPECT_EQ(check.err, "Error: the check ran on no client: " + named + "\n");

    // Without the setting the default folder is the one looked at, and a
    // default that isn't there is no install to name.
    write_file(dir / "data" / "user_prefs.json", "{}");
    const auto unset = run_skv({"--run-tests", "--workspace", "Tested"}, dir / "data", dir.path());
    EXPECT_EQ(unset.out.find("Install:"), std::string::npos) << unset.out;
}

// A repository of several addons packages each addon's tests as it does
// the top folder's: none. With .pkgmeta's move-folders the zip's top
// folders are the addons, and the check runs their tests there; an addon
// checked alone whose dependency the package lacks is named with the
// reason it didn't load.
TEST(CommandLine, CheckOfAFolderOfSeveralAddonsChecksTheAddonsItsZipHolds) {
    TempDir dir;
    ASSERT_TRUE(make_retail_install(dir / "wow"));
    write_file(dir / "data" / "user_prefs.json",
               "{\"retail_install_path\": " + test::json_path_text(dir / "wow") + "}");
    const fs::path repo = dir / "MyRepo";
    write_file(repo / "MyAddon" / "MyAddon.toc", "## Interface: 110005\nCore.lua\n");
    write_file(repo / "MyAddon" / "Core.lua", "MyAddonLoaded = true\n");
    write_file(repo / "MyAddon" / "skv_tests" / "t.lua",
               "C_SKV.RegisterTest('core loads', function() assert(MyAddonLoaded) end)\n");
    write_file(repo / "MyAddon_Options" / "MyAddon_Options.toc",
               "## Interface: 110005\n## Dependencies: MyAddon\nOptions.lua\n");
    write_file(repo / "MyAddon_Options" / "Options.lua", "MyAddonOptionsLoaded = MyAddonLoaded\n");
    write_file(repo / "MyAddon_Options" / "skv_tests" / "t.lua",
               "C_SKV.RegisterTest('options load', function() assert(MyAddonOptionsLoaded) end)\n");
    write_file(repo / ".pkgmeta",
               "move-folders:\n  MyRepo/MyAddon: MyAddon\n  MyRepo/MyAddon_Options: MyAddon_Options\n");

    const auto check = run_skv({"--check", "--workspace", "MyRepo", "--package-version", "1.0", "--out", "out"},
                               dir / "data", dir.path());
    EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
    EXPECT_NE(check.out.find("Packaged MyRepo 1.0 (Alpha): 4 file(s), 2 left out\n"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("Checking on Retail 11.0.5.1\u2026\n  PASS: 2 passed, 0 failed\n"), std::string::npos)
        << check.out;
    std::vector<std::string> names;
    auto members = read_zip_members(test::read_file(dir / "out" / "MyRepo-1.0.zip"));
    ASSERT_TRUE(members);
    for (const ZipMember& member : *members) names.push_back(member.name);
    EXPECT_EQ(names, (std::vector<std::string>{"MyAddon/Core.lua", "MyAddon/MyAddon.toc",
                                               "MyAddon_Options/MyAddon_Options.toc", "MyAddon_Options/Options.lua"}));

    const auto alone = run_skv({"--check", "--workspace", "MyRepo/MyAddon_Options", "--package-version", "1.0", "--out",
                                "out-options"},
                               dir / "data", dir.path());
    EXPECT_EQ(alone.exit_code, 1);
    EXPECT_NE(alone.out.find("Checking on Retail 11.0.5.1\u2026\n  FAIL: 0 passed, 0 failed: no tests ran\n"
                             "  NOT LOADED: MyAddon_Options (DEP_MISSING)\n"),
              std::string::npos)
        << alone.out;
    EXPECT_EQ(alone.err, "Error: the package failed its check\n");
}

// A checkout is named after its repository (my-addon holding MyAddon.toc),
// and the game loads an addon only from a folder named as its .toc: the
// package takes the .toc's name, as the community packager does, and
// .pkgmeta's package-as still wins. A package whose folder no .toc names
// is one the game won't load: packaging warns, and the check names that
// cause rather than the installed clients.
TEST(CommandLine, APackageIsNamedAsTheGameLoadsIt) {
    TempDir dir;
    const fs::path install = dir / "wow";
    ASSERT_TRUE(make_retail_install(install));
    write_file(dir / "data" / "user_prefs.json", "{\"retail_install_path\": " + test::json_path_text(install) + "}");
    struct Case {
        std::string folder;
        std::vector<std::string> tocs;
        std::string pkgmeta;
        std::string name;     // of the package
        std::string warning;  // the one WARNING line, or none
        std::string err;      // none: the check passes
    };
    const std::vector<Case> cases = {
        {"my-addon", {"MyAddon.toc"}, "", "MyAddon", "", ""},
        {"my-addon-flavours", {"MyAddon_Mainline.toc", "MyAddon_Vanilla.toc"}, "", "MyAddon", "", ""},
        {"Named", {"Named.toc", "N.toc"}, "", "Named", "", ""},
        {"renamed",
         {"MyAddon.toc"},
         "package-as: Other\n",
         "Other",
         "  WARNING: The zip's folder Other holds MyAddon.toc but no .toc named Other, and the game loads an addon "
         "only when its folder and its .toc share a name: it won't load this one\n",
         "Error: the check ran on no client: the package has no .toc named Other, so the game won't load it\n"},
        // A repository of two addons: the game loads neither from the zip.
        {"Multi",
         {"A/A.toc", "B/B.toc"},
         "",
         "Multi",
         "  WARNING: The zip's folder Multi holds no .toc of its own but the addons A and B in folders below it "
         "(Multi/A/A.toc, Multi/B/B.toc), where the game doesn't look for addons: it won't load them. Package each "
         "addon's folder on its own, or lift each to the top of the zip with .pkgmeta's move-folders (Multi/A: A)\n",
         "Error: the check ran on no client: the package has no .toc named Multi, so the game won't load it\n"},
    };
    for (const Case& c : cases) {
        const fs::path folder = dir / c.folder;
        for (const std::string& toc : c.tocs) write_file(folder / toc, "## Interface: 110005\nCore.lua\n");
        write_file(folder / "Core.lua", "");
        write_file(folder / "skv_tests" / "core_test.lua", "C_SKV.RegisterTest('loads', function() end)\n");
        if (!c.pkgmeta.empty()) write_file(folder / ".pkgmeta", c.pkgmeta);
        const auto outcome = run_skv({"--check", "--workspace", c.folder, "--package-version", "1.0", "--out",
                                      "out-" + c.folder, "--report-json", c.folder + ".json"},
                                     dir / "data", dir.path());
        EXPECT_EQ(outcome.exit_code, c.err.empty() ? 0 : 1) << c.folder << outcome.out << outcome.err;
        EXPECT_EQ(outcome.err, c.err) << c.folder;
        const std::string packaged = fmt::format("Packaged {} 1.0 (Alpha): {} file(s), 1 left out\n", c.name,
                                                 c.tocs.size() + 1);
        EXPECT_EQ(outcome.out.rfind(packaged, 0), 0u) << c.folder << "\n" << outcome.out;
        if (c.warning.empty()) {
            EXPECT_EQ(outcome.out.find("WARNING"), std::string::npos) << c.folder << "\n" << outcome.out;
            EXPECT_NE(outcome.out.find("Checking on Retail 11.0.5.1\u2026\n  PASS: 1 passed, 0 failed\n"),
                      std::string::npos)
                << c.folder << "\n" << outcome.out;
        } else {
            EXPECT_NE(outcome.out.find(c.warning), std::string::npos) << c.folder << "\n" << outcome.out;
        }
        EXPECT_TRUE(fs::is_regular_file(dir / ("out-" + c.folder) / (c.name + "-1.0.zip"))) << c.folder;
        const std::string result = test::read_file(dir / (c.folder + ".json"));
        for (const std::string& toc : c.tocs) {
            EXPECT_NE(result.find("\"path\": \"" + c.name + "/" + toc + "\""), std::string::npos) << result;
        }
    }
}

// A workspace addon with one passing and one failing test; its .toc is named
// after its folder, as the client reads it.
void make_tested_addon(const fs::path& folder, const std::string& tests) {
    write_file(folder / (folder.filename().string() + ".toc"), "## Interface: 110200\n## Title: Tested\nCore.lua\n");
    write_file(folder / "Core.lua", "function TestedDouble(x) return x * 2 end\n");
    if (!tests.empty()) write_file(folder / "skv_tests" / "tested_test.lua", tests);
}

TEST(HeadlessRuns, TestRunPrintsEveryTestAndWritesTheReport) {
    TempDir dir;
    make_tested_addon(dir / "Tested", "C_SKV.RegisterTest('a', function() assert(TestedDouble(2) == 4) end)\n"
                                      "C_SKV.RegisterTest('b', function() error('boom', 0) end)\n");
    const auto outcome = run_skv({"--run-tests", "--workspace", "Tested", "--report-json", "out/new/r.json"},
                                 dir / "data", dir.path());
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_EQ(outcome.err, "Error: 1 addon test(s) failed\n");
    const std::regex expected(
        "Client: No install mounted\n"
        "Loadout: Workspace only \\(1 addon\\(s\\) loaded\\)\n"
        "  PASS: a\n"
        "  FAIL: b -> boom\n"
        "SKV CLI Addon Test Runner: 1 passed, 1 failed \\(VM Gen #[0-9]+, reload [0-9]+\\.[0-9]{2}ms, [0-9]+ "
        "unimplemented API call site\\(s\\), [0-9]+ UI definition warning\\(s\\)\\)\n"
        "Wrote JSON test report to out/new/r.json\n");
    EXPECT_TRUE(std::regex_match(outcome.out, expected)) << outcome.out;
    const std::string report = test::read_file(dir / "out" / "new" / "r.json");
    EXPECT_NE(report.find("\"passed\": 1"), std::string::npos) << report;
    EXPECT_NE(report.find("\"workspace_addon\": \"Tested\""), std::string::npos) << report;
    // Nothing chose a loadout, so the workspace addon alone is the one in effect.
    EXPECT_NE(report.find("\"loadout\": \"Workspace only\""), std::string::npos) << report;
}

TEST(HeadlessRuns, TestRunOutcomes) {
    TempDir dir;
    make_tested_addon(dir / "NoTests", "");
    make_tested_addon(dir / "Passing", "C_SKV.RegisterTest('doubles', function() assert(TestedDouble(3) == 6) end)\n");
    struct Case {
        std::vector<std::string> arguments;
        int exit_code;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"--run-tests", "--workspace", "NoTests"}, 1, "Error: no addon tests were registered via C_SKV.RegisterTest\n"},
        {{"--run-tests", "--workspace", "Passing", "--filter", "D.UB"}, 1,
         "Error: no addon test's name or file contains --filter 'D.UB'\n"},
        {{"--run-tests", "--workspace", "Passing", "--filter", "DOUB"}, 0, ""},
        {{"--run-tests", "--workspace", "Passing", "--loadout", "Mine"}, 1,
         "Error: --loadout: no saved loadout 'Mine' for Retail (saved: beta; built in: character, all, workspace)\n"},
        // A loadout file's extension may be in capitals.
        {{"--run-tests", "--workspace", "Passing", "--loadout", "beta"}, 0, ""},
    };
    write_file(dir / "data" / "loadouts" / "retail" / "beta.JSON", "{\"name\": \"beta\", \"addons\": []}");
    for (const Case& c : cases) {
        const auto outcome = run_skv(c.arguments, dir / "data", dir.path());
        EXPECT_EQ(outcome.exit_code, c.exit_code) << outcome.out << outcome.err;
        EXPECT_EQ(outcome.err, c.err);
    }
}

// The window's libraries (GLFW, OpenGL and the X11 ones they bring) and the
// keyring's (libsecret and GLib) are opened when the window or the keyring
// is first used: a test run, which uses neither, loads none of them, as
// loading them was a large share of its start.
TEST(HeadlessRuns, ATestRunLoadsNoWindowOrKeyringLibrary) {
#ifdef _WIN32
    GTEST_SKIP() << "The loader's trace (LD_DEBUG) is the Linux loader's; a Windows program links GLFW in and "
                    "imports opengl32.dll, which Windows maps with the program.";
#endif
    TempDir dir;
    make_tested_addon(dir / "Passing", "C_SKV.RegisterTest('doubles', function() assert(TestedDouble(3) == 6) end)\n");
    const auto outcome = platform::run_child(program_path(), {"--run-tests", "--workspace", "Passing"},
                                             dir.path().string(),
                                             {{"SKV_SANDBOX_DIR", (dir / "data").string()},
                                              {"LD_DEBUG", "files"},
                                              {"LD_DEBUG_OUTPUT", (dir / "loader").string()}});
    ASSERT_EQ(outcome.exit_code, 0) << outcome.out << outcome.err;
    // The loader writes one file per process, named loader.<pid>.
    std::string loaded;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
        if (entry.path().filename().string().rfind("loader.", 0) == 0) loaded += test::read_file(entry.path());
    }
    ASSERT_NE(loaded.find("liblua5.1.so"), std::string::npos) << loaded;
    for (const char* library : {"libglfw", "libOpenGL", "libGL.", "libX11", "libsecret", "libglib"}) {
        EXPECT_EQ(loaded.find(library), std::string::npos) << library;
    }
}

// A settings file the run can't use is said on standard error, so a CI job
// learns why its install path (or any other setting) isn't in effect;
// standard output keeps its lines.
TEST(HeadlessRuns, AnInvalidSettingsFileIsReportedOnStandardError) {
    TempDir dir;
    make_tested_addon(dir / "Passing", "C_SKV.RegisterTest('doubles', function() assert(TestedDouble(3) == 6) end)\n");
    write_file(dir / "data" / "user_prefs.json", "{\"ui_zoom_factor\": \"big\", \"retail_install_path\": \"/wow\"}");
    for (const char* mode : {"--run-tests", "--headless-check"}) {
        const auto outcome = run_skv({mode, "--workspace", "Passing"}, dir / "data", dir.path());
        EXPECT_EQ(outcome.exit_code, 0) << outcome.out << outcome.err;
        const std::regex expected("Ignoring invalid .*user_prefs\\.json: .*; using default preferences\\..*\n");
        EXPECT_TRUE(std::regex_match(outcome.err, expected)) << mode << ": " << outcome.err;
        EXPECT_TRUE(outcome.out.starts_with("Client: No install mounted\n")) << outcome.out;
    }
}

// The data folder is taken from SKV_SANDBOX_DIR as the system holds it, a
// name outside any one code page included, and is made before the run; a
// run whose data folder can't be made fails and says so.
TEST(HeadlessRuns, TheDataFolderIsMadeOrTheRunFails) {
    TempDir dir;
    make_tested_addon(dir / "Passing", "C_SKV.RegisterTest('doubles', function() assert(TestedDouble(3) == 6) end)\n");
    const fs::path named = dir.path() / path_from_utf8("J\u00fcrgen \u65e5\u672c") / "SKV";
    const auto made = platform::run_child(program_path(), {"--run-tests", "--workspace", "Passing"}, dir.path().string(),
                                          {{"SKV_SANDBOX_DIR", utf8_of_path(named)}});
    EXPECT_EQ(made.exit_code, 0) << made.out << made.err;
    EXPECT_TRUE(fs::is_directory(named));

    write_file(dir / "taken", "a file where the folder would go");
    const auto refused = run_skv({"--run-tests", "--workspace", "Passing"}, dir / "taken" / "SKV", dir.path());
    EXPECT_NE(refused.exit_code, 0) << refused.out;
    EXPECT_TRUE(refused.err.starts_with("Error: SKV couldn't make its data folder '")) << refused.err;
    EXPECT_EQ(refused.out.find("passed"), std::string::npos) << refused.out;
}

// The game compiles an addon's Lua from bytes: a Latin-1 byte in a string
// loads as that byte, and the console lines and the report that quote it are
// UTF-8, with U+FFFD in its place. XML in Latin-1 is read as the game reads
// A user's folder named by a relative path would be a folder under wherever
// the program was started: the run takes the next folder of the user's
// instead (the profile's on Windows, the home's elsewhere), and makes
// nothing in the folder it was started in.
TEST(HeadlessRuns, ARelativeUsersFolderLeavesTheCurrentFolderAlone) {
    TempDir dir;
    make_tested_addon(dir / "Passing", "C_SKV.RegisterTest('doubles', function() assert(TestedDouble(3) == 6) end)\n");
    test::ClearedEnvironment cleared({"SKV_SANDBOX_DIR", "XDG_DATA_HOME"});
#ifdef _WIN32
    const fs::path data = dir / "profile" / "AppData" / "Roaming" / "SKV";
    const std::pair<std::string, std::string> home = {"USERPROFILE", utf8_of_path(dir / "profile")};
#else
    const fs::path data = dir / "home" / ".local" / "share" / "SKV";
    const std::pair<std::string, std::string> home = {"HOME", utf8_of_path(dir / "home")};
#endif
    const auto run = platform::run_child(program_path(), {"--run-tests", "--workspace", "Passing"}, dir.path().string(),
                                         {{"APPDATA", "relAppData"}, {"LOCALAPPDATA", "relLocal"}, home});
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_TRUE(fs::is_directory(data));
    EXPECT_FALSE(fs::exists(dir / "relAppData"));
    EXPECT_FALSE(fs::exists(dir / "relLocal"));
    EXPECT_FALSE(fs::exists(dir / "SKV"));
}

#ifdef _WIN32
// A data folder on a drive that isn't there ends the start with the reason
// on standard error; handed a pipe, the program shows no message box, so a
// script (and this test) is never held by one.
TEST(HeadlessRuns, ADataFolderOnAMissingDriveEndsTheStartOnStandardError) {
    std::string drive;
    for (char letter = 'Q'; letter <= 'Y' && drive.empty(); ++letter) {
        std::error_code ec;
        if (!fs::exists(fs::path(std::string(1, letter) + ":\\"), ec)) drive = std::string(1, letter) + ":";
    }
    if (drive.empty()) GTEST_SKIP() << "Every drive from Q: to Y: is there.";
    TempDir dir;
    make_tested_addon(dir / "Passing", "C_SKV.RegisterTest('doubles', function() assert(TestedDouble(3) == 6) end)\n");
    test::ClearedEnvironment cleared({"SKV_SANDBOX_DIR"});
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--run-tests", "--workspace", "Passing"}, std::vector<std::string>{}}) {
        const auto run =
            platform::run_child(program_path(), arguments, dir.path().string(), {{"APPDATA", drive + "\\Roaming"}});
        EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
        EXPECT_EQ(run.err, "Error: SKV couldn't make its data folder '" + drive + "\\Roaming\\SKV': the drive " +
                               drive + " doesn't exist\n");
    }
}
#endif

// it.
TEST(HeadlessRuns, AddonFilesThatArentUtf8) {
    TempDir dir;
    write_file(dir / "Latin" / "Latin.toc", "## Interface: 110200\n## Title: Latin\nCore.lua\n");
    write_file(dir / "Latin" / "Core.lua", "-- caf\xE9\nLatinName = \"caf\xE9\"\n");
    write_file(dir / "Latin" / "skv_tests" / "latin_test.lua",
               "C_SKV.RegisterTest('raw byte', function()\n"
               "  assert(#LatinName == 4 and LatinName:byte(4) == 0xE9)\n"
               "end)\n"
               "C_SKV.RegisterTest('quotes it', function() error(LatinName, 0) end)\n");
    const auto run =
        run_skv({"--run-tests", "--workspace", "Latin", "--report-json", "r.json"}, dir / "data", dir.path());
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_NE(run.out.find("  PASS: raw byte\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("  FAIL: quotes it -> caf\xEF\xBF\xBD\n"), std::string::npos) << run.out;
    const std::string report = test::read_file(dir / "r.json");
    EXPECT_NE(report.find("\"message\": \"caf\xEF\xBF\xBD\""), std::string::npos) << report;
    EXPECT_EQ(report.find('\xE9'), std::string::npos) << report;

    write_file(dir / "Latin" / "Latin.toc", "## Interface: 110200\n## Title: Latin\nCore.lua\nBoom.lua\nFrames.xml\n");
    write_file(dir / "Latin" / "Boom.lua", "error('boom caf\xE9', 0)\n");
    write_file(dir / "Latin" / "Frames.xml", "<Ui>\n<Frame name=\"Caf\xE9\"/>\n</Ui>\n");
    const auto check = run_skv({"--headless-check", "--workspace", "Latin"}, dir / "data", dir.path());
    EXPECT_EQ(check.exit_code, 0) << check.err;
    EXPECT_EQ(check.out.find("Frames.xml"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("Boom.lua: boom caf\xEF\xBF\xBD\n"), std::string::npos) << check.out;
    EXPECT_EQ(check.out.find('\xE9'), std::string::npos) << check.out;
}

TEST(HeadlessRuns, HeadlessCheckReportsLoadErrorsAndRefusesAWorkspaceWithoutAnAddon) {
    TempDir dir;
    make_tested_addon(dir / "Tested", "");
    auto outcome = run_skv({"--headless-check", "--workspace", "Tested"}, dir / "data", dir.path());
    EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
    const std::string summary =
        "SKV Headless Check OK: [0-9]+ frames topologically sorted, 1 addons loaded, VM Gen #[0-9]+ "
        "\\([0-9]+\\.[0-9]{2}ms\\)\n";
    EXPECT_TRUE(std::regex_match(outcome.out, std::regex("Client: No install mounted\n" + summary))) << outcome.out;

    // Load errors are listed, and the check still passes: it checks that the addon can be set up and laid out.
    // It says OK only for an addon without errors. A file that doesn't compile is one load error: the check's
    // reload is no hot reload to report as failed.
    write_file(dir / "Tested" / "Core.lua", "this is not Lua\n");
    outcome = run_skv({"--headless-check", "--workspace", "Tested"}, dir / "data", dir.path());
    EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
    const std::string with_errors =
        "SKV Headless Check: 1 addon error\\(s\\): [0-9]+ frames topologically sorted, 1 addons loaded, VM Gen "
        "#[0-9]+ \\([0-9]+\\.[0-9]{2}ms\\)\n";
    EXPECT_TRUE(std::regex_match(
        outcome.out, std::regex("Client: No install mounted\n  LOAD ERROR: [^\n]*Core.lua[^\n]*\n" + with_errors)))
        << outcome.out;

    // A workspace with no addon it could read fails, and says why.
    struct Case {
        std::string folder;
        std::string why;
    };
    fs::create_directories(dir / "Empty");
    // A folder where the .toc should be.
    fs::create_directories(dir / "Garbled" / "Garbled.toc");
    write_file(dir / "WinTest-main" / "WinTest.toc", "## Title: WinTest\nCore.lua\n");
    const std::vector<Case> cases = {
        {"Empty", "neither it nor any folder in it holds a .toc file"},
        {"WinTest-main", "the game loads an addon only when its folder and its .toc share a name, and "
                         "'WinTest-main' holds WinTest.toc: name the folder WinTest"},
        {"Garbled", "I/O error while reading addon files: "},
    };
    // The test run says the same rather than report that no test registered.
    for (const Case& c : cases) {
        for (const char* mode : {"--headless-check", "--run-tests"}) {
            outcome = run_skv({mode, "--workspace", c.folder}, dir / "data", dir.path());
            EXPECT_EQ(outcome.exit_code, 1) << mode << " " << c.folder;
            EXPECT_EQ(outcome.out.find("SKV Headless Check OK"), std::string::npos) << outcome.out;
            // The system's own words for the folder's error follow the reason.
            EXPECT_TRUE(outcome.err.starts_with("Error: The workspace '" + fs::canonical(dir / c.folder).string() +
                                                "' holds no addon SKV can read: " + c.why))
                << mode << ": " << outcome.err;
        }
    }
    // Without a workspace at all, both name what is missing.
    for (const char* mode : {"--headless-check", "--run-tests"}) {
        outcome = run_skv({mode}, dir / "fresh-data", dir.path());
        EXPECT_EQ(outcome.exit_code, 1) << mode;
        EXPECT_EQ(outcome.err, "Error: No workspace addon: pass --workspace <addon folder>, or pick a workspace in SKV\n")
            << mode;
    }
}

// A workspace folder with a second copy of its addon beside it (a download
// unpacked into a folder of another name) says which copy the run is of.
TEST(HeadlessRuns, NamesTheCopyOfTheAddonItRuns) {
    TempDir dir;
    write_file(dir / "ws" / "Demo" / "Demo.toc", "## Interface: 110200\nCore.lua\n");
    write_file(dir / "ws" / "Demo" / "Core.lua", "");
    write_file(dir / "ws" / "Demo-main" / "Demo.toc", "## Interface: 110200\nCore.lua\n");
    write_file(dir / "ws" / "Demo-main" / "Core.lua", "");
    const fs::path ws = fs::canonical(dir / "ws");
    const std::string notice = "Workspace: '" + (ws / "Demo-main").string() +
                               "' holds another copy of Demo: SKV loads the one in '" + (ws / "Demo").string() + "'.\n";
    for (const char* mode : {"--headless-check", "--run-tests"}) {
        const auto outcome = run_skv({mode, "--workspace", "ws"}, dir / "data", dir.path());
        EXPECT_NE(outcome.out.find("Client: No install mounted\n" + notice), std::string::npos) << mode << outcome.out;
    }
}

// A report path beside --headless-check names the check's report: the check
// runs, not the tests, and its report holds the errors the addon raised
// after its load as well.
TEST(HeadlessRuns, HeadlessCheckWritesItsOwnReport) {
    TempDir dir;
    make_tested_addon(dir / "Tested", "C_SKV.RegisterTest('never run', function() end)\n");
    write_file(dir / "Tested" / "Core.lua",
               "local f = CreateFrame('Frame')\nf:RegisterEvent('PLAYER_LOGIN')\n"
               "f:SetScript('OnEvent', function() error('login went wrong') end)\n");
    const auto outcome =
        run_skv({"--headless-check", "--workspace", "Tested", "--report-json", "r.json"}, dir / "data", dir.path());
    EXPECT_EQ(outcome.exit_code, 0) << outcome.out << outcome.err;
    EXPECT_EQ(outcome.out.find("SKV CLI Addon Test Runner"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("  RUNTIME ERROR: Tested/Core.lua:3: login went wrong\n"), std::string::npos)
        << outcome.out;
    EXPECT_NE(outcome.out.find("SKV Headless Check: 1 addon error(s): "), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("\nWrote the check's JSON report to r.json\n"), std::string::npos) << outcome.out;
    const std::string report = test::read_file(dir / "r.json");
    EXPECT_NE(report.find("\"success\": false"), std::string::npos) << report;
    EXPECT_NE(report.find("\"tests\": []"), std::string::npos) << report;
    EXPECT_NE(report.find("login went wrong"), std::string::npos) << report;
}

// The check's first load, on a fresh data folder, runs an addon's set-up of
// its SavedVariables, which the reload (finding them set) skips: an error
// there is the check's finding as much as one of the reload, in its lines,
// its verdict, its report and its problem report, with the install and
// Blizzard's UI and without them.
TEST(HeadlessRuns, HeadlessCheckCountsTheErrorsOfItsFirstLoad) {
    TempDir dir;
    CascBuildOptions client;
    client.version = "11.0.5.57171";
    const std::string core = blizzard_core_addons(GameType::Mainline).front();
    const std::string folder = "Interface\\AddOns\\" + core + "\\";
    const std::string toc = "## Interface: 110005\nProbe.lua\n";
    auto built = build_casc_install(dir / "wow",
                                    casc_files_from_map({{folder + core + ".toc", Bytes(toc.begin(), toc.end())},
                                                         {folder + "Probe.lua", Bytes{'x', '=', '1'}}}),
                                    client);
    ASSERT_TRUE(built) << built.error().text();
    write_file(dir / "FirstRun" / "FirstRun.toc", "## Interface: 110200\n## SavedVariables: FirstRunDB\nCore.lua\n");
    write_file(dir / "FirstRun" / "Core.lua",
               "if not FirstRunDB then FirstRunDB = {setup = true}; local defaults = nil; local w = defaults.width "
               "end\n");
    const std::string error = "FirstRun/Core.lua: FirstRun/Core.lua:1: attempt to index local 'defaults' (a nil value)";
    for (const bool install : {false, true}) {
        const std::string label = install ? "with the install" : "without one";
        const fs::path data = dir / (install ? "data-install" : "data-none");
        if (install) {
            write_file(data / "user_prefs.json", "{\"retail_install_path\": " + test::json_path_text(dir / "wow") +
                                                     ", \"load_blizzard_ui\": true}");
        }
        const auto outcome = run_skv({"--headless-check", "--workspace", "FirstRun", "--report-json", "r.json",
                                      "--bug-report", "r.zip"},
                                     data, dir.path());
        EXPECT_EQ(outcome.exit_code, 0) << label << outcome.out << outcome.err;
        EXPECT_NE(outcome.out.find("  LOAD ERROR: Runtime error loading " + error + "\n"), std::string::npos)
            << label << "\n" << outcome.out;
        EXPECT_NE(outcome.out.find("SKV Headless Check: 1 addon error(s): "), std::string::npos)
            << label << "\n" << outcome.out;
        const std::string report = test::read_file(dir / "r.json");
        EXPECT_NE(report.find("\"success\": false"), std::string::npos) << label << report;
        EXPECT_NE(report.find("\"load_errors\": [\n    \"Runtime error loading " + error), std::string::npos)
            << label << report;
        auto members = read_zip_members(test::read_file(dir / "r.zip"));
        ASSERT_TRUE(members.has_value()) << members.error();
        std::string summary;
        for (const ZipMember& member : *members) {
            if (member.name == "report.md") summary = member.data;
        }
        EXPECT_NE(summary.find("\nLoad errors: 1 (1 in the workspace addon);"), std::string::npos)
            << label << summary;
    }
}

// A test run tells of the addon's own runtime errors as the check does, a
// few of them and the count of the rest; the tests alone decide its outcome.
TEST(HeadlessRuns, ATestRunPrintsTheAddonsRuntimeErrorsWithoutFailingOnThem) {
    TempDir dir;
    struct Case {
        std::string handler;
        std::string lines;
    };
    const std::vector<Case> cases = {
        {"error('login went wrong')", "  RUNTIME ERROR: Tested/Core.lua:3: login went wrong\n"},
        {"for i = 1, 7 do geterrorhandler()('error ' .. i) end",
         "  RUNTIME ERROR: error 1\n  RUNTIME ERROR: error 2\n  RUNTIME ERROR: error 3\n  RUNTIME ERROR: error 4\n"
         "  RUNTIME ERROR: error 5\n"
         "  \u2026 and 2 more runtime error(s); the JSON report's runtime_errors holds them all\n"},
    };
    for (const Case& c : cases) {
        make_tested_addon(dir / "Tested", "C_SKV.RegisterTest('runs', function() end)\n");
        write_file(dir / "Tested" / "Core.lua",
                   "local f = CreateFrame('Frame')\nf:RegisterEvent('PLAYER_LOGIN')\n"
                   "f:SetScript('OnEvent', function() " + c.handler + " end)\n");
        const auto outcome = run_skv({"--run-tests", "--workspace", "Tested"}, dir / "data", dir.path());
        EXPECT_EQ(outcome.exit_code, 0) << c.handler << outcome.out << outcome.err;
        EXPECT_NE(outcome.out.find("  PASS: runs\n" + c.lines + "SKV CLI Addon Test Runner: 1 passed, 0 failed"),
                  std::string::npos)
            << c.handler << "\n" << outcome.out;
    }
}

// Each line of a test run's account goes out as it is made, on a pipe as on
// a terminal: a run killed while a later test runs (a CI job's time limit)
// leaves the load's lines and those of the tests that ended.
TEST(HeadlessRuns, ARunKilledWhileATestRunsKeepsTheLinesOfTheTestsThatEnded) {
    TempDir dir;
    make_tested_addon(dir / "Tested",
                      "C_SKV.RegisterTest('first', function() end)\n"
                      "C_SKV.RegisterTest('stuck', function() while true do end end)\n");
    auto child = start_skv({"--run-tests", "--workspace", "Tested"}, dir / "data", dir.path());
    ASSERT_TRUE(child) << child.error();
    const int out = (*child)->take_stdout_fd();
    std::string text;
    char buffer[4096];
    // The second test runs until its time limit; the first one's line
    // comes while it runs.
    while (text.find("  PASS: first\n") == std::string::npos) {
        const auto count = ::read(out, buffer, sizeof buffer);
        if (count <= 0) break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
#ifdef _WIN32
    (*child)->kill();
#else
    ::kill((*child)->pid(), SIGTERM);
#endif
    text += read_whole_cli_stream(out);
    (*child)->wait();
    EXPECT_EQ(text,
              "Client: No install mounted\n"
              "Loadout: Workspace only (1 addon(s) loaded)\n"
              "  PASS: first\n");
}

// A workspace addon that the check's load left out (out of date under
// --skip-out-of-date, a dependency missing or disabled, load on demand with
// no workspace addon loading to load it) was never checked:
// the verdict names it with the reason, as the test run's lines do, the
// count counts the addons that loaded, the report's success is false and
// the check fails.
TEST(HeadlessRuns, HeadlessCheckFailsForAWorkspaceAddonItDidntLoad) {
    TempDir dir;
    CascBuildOptions client;
    client.version = "11.0.5.57171";
    auto built = build_casc_install(dir / "wow", casc_files_from_map({{"Interface\\x.lua", Bytes{'x'}}}), client);
    ASSERT_TRUE(built) << built.error().text();
    // An installed addon, which the workspace loadout leaves disabled.
    write_file(built->client_folder / "Interface" / "AddOns" / "Lib" / "Lib.toc", "## Interface: 110005\n");
    write_file(dir / "data" / "user_prefs.json",
               "{\"retail_install_path\": " + test::json_path_text(dir / "wow") + ", \"load_blizzard_ui\": false}");
    const auto addon = [&](const fs::path& folder, const std::string& toc) {
        write_file(folder / (folder.filename().string() + ".toc"), toc + "Core.lua\n");
        write_file(folder / "Core.lua", "");
    };
    addon(dir / "Old", "## Interface: 10000\n");
    addon(dir / "Lone" / "NeedsNone", "## Interface: 110005\n## Dependencies: Nowhere\n");
    addon(dir / "Mixed" / "Fine", "## Interface: 110005\n");
    addon(dir / "Mixed" / "NeedsLib", "## Interface: 110005\n## Dependencies: Lib\n");
    addon(dir / "Mixed" / "Old", "## Interface: 10000\n");
    addon(dir / "Lazy", "## Interface: 110005\n## LoadOnDemand: 1\n");
    // Beside an addon that loads, a load-on-demand one is the workspace's
    // own design: the loading one loads it when it wants it.
    addon(dir / "WithLazy" / "Fine", "## Interface: 110005\n");
    addon(dir / "WithLazy" / "LazyOptions", "## Interface: 110005\n## LoadOnDemand: 1\n");
    struct Case {
        std::vector<std::string> arguments;
        std::string not_loaded;  // the NOT LOADED lines
        std::string verdict;     // up to the frame count
        int loaded;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"--workspace", "Old", "--skip-out-of-date"},
         "  NOT LOADED: Old (INTERFACE_VERSION)\n",
         "SKV Headless Check: Old not loaded \\(INTERFACE_VERSION\\)",
         0,
         "Error: the workspace addon Old wasn't loaded (INTERFACE_VERSION), so the check couldn't check it\n"},
        {{"--workspace", "Old", "--load-out-of-date"}, "", "SKV Headless Check OK", 1, ""},
        {{"--workspace", "Lone"},
         "  NOT LOADED: NeedsNone (DEP_MISSING)\n",
         "SKV Headless Check: NeedsNone not loaded \\(DEP_MISSING\\)",
         0,
         "Error: the workspace addon NeedsNone wasn't loaded (DEP_MISSING), so the check couldn't check it\n"},
        {{"--workspace", "Mixed", "--skip-out-of-date"},
         "  NOT LOADED: NeedsLib (DEP_DISABLED)\n  NOT LOADED: Old (INTERFACE_VERSION)\n",
         "SKV Headless Check: NeedsLib not loaded \\(DEP_DISABLED\\), Old not loaded \\(INTERFACE_VERSION\\)",
         1,
         "Error: the workspace addons NeedsLib (DEP_DISABLED), Old (INTERFACE_VERSION) weren't loaded, so the check "
         "couldn't check them\n"},
        {{"--workspace", "Lazy"},
         "  NOT LOADED: Lazy (load on demand)\n",
         "SKV Headless Check: Lazy not loaded \\(load on demand\\)",
         0,
         "Error: the workspace addon Lazy wasn't loaded (load on demand), so the check couldn't check it\n"},
        {{"--workspace", "WithLazy"}, "", "SKV Headless Check OK", 1, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"--headless-check", "--report-json", "r.json"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        fs::remove(dir / "r.json");
        const auto outcome = run_skv(arguments, dir / "data", dir.path());
        const std::string label = c.arguments[1] + " " + c.arguments.back();
        EXPECT_EQ(outcome.exit_code, c.err.empty() ? 0 : 1) << label << outcome.out << outcome.err;
        EXPECT_EQ(outcome.err, c.err) << label;
        const std::string not_loaded = std::regex_replace(c.not_loaded, std::regex("[()]"), "\\$&");
        const std::regex expected("Client: Retail 11\\.0\\.5\\.57171[^\n]*\n" + not_loaded + c.verdict +
                                  ": [0-9]+ frames topologically sorted, " + std::to_string(c.loaded) +
                                  " addons loaded, VM Gen #[0-9]+ \\([0-9]+\\.[0-9]{2}ms\\)\n"
                                  "Wrote the check's JSON report to r\\.json\n");
        EXPECT_TRUE(std::regex_match(outcome.out, expected)) << label << "\n" << outcome.out;
        const std::string report = test::read_file(dir / "r.json");
        EXPECT_NE(report.find(c.err.empty() ? "\"success\": true" : "\"success\": false"), std::string::npos)
            << label << report;
    }
}

// A test run in which no workspace addon loaded ran none of the workspace's
// tests: besides the NOT LOADED line, its outcome says which addon and why,
// rather than only that no test registered or matched.
TEST(HeadlessRuns, ATestRunOfAWorkspaceThatLoadedNothingNamesWhy) {
    TempDir dir;
    const auto addon = [&](const fs::path& folder, const std::string& toc) {
        write_file(folder / (folder.filename().string() + ".toc"), toc + "Core.lua\n");
        write_file(folder / "Core.lua", "");
        write_file(folder / "skv_tests" / "core_test.lua", "C_SKV.RegisterTest('loads', function() end)\n");
    };
    addon(dir / "Lazy", "## Interface: 110005\n## LoadOnDemand: 1\n");
    addon(dir / "Lone" / "NeedsNone", "## Interface: 110005\n## Dependencies: Nowhere\n");
    addon(dir / "WithLazy" / "Fine", "## Interface: 110005\n");
    addon(dir / "WithLazy" / "LazyOptions", "## Interface: 110005\n## LoadOnDemand: 1\n");
    struct Case {
        std::vector<std::string> arguments;
        std::string not_loaded;  // a line of the account
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"--workspace", "Lazy"},
         "  NOT LOADED: Lazy (load on demand)\n",
         "Error: no addon tests were registered via C_SKV.RegisterTest: the workspace addon Lazy wasn't loaded (load "
         "on demand)\n"},
        {{"--workspace", "Lazy", "--filter", "loads"},
         "  NOT LOADED: Lazy (load on demand)\n",
         "Error: no addon test's name or file contains --filter 'loads': the workspace addon Lazy wasn't loaded "
         "(load on demand)\n"},
        {{"--workspace", "Lone"},
         "  NOT LOADED: NeedsNone (DEP_MISSING)\n",
         "Error: no addon tests were registered via C_SKV.RegisterTest: the workspace addon NeedsNone wasn't loaded "
         "(DEP_MISSING)\n"},
        {{"--workspace", "WithLazy"}, "  PASS: loads\n", ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"--run-tests"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const auto outcome = run_skv(arguments, dir / "data", dir.path());
        const std::string label = c.arguments[1] + (c.arguments.size() > 2 ? " filtered" : "");
        EXPECT_EQ(outcome.exit_code, c.err.empty() ? 0 : 1) << label << outcome.out << outcome.err;
        EXPECT_EQ(outcome.err, c.err) << label;
        EXPECT_NE(outcome.out.find(c.not_loaded), std::string::npos) << label << "\n" << outcome.out;
    }
}

// An install without Blizzard's UI (one built from the wrong folder of the
// UI source) while the setting asks for the UI: the run's account says so,
// in the test run as in the check, and not only the dev log.
TEST(HeadlessRuns, AnInstallWithoutBlizzardsUiWhileTheSettingAsksForItIsNamed) {
    TempDir dir;
    CascBuildOptions client;
    client.version = "11.0.5.57171";
    const std::string core = blizzard_core_addons(GameType::Mainline).front();
    const std::string folder = "Interface\\AddOns\\" + core + "\\";
    auto bare = build_casc_install(dir / "bare", casc_files_from_map({{"Interface\\x.lua", Bytes{'x'}}}), client);
    ASSERT_TRUE(bare) << bare.error().text();
    const std::string probe = "## Interface: 110005\nProbe.lua\n";
    auto with_ui = build_casc_install(
        dir / "with-ui",
        casc_files_from_map({{folder + core + ".toc", Bytes(probe.begin(), probe.end())},
                             {folder + "Probe.lua", Bytes{'x', '=', '1'}}}),
        client);
    ASSERT_TRUE(with_ui) << with_ui.error().text();
    make_tested_addon(dir / "Tested", "C_SKV.RegisterTest('doubles', function() assert(TestedDouble(3) == 6) end)\n");
    struct Case {
        std::string install;
        bool load_blizzard_ui;
        bool named;
    };
    const Case cases[] = {{"bare", true, true}, {"bare", false, false}, {"with-ui", true, false}};
    const std::string line =
        "\n  Blizzard UI: not loaded, though load_blizzard_ui asks for it: the install has none of Blizzard's UI "
        "addons (Interface/AddOns/Blizzard_UIParent \u2026), so the run used SKV's stand-in\n";
    for (const Case& c : cases) {
        write_file(dir / "data" / "user_prefs.json",
                   "{\"retail_install_path\": " + test::json_path_text(dir / c.install) +
                       ", \"load_blizzard_ui\": " + (c.load_blizzard_ui ? "true" : "false") + "}");
        for (const char* mode : {"--run-tests", "--headless-check"}) {
            const std::string label = c.install + (c.load_blizzard_ui ? " with the UI on " : " with it off ") + mode;
            const auto outcome = run_skv({mode, "--workspace", "Tested"}, dir / "data", dir.path());
            EXPECT_EQ(outcome.exit_code, 0) << label << outcome.out << outcome.err;
            EXPECT_EQ(outcome.out.find(line) != std::string::npos, c.named) << label << "\n" << outcome.out;
            // It stands after the verdict, where the other Blizzard line stands.
            if (c.named) {
                const std::string verdict = mode == std::string("--run-tests") ? "SKV CLI Addon Test Runner: "
                                                                                 : "SKV Headless Check OK: ";
                EXPECT_LT(outcome.out.find(verdict), outcome.out.find(line)) << label << "\n" << outcome.out;
            }
        }
    }
}

// The check's first load runs without Blizzard's UI, whatever the setting
// says: its reload loads the UI, and a first load with it as well loaded it
// twice. The frames it lays out and counts are that reload's, so an anchor
// to a frame of Blizzard's UI holds where the UI loads. The tool server
// answers its first call from the world with Blizzard's UI.
TEST(HeadlessRuns, TheCheckLoadsBlizzardsUiOnceAndLaysOutThatLoad) {
    TempDir dir;
    CascBuildOptions client;
    client.version = "11.0.5.57171";
    const std::string core = blizzard_core_addons(GameType::Mainline).front();
    const std::string folder = "Interface\\AddOns\\" + core + "\\";
    const std::string toc = "## Interface: 110005\nProbe.lua\n";
    // Its error tells each load of it apart in the problem report.
    const std::string probe =
        "for i = 1, 5 do CreateFrame('Frame', 'SkvBlizzardProbe' .. i) end\nerror('the probe loaded')\n";
    auto built = build_casc_install(dir / "wow",
                                    casc_files_from_map({{folder + core + ".toc", Bytes(toc.begin(), toc.end())},
                                                         {folder + "Probe.lua", Bytes(probe.begin(), probe.end())}}),
                                    client);
    ASSERT_TRUE(built) << built.error().text();
    make_tested_addon(dir / "Tested", "");
    write_file(dir / "Tested" / "Core.lua",
               "local f = CreateFrame('Frame', 'TestedAnchored', UIParent)\n"
               "f:SetPoint('TOPLEFT', 'SkvBlizzardProbe1', 'BOTTOMLEFT')\n");
    const std::regex verdict(
        "SKV Headless Check OK: ([0-9]+) frames topologically sorted, 1 addons loaded, VM Gen #2 ");
    for (const bool blizzard_ui : {true, false}) {
        write_file(dir / "data" / "user_prefs.json", "{\"retail_install_path\": " + test::json_path_text(dir / "wow") +
                                                         ", \"load_blizzard_ui\": " + (blizzard_ui ? "true" : "false") +
                                                         "}");
        const auto check =
            run_skv({"--headless-check", "--workspace", "Tested", "--bug-report", "r.zip"}, dir / "data", dir.path());
        if (blizzard_ui) {
            EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
            EXPECT_TRUE(std::regex_search(check.out, verdict)) << check.out;
            auto members = read_zip_members(test::read_file(dir / "r.zip"));
            ASSERT_TRUE(members.has_value()) << members.error();
            std::string summary;
            for (const ZipMember& member : *members) {
                if (member.name == "report.md") summary = member.data;
            }
            EXPECT_NE(summary.find("- Blizzard UI errors: 1 (1 occurrences)\n"), std::string::npos) << summary;
        } else {
            EXPECT_EQ(check.exit_code, 1) << check.out << check.err;
            EXPECT_EQ(check.err, "Error: Referenced anchor parent frame 'SkvBlizzardProbe1' does not exist\n");
        }

        const std::string call =
            R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"run_lua","arguments":{"code":)"
            R"("return rawget(_G, 'SkvBlizzardProbe1') ~= nil, __SKV_BLIZZARD_UI == true"}}})"
            "\n";
        const auto served = run_skv_with_input({"--mcp", "--workspace", "Tested"}, call, dir / "data", dir.path());
        EXPECT_EQ(served.exit_code, 0) << served.err;
        // The answer's text is JSON inside a JSON string: its line breaks
        // come as the two characters \n.
        std::string answer;
        for (std::size_t i = 0; i < served.out.size(); ++i) {
            if (served.out.compare(i, 2, "\\n") == 0) {
                ++i;
            } else if (served.out[i] != ' ' && served.out[i] != '\n') {
                answer += served.out[i];
            }
        }
        const std::string values =
            blizzard_ui ? R"(\"values\":[\"true\",\"true\"])" : R"(\"values\":[\"false\",\"false\"])";
        EXPECT_NE(answer.find(values), std::string::npos) << (blizzard_ui ? "on: " : "off: ") << served.out;
    }
}

// An install whose storage doesn't open (its .build.info names a build
// configuration it lacks, or its data archive is gone) leaves a run with
// nothing of it. Each headless mode names the mount's failure and its
// reason on the line after its client, as a CI job sees no dev log.
TEST(HeadlessRuns, AnInstallThatDoesntMountIsNamedWithItsReason) {
    TempDir dir;
    CascBuildOptions client;
    client.version = "11.0.5.57171";
    make_tested_addon(dir / "Tested", "C_SKV.RegisterTest('doubles', function() assert(TestedDouble(3) == 6) end)\n");
    const std::string missing_key = "00112233445566778899aabbccddeeff";
    struct Case {
        std::string name;
        std::function<void(const BuiltCascInstall&)> damage;
        std::string reason;  // the start of the storage's error
    };
    const std::vector<Case> cases = {
        {"build-key",
         [&](const BuiltCascInstall& built) {
             std::string info = test::read_file(built.install_root / ".build.info");
             const std::size_t at = info.find(built.build_key);
             ASSERT_NE(at, std::string::npos);
             info.replace(at, built.build_key.size(), missing_key);
             write_file(built.install_root / ".build.info", info);
         },
         "Build config '" + missing_key + "' not found in Data/config"},
        {"no-archive", [](const BuiltCascInstall& built) { fs::remove(built.data_folder / "data" / "data.000"); }, ""},
    };
    for (const Case& c : cases) {
        auto built = build_casc_install(dir / c.name, casc_files_from_map({{"Interface\\x.lua", Bytes{'x'}}}), client);
        ASSERT_TRUE(built) << built.error().text();
        c.damage(*built);
        write_file(dir / "data" / "user_prefs.json",
                   "{\"retail_install_path\": " + test::json_path_text(dir / c.name) + "}");
        const std::string client_line = "Client: Retail 11.0.5.57171 \u2022 CASC unavailable\n";
        const std::string install_line = "Install: Found WoW 11.0.5.57171 at '";
        const std::string failed = "', but opening its CASC storage failed: " + c.reason;
        const std::string goes_on =
            "; the run goes on without the install's game files, API documentation, tables and Blizzard UI\n";
        for (const char* mode : {"--run-tests", "--headless-check", "--mcp"}) {
            const std::string label = c.name + " " + mode;
            const auto outcome = mode == std::string("--mcp")
                                     ? run_skv_with_input({mode, "--workspace", "Tested"}, "", dir / "data", dir.path())
                                     : run_skv({mode, "--workspace", "Tested"}, dir / "data", dir.path());
            EXPECT_EQ(outcome.exit_code, 0) << label << outcome.out << outcome.err;
            // The tool server's account is its banner on standard error.
            const std::string& account = mode == std::string("--mcp") ? outcome.err : outcome.out;
            const std::string first = mode == std::string("--mcp")
                                          ? "SKV MCP server (Retail 11.0.5.57171 \u2022 CASC unavailable): Tested\n"
                                          : client_line;
            ASSERT_EQ(account.rfind(first + install_line, 0), 0u) << label << "\n" << account;
            const std::size_t line_end = account.find('\n', first.size());
            const std::string line = account.substr(first.size(), line_end + 1 - first.size());
            EXPECT_NE(line.find(failed), std::string::npos) << label << "\n" << line;
            EXPECT_TRUE(line.ends_with(goes_on)) << label << "\n" << line;
        }
    }
}

// A .toc's own fields reach the addon through GetAddOnMetadata, as the
// client answers them.
TEST(HeadlessRuns, AddonsReadTheirOwnTocFields) {
    TempDir dir;
    write_file(dir / "Repro" / "Repro.toc",
               "## Interface: 110200\n## Title: Repro\n## Author: Jane Doe\n## X-oUF: ReproUF\n"
               "## IconTexture: Interface\\Icons\\INV_Misc_QuestionMark\nCore.lua\n");
    write_file(dir / "Repro" / "Core.lua", "local name = ...\nREPRO_NAME = name\n");
    write_file(dir / "Repro" / "skv_tests" / "meta_test.lua",
               "C_SKV.RegisterTest('fields', function()\n"
               "  assert(C_AddOns.GetAddOnMetadata(REPRO_NAME, 'X-oUF') == 'ReproUF')\n"
               "  assert(C_AddOns.GetAddOnMetadata(REPRO_NAME, 'Author') == 'Jane Doe')\n"
               "  assert(GetAddOnMetadata(REPRO_NAME, 'IconTexture') == 'Interface\\\\Icons\\\\INV_Misc_QuestionMark')\n"
               "end)\n");
    const auto outcome = run_skv({"--run-tests", "--workspace", "Repro"}, dir / "data", dir.path());
    EXPECT_EQ(outcome.exit_code, 0) << outcome.out << outcome.err;
    EXPECT_NE(outcome.out.find("  PASS: fields\n"), std::string::npos) << outcome.out;
}

// The example workspace of the repository runs its tests as the README says.
// The data folder's SavedVariables files may come from another machine (a
// copied WTF folder, a shared problem report): the test run and the check
// read them as data, so a file runs no command and can't end the run, and a
// file of a variable no addon declares doesn't run at all.
TEST(HeadlessRuns, SavedVariablesFilesRunNoCommandAndCantEndTheRun) {
    struct Case {
        const char* file;
        const char* text;
    };
    const Case cases[] = {
        {"SavedDB", "SavedDB = {} os.execute('echo ran > ran.txt')"},
        {"SavedDB", "SavedDB = {} os.exit(0)"},
        {"StrayDB", "StrayDB = {} os.execute('echo ran > ran.txt')"},
        {"StrayDB", "StrayDB = {} os.exit(0)"},
    };
    for (const Case& c : cases) {
        for (const char* mode : {"--run-tests", "--headless-check"}) {
            SCOPED_TRACE(std::string(mode) + ": " + c.text);
            TempDir dir;
            write_file(dir / "Saved" / "Saved.toc", "## Interface: 110200\n## SavedVariables: SavedDB\nCore.lua\n");
            write_file(dir / "Saved" / "Core.lua", "SavedDB = SavedDB or {}\n");
            write_file(dir / "Saved" / "skv_tests" / "saved_test.lua",
                       "C_SKV.RegisterTest('has its table', function() assert(type(SavedDB) == 'table') end)\n");
            write_file(dir / "data" / "SavedVariables" / (std::string(c.file) + ".lua"), std::string(c.text) + "\n");
            const auto outcome = run_skv({mode, "--workspace", "Saved"}, dir / "data", dir.path());
            EXPECT_FALSE(fs::exists(dir / "ran.txt"));
            const std::string summary = mode == std::string("--run-tests")
                                            ? "\n  PASS: has its table\nSKV CLI Addon Test Runner: 1 passed, 0 failed"
                                            : "\nSKV Headless Check";
            EXPECT_NE(outcome.out.find(summary), std::string::npos) << outcome.out << outcome.err;
        }
    }
}

TEST(HeadlessRuns, TheExampleWorkspacePassesItsTests) {
    const fs::path example = skv::testing::source_dir() / "examples" / "HelloSkarvel";
    TempDir dir;
    const auto outcome = run_skv({"--run-tests", "--workspace", example.string()}, dir / "data", dir.path());
    EXPECT_EQ(outcome.exit_code, 0) << outcome.out << outcome.err;
    EXPECT_NE(outcome.out.find("SKV CLI Addon Test Runner: 3 passed, 0 failed"), std::string::npos) << outcome.out;
}

// A workspace named in characters outside any one code page reaches the
// program whole (Windows hands main its arguments in the ANSI code page) and
// stays whole in every path made of it: the workspace check, the addon scan,
// packaging and the names of the files packaged.
TEST(HeadlessRuns, AWorkspaceNamedOutsideAsciiIsFound) {
    TempDir dir;
    const fs::path parent = dir.path() / path_from_utf8("\u03a9mega \u65e5\u672c");
    make_tested_addon(parent / "Tested", "C_SKV.RegisterTest('a', function() assert(TestedDouble(2) == 4) end)\n");
    const auto run = run_skv({"--run-tests", "--workspace", utf8_of_path(parent / "Tested")}, dir / "data", dir.path());
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("1 passed, 0 failed"), std::string::npos) << run.out;

    make_addon(parent / "MyAddon");
    write_file(parent / "MyAddon" / path_from_utf8("M\u00e9dia") / path_from_utf8("\u03a9.tga"), "image");
    const fs::path out = parent / path_from_utf8("\u00dcber");
    const auto packaged = run_skv({"--package", "--workspace", utf8_of_path(parent / "MyAddon"), "--package-version",
                                   "1.0", "--out", utf8_of_path(out)},
                                  dir / "data", dir.path());
    ASSERT_EQ(packaged.exit_code, 0) << packaged.out << packaged.err << packaged.start_error;
    EXPECT_NE(packaged.out.find("3 file(s), 0 left out"), std::string::npos) << packaged.out;
    EXPECT_NE(packaged.out.find(utf8_of_path(out / "MyAddon-1.0.zip")), std::string::npos) << packaged.out;
    const std::string zip = test::read_file(out / "MyAddon-1.0.zip");
    EXPECT_NE(zip.find("MyAddon/M\u00e9dia/\u03a9.tga"), std::string::npos);
}

// The tool server answers JSON-RPC lines on standard input, one line each.
TEST(HeadlessRuns, ToolServerAnswersOverStandardInputAndOutput) {
    TempDir dir;
    make_tested_addon(dir / "Tested", "");
    const std::string lines =
        "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\n"
        "{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"tools/call\",\"params\":{\"name\":\"set_world\","
        "\"arguments\":{\"changes\":{\"combat\":true}}}}\n";
    const auto outcome = run_skv_with_input({"--mcp", "--workspace", "Tested"}, lines, dir / "data", dir.path());
    EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
    EXPECT_EQ(outcome.out.rfind("{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n", 0), 0u) << outcome.out;
    EXPECT_NE(outcome.out.find("PLAYER_REGEN_DISABLED()"), std::string::npos) << outcome.out;
    EXPECT_EQ(outcome.err, "SKV MCP server (No install mounted): Tested\n");
}

// A client that stops reading (closes its end of the server's standard
// output) ends the server with the failed write's error at its next
// answer, not with a broken-pipe signal.
TEST(HeadlessRuns, ToolServerEndsWithTheWriteErrorWhenItsOutputCloses) {
    TempDir dir;
    make_tested_addon(dir / "Tested", "");
    auto child = start_skv({"--mcp", "--workspace", "Tested"}, dir / "data", dir.path());
    ASSERT_TRUE(child) << child.error();
    ::close((*child)->take_stdout_fd());
    EXPECT_TRUE((*child)->write_stdin("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\n"));
    (*child)->close_stdin();
    const std::string err = read_whole_cli_stream((*child)->take_stderr_fd());
    (*child)->wait();
    int exit_code = 0;
    std::string error;
    (void)(*child)->poll_exit(exit_code, error);
    EXPECT_EQ(exit_code, 1) << err;
    EXPECT_NE(err.find("Error: SKV couldn't write to standard output: the agent's end of it has closed\n"),
              std::string::npos)
        << err;
}

// The tool server sets up the next reload's state ahead, Blizzard's UI
// loaded, as soon as it starts. A client that closes its input right after
// its first answer has gone: that work stops and the process ends, where it
// went on for as long again as the first load of the UI took.
TEST(HeadlessRuns, ToolServerEndsSoonAfterItsInputClosesWhileTheNextStateIsSetUp) {
    TempDir dir;
    CascBuildOptions client;
    client.version = "11.0.5.57171";
    const std::string core = blizzard_core_addons(GameType::Mainline).front();
    const std::string folder = "Interface\\AddOns\\" + core + "\\";
    // A UI of many files, each a few milliseconds of work: its load takes
    // long enough to measure against.
    std::string toc = "## Interface: 110005\n";
    std::map<std::string, Bytes> files;
    const std::string work = "local x = 0 for i = 1, 1500000 do x = x + i end\n";
    for (int i = 1; i <= 150; ++i) {
        toc += fmt::format("Slow{}.lua\n", i);
        files[folder + fmt::format("Slow{}.lua", i)] = Bytes(work.begin(), work.end());
    }
    files[folder + core + ".toc"] = Bytes(toc.begin(), toc.end());
    auto built = build_casc_install(dir / "wow", casc_files_from_map(files), client);
    ASSERT_TRUE(built) << built.error().text();
    make_tested_addon(dir / "Tested", "");
    write_file(dir / "data" / "user_prefs.json",
               "{\"retail_install_path\": " + test::json_path_text(dir / "wow") + ", \"load_blizzard_ui\": true}");

    const auto started = std::chrono::steady_clock::now();
    auto child = start_skv({"--mcp", "--workspace", "Tested"}, dir / "data", dir.path());
    ASSERT_TRUE(child) << child.error();
    ASSERT_TRUE((*child)->write_stdin("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\n"));
    const int out = (*child)->take_stdout_fd();
    std::string text;
    char buffer[4096];
    while (text.find('\n') == std::string::npos) {
        const auto count = ::read(out, buffer, sizeof buffer);
        if (count <= 0) break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    const auto answered = std::chrono::steady_clock::now();
    (*child)->close_stdin();
    text += read_whole_cli_stream(out);
    const std::string err = read_whole_cli_stream((*child)->take_stderr_fd());
    (*child)->wait();
    const auto ended = std::chrono::steady_clock::now();
    int exit_code = 1;
    std::string error;
    (void)(*child)->poll_exit(exit_code, error);
    EXPECT_EQ(exit_code, 0) << err;
    EXPECT_EQ(text, "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
    // The first answer came after the first load of the UI; setting up the
    // next state loads it again. Half of the first wait, on a machine as
    // busy as it was then, is far more than the end takes and far less than
    // that second load.
    const auto first_wait = answered - started;
    EXPECT_LT(ended - answered, first_wait / 2)
        << std::chrono::duration<double>(ended - answered).count() << " s to end after "
        << std::chrono::duration<double>(first_wait).count() << " s to the first answer";
}

// The official MCP TypeScript SDK client from the npm registry drives the
// server as a coding agent does; scripts/install-mcp-sdk.sh installs it.
TEST(HeadlessRuns, ToolServerServesTheOfficialSdkClient) {
#ifdef _WIN32
    GTEST_SKIP() << "The SDK client runs on node and npm, which the Windows build's tests under Wine cannot start: "
                    "there is no Windows node in the Wine prefix.";
#endif
    const char* binary_dir = std::getenv("SKV_BINARY_DIR");
    if (binary_dir == nullptr) SKV_SKIP_OR_FAIL_IN_CI("SKV_BINARY_DIR is not set");
    if (platform::run_child("node", {"--version"}, std::nullopt).start != platform::ChildOutcome::Start::Started) {
        SKV_SKIP_OR_FAIL_IN_CI("node is not installed");
    }
    const fs::path sdk = fs::path(binary_dir) / "mcp-sdk";
    // The script copies the client scripts every time and installs the SDK once.
    const fs::path script = skv::testing::source_dir() / "scripts" / "install-mcp-sdk.sh";
    const auto installed = platform::run_child("bash", {script.string(), sdk.string()}, std::nullopt);
    if (installed.exit_code != 0 || !fs::exists(sdk / "node_modules" / "@modelcontextprotocol" / "sdk")) {
        SKV_SKIP_OR_FAIL_IN_CI("the MCP SDK could not be installed: " + installed.err);
    }
    TempDir dir;
    const fs::path example = skv::testing::source_dir() / "examples" / "HelloSkarvel";
    const auto outcome = platform::run_child("node", {(sdk / "mcp_e2e.mjs").string(), program_path(), example.string()},
                                             dir.path().string(),
                                             {{"SKV_SANDBOX_DIR", (dir / "data").string()},
                                              {"SKV_MCP_GOLDEN", (skv::testing::source_dir() / "skv-app" / "tests" /
                                                                  "data" / "mcp_tools_list.json")
                                                                     .string()}});
    EXPECT_EQ(outcome.exit_code, 0) << outcome.out << outcome.err;
}

}  // namespace
}  // namespace skv
