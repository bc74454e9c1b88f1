// The problem report's files and the headless run's `--bug-report` ZIP: its
// order, its summary's beginning and end, redaction of paths and stored API
// keys, and the dev log as the report scopes it.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "platform/platform_texts.h"
#include "skv/app/agent/agent.h"
#include "skv/app/agent/provider_keys.h"
#include "skv/app/package/externals.h"
#include "skv/app/loading/loading.h"
#include "skv/app/headless/headless.h"
#include "skv/app/headless/command_line.h"
#include "skv/app/model/app_commands.h"
#include "skv/app/model/simulation_actions.h"
#include "skv/app/model/app_views.h"
#include "skv/app/report/png_encoder.h"
#include "skv/app/report/problem_report.h"
#include "skv/core/json_text_reader.h"
#include "test_environment.h"
#include "test_support.h"

namespace skv {
namespace {

namespace fs = std::filesystem;

std::uint32_t u16_at(const std::string& s, std::size_t at) {
    return static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8);
}
std::uint32_t u32_at(const std::string& s, std::size_t at) { return u16_at(s, at) | (u16_at(s, at + 2) << 16); }

// The method and flags of every central directory entry, in order.
std::vector<std::pair<std::uint32_t, std::uint32_t>> entry_methods_and_flags(const std::string& zip) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    const std::size_t end = zip.size() - 22;
    std::size_t at = u32_at(zip, end + 16);
    for (std::uint32_t i = 0; i < u16_at(zip, end + 10); ++i) {
        out.emplace_back(u16_at(zip, at + 10), u16_at(zip, at + 8));
        at += 46 + u16_at(zip, at + 28) + u16_at(zip, at + 30) + u16_at(zip, at + 32);
    }
    return out;
}

std::string captured(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    return text;
}

