#include "skv/app/report/test_run.h"
#include "common/cli_support.h"

#include "skv/app/loading/loading.h"
#include "skv/app/model/app_commands.h"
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
    return run_addon_tests(app, mark, filter, progress);
}

RunReport run_addon_tests(App& app, std::uint64_t mark, const std::optional<std::string>& filter,
                          const TestProgress& progress) {
    std::vector<lua::TestResult> results =
        lua::run_registered_tests(*app.world, lua::TestWorldSetup{&app.world_state(), app.data_dir / "profiles"},
                                  std::nullopt, filter, progress.on_test);
    pump_vm(app);

    const AppLoadState& load = *app.load;
    RunReportInputs inputs;
    for (auto& result : results) inputs.tests.push_back(to_report_result(std::move(result)));
    inputs.filter = filter;
    inputs.mark = mark;
    inputs.load_errors = load.load_errors;
    if (const AddonEntry* addon = first_workspace_addon(app)) inputs.workspace_addon = addon->name;
    inputs.loadout = load.loadout_outcome.label;
    inputs.loaded_addons = load.loadout_outcome.addons;
    for (const auto& [name, reason] : load.loadout_outcome.not_loading) inputs.not_loading.push_back({name, reason});
    inputs.client_build = app.world->read_client_version();
    inputs.documented_apis = app.world->documented_api_count();
    inputs.vm_reload_ms = app.world->vm_reload_ms();
    inputs.vm_generation = app.world->vm_generation();
    inputs.conflicts = app.world->conflicts();
    inputs.generated_at_unix = unix_seconds_now();
    return assemble_run_report(app.dev_log, std::move(inputs));
}

}  // namespace skv
