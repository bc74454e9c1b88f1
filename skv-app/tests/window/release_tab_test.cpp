// The Release tab: its state following the workspace addon (git and the
// .pkgmeta read once per folder), packaging with and without a fetch of the
// missing externals, the copy offer, the package check's job with a slow
// stand-in for the child runs, and what the tab draws.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <thread>

#include "headless_gui.h"
#include "frame_loop/job_results.h"
#include "side_tabs/release_tab/release_tab.h"
#include "frame_loop/frame_loop.h"
#include "skv/app/model/app_commands.h"
#include "skv/app/package/package_tab.h"
#include "skv/core/json_text_reader.h"
#include "test_support.h"
#include "window_panels_fixture.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using test::write_file;

class QuietShell final : public WindowShell {
public:
    double input_time() const override { return 0; }
    double predicted_frame_interval() const override { return 1.0 / 60.0; }
    void request_repaint() override {}
    void request_repaint_after(double) override {}
    void set_zoom_factor(float) override {}
    void request_close() override {}
};

std::vector<std::string> workspace_lines(const App& app) {
    std::vector<std::string> lines;
    for (const DevLogEntry& entry : app.dev_log.entries) {
        if (entry.category.kind() == DevLogCategory::Kind::Workspace) lines.push_back(entry.text);
    }
    return lines;
}

bool has_line_starting(const App& app, std::string_view start) {
    for (const std::string& line : workspace_lines(app)) {
        if (line.starts_with(start)) return true;
    }
    return false;
}

