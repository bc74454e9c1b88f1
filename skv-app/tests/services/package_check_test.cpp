#include "skv/app/package/package_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "skv/core/files.h"
#include "test_support.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_file;

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// An install root holding all five clients, each with an active build.
void make_install(const fs::path& root, bool with_forever = true) {
    std::string build_info =
        "Branch!STRING:0|Active!DEC:1|Build Key!HEX:16|Version!STRING:0|Product!STRING:0\n"
        "us|1|aa|11.0.5.1|wow\nus|1|bb|11.0.7.2|wowt\nus|1|cc|11.1.0.3|wowxptr\nus|1|dd|12.0.0.4|wow_beta\n";
    if (with_forever) build_info += "us|1|ee|1.15.5.5|wowf\n";
    write_file(root / ".build.info", build_info);
    fs::create_directories(root / "Data" / "config");
    for (const char* folder : {"_retail_", "_ptr_", "_xptr_", "_beta_", "_forever_"}) {
        if (!with_forever && std::string(folder) == "_forever_") continue;
        fs::create_directories(root / folder / "Interface" / "AddOns");
    }
}

std::vector<std::string> keys_of(const CheckPlan& plan) {
    std::vector<std::string> keys;
    for (const auto& target : plan.targets) keys.push_back(target.key);
    return keys;
}

TEST(PackageCheckPlan, NoInstallSkipsEveryClient) {
    TempDir dir;
    const CheckPlan plan = plan_package_check(std::nullopt, dir / "MyAddon");
    EXPECT_TRUE(plan.targets.empty());
    ASSERT_EQ(plan.skipped.size(), 1u);
    EXPECT_EQ(plan.skipped[0], (SkippedClient{"any client", "no World of Warcraft install is set in SKV"}));
}

TEST(PackageCheckPlan, InterfaceNumbersChooseTheClients) {
    TempDir dir;
    make_install(dir / "wow");
    const std::vector<std::string> mainline = {"retail", "ptr", "xptr", "beta"};
    const std::string no_number_tail =
        ") has a part that isn't a number, so the client reads no number: separate the numbers with commas";
    struct Case {
        std::string interface_line;
        std::vector<std::string> targets;
        // The reason given for the first skipped client.
        std::string first_reason;
    };
    const std::vector<Case> cases = {
        {"## Interface: 110005\n", mainline, "the .toc's ## Interface (110005) isn't for it"},
        {"## Interface: 110005, 19999\n", {"retail", "ptr", "xptr", "beta", "forever"}, ""},
        {"## Interface: +19999\n", {"forever"}, "the .toc's ## Interface (+19999) isn't for it"},
        {"## Interface: 16000\n", {"forever"}, "the .toc's ## Interface (16000) isn't for it"},
        {"## Interface: 20000\n", {}, "the .toc's ## Interface (20000) isn't for it"},
        {"## Interface: 79999\n", {}, "the .toc's ## Interface (79999) isn't for it"},
        {"## Interface: 110005 19999\n", {}, "the .toc's ## Interface (110005 19999" + no_number_tail},
        {"## Interface: 110005,\n", {}, "the .toc's ## Interface (110005," + no_number_tail},
        {"## Interface: -110005\n", {}, "the .toc's ## Interface (-110005" + no_number_tail},
        {"## Interface: 99999999999\n", {}, "the .toc's ## Interface (99999999999" + no_number_tail},
        {"## Title: x\n", {}, "the .toc has no ## Interface"},
    };
    for (const Case& c : cases) {
        const fs::path staged = dir / "stage" / "MyAddon";
        fs::remove_all(dir / "stage");
        write_file(staged / "MyAddon.toc", c.interface_line + "Core.lua\n");
        const CheckPlan plan = plan_package_check(dir / "wow", staged);
        EXPECT_EQ(keys_of(plan), c.targets) << c.interface_line;
        EXPECT_EQ(plan.targets.size() + plan.skipped.size(), 5u) << c.interface_line;
        if (!c.first_reason.empty()) {
            ASSERT_FALSE(plan.skipped.empty()) << c.interface_line;
            EXPECT_EQ(plan.skipped[0].reason, c.first_reason) << c.interface_line;
        }
    }
}

TEST(PackageCheckPlan, TargetsCarryLabelAndBuildAndMissingClientsAreNotInstalled) {
    TempDir dir;
    make_install(dir / "wow", /*with_forever=*/false);
    write_file(dir / "MyAddon" / "MyAddon.toc", "## Interface: 110005\n");
    const CheckPlan plan = plan_package_check(dir / "wow", dir / "MyAddon");
    ASSERT_EQ(plan.targets.size(), 4u);
    EXPECT_EQ(plan.targets[0], (CheckTarget{"retail", "Retail", "11.0.5.1"}));
    EXPECT_EQ(plan.targets[2], (CheckTarget{"xptr", "Experimental PTR", "11.1.0.3"}));
    ASSERT_EQ(plan.skipped.size(), 1u);
    EXPECT_EQ(plan.skipped[0], (SkippedClient{"Forever", "not installed"}));
}