TEST(BugReport, HeadlessRunWritesTheRedactedReportIntoNewFolders) {
    test::TempDir dir;
    test::write_file(dir / "ws" / "Demo" / "Demo.toc", "## Interface: 110200\nCore.lua\n");
    test::write_file(dir / "ws" / "Demo" / "Core.lua", R"(
C_SKV.RegisterTest("reports", function()
  geterrorhandler()("C:\\Users\\Bob\\x.lua:3: attempt to index a nil value")
end)
)");
    CliOptions options;
    options.run_tests = true;
    options.workspace = (dir / "ws" / "Demo").string();
    const fs::path zip_path = dir / "out" / "new" / "r.zip";
    options.bug_report = zip_path.string();
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ASSERT_TRUE(run_tests_mode(dir / "data", options, out, err).has_value());
    const std::string printed = captured(out);
    std::fclose(out);
    std::fclose(err);
    const std::size_t wrote = printed.find("Wrote problem report R-");
    ASSERT_NE(wrote, std::string::npos) << printed;
    EXPECT_EQ(printed.substr(wrote + 31, 4 + zip_path.string().size() + 1), " to " + zip_path.string() + "\n");
    // The report is written once the tests ran: after their lines, before
    // the run's summary.
    EXPECT_LT(printed.find("Loadout: "), wrote);
    EXPECT_LT(wrote, printed.find("SKV CLI Addon Test Runner: "));

    const std::string zip = test::read_file(zip_path);
    auto members = read_zip_members(zip);
    ASSERT_TRUE(members.has_value()) << members.error();
    std::vector<std::string> names;
    for (const ZipMember& member : *members) names.push_back(member.name);
    EXPECT_EQ(names, (std::vector<std::string>{"report.md", "errors.md", "dev_log.txt", "world_state.json"}));
    for (const auto& [method, flags] : entry_methods_and_flags(zip)) {
        EXPECT_EQ(method, 8u);
        EXPECT_EQ(flags, 0x0800u);
    }
    const std::string& report = (*members)[0].data;
    EXPECT_TRUE(report.starts_with("# SKV problem report R-")) << report;
    EXPECT_TRUE(report.ends_with("Names and paths that identify the user are redacted.\n")) << report;
    EXPECT_NE(report.find("- errors.md: "), std::string::npos);
    const std::string& errors = (*members)[1].data;
    EXPECT_TRUE(errors.starts_with("# Errors\n")) << errors;
    EXPECT_NE(errors.find("%USERPROFILE%\\x.lua:3: attempt to index a nil value"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("Bob"), std::string::npos);
    // No temporary file is left beside the report.
    EXPECT_EQ(std::distance(fs::directory_iterator(zip_path.parent_path()), fs::directory_iterator()), 1);
}

// A check loads twice: once as the headless application starts, then its
// own reload. Its report's errors and counts are of both loads, an error
// both raised counted at each; its dev log keeps both, with a row where the
// check's own load begins.
TEST(BugReport, HeadlessCheckReportsTheErrorsOfBothLoads) {
    test::TempDir dir;
    test::write_file(dir / "ws" / "Demo" / "Demo.toc",
                     "## Interface: 110200\n## SavedVariables: DemoLoads\nCore.lua\n");
    test::write_file(dir / "ws" / "Demo" / "Core.lua", R"(
DemoLoads = (DemoLoads or 0) + 1
if DemoLoads == 1 then geterrorhandler()("Core.lua:3: the first load's error") end
geterrorhandler()("Core.lua:4: every load's error")
)");
    CliOptions options;
    options.headless_check = true;
    options.workspace = (dir / "ws" / "Demo").string();
    const fs::path zip_path = dir / "r.zip";
    options.bug_report = zip_path.string();
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ASSERT_TRUE(run_headless_check_mode(dir / "data", options, out, err).has_value());
    std::fclose(out);
    std::fclose(err);
    auto members = read_zip_members(test::read_file(zip_path));
    ASSERT_TRUE(members.has_value()) << members.error();
    const auto file = [&](std::string_view name) {
        for (const ZipMember& member : *members) {
            if (member.name == name) return member.data;
        }
        return std::string();
    };
    const std::string errors = file("errors.md");
    EXPECT_NE(errors.find("## Core.lua:4: every load's error\n\nHappened 2 time(s)"), std::string::npos) << errors;
    EXPECT_NE(errors.find("## Core.lua:3: the first load's error\n\nHappened 1 time(s)"), std::string::npos) << errors;
    EXPECT_NE(file("report.md").find("- Errors: 2 (3 occurrences)\n"), std::string::npos) << file("report.md");
    const std::string log = file("dev_log.txt");
    const std::size_t first = log.find("the first load's error");
    const std::size_t begins = log.find("Headless Verification Check: the check's own load begins here.");
    EXPECT_LT(first, begins) << log;
    EXPECT_NE(log.find("every load's error", begins), std::string::npos) << log;
}

// An error storm outgrows the dev log: the run's counts are the errors
// that came, listed or not, and agree in the JSON report, on the output and
// in report.md; Blizzard's errors the cap dropped still count as Blizzard's.
TEST(BugReport, AnErrorStormIsCountedWholeWhereverItIsReported) {
    test::TempDir dir;
    test::write_file(dir / "ws" / "Storm" / "Storm.toc", "## Interface: 110200\n");
    test::write_file(dir / "ws" / "Storm" / "skv_tests" / "storm_test.lua", R"(
local theirs = loadstring([[return function(n)
  for i = 1, n do C_Timer.After(0, function() error('theirs ' .. i) end) end
end]], "@Blizzard_Stand/Stand.lua")()
C_SKV.RegisterTest("storm", function()
  theirs(100)
  C_SKV.AdvanceTime(0.1)
  for i = 1, 10000 do geterrorhandler()("storm " .. i) end
end)
)");
    CliOptions options;
    options.run_tests = true;
    options.workspace = (dir / "ws" / "Storm").string();
    options.bug_report = (dir / "r.zip").string();
    options.report_json = (dir / "r.json").string();
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ASSERT_TRUE(run_tests_mode(dir / "data", options, out, err).has_value());
    const std::string printed = captured(out);
    std::fclose(out);
    std::fclose(err);

    auto json = parse_json_text(test::read_file(dir / "r.json"));
    ASSERT_TRUE(json.has_value());
    const JsonObject& report = json->as_object();
    const std::size_t listed = report.find("runtime_errors")->as_array().size();
    EXPECT_LT(listed, 5000u);
    EXPECT_EQ(report.find("runtime_error_occurrences")->as_number(), 10000.0);
    EXPECT_EQ(report.find("runtime_errors_unlisted")->as_number(), static_cast<double>(10000 - listed));
    EXPECT_EQ(report.find("blizzard_ui_errors")->as_number(), 100.0);
    EXPECT_NE(printed.find(fmt::format("  Runtime errors: 10000 in the run, {} of them listed in the report's "
                                       "runtime_errors (the dev log keeps 5000 rows, and a few for each error)\n",
                                       listed)),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("100 error(s) and 0 warning(s) in Blizzard's own code"), std::string::npos) << printed;

    auto members = read_zip_members(test::read_file(dir / "r.zip"));
    ASSERT_TRUE(members.has_value()) << members.error();
    const std::string& summary = (*members)[0].data;
    EXPECT_NE(summary.find("- Errors: 10000 (10000 occurrences)\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find("- Blizzard UI errors: 100 (100 occurrences)\n"), std::string::npos) << summary;
}

TEST(BugReport, WithoutAPathNothingIsWrittenOrPrinted) {
    test::TempDir dir;
    std::unique_ptr<App> app = new_app_state(dir / "data", std::nullopt, std::nullopt);
    std::FILE* out = std::tmpfile();
    EXPECT_TRUE(write_bug_report_zip(std::nullopt, report_sources(*app), out).has_value());
    EXPECT_EQ(captured(out), "");
    std::fclose(out);
}

TEST(BugReport, StoredApiKeysBecomeAPlaceholderInEveryTextFile) {
    test::TempDir dir;
    std::unique_ptr<App> app = new_app_state(dir / "data", std::nullopt, std::nullopt);
    const std::string key = "sk-ant-secret-0123456789";
    ASSERT_TRUE(app->agent->secret_store->write(*provider_secret_name(KeyProvider::AnthropicApi), key).has_value());
    push_dev_log(*app, kLuaErrorLine, "Core.lua:1: bad key " + key);
    app->load->world_state.player.class_name = key;
    app->install.mount_status = "Mounted with " + key;

    const fs::path zip_path = dir / "r.zip";
    std::FILE* out = std::tmpfile();
    ASSERT_TRUE(write_bug_report_zip(zip_path, report_sources(*app), out).has_value());
    std::fclose(out);
    auto members = read_zip_members(test::read_file(zip_path));
    ASSERT_TRUE(members.has_value()) << members.error();
    ASSERT_EQ(members->size(), 4u);
    for (const ZipMember& member : *members) {
        EXPECT_EQ(member.data.find(key), std::string::npos) << member.name;
        EXPECT_NE(member.data.find("<API key>"), std::string::npos) << member.name;
    }
}

TEST(BugReport, AFolderInTheWayIsTheErrorAndNoFileIsLeft) {
    test::TempDir dir;
    std::unique_ptr<App> app = new_app_state(dir / "data", std::nullopt, std::nullopt);
    test::write_file(dir / "blocker", "a file where a folder should be");
    std::FILE* out = std::tmpfile();
    const auto written = write_bug_report_zip(dir / "blocker" / "r.zip", report_sources(*app), out);
    EXPECT_FALSE(written.has_value());
    EXPECT_EQ(captured(out), "");
    std::fclose(out);
}

TEST(ProblemReport, DevLogTextFollowsTheScopeAndTheBlizzardChoice) {
    DevLog log;
    log.dropped = 120;
    push_dev_log(log, kEngineLine, "engine line");
    push_dev_log(log, kLuaErrorLine, "Core.lua:1: boom");
    push_dev_log(log, kLuaErrorLine, "Core.lua:1: boom");
    push_dev_log(log, kLuaErrorLine, "[Blizzard UI] Blizzard_X.lua:2: theirs");
    const auto rows_of = [&](DevLogScope scope, bool blizzard) {
        ReportOptions options;
        options.dev_log_scope = scope;
        options.include_blizzard_rows = blizzard;
        std::vector<std::string> lines;
        std::string text = report_dev_log_text(log, options);
        for (std::size_t start = 0; start <= text.size();) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            std::string line = text.substr(start, end - start);
            // The rows' times differ per run; the text after them is kept.
            if (line.starts_with("[")) line = line.substr(line.find("] ") + 2);
            lines.push_back(line);
            start = end + 1;
        }
        return lines;
    };
    const std::string dropped = "(120 older rows were dropped; the log keeps the last 5000)";
    const std::vector<std::string> all = rows_of(DevLogScope::All, false);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], dropped);
    EXPECT_EQ(all[1], "engine line");
    EXPECT_TRUE(all[2].starts_with("Core.lua:1: boom (x2, last at ")) << all[2];
    const std::vector<std::string> errors = rows_of(DevLogScope::ErrorsAndWarnings, true);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_TRUE(errors[1].starts_with("Core.lua:1: boom")) << errors[1];
    EXPECT_EQ(errors[2], "[Blizzard UI] Blizzard_X.lua:2: theirs");
}

