#include "skv/app/headless/headless.h"
#include "common/cli_support.h"

#include <fmt/format.h>

#include <algorithm>
#include <iostream>

#include "platform/console.h"
#include "skv/app/agent_tools/app_tool_host.h"
#include "skv/app/agent_tools/mcp_server.h"
#include "skv/app/loading/loading.h"
#include "skv/app/model/app_views.h"
#include "skv/app/model/app_commands.h"
#include "skv/app/model/reload_actions.h"
#include "skv/app/report/problem_report.h"
#include "skv/app/model/test_run_actions.h"
#include "skv/app/settings/app_records.h"
#include "skv/app/settings/record_files.h"
#include "skv/addon_loader/addon_discovery.h"
#include "skv/casc/install_discovery.h"
#include "skv/core/game_type.h"
#include "skv/core/long_paths.h"
#include "skv/core/utf8_path.h"
#include "skv/lua/frames/frame_bridge.h"
#include "skv/lua/world/world.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

std::string install_problem_line(const std::string& problem) {
    return "Install: " + problem +
           "; the run goes on without the install's game files, API documentation, tables and Blizzard UI";
}

HeadlessOptions headless_options(const CliOptions& options) {
    return {options.workspace, options.loadout, options.out_of_date, options.client, FirstLoad::Run};
}

std::optional<fs::path> bug_report_path(const CliOptions& options) {
    if (!options.bug_report) return std::nullopt;
    return path_from_utf8(*options.bug_report);
}

// Why a headless run has no workspace addon to work on, when it has none:
// tests or a check of nothing would otherwise report a result that hides
// the missing addon.
std::optional<std::string> missing_workspace_addon(const App& app) {
    if (first_workspace_addon(app) != nullptr) return std::nullopt;
    if (app.workspace_path.empty()) {
        return std::string("No workspace addon: pass --workspace <addon folder>, or pick a workspace in SKV");
    }
    return fmt::format("The workspace '{}' holds no addon SKV can read: {}", app.workspace_path,
                       why_no_workspace_addon(app).value_or(std::string(kNoTocInWorkspace)));
}

// A workspace folder that holds more than one copy of an addon loads one:
// the run says which, since its results are that copy's.
void print_addon_copies(std::FILE* out, const App& app) {
    if (!app.load) return;
    for (const std::string& notice : addon_copy_notices(app.load->registry)) print_line(out, "Workspace: " + notice);
}

// The install's line of a headless run's account: the client as mounted,
// and on the next line why a chosen install mounted nothing. That cause is
// otherwise only in the dev log, which a CI job never sees, while the run
// goes on without the install's documentation, tables and Blizzard UI.
void print_client_lines(std::FILE* out, const App& app) {
    print_line(out, "Client: " + app.install.mount_status);
    if (app.install.mount_problem) print_line(out, install_problem_line(*app.install.mount_problem));
}

// `what` names the report in the line that says it was written.
Result<void, std::string> write_report_file(const std::string& file, const RunReport& report, std::string_view what,
                                            std::FILE* out) {
    const fs::path path = path_from_utf8(file);
    std::error_code ec;
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path(), ec);
        if (ec) {
            return unexpected(fmt::format("SKV couldn't create the folder of {}: {}", file,
                                          path_error_message(path.parent_path(), ec)));
        }
    }
    auto written = write_file_atomically(path, write_run_report_json(report));
    if (!written) return unexpected(written.error().text());
    print_line(out, fmt::format("Wrote {} to {}", what, file));
    return {};
}

// The addons the load left out, each with the load state's reason.
void print_not_loaded(std::FILE* out, const std::vector<NotLoadingPair>& not_loading) {
    for (const NotLoadingPair& pair : not_loading) {
        print_line(out, fmt::format("  NOT LOADED: {} ({})", pair.addon, pair.reason));
    }
}

// "Old (INTERFACE_VERSION), Other (DEP_MISSING)".
std::string named_with_reasons(const std::vector<NotLoadingPair>& addons) {
    std::string text;
    for (const NotLoadingPair& pair : addons) {
        text += fmt::format("{}{} ({})", text.empty() ? "" : ", ", pair.addon, pair.reason);
    }
    return text;
}