TEST(PackageCheckPlan, FlavourTocAcceptsWhateverItsInterfaceSaysAndNoTocIsNamed) {
    TempDir dir;
    make_install(dir / "wow");
    write_file(dir / "MyAddon" / "MyAddon_Standard.toc", "## Interface: 1\n");
    write_file(dir / "MyAddon" / "MyAddon.toc", "## Interface: 1\n");
    CheckPlan plan = plan_package_check(dir / "wow", dir / "MyAddon");
    EXPECT_EQ(keys_of(plan), (std::vector<std::string>{"retail", "ptr", "xptr", "beta"}));
    ASSERT_EQ(plan.skipped.size(), 1u);
    EXPECT_EQ(plan.skipped[0].reason, "the .toc's ## Interface (1) isn't for it");

    write_file(dir / "Other" / "Readme.txt", "x");
    plan = plan_package_check(dir / "wow", dir / "Other");
    ASSERT_EQ(plan.skipped.size(), 5u);
    EXPECT_EQ(plan.skipped[0].reason, "the package has no .toc named Other");
}

TEST(PackageCheckStage, WritesThePackagedFilesAndTheTestsOnly) {
    TempDir dir;
    write_file(dir / "ws" / "skv_tests" / "core_test.lua", "C_SKV.RegisterTest('a', function() end)\n");
    write_file(dir / "ws" / "skv_tests" / "sub" / "more.lua", "-- more\n");
    write_file(dir / "ws" / "skv_tests" / ".hidden", "x");
    write_file(dir / "stage" / "old.txt", "left from an earlier check");

    PackageResult package;
    package.name = "MyAddon";
    package.staged_files = {{"MyAddon/MyAddon.toc", "## Interface: 110005\n"},
                            {"MyAddon/Libs/LibStub/LibStub.lua", "-- lib\n"},
                            {"MovedFolder/x.lua", "-- moved\n"}};
    auto staged = stage_package_for_check(package, dir / "ws", dir / "stage");
    ASSERT_TRUE(staged) << staged.error();
    EXPECT_EQ(*staged, dir / "stage" / "MyAddon");
    EXPECT_FALSE(fs::exists(dir / "stage" / "old.txt"));
    EXPECT_EQ(read_all(dir / "stage" / "MyAddon" / "Libs" / "LibStub" / "LibStub.lua"), "-- lib\n");
    EXPECT_TRUE(fs::exists(dir / "stage" / "MovedFolder" / "x.lua"));
    EXPECT_TRUE(fs::exists(dir / "stage" / "MyAddon" / "skv_tests" / "core_test.lua"));
    EXPECT_TRUE(fs::exists(dir / "stage" / "MyAddon" / "skv_tests" / "sub" / "more.lua"));
    EXPECT_FALSE(fs::exists(dir / "stage" / "MyAddon" / "skv_tests" / ".hidden"));

    // A workspace without tests stages none and still succeeds.
    fs::remove_all(dir / "ws" / "skv_tests");
    staged = stage_package_for_check(package, dir / "ws", dir / "stage");
    ASSERT_TRUE(staged) << staged.error();
    EXPECT_FALSE(fs::exists(dir / "stage" / "MyAddon" / "skv_tests"));
}

TEST(PackageCheckStage, RefusesAZipPathThatLeavesTheStagingFolder) {
#ifdef _WIN32
    GTEST_SKIP() << "The stand-in program is a POSIX shell script, which Windows cannot start.";
#endif
    TempDir dir;
    PackageResult package;
    package.name = "MyAddon";
    package.staged_files = {{"MyAddon/../../escaped.lua", "x"}};
    auto staged = stage_package_for_check(package, dir / "ws", dir / "stage");
    ASSERT_FALSE(staged);
    EXPECT_EQ(staged.error().rfind("SKV couldn't stage the package: ", 0), 0u);
    EXPECT_FALSE(fs::exists(dir / "escaped.lua"));
}

// A stand-in for this program's test mode: a shell script that records its
// arguments and answers as the test asks.
fs::path fake_program(const TempDir& dir, const std::string& body) {
    const fs::path script = dir / "fake-skv";
    write_file(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + (dir / "args.txt").string() +
                           "\"\nreport=\"$9\"\n" + body);
    fs::permissions(script, fs::perms::owner_all);
    return script;
}

const CheckTarget kRetail{"retail", "Retail", "11.0.5.1"};