TEST(ProblemReport, SummaryKeepsNamesWhenAskedAndSaysSo) {
    test::TempDir dir;
    std::unique_ptr<App> app = new_app_state(dir / "data", std::nullopt, std::nullopt);
    app->prefs.character = "Anna-Silver Hollow";
    const std::vector<Redaction> redactions = collect_redactions(report_sources(*app));
    EXPECT_NE(std::find(redactions.begin(), redactions.end(), Redaction{"Anna", "<character>"}), redactions.end());
    EXPECT_NE(std::find(redactions.begin(), redactions.end(), Redaction{"SilverHollow", "<realm>"}), redactions.end());

    ReportOptions options;
    options.description = "  \n ";
    options.redact = false;
    const ReportFile kept =
        write_report_summary(report_sources(*app), options, "R-00000001", {{"dev_log.txt", "abc"}}, redactions);
    EXPECT_EQ(kept.name, "report.md");
    EXPECT_NE(kept.bytes.find("## What happened\n\n(no description)\n"), std::string::npos);
    EXPECT_NE(kept.bytes.find("- dev_log.txt: 3 B\n"), std::string::npos);
    EXPECT_NE(kept.bytes.find("- Graphics: not known (a CLI run)\n"), std::string::npos);
    EXPECT_EQ(kept.bytes.find("- Window: "), std::string::npos);
    EXPECT_TRUE(kept.bytes.ends_with("\nNot redacted: the user chose to keep names and paths.\n")) << kept.bytes;
}