// The addon's runtime errors, a few by their first line (the message; the
// traceback is in the report) and a count of the rest: an error raised on
// every frame would otherwise bury the account.
constexpr std::size_t kRuntimeErrorLines = 5;

void print_runtime_errors(std::FILE* out, const std::vector<std::string>& errors) {
    for (std::size_t i = 0; i < errors.size() && i < kRuntimeErrorLines; ++i) {
        print_line(out, "  RUNTIME ERROR: " + errors[i].substr(0, errors[i].find('\n')));
    }
    if (errors.size() > kRuntimeErrorLines) {
        print_line(out, fmt::format("  \u2026 and {} more runtime error(s); the JSON report's runtime_errors holds "
                                    "them all",
                                    errors.size() - kRuntimeErrorLines));
    }
}

// Blizzard's own rows, counted apart: those of its UI from the install, or
// of the templates its stand-in carries when that UI is off. An install
// without Blizzard's UI while the setting asks for it (one built from the
// wrong folder of the UI source) is named too: the run's results are then
// the stand-in's, which the account would otherwise hide.
void print_blizzard_rows(std::FILE* out, const App& app, const RunReport& report) {
    if (app.load->load_blizzard_ui && app.load->install && !app.world->blizzard_ui()) {
        print_line(out, "  Blizzard UI: not loaded, though load_blizzard_ui asks for it: the install has none of "
                        "Blizzard's UI addons (Interface/AddOns/Blizzard_UIParent …), so the run used SKV's "
                        "stand-in");
    }
    if (report.blizzard_ui_errors + report.blizzard_ui_warnings == 0) return;
    print_line(out, fmt::format("  Blizzard UI ({}): {} error(s) and {} warning(s) in Blizzard's own code, not "
                                "counted against the addon",
                                app.world->blizzard_ui() ? "from the install" : "its stand-in's templates",
                                report.blizzard_ui_errors, report.blizzard_ui_warnings));
}

// An error storm outgrows the dev log: the line says how many runtime
// errors the run had beside how many the report lists.
void print_unlisted_runtime_errors(std::FILE* out, const RunReport& report) {
    if (report.runtime_errors_unlisted == 0) return;
    print_line(out, fmt::format("  Runtime errors: {} in the run, {} of them listed in the report's runtime_errors "
                                "(the dev log keeps {} rows, and a few for each error)",
                                report.runtime_error_occurrences,
                                report.runtime_error_occurrences - report.runtime_errors_unlisted, kDevLogCap));
}

// When no workspace addon loaded, its tests never ran: the clause that says
// so after a run's "no tests" message, else nothing.
std::string why_no_workspace_addon_ran(const App& app, const RunReport& report) {
    const bool one_loaded = std::any_of(report.loaded_addons.begin(), report.loaded_addons.end(), [&](const auto& name) {
        const auto found = app.load->registry.addons.find(name);
        return found != app.load->registry.addons.end() && found->second.origin < AddonOrigin::Installed;
    });
    if (one_loaded) return {};
    const std::vector<NotLoadingPair> left_out = workspace_addons_not_loaded(app, report.not_loading);
    if (left_out.size() == 1) {
        return fmt::format(": the workspace addon {} wasn't loaded ({})", left_out.front().addon,
                           left_out.front().reason);
    }
    if (!left_out.empty()) return fmt::format(": the workspace addons {} weren't loaded", named_with_reasons(left_out));
    return {};
}

// The errors of a check's first load that its own load didn't raise again,
// put ahead of that load's: each fault is counted once.
void put_first_ahead(const std::vector<std::string>& first, std::vector<std::string>& checked) {
    std::vector<std::string> all;
    for (const std::string& error : first) {
        if (std::find(checked.begin(), checked.end(), error) == checked.end() &&
            std::find(all.begin(), all.end(), error) == all.end()) {
            all.push_back(error);
        }
    }
    all.insert(all.end(), std::make_move_iterator(checked.begin()), std::make_move_iterator(checked.end()));
    checked = std::move(all);
}

