#include "skv/app/model/test_run_actions.h"

#include "common/cli_support.h"

#include <fmt/format.h>

#include <algorithm>

#include "skv/app/loading/loading.h"
#include "skv/app/model/app.h"
#include "skv/app/model/reload_actions.h"
#include "skv/core/name_rules.h"
#include "skv/core/unicode_text.h"
#include "skv/lua/test_world/test_runner.h"
#include "skv/lua/world/world.h"

namespace skv {

namespace {

// A test's texts come from addon code, which sees bytes; the console lines
// and the reports that quote them hold text.
std::string as_text(std::string value) {
    if (unicode::is_valid_utf8(value)) return value;
    return unicode::utf8_lossy(value);
}

std::optional<std::string> as_text(std::optional<std::string> value) {
    if (!value) return value;
    return as_text(std::move(*value));
}

TestResult to_report_result(lua::TestResult result) {
    TestResult converted;
    converted.name = as_text(std::move(result.name));
    converted.file = as_text(std::move(result.file));
    converted.passed = result.passed;
    converted.message = NullableText{as_text(std::move(result.message))};
    converted.traceback = as_text(std::move(result.traceback));
    return converted;
}

std::vector<TestResult> run_in_loaded_world(App& app, const std::optional<std::vector<std::string>>& only) {
    std::vector<lua::TestResult> results = lua::run_registered_tests(
        *app.world, lua::TestWorldSetup{&app.world_state(), app.data_dir / "profiles"}, only, std::nullopt);
    std::vector<TestResult> converted;
    converted.reserve(results.size());
    for (auto& result : results) converted.push_back(to_report_result(std::move(result)));
    return converted;
}

// What a report takes from the loaded world and its load, with the dev-log
// rows from `mark` on; no tests.
RunReportInputs loaded_world_report_inputs(App& app, std::uint64_t mark) {
    const AppLoadState& load = *app.load;
    RunReportInputs inputs;
    inputs.mark = mark;
    inputs.error_counts_at_mark = dev_log_error_counts_at(app.dev_log, mark);
    inputs.error_counts_now = dev_log_error_counts(app.dev_log);
    inputs.load_errors = load.load_errors;
    if (const AddonEntry* addon = first_workspace_addon(app)) inputs.workspace_addon = addon->name;
    inputs.loadout = load.loadout_outcome.label;
    inputs.loaded_addons = load.loadout_outcome.addons;
    for (const auto& [name, reason] : load.loadout_outcome.not_loading) inputs.not_loading.push_back({name, reason});
    // The world answers GetBuildInfo with the found client's build even when
    // its storage didn't open; the report names a build only of an install
    // the run had.
    if (app.install.storage) {
        inputs.client_build = app.world->read_client_version();
    } else {
        inputs.install_problem = app.install.mount_problem;
    }
    inputs.documented_apis = app.world->documented_api_count();
    inputs.vm_reload_ms = app.world->vm_reload_ms();
    inputs.vm_generation = app.world->vm_generation();
    inputs.conflicts = app.world->conflicts();
    inputs.generated_at_unix = unix_seconds_now();
    return inputs;
}

}  // namespace

RunReport run_ci_tests(App& app, const std::optional<std::string>& filter, const TestProgress& progress) {
    pump_vm(app);
    // A repeat of an error logged before the run becomes a row of its own.
    forget_dev_log_merges(app.dev_log);
    const std::uint64_t mark = dev_log_mark(app.dev_log);

    const bool stepped = app.run_mode.loads_stepped_by_caller;
    app.run_mode.loads_stepped_by_caller = true;
    request_reload(app, "CI test run");
    app.run_mode.loads_stepped_by_caller = stepped;

    bool watching = true;
    bool first = true;
    while (true) {
        if (!first && watching && progress.on_load_step && !progress.on_load_step(app)) {
            watching = false;
            if (app.load->job) app.load->job->cancel = true;
        }
        first = false;
        if (step_load(app, true) == LoadPoll::Done) break;
    }
    if (progress.on_loaded) progress.on_loaded(app);
    return run_addon_tests(app, mark, filter, progress);
}

RunReport run_addon_tests(App& app, std::uint64_t mark, const std::optional<std::string>& filter,
                          const TestProgress& progress) {
    // Each result is taken as its test ends, so the watcher sees it as the
    // report holds it.
    std::vector<TestResult> tests;
    const lua::TestResultWatcher told = [&](const lua::TestResult& result) {
        tests.push_back(to_report_result(result));
        if (progress.on_result) progress.on_result(tests.back());
    };
    (void)lua::run_registered_tests(*app.world, lua::TestWorldSetup{&app.world_state(), app.data_dir / "profiles"},
                                    std::nullopt, filter, progress.on_test, lua::kPerTestBudget, told);
    pump_vm(app);

    RunReportInputs inputs = loaded_world_report_inputs(app, mark);
    inputs.tests = std::move(tests);
    inputs.filter = filter;
    return assemble_run_report(app.dev_log, std::move(inputs));
}

std::vector<NotLoadingPair> workspace_addons_not_loaded(const App& app,
                                                        const std::vector<NotLoadingPair>& not_loading) {
    std::vector<NotLoadingPair> left_out;
    for (const NotLoadingPair& pair : not_loading) {
        const auto found = app.load->registry.addons.find(pair.addon);
        if (found == app.load->registry.addons.end()) continue;
        const AddonOrigin origin = found->second.origin;
        if (origin == AddonOrigin::Workspace || origin == AddonOrigin::WorkspaceOverride) left_out.push_back(pair);
    }
    return left_out;
}

RunReport checked_load_report(App& app, std::uint64_t mark) {
    pump_vm(app);
    RunReport report = assemble_run_report(app.dev_log, loaded_world_report_inputs(app, mark));
    report.success = report.load_errors.empty() && report.runtime_errors.empty() &&
                     workspace_addons_not_loaded(app, report.not_loading).empty();
    return report;
}

void log_test_summary(App& app, const std::vector<TestResult>& results) {
    std::size_t passed = 0;
    for (const TestResult& result : results) {
        if (result.passed) ++passed;
        push_dev_log(app, DevLogCategory{DevLogCategory::CSkvLog{}},
                     result.message.value ? fmt::format("FAIL: {} -> {}", result.name, *result.message.value)
                                          : "PASS: " + result.name);
    }
    push_dev_log(app, DevLogCategory{DevLogCategory::Engine{}},
                 fmt::format("C_SKV Addon Test Suite finished: {} passed, {} failed.", passed,
                             results.size() - passed));
}

void run_tests_in_app(App& app) {
    if (app.load->job) {
        app.load->run_tests_after_load = true;
        app.load->hooks.run_tests = [&app] { run_tests_in_app(app); };
        return;
    }
    std::vector<TestResult> results = run_in_loaded_world(app, std::nullopt);
    log_test_summary(app, results);
    TestRunState run;
    run.results = std::move(results);
    run.finished_at = format_utc_time_of_day();
    run.generation = app.world->vm_generation();
    const std::size_t failed = failed_test_count(run);
    app.events.record(TestsFinished{run.results.size() - failed, failed});
    app.test_run = std::move(run);
    pump_vm(app);
}

void rerun_failed_tests(App& app) {
    if (!app.test_run || !app.world) return;
    std::vector<std::string> names = failed_test_names(*app.test_run);
    if (names.empty()) return;
    std::vector<TestResult> results = run_in_loaded_world(app, std::move(names));
    log_test_summary(app, results);
    TestRunState& run = *app.test_run;
    merge_rerun_results(run.results, std::move(results));
    run.finished_at = format_utc_time_of_day();
    run.generation = app.world->vm_generation();
    run.run_by_agent = false;
    const std::size_t failed = failed_test_count(run);
    app.events.record(TestsFinished{run.results.size() - failed, failed});
    pump_vm(app);
}

void record_agent_test_run(App& app, const RunReport& report, const std::optional<std::string>& filter) {
    TestRunState run;
    run.results = report.tests;
    run.finished_at = format_utc_time_of_day();
    run.filter = filter;
    run.generation = report.vm_generation;
    run.run_by_agent = true;
    app.events.record(TestsFinished{report.passed, report.failed});
    app.test_run = std::move(run);
}

}  // namespace skv