// report.md gives the workspace addon's version as its .toc gives it: a
// .toc without a Version line gives none, and the client's default of
// 1.0.0 would pass for one, in the line and in the table alike.
TEST(ProblemReport, TheSummarysVersionsAreThoseTheTocsGive) {
    struct Case {
        std::string toc;
        std::string line;
        std::string row;
    };
    const Case cases[] = {
        {"## Interface: 110200\n## Version: 2.3\nCore.lua\n", "Workspace addon: **LoadErr** 2.3\n\n",
         "| LoadErr | 2.3 | workspace | loaded |"},
        {"## Interface: 110200\nCore.lua\n", "Workspace addon: **LoadErr** \n\n", "| LoadErr | - | workspace | loaded |"},
        {"## Interface: 110200\n## Version: 1.0.0\nCore.lua\n", "Workspace addon: **LoadErr** 1.0.0\n\n",
         "| LoadErr | 1.0.0 | workspace | loaded |"},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        test::write_file(dir / "ws" / "LoadErr" / "LoadErr.toc", c.toc);
        test::write_file(dir / "ws" / "LoadErr" / "Core.lua", "");
        std::unique_ptr<App> app = new_app_state(dir / "data", std::nullopt, (dir / "ws" / "LoadErr").string());
        const ReportFile summary = write_report_summary(report_sources(*app), ReportOptions{}, "R-00000001", {}, {});
        EXPECT_NE(summary.bytes.find("\n" + c.line), std::string::npos) << c.toc << summary.bytes;
        EXPECT_NE(summary.bytes.find("\n" + c.row + "\n"), std::string::npos) << c.toc << summary.bytes;
    }
}