// The load errors of the first load join the check's own in the load
// state, which the report and the problem report read; those the first load
// counted as the workspace addon's are counted so again.
void add_first_load_errors(AppLoadState& load, const std::vector<std::string>& first, std::size_t first_workspace) {
    const std::size_t before = load.load_errors.size();
    put_first_ahead(first, load.load_errors);
    load.workspace_error_count += std::min(load.load_errors.size() - before, first_workspace);
}

}  // namespace

Result<std::unique_ptr<App>, std::string> run_headless(const fs::path& data_dir, const HeadlessOptions& options,
                                                       std::FILE* err) {
    std::unique_ptr<App> app = new_app_state(data_dir, options.client, options.workspace, options.first_load);
    if (app->found_at_start.settings_warning) print_line(err, *app->found_at_start.settings_warning);
    if (options.loadout) {
        if (options.loadout->kind == LoadoutChoice::Kind::Saved) {
            const std::vector<SavedLoadout> saved = list_saved_loadouts(*app->load->loadouts_folder);
            const bool found = std::any_of(saved.begin(), saved.end(), [&](const SavedLoadout& loadout) {
                return loadout.name == options.loadout->saved_name;
            });
            if (!found) {
                std::string names;
                for (const SavedLoadout& loadout : saved) names += (names.empty() ? "" : ", ") + loadout.name;
                return unexpected(fmt::format("--loadout: no saved loadout '{}' for {} (saved: {}; built in: "
                                              "character, all, workspace)",
                                              options.loadout->saved_name, client_display_name(app->client_target),
                                              names.empty() ? "none" : names));
            }
        }
        app->load->session_loadout = *options.loadout;
        app->load->loadout_choice = *options.loadout;
    }
    if (options.out_of_date == OutOfDateChoice::Load) app->world->set_session_cvar_value("checkAddonVersion", "0");
    if (options.out_of_date == OutOfDateChoice::Skip) app->world->set_session_cvar_value("checkAddonVersion", "1");
    return app;
}

Result<void, std::string> run_tests_mode(const fs::path& data_dir, const CliOptions& options, std::FILE* out,
                                         std::FILE* err) {
    // The run reloads at once, into a new state of its own; that load alone
    // is reported, so the headless application's first load is skipped.
    HeadlessOptions headless = headless_options(options);
    headless.first_load = FirstLoad::Skip;
    std::unique_ptr<App> app = SKV_TRY(run_headless(data_dir, headless, err));
    // Nothing of the run reads the frame store: the tests ask the live
    // tables, the report and the bug report hold no frame. The load's
    // reading of every frame into it (a twelfth of a run with Blizzard's UI)
    // is left out.
    app->load->hooks.sync_frames = nullptr;
    if (std::optional<std::string> missing = missing_workspace_addon(*app)) return unexpected(std::move(*missing));
    print_client_lines(out, *app);
    print_addon_copies(out, *app);
    // Each line of the run's account goes out as soon as it is known: the
    // load's once it ends, a test's once it ends. A run that is stopped (a
    // CI job's time limit) still shows what it did up to there.
    TestProgress progress;
    progress.on_loaded = [out](App& loaded) {
        const AppLoadState& load = *loaded.load;
        print_line(out, fmt::format("Loadout: {} ({} addon(s) loaded)", load.loadout_outcome.label,
                                    load.loadout_outcome.addons.size()));
        std::vector<NotLoadingPair> not_loading;
        for (const auto& [name, reason] : load.loadout_outcome.not_loading) not_loading.push_back({name, reason});
        print_not_loaded(out, not_loading);
        for (const std::string& error : load.load_errors) print_line(out, "  LOAD ERROR: " + error);
    };
    progress.on_result = [out](const TestResult& test) {
        if (!test.message.value) {
            print_line(out, "  PASS: " + test.name);
        } else {
            print_line(out, "  FAIL: " + test.name + " -> " + *test.message.value);
        }
    };
    const RunReport report = run_ci_tests(*app, options.filter, progress);
    SKV_TRY(write_bug_report_zip(bug_report_path(options), report_sources(*app), out));

    // Told, not counted: the tests alone decide the run's outcome.
    print_runtime_errors(out, report.runtime_errors);
    print_line(out, fmt::format("SKV CLI Addon Test Runner: {} passed, {} failed (VM Gen #{}, reload {:.2f}ms, {} "
                                "unimplemented API call site(s), {} UI definition warning(s))",
                                report.passed, report.failed, report.vm_generation, report.vm_reload_ms,
                                report.unimplemented_api_warnings.size(), report.ui_definition_warnings.size()));
    print_unlisted_runtime_errors(out, report);
    print_blizzard_rows(out, *app, report);

    if (options.report_json) SKV_TRY(write_report_file(*options.report_json, report, "JSON test report", out));

    // The run writes all it writes above; the process ends with the app.
    app->world->vm().skip_close_on_destroy();
    if (!report.load_errors.empty()) return unexpected(fmt::format("{} addon load error(s)", report.load_errors.size()));
    if (report.failed > 0) return unexpected(fmt::format("{} addon test(s) failed", report.failed));
    if (report.passed > 0) return {};
    const std::string none_ran =
        options.filter ? fmt::format("no addon test's name or file contains --filter '{}'", *options.filter)
                       : std::string("no addon tests were registered via C_SKV.RegisterTest");
    return unexpected(none_ran + why_no_workspace_addon_ran(*app, report));
}