TEST(PackageCheckRun, ReadsTheChildsReportAndPassesTheArgumentsInOrder) {
#ifdef _WIN32
    GTEST_SKIP() << "The stand-in program is a POSIX shell script, which Windows cannot start.";
#endif
    TempDir dir;
    const fs::path program = fake_program(dir, R"(cat > "$report" <<'EOF'
{"success": false, "passed": 3, "failed": 1, "load_errors": ["e1", 7, "e2"],
 "tests": [{"name": "a", "passed": true}, {"name": "b", "passed": false, "message": "boom"},
           {"name": "c", "passed": false}, {"name": "d"}, {"name": "e", "passed": "no"}]}
EOF
)");
    const fs::path report = dir / "MyAddon-1.0.check-retail.json";
    const ClientCheckResult row = run_client_check(program, dir / "stage" / "MyAddon", kRetail, "all", report, nullptr);
    EXPECT_FALSE(row.error.has_value()) << *row.error;
    EXPECT_FALSE(row.success);
    EXPECT_EQ(row.passed, 3u);
    EXPECT_EQ(row.failed, 1u);
    EXPECT_EQ(row.load_errors, (std::vector<std::string>{"e1", "e2"}));
    EXPECT_EQ(row.failures, (std::vector<TextPair>{{"b", "boom"}, {"c", ""}}));
    EXPECT_EQ(row.report, report.string());
    EXPECT_EQ(row.build, "11.0.5.1");
    EXPECT_EQ(check_result_summary(row), "3 passed, 1 failed, 2 load error(s)");
    EXPECT_EQ(read_all(dir / "args.txt"), "--run-tests\n--client\nretail\n--loadout\nall\n--workspace\n" +
                                              (dir / "stage" / "MyAddon").string() + "\n--report-json\n" +
                                              report.string() + "\n");
}

TEST(PackageCheckRun, ChildFailuresBecomeTheRowsError) {
#ifdef _WIN32
    GTEST_SKIP() << "The stand-in program is a POSIX shell script, which Windows cannot start.";
#endif
    TempDir dir;
    const fs::path report = dir / "r.json";
    struct Case {
        std::string body;
        std::optional<std::string> error;
        std::string summary;
    };
    const std::vector<Case> cases = {
        {"echo 'loading' >&2\necho 'Error: 2 addon load error(s)' >&2\necho '' >&2\necho '   ' >&2\nexit 1\n",
         "Error: 2 addon load error(s)", "didn't run: Error: 2 addon load error(s)"},
        {"exit 1\n", "it wrote no report", "didn't run: it wrote no report"},
        {"echo '{not json' > \"$report\"\n", "it wrote no report", "didn't run: it wrote no report"},
        {"echo '[1, 2]' > \"$report\"\n", std::nullopt, "0 passed, 0 failed: no tests ran"},
        {"echo '{\"success\": true}' > \"$report\"\n", std::nullopt, "0 passed, 0 failed"},
    };
    for (const Case& c : cases) {
        // A report left from an earlier run must not be read as this one's.
        write_file(report, "{\"success\": true, \"passed\": 9}");
        const ClientCheckResult row = run_client_check(fake_program(dir, c.body), dir.path(), kRetail, "workspace", report,
                                                       nullptr);
        EXPECT_EQ(row.error, c.error) << c.body;
        EXPECT_EQ(check_result_summary(row), c.summary) << c.body;
        if (c.error) {
            EXPECT_FALSE(row.report.has_value());
        }
    }
}

TEST(PackageCheckRun, AProgramThatCantStartAndAStoppedChild) {
#ifdef _WIN32
    GTEST_SKIP() << "The stand-in program is a POSIX shell script, which Windows cannot start.";
#endif
    TempDir dir;
    ClientCheckResult row = run_client_check(dir / "no-such-program", dir.path(), kRetail, "workspace", dir / "r.json", nullptr);
    EXPECT_EQ(row.error, "SKV couldn't start its test run: No such file or directory");
    EXPECT_EQ(check_result_summary(row), "didn't run: SKV couldn't start its test run: No such file or directory");

    std::atomic<bool> stop{true};
    const auto started = std::chrono::steady_clock::now();
    row = run_client_check(fake_program(dir, "sleep 30\n"), dir.path(), kRetail, "workspace", dir / "r.json", &stop);
    EXPECT_EQ(row.error, "stopped");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

TEST(PackageCheckRun, CheckOnClientPrintsItsLines) {
#ifdef _WIN32
    GTEST_SKIP() << "The stand-in program is a POSIX shell script, which Windows cannot start.";
#endif
    TempDir dir;
    const fs::path program = fake_program(dir, R"(cat > "$report" <<'EOF'
{"success": false, "passed": 1, "failed": 1, "load_errors": ["bad file"],
 "tests": [{"name": "b", "passed": false, "message": "expected 2"}]}
EOF
)");
    const fs::path zip = dir / "MyAddon-1.3.0.zip";
    EXPECT_EQ(check_report_path(zip, "retail"), dir / "MyAddon-1.3.0.check-retail.json");

    const fs::path out_path = dir / "out.txt";
    std::FILE* out = open_file_for_writing(out_path);
    ASSERT_NE(out, nullptr);
    const CheckContext context{program, dir / "stage", "workspace", zip, nullptr};
    const ClientCheckResult row = check_on_client(context, kRetail, out);
    std::fclose(out);
    EXPECT_EQ(row.report, (dir / "MyAddon-1.3.0.check-retail.json").string());
    EXPECT_EQ(read_all(out_path),
              "Checking on Retail 11.0.5.1\u2026\n"
              "  FAIL: 1 passed, 1 failed, 1 load error(s)\n"
              "  LOAD ERROR: bad file\n"
              "  FAIL: b -> expected 2\n");
}

}  // namespace
}  // namespace skv