// Blizzard's line counts the enabled addons, those that load on demand
// among them and named so, beside a run that counts only what loaded; a
// disabled one isn't counted.
TEST(ProblemReport, TheBlizzardLineCountsEnabledAddonsAndThoseOnDemand) {
    test::TempDir dir;
    std::unique_ptr<App> app = new_app_state(dir / "data", std::nullopt, std::nullopt);
    auto blizzard = [](std::string name, bool enabled, bool on_demand) {
        AddonEntry entry;
        entry.name = name;
        entry.origin = AddonOrigin::Blizzard;
        entry.enabled = enabled;
        entry.load_on_demand = on_demand;
        return std::pair{std::move(name), std::move(entry)};
    };
    app->load->registry.addons.insert(blizzard("Blizzard_UIParent", true, false));
    app->load->registry.addons.insert(blizzard("Blizzard_AuctionHouseUI", true, true));
    app->load->registry.addons.insert(blizzard("Blizzard_Calendar", true, true));
    app->load->registry.addons.insert(blizzard("Blizzard_Off", false, false));
    const ReportFile summary = write_report_summary(report_sources(*app), ReportOptions{}, "R-00000001", {}, {});
    EXPECT_NE(summary.bytes.find("\nBlizzard UI addons enabled: 3 (2 of them load on demand)\n"), std::string::npos)
        << summary.bytes;
    EXPECT_EQ(summary.bytes.find("Blizzard UI addons loaded"), std::string::npos);
}

// A fresh start's install folder is the default of the system the program
// runs on, and report.md shows it in that system's words: on Linux the
// game's Wine prefix under the home folder, the home hidden as "~" (not as
// Windows' "%USERPROFILE%", which made it read as the Windows default).
TEST(ProblemReport, TheDefaultInstallPathReadsAsThisSystemsOwn) {
    test::TempDir dir;
#ifdef _WIN32
    const std::string shown = "C:\\Program Files (x86)\\World of Warcraft";
#else
    test::ClearedEnvironment home({"HOME"});
    test::set_environment("HOME", "/home/dev");
    const std::string shown = "~/Games/world-of-warcraft/drive_c/Program Files (x86)/World of Warcraft";
#endif
    std::unique_ptr<App> app = new_app_state(dir / "data", std::nullopt, std::nullopt);
    ASSERT_EQ(app->prefs.retail_install_path, platform::default_game_install_path());
    const std::vector<Redaction> redactions = collect_redactions(report_sources(*app));
    const ReportFile summary =
        write_report_summary(report_sources(*app), ReportOptions{}, "R-00000001", {}, redactions);
    EXPECT_NE(summary.bytes.find("\n- Install path: " + shown + "\n"), std::string::npos) << summary.bytes;
    EXPECT_EQ(summary.bytes.find("%USERPROFILE%"), std::string::npos) << summary.bytes;
}