Result<void, std::string> run_headless_check_mode(const fs::path& data_dir, const CliOptions& options,
                                                  std::FILE* out, std::FILE* err) {
    std::unique_ptr<App> app = SKV_TRY(run_headless(data_dir, headless_options(options), err));
    print_client_lines(out, *app);
    print_addon_copies(out, *app);
    // The check answers for the addon's errors of both loads: a first load
    // on a fresh data folder runs code (the set-up of its SavedVariables)
    // that the reload, which finds them set, never runs again.
    const RunReport first_load = checked_load_report(*app, app->found_at_start.first_load_row);
    const std::size_t first_workspace_errors = app->load->workspace_error_count;
    // The frames are judged on the check's own load, the one with Blizzard's
    // UI when the settings load it (the first load doesn't: that would load
    // the UI twice). The verdict needs only their names and anchors, which
    // it reads from the frame tables after the load: a store of every frame
    // of Blizzard's UI, read and laid out, would cost the check a fifth more.
    app->load->hooks.read_frames = nullptr;
    app->load->hooks.sync_frames = nullptr;
    app->load->hooks.sync_changed_frames = nullptr;
    // A repeat of an earlier error becomes a row of its own. The log keeps
    // the headless start's load above a row that says where the check's begins.
    forget_dev_log_merges(app->dev_log);
    const DevLogStart checked = dev_log_start(app->dev_log);
    push_dev_log(*app, kEngineLine,
                 "Headless Verification Check: the check's own load begins here. The rows above are of the load "
                 "the headless start made; the check counts the addon's errors of both.");
    // The first load's state has nothing left to give: the check's own
    // state takes its memory whole, and the process ends after it.
    app->world->drop_replaced_states_whole();
    request_check_reload(*app, "Headless Verification Check");
    // The store holds the engine's own frames the reload started from.
    auto laid_out = lua::order_frames_by_anchors(*app->world, app->frames);
    if (!laid_out) return unexpected(laid_out.error().text());
    add_first_load_errors(*app->load, first_load.load_errors, first_workspace_errors);
    RunReport report = checked_load_report(*app, checked.row);
    put_first_ahead(first_load.runtime_errors, report.runtime_errors);
    report.success = report.success && report.runtime_errors.empty();
    // The problem report's errors and counts are of both loads too.
    SKV_TRY(write_bug_report_zip(bug_report_path(options), report_sources(*app), out, DevLogStart{}));
    // The check reports load errors without failing on them; but a workspace
    // with no addon it could read has nothing to check, and saying OK there
    // would hide the very fault the check exists to find.
    if (std::optional<std::string> missing = missing_workspace_addon(*app)) return unexpected(std::move(*missing));
    print_not_loaded(out, report.not_loading);
    for (const std::string& error : report.load_errors) print_line(out, "  LOAD ERROR: " + error);
    print_runtime_errors(out, report.runtime_errors);
    // OK speaks for the workspace addons, and only when each of them loaded:
    // one left out (out of date, a dependency missing or disabled) was never
    // checked. Blizzard's own errors are counted apart, so a clean addon
    // beside a noisy install still reads OK.
    const std::vector<NotLoadingPair> left_out = workspace_addons_not_loaded(*app, report.not_loading);
    const std::size_t addon_errors = report.load_errors.size() + report.runtime_errors.size();
    std::string faults;
    for (const NotLoadingPair& pair : left_out) {
        faults += fmt::format("{}{} not loaded ({})", faults.empty() ? "" : ", ", pair.addon, pair.reason);
    }
    if (addon_errors > 0) faults += fmt::format("{}{} addon error(s)", faults.empty() ? "" : ", ", addon_errors);
    const std::string verdict = faults.empty() ? std::string("SKV Headless Check OK") : "SKV Headless Check: " + faults;
    print_line(out, fmt::format("{}: {} frames topologically sorted, {} addons loaded, VM Gen #{} ({:.2f}ms)", verdict,
                                *laid_out, report.loaded_addons.size(), app->world->vm_generation(),
                                app->world->vm_reload_ms()));
    print_unlisted_runtime_errors(out, report);
    print_blizzard_rows(out, *app, report);
    if (options.report_json) SKV_TRY(write_report_file(*options.report_json, report, "the check's JSON report", out));
    // As after a test run: the check has written all it writes, and the
    // process ends with the app.
    app->world->vm().skip_close_on_destroy();
    // Errors of an addon that loaded are the check's findings, and it ends
    // well with them; an addon it couldn't load leaves nothing checked.
    if (left_out.size() == 1) {
        return unexpected(fmt::format("the workspace addon {} wasn't loaded ({}), so the check couldn't check it",
                                      left_out.front().addon, left_out.front().reason));
    }
    if (!left_out.empty()) {
        return unexpected(fmt::format("the workspace addons {} weren't loaded, so the check couldn't check them",
                                      named_with_reasons(left_out)));
    }
    return {};
}