// Calls `step` until `done` says so; false when it never does in time.
bool keep_polling(const std::function<void()>& step, const std::function<bool()>& done,
                  std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool process_gone(const fs::path& pid_file) {
    const std::string text = test::read_file(pid_file);
    if (text.empty()) return false;
    return kill(std::stoi(text), 0) != 0 && errno == ESRCH;
}

class ReleaseTab : public ::testing::Test {
public:
    ReleaseTab() {
        write_file(addon_ / "Demo.toc", "## Interface: 110200\n## Title: Demo\nDemo.lua\n");
        write_file(addon_ / "Demo.lua", "Demo = {}\n");
    }

    App& app() {
        if (!app_) {
            app_ = new_app_state(dir_ / "data", std::nullopt, addon_.string(), FirstLoad::Skip);
            window_.attach(*app_);
        }
        return *app_;
    }
    PackageTabState& tab() { return window_.package; }

    // One frame of the tab in a window of its own; answers the text it wrote.
    std::string draw() {
        test::HeadlessGui::begin_frame();
        ImGui::SetNextWindowPos({0.0f, 0.0f});
        ImGui::SetNextWindowSize({320.0f, 3000.0f});
        ImGui::Begin("release", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        ImGui::LogToBuffer();
        test::ModelContext model(app(), window_);
        panel_.draw(*model);
        std::string text = GImGui->LogBuffer.c_str();
        ImGui::LogFinish();
        ImGui::End();
        test::HeadlessGui::end_frame();
        model.apply();
        return text;
    }

    void package(std::string version = "1.0") {
        follow_workspace_addon(app(), tab(), addon_);
        tab().version_text = std::move(version);
        start_package(app(), tab());
    }

    test::TempDir dir_;
    fs::path addon_ = dir_ / "ws" / "Demo";
    test::HeadlessGui gui_;
    ReleasePanel panel_;
    std::unique_ptr<App> app_;
    WindowState window_;
};

TEST_F(ReleaseTab, WithoutAWorkspaceAddonOnlyTheNoteShows) {
    app_ = new_app_state(dir_ / "data", std::nullopt, std::nullopt, FirstLoad::Skip);
    EXPECT_EQ(draw(), "Open an addon workspace to package it.");
    EXPECT_TRUE(tab().addon_folder.empty());
}

TEST_F(ReleaseTab, GitAndThePkgmetaAreReadOncePerAddonFolder) {
    test::git(addon_, {"init", "-q"});
    test::commit_all(addon_, "first");
    test::git(addon_, {"tag", "1.2.0-beta1"});

    // The tab's first frame asks for the folder to be followed; the next
    // draws what was read.
    draw();
    ASSERT_EQ(tab().addon_folder, addon_);
    EXPECT_EQ(tab().version_text, "1.2.0-beta1");
    EXPECT_EQ(tab().release_type, ReleaseType::Beta);
    EXPECT_NE(draw().find("Git: the commit is tagged 1.2.0-beta1."), std::string::npos);

    // Later frames read nothing again: a .pkgmeta written now shows only
    // after Read again, which also puts the tag's type back.
    write_file(addon_ / ".pkgmeta", "package-as: Demo\n");
    tab().release_type = ReleaseType::Release;
    draw();
    EXPECT_TRUE(std::holds_alternative<PkgmetaMissing>(tab().pkgmeta));
    refresh_package_inputs(app(), tab(), addon_);
    EXPECT_TRUE(std::holds_alternative<Pkgmeta>(tab().pkgmeta));
    EXPECT_EQ(tab().release_type, ReleaseType::Beta);

    // An untagged commit: its describe text, and alpha.
    test::commit_all(addon_, "second");
    refresh_package_inputs(app(), tab(), addon_);
    EXPECT_EQ(tab().version_text.rfind("1.2.0-beta1-1-g", 0), 0u) << tab().version_text;
    EXPECT_EQ(tab().release_type, ReleaseType::Alpha);
}

TEST_F(ReleaseTab, WithoutGitTheTypedInputsSurviveAndASwitchKeepsOnlyTheLoadout) {
    follow_workspace_addon(app(), tab(), addon_);
    tab().version_text = "0.9";
    tab().changelog_text = "- fixed it";
    tab().release_type = ReleaseType::Release;
    tab().check_loadout = "all";
    refresh_package_inputs(app(), tab(), addon_);
    EXPECT_EQ(tab().version_text, "0.9");
    EXPECT_EQ(tab().release_type, ReleaseType::Release);
    EXPECT_FALSE(tab().git_state.has_value());

    const fs::path other = dir_ / "ws2" / "Other";
    fs::create_directories(other);
    follow_workspace_addon(app(), tab(), other);
    EXPECT_EQ(tab().addon_folder, other);
    EXPECT_EQ(tab().version_text, "");
    EXPECT_EQ(tab().changelog_text, "");
    EXPECT_EQ(tab().release_type, ReleaseType::Alpha);
    EXPECT_EQ(tab().check_loadout, "all");
}

TEST_F(ReleaseTab, PkgmetaStatusAndTheScaffoldNeverOverAFileThatIsThere) {
    struct Case {
        std::function<void()> setup;
        std::size_t status;
        std::string shown;
    };
    const fs::path pkgmeta = addon_ / ".pkgmeta";
    const Case cases[] = {
        {[] {}, 0, "Demo has no .pkgmeta, so every file but skv_tests/ and dot files goes in."},
        {[&] { fs::create_directories(pkgmeta); }, 1, "Couldn't read '" + pkgmeta.string() + "'"},
        {[&] { write_file(pkgmeta, "\xFF\xFE"); }, 1, "isn't valid UTF-8 text."},
        {[&] { write_file(pkgmeta, "ignore:\n\t- x\n"); }, 2, ".pkgmeta: line 2"},
        {[&] { write_file(pkgmeta, "package-as: Demo\n"); }, 3, "From Demo's .pkgmeta, as the BigWigs packager reads it."},
    };
    for (const Case& c : cases) {
        fs::remove_all(pkgmeta);
        c.setup();
        refresh_package_inputs(app(), tab(), addon_);
        EXPECT_EQ(tab().pkgmeta.index(), c.status) << c.shown;
        EXPECT_NE(draw().find(c.shown), std::string::npos) << c.shown;
    }

    // The scaffold where there is none; a folder of that name stays and the
    // write's error shows.
    fs::remove_all(pkgmeta);
    write_pkgmeta_scaffold(app(), tab(), addon_, "Demo");
    EXPECT_EQ(test::read_file(pkgmeta), "package-as: Demo\n\nignore:\n  - skv_tests\n");
    EXPECT_TRUE(std::holds_alternative<Pkgmeta>(tab().pkgmeta));
    write_file(pkgmeta, "package-as: Mine\n");
    write_pkgmeta_scaffold(app(), tab(), addon_, "Demo");
    EXPECT_EQ(test::read_file(pkgmeta), "package-as: Mine\n");
    EXPECT_EQ(tab().error_line, "SKV couldn't write .pkgmeta: File exists");
}

TEST_F(ReleaseTab, PackagesInTheSameFrameWhenEveryExternalIsThere) {
    write_file(addon_ / ".pkgmeta", "externals:\n  Libs/A: https://example.com/a.git\n");
    write_file(addon_ / "Libs" / "A" / "A.lua", "A = 1\n");
    package();
    EXPECT_FALSE(tab().fetch_job.has_value());
    ASSERT_TRUE(tab().result.has_value()) << tab().error_line.value_or("");
    EXPECT_TRUE(tab().fetched_externals.empty());
    EXPECT_FALSE(has_line_starting(app(), "Fetching"));
    EXPECT_TRUE(has_line_starting(app(), "Packaged Demo 1.0 ("));
    EXPECT_EQ(fs::path(tab().result->zip.path).parent_path(), dir_ / "data" / "exports");
    EXPECT_NE(draw().find("Demo 1.0 \xC2\xB7 Alpha \xC2\xB7 "), std::string::npos);
}

TEST_F(ReleaseTab, FetchesTheMissingExternalsThenOffersToCopyThemIn) {
    const fs::path library = dir_ / "lib";
    write_file(library / "Lib.lua", "Lib = 1\n");
    test::git(library, {"init", "-q"});
    test::commit_all(library, "lib");
    write_file(addon_ / ".pkgmeta",
               "externals:\n  Libs/A: " + library.string() + "\n  Libs/B: " + library.string() + "\n");
    package();
    ASSERT_TRUE(tab().fetch_job.has_value());
    EXPECT_EQ(tab().fetch_job->paths, (std::vector<std::string>{"Libs/A", "Libs/B"}));
    EXPECT_EQ(workspace_lines(app()).back(), "Fetching 2 external(s) Demo's folder doesn't have: Libs/A, Libs/B");
    EXPECT_NE(draw().find("Fetching Libs/A, Libs/B\xE2\x80\xA6"), std::string::npos);

    QuietShell shell;
    ASSERT_TRUE(keep_polling([&] { apply_package_job_results(app(), tab(), shell); }, [&] { return !tab().fetch_job; }));
    ASSERT_TRUE(tab().result.has_value()) << tab().error_line.value_or("");
    std::size_t externals = 0;
    for (const std::string& line : workspace_lines(app())) externals += line.starts_with("External Libs/") ? 1 : 0;
    EXPECT_EQ(externals, 2u);
    EXPECT_EQ(externals_missing_in_workspace(tab(), addon_), (std::vector<std::string>{"Libs/A", "Libs/B"}));
    EXPECT_NE(draw().find("The workspace has no copy of Libs/A, Libs/B, so SKV's own loads and tests don't have them."),
              std::string::npos);

    // A fetched path that would leave the folder is neither offered nor
    // copied, and says so.
    FetchedExternal escaping = tab().fetched_externals.front();
    escaping.path = "../Escaped";
    tab().fetched_externals.push_back(escaping);
    EXPECT_EQ(externals_missing_in_workspace(tab(), addon_).size(), 2u);
    copy_fetched_into_workspace(app(), tab(), addon_, "Demo");
    EXPECT_EQ(tab().error_line, std::nullopt);
    EXPECT_TRUE(fs::exists(addon_ / "Libs" / "A" / "Lib.lua"));
    EXPECT_TRUE(fs::exists(addon_ / "Libs" / "B" / "Lib.lua"));
    EXPECT_FALSE(fs::exists(addon_.parent_path() / "Escaped"));
    EXPECT_TRUE(has_line_starting(app(), "Didn't copy ../Escaped into Demo's folder"));
    EXPECT_EQ(workspace_lines(app()).back(), "Copied Libs/A, Libs/B into Demo's folder");
    EXPECT_TRUE(externals_missing_in_workspace(tab(), addon_).empty());
    EXPECT_EQ(draw().find("The workspace has no copy"), std::string::npos);
}

// A finished check whose worker has gone.
PackageCheckJob finished_check(std::vector<ClientCheckResult> rows) {
    auto [sender, receiver] = make_channel<CheckMessage>();
    PackageCheckJob job{std::move(receiver), {}};
    job.zip = "/out/Demo-1.0.zip";
    job.rows = rows;
    job.summary = CheckSummary{};
    job.summary->targets = std::move(rows);
    job.record = fs::path("/out/Demo-1.0.check.json");
    return job;
}

// A failed package leaves no card of the package before it, nor a check
// of that zip: Check would check the old zip as if it were this one.
TEST_F(ReleaseTab, AFailedPackageDropsTheLastResultAndItsCheck) {
    QuietShell shell;
    const auto fail_by_blank_version = [&] {
        tab().version_text = "";
        start_package(app(), tab());
    };
    const auto fail_by_unreachable_external = [&] {
        write_file(addon_ / ".pkgmeta", "externals:\n  Libs/A: " + (dir_ / "nowhere").string() + "\n");
        start_package(app(), tab());
        keep_polling([&] { apply_package_job_results(app(), tab(), shell); }, [&] { return !tab().fetch_job; });
        fs::remove(addon_ / ".pkgmeta");
    };
    struct Case {
        std::string name;
        std::function<void()> fail;
    };
    const Case cases[] = {{"a blank version", fail_by_blank_version},
                          {"an external that can't be fetched", fail_by_unreachable_external}};
    for (const Case& c : cases) {
        package("1.0");
        ASSERT_TRUE(tab().result.has_value()) << c.name;
        tab().check_job = finished_check({});
        tab().check_error_line = "an earlier error";
        EXPECT_NE(draw().find("Demo 1.0 \xC2\xB7 Alpha"), std::string::npos) << c.name;

        c.fail();
        ASSERT_TRUE(tab().error_line.has_value()) << c.name;
        EXPECT_FALSE(tab().result.has_value()) << c.name;
        EXPECT_FALSE(tab().check_job.has_value()) << c.name;
        EXPECT_EQ(tab().check_error_line, std::nullopt) << c.name;
        EXPECT_EQ(draw().find("Demo 1.0 \xC2\xB7 Alpha"), std::string::npos) << c.name;
    }
    EXPECT_TRUE(has_line_starting(app(), "Didn't package Demo: "));

    // A package that succeeds clears the error.
    package("1.1");
    EXPECT_TRUE(tab().result.has_value());
    EXPECT_EQ(tab().error_line, std::nullopt);
}

TEST(ReleaseTabCheck, AFinishedCheckPassesOnlyWithRowsThatAllPassed) {
    ClientCheckResult retail;
    retail.label = "Retail";
    retail.success = true;
    ClientCheckResult ptr = retail;
    ptr.label = "PTR";
    struct Case {
        std::vector<ClientCheckResult> rows;
        std::string line;
        std::string verdict;
    };
    const Case cases[] = {
        {{}, "The check of Demo-1.0.zip failed: ", "This zip didn't pass the check."},
        {{retail, ptr}, "The check of Demo-1.0.zip passed: Retail passed, PTR passed", "This zip passed on Retail, PTR."},
    };
    for (const Case& c : cases) {
        const PackageCheckJob job = finished_check(c.rows);
        EXPECT_EQ(check_finished_line(job), c.line);
        EXPECT_EQ(check_verdict(job).text, c.verdict);
    }
    PackageCheckJob unwritten = finished_check({retail});
    unwritten.record = unexpected(std::string("SKV couldn't write x: denied"));
    EXPECT_EQ(check_finished_line(unwritten),
              "The check of Demo-1.0.zip passed: Retail passed (its record wasn't written: SKV couldn't write x: denied)");
}

// An install of three clients the package is for, and a stand-in for the
// program's test mode: Retail passes at once, the others run until stopped.
class ReleaseTabCheckRun : public ReleaseTab {
public:
    ReleaseTabCheckRun() {
        const fs::path install = dir_ / "wow";
        write_file(install / ".build.info",
                   "Branch!STRING:0|Active!DEC:1|Build Key!HEX:16|Version!STRING:0|Product!STRING:0\n"
                   "us|1|aa|11.0.5.1|wow\nus|1|bb|11.0.7.2|wowt\nus|1|dd|12.0.0.4|wow_beta\n");
        fs::create_directories(install / "Data" / "config");
        for (const char* folder : {"_retail_", "_ptr_", "_beta_"}) {
            fs::create_directories(install / folder / "Interface" / "AddOns");
        }
        app().install_path = install.string();
        const fs::path script = dir_ / "fake-skv";
        write_file(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + dir_.path().string() +
                               "/args-$3\"\nreport=\"$9\"\ncase \"$3\" in\n"
                               "  retail) printf '{\"success\": true, \"passed\": 2, \"failed\": 0}' > \"$report\" ;;\n"
                               "  *) echo $$ > \"" + dir_.path().string() + "/pid-$3\"; exec sleep 30 ;;\n"
                               "esac\n");
        fs::permissions(script, fs::perms::owner_all);
        tab().check_program = script;
    }

    bool poll_until(const std::function<bool(const PackageCheckJob&)>& done) {
        return keep_polling([&] { poll_package_check(app(), tab()); },
                            [&] { return tab().check_job && done(*tab().check_job); });
    }
};

TEST_F(ReleaseTabCheckRun, StopWhileTheSecondOfThreeClientsRuns) {
    package();
    ASSERT_TRUE(tab().result.has_value()) << tab().error_line.value_or("");
    start_package_check(app(), tab());
    ASSERT_EQ(tab().check_error_line, std::nullopt);
    ASSERT_TRUE(tab().check_job.has_value());
    ASSERT_EQ(tab().check_job->plan.targets.size(), 3u);
    ASSERT_TRUE(poll_until([](const PackageCheckJob& job) { return job.current_client == "PTR"; }));

    const PackageCheckJob& job = *tab().check_job;
    const std::vector<CheckTarget>& targets = job.plan.targets;
    EXPECT_EQ(check_row_status(job, targets[0]).text, "2 passed, 0 failed");
    EXPECT_EQ(check_row_status(job, targets[1]).text, "running\xE2\x80\xA6");
    EXPECT_EQ(check_row_status(job, targets[2]).text, "waiting");
    const std::string drawn = draw();
    EXPECT_NE(drawn.find("running\xE2\x80\xA6"), std::string::npos);
    EXPECT_NE(drawn.find("waiting"), std::string::npos);
    EXPECT_TRUE(check_is_running(tab()));
    // An empty loadout choice runs the children with the workspace loadout.
    EXPECT_NE(test::read_file(dir_ / "args-retail").find("--loadout\nworkspace\n"), std::string::npos);

    ASSERT_TRUE(keep_polling([] {}, [&] { return fs::exists(dir_ / "pid-ptr"); }));
    const auto stopped_at = std::chrono::steady_clock::now();
    tab().check_job->stop.raise();
    ASSERT_TRUE(poll_until([](const PackageCheckJob& job) { return job.rows.size() >= 2; }));
    EXPECT_LT(std::chrono::steady_clock::now() - stopped_at, std::chrono::seconds(2));
    EXPECT_TRUE(process_gone(dir_ / "pid-ptr"));

    ASSERT_TRUE(poll_until([](const PackageCheckJob& job) { return job.summary.has_value(); }));
    const PackageCheckJob& done = *tab().check_job;
    ASSERT_EQ(done.rows.size(), 3u);
    EXPECT_TRUE(done.rows[0].success);
    EXPECT_EQ(done.rows[1].error, "stopped");
    EXPECT_EQ(done.rows[2].error, "stopped");
    EXPECT_FALSE(fs::exists(dir_ / "pid-beta"));
    EXPECT_FALSE(check_is_running(tab()));
    EXPECT_EQ(workspace_lines(app()).back(), "The check of Demo-1.0.zip failed: Retail passed, PTR failed, Beta failed");

    ASSERT_TRUE(done.record.has_value() && done.record->has_value());
    auto record = parse_json_text(test::read_file(**done.record));
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->as_object().find("targets")->as_array().size(), 3u);
    EXPECT_NE(draw().find("This zip didn't pass the check."), std::string::npos);
}

TEST_F(ReleaseTabCheckRun, ADroppedCheckEndsItsChildBeforeTheNextOneStages) {
    package();
    start_package_check(app(), tab());
    ASSERT_TRUE(poll_until([](const PackageCheckJob& job) { return job.current_client == "PTR"; }));
    ASSERT_TRUE(keep_polling([] {}, [&] { return fs::exists(dir_ / "pid-ptr"); }));

    // A package made while the check runs (a fetch that ended) drops the
    // check; the next check stages only once the dropped one's child is gone.
    fs::rename(dir_ / "pid-ptr", dir_ / "dropped-pid");
    tab().version_text = "1.1";
    run_package_job(app(), tab(), {});
    ASSERT_FALSE(tab().check_job.has_value());
    start_package_check(app(), tab());
    EXPECT_TRUE(process_gone(dir_ / "dropped-pid"));
    ASSERT_EQ(tab().check_error_line, std::nullopt);
    ASSERT_TRUE(tab().check_job.has_value());
    EXPECT_EQ(tab().check_job->version, "1.1");
}

TEST_F(ReleaseTabCheckRun, APlanWithNoClientChecksNothingAndDropsTheEarlierCheck) {
    write_file(addon_ / "Demo.toc", "## Interface: 20000\nDemo.lua\n");
    package();
    tab().check_job = finished_check({});
    start_package_check(app(), tab());
    EXPECT_EQ(tab().check_error_line, "No installed client is one this package is for, so nothing was checked.");
    EXPECT_FALSE(tab().check_job.has_value());
    EXPECT_NE(draw().find("No installed client is one this package is for, so nothing was checked."),
              std::string::npos);
}

}  // namespace
}  // namespace skv