// The summary counts errors as the Errors tab lists them (distinct, with
// their occurrences) and warnings as the command line tells them apart,
// Blizzard's with the occurrences the command line counts as well: an
// error raised at every frame with a varying traceback, and a UI warning
// given again at a reload, count once.
TEST(ProblemReport, SummaryCountsDistinctErrorsAndWarnings) {
    test::TempDir dir;
    std::unique_ptr<App> app = new_app_state(dir / "data", std::nullopt, std::nullopt);
    clear_dev_log(app->dev_log);
    using Category = DevLogCategory;
    for (int i = 0; i < 50; ++i) {
        push_dev_log(app->dev_log, kLuaErrorLine, fmt::format("Core.lua:1: boom\nstack traceback:\n\t[C]: {}", i));
    }
    for (int i = 0; i < 3; ++i) push_dev_log(app->dev_log, kLuaErrorLine, "[Blizzard UI] Blizzard_X.lua:2: theirs");
    for (int reload = 0; reload < 2; ++reload) {
        push_dev_log(app->dev_log, Category{Category::UiDefinitionWarning{"Foo/UI.xml:4"}}, "unknown attribute");
        push_dev_log(app->dev_log, Category{Category::UiDefinitionWarning{"Blizzard_Y/Y.xml:9"}}, "unknown attribute");
        forget_dev_log_merges(app->dev_log);
        push_dev_log(app->dev_log, Category{Category::UnimplementedApiWarning{"GetFoo", "Foo/Core.lua:3", "nil"}},
                     "GetFoo is not implemented");
    }
    const ReportFile summary = write_report_summary(report_sources(*app), ReportOptions{}, "R-00000001", {}, {});
    EXPECT_NE(summary.bytes.find("## Counts\n\n- Errors: 1 (50 occurrences)\n- Warnings: 2\n"
                                 "- Blizzard UI errors: 1 (3 occurrences)\n"
                                 "- Blizzard UI warnings: 1 distinct (2 occurrences)\n"),
              std::string::npos)
        << summary.bytes;
}