Result<void, std::string> run_mcp_mode(const fs::path& data_dir, const CliOptions& options, std::FILE* err) {
    // An agent's first questions come before any reload of its own: they
    // are answered from the world with the whole install, Blizzard's UI and
    // the client's flavour included, not from the state a check starts in.
    HeadlessOptions headless = headless_options(options);
    headless.first_load = FirstLoad::RunWithBlizzardUI;
    std::unique_ptr<App> app = SKV_TRY(run_headless(data_dir, headless, err));
    std::cerr << "SKV MCP server (" << app->install.mount_status << "): " << workspace_addon_name(*app) << std::endl;
    if (app->install.mount_problem) std::cerr << install_problem_line(*app->install.mount_problem) << std::endl;
    // Clients reload on every save and wait for the answer.
    set_up_reloads_ahead(*app);
    std::unique_ptr<ToolHost> host = make_app_tool_host(*app);
    std::unique_ptr<AgentGuide> guide = make_embedded_agent_guide();
    // A client that closes its end of standard output ends the server with
    // the failed write's error, as the server answers it, not a signal.
    platform::ignore_broken_pipe_signal();
    std::ios::sync_with_stdio(false);
    // The reader thread may outlive the server while it waits for a line, so
    // the stream is shared and never deleted.
    std::shared_ptr<std::istream> input(&std::cin, [](std::istream*) {});
    auto served = serve_mcp(*host, *guide, input, std::cout, std::cerr);
    // The client has gone: the state being set up for its next reload (a
    // load of Blizzard's UI on a worker) has no one to take it, and the
    // process ends once it stops.
    stop_reloads_ahead(*app->load);
    app->world->vm().skip_close_on_destroy();
    return served;
}

}  // namespace skv