TEST(ProblemReport, PreviewCutsLongFilesAfter10000Characters) {
    const std::string long_text(25'000, 'a');
    const std::vector<ReportFile> files{{"report.md", "short"}, {"dev_log.txt", long_text}};
    EXPECT_EQ(report_preview_text(files, "report.md", std::nullopt), "short");
    EXPECT_EQ(report_preview_text(files, "missing.txt", std::nullopt), "");
    const std::string preview = report_preview_text(files, "dev_log.txt", std::nullopt);
    EXPECT_EQ(preview, std::string(10'000, 'a') + "\n\u2026 (14.6 KB more in the file)");
}

TEST(ProblemReport, SummaryCutsTheDescriptionAt400AndNamesThePlannedFile) {
    test::TempDir dir;
    std::unique_ptr<App> app = new_app_state(dir / "data", std::nullopt, std::nullopt);
    open_problem_report(app->problem_report, report_sources(*app), {ReportSource::Kind::ErrorPicked, "b error"},
                        ReportOpening{800, 600, 1, std::nullopt});
    EXPECT_TRUE(app->problem_report.open);
    app->problem_report.options.picked_errors.insert("a error");
    struct Case {
        std::size_t length;
        std::string ending;
    };
    for (const Case& c : {Case{401, std::string(400, 'd') + "\u2026\n"}, Case{400, std::string(400, 'd') + "\n"}}) {
        app->problem_report.options.description = std::string(c.length, 'd');
        const std::string text = build_report_summary_text(app->problem_report, report_sources(*app), 0);
        EXPECT_TRUE(text.starts_with("**SKV problem report " + app->problem_report.report_id + "**\nSKV 0.15.0 \u00B7 "));
        EXPECT_NE(text.find(c.ending + "Error: `a error`\nFile: SKV-report-0.15.0-19700101-000000.zip (attached)\n"),
                  std::string::npos)
            << text;
    }
}

TEST(ProblemReport, CrashPromptReportAttachesTheCrashFileAndLeavesTheRestOut) {
    test::TempDir dir;
    std::unique_ptr<App> app = new_app_state(dir / "data", std::nullopt, std::nullopt);
    test::write_file(dir / "crash.txt", "SKV panicked: boom\n");
    open_problem_report(app->problem_report, report_sources(*app),
                        {ReportSource::Kind::CrashPrompt, (dir / "crash.txt").string()},
                        ReportOpening{800, 600, 1, std::nullopt});
    std::vector<std::string> names;
    for (const ReportFile& file : collect_report_files(report_sources(*app), app->problem_report))
        names.push_back(file.name);
    EXPECT_EQ(names, (std::vector<std::string>{"report.md", "skv_crash.txt"}));
}

TEST(ProblemReport, ScreenshotWaitOpensTheDialogWithThePictureOrAfterASecond) {
    test::TempDir dir;
    std::unique_ptr<App> app = new_app_state(dir / "data", std::nullopt, std::nullopt);
    const auto asked = std::chrono::steady_clock::now();
    open_problem_report(app->problem_report, report_sources(*app), {}, ReportOpening{800, 600, 1, asked});
    EXPECT_FALSE(app->problem_report.open);
    EXPECT_TRUE(follow_report_screenshot(app->problem_report, nullptr, CropRect{0, 0, 2, 2},
                                         asked + std::chrono::milliseconds(300)));
    const CapturedImage picture{4, 4, std::vector<std::uint8_t>(64, 200)};
    EXPECT_FALSE(follow_report_screenshot(app->problem_report, &picture, CropRect{1, 1, 3, 3},
                                          asked + std::chrono::milliseconds(400)));
    EXPECT_TRUE(app->problem_report.open);
    ASSERT_TRUE(app->problem_report.screenshot);
    EXPECT_EQ(app->problem_report.screenshot->width, 2u);
    EXPECT_TRUE(app->problem_report.options.include_screenshot);

    open_problem_report(app->problem_report, report_sources(*app), {}, ReportOpening{800, 600, 1, asked});
    EXPECT_FALSE(
        follow_report_screenshot(app->problem_report, nullptr, CropRect{0, 0, 2, 2}, asked + std::chrono::seconds(1)));
    EXPECT_TRUE(app->problem_report.open);
    EXPECT_FALSE(app->problem_report.options.include_screenshot);
}

TEST(ProblemReport, TheDialogsChoicesShapeTheFilesAndClosingKeepsTheReport) {
    test::TempDir dir;
    std::unique_ptr<App> app = new_app_state(dir / "data", std::nullopt, std::nullopt);
    open_problem_report(app->problem_report, report_sources(*app), {}, ReportOpening{800, 600, 1, std::nullopt});
    const auto names = [&] {
        std::vector<std::string> out;
        for (const ReportFile& file : collect_report_files(report_sources(*app), app->problem_report))
            out.push_back(file.name);
        return out;
    };
    const auto has = [](const std::vector<std::string>& list, std::string_view name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    ASSERT_TRUE(has(names(), "world_state.json"));

    ReportOptions options = app->problem_report.options;
    options.include_world_state = false;
    options.description = "The bags stay empty.";
    set_problem_report_options(*app, options);
    set_problem_report_preview_file(*app, "errors.md");
    EXPECT_FALSE(has(names(), "world_state.json"));
    EXPECT_EQ(app->problem_report.options, options);
    EXPECT_EQ(app->problem_report.preview_file, "errors.md");

    const std::string report_id = app->problem_report.report_id;
    close_problem_report(*app);
    EXPECT_FALSE(app->problem_report.open);
    EXPECT_EQ(app->problem_report.report_id, report_id);
    EXPECT_EQ(app->problem_report.options, options);
}

TEST(ProblemReport, SaveWritesIntoExportsAndLogsIt) {
    test::TempDir dir;
    std::unique_ptr<App> app = new_app_state(dir / "data", std::nullopt, std::nullopt);
    open_problem_report(app->problem_report, report_sources(*app), {}, ReportOpening{800, 600, 1, std::nullopt});
    std::vector<fs::path> shown;
    save_problem_report(app->problem_report, app->dev_log, report_sources(*app),
                        collect_report_files(report_sources(*app), app->problem_report), 1'700'000'000,
                        [&](const fs::path& path) { shown.push_back(path); });
    ASSERT_TRUE(app->problem_report.last_save);
    EXPECT_FALSE(app->problem_report.last_save->error);
    const fs::path saved = dir / "data" / "exports" / "SKV-report-0.15.0-20231114-221320.zip";
    EXPECT_EQ(app->problem_report.last_save->path, saved);
    EXPECT_TRUE(fs::exists(saved));
    EXPECT_EQ(shown, std::vector<fs::path>{saved});
    EXPECT_EQ(app->dev_log.entries.back().text,
              "Saved problem report " + app->problem_report.report_id + " to " + saved.string() + ".");
}

}  // namespace
}  // namespace skv
