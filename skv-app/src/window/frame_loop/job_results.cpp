#include "frame_loop/job_results.h"

#include <fmt/format.h>

#include "skv/app/agent/agent.h"
#include "skv/app/agent/copy_check.h"
#include "skv/app/model/app.h"
#include "frame_loop/frame_loop.h"
#include "skv/app/package/package_tab.h"

namespace skv {

namespace {

// How soon a frame looks again while a worker runs.
constexpr double kFetchCadence = 0.2;
constexpr double kAgentCadence = 0.1;

}  // namespace

void apply_package_job_results(App& app, PackageTabState& tab, WindowShell& shell) {
    // The Release tab takes the check's rows as they come; without input
    // the frame still comes back for them.
    if (check_is_running(tab)) shell.request_repaint_after(kFetchCadence);
    if (!tab.fetch_job) return;
    ChannelProbe<std::vector<FetchOutcome>> probe = tab.fetch_job->receiver.try_recv();
    if (probe.state == ChannelState::Empty) {
        shell.request_repaint_after(kFetchCadence);
        return;
    }
    tab.fetch_job.reset();
    // Results come in on this frame; the next one draws them settled.
    shell.request_repaint();
    std::vector<FetchOutcome> outcomes;
    if (probe.state == ChannelState::Value) {
        outcomes = std::move(*probe.value);
    } else {
        outcomes.push_back(unexpected(std::string("SKV's fetch stopped unexpectedly")));
    }

    const DevLogCategory workspace{DevLogCategory::Workspace{}};
    std::vector<FetchedExternal> fetched;
    std::vector<std::string> errors;
    for (FetchOutcome& outcome : outcomes) {
        if (outcome) {
            fetched.push_back(std::move(*outcome));
        } else {
            errors.push_back(std::move(outcome.error()));
        }
    }
    for (const FetchedExternal& external : fetched) {
        const char* how = external.source == "cache" ? "from SKV's cache" : "fetched";
        push_dev_log(app, workspace,
                     fmt::format("External {} {} ({}, {})", external.path, external.version, how, external.url));
    }
    if (!errors.empty()) {
        for (const std::string& error : errors) push_dev_log(app, workspace, error);
        note_package_failure(tab, fmt::format("{}", fmt::join(errors, "\n")));
        return;
    }
    tab.fetched_externals = fetched;
    run_package_job(app, tab, std::move(fetched));
}

void poll_agent_jobs(App& app, WindowShell& shell) {
    AgentState& agent = *app.agent;
    if (!agent.desktop) return;
    const DevLogCategory engine{DevLogCategory::Engine{}};
    const bool working = agent.probe_results || agent.session;
    std::vector<std::string> lines = poll_agent(agent, shell.window_focused());
    for (std::string& line : lines) push_dev_log(app, engine, std::move(line));
    if (agent.probe_results || agent.session) shell.request_repaint_after(kAgentCadence);
    // Something arrived or a job ended: the next frame shows it without
    // waiting for input.
    if (!lines.empty() || (working && !agent.probe_results && !agent.session)) shell.request_repaint();
    // The copy check's index is built on its worker only while there are
    // edits to check; a running build is looked at again soon, so that its
    // warnings show without waiting for input.
    if (!agent.edits.empty()) {
        current_copy_index(agent.copy_index_worker, app.install.install_files);
        if (agent.copy_index_worker.pending) shell.request_repaint_after(kAgentCadence);
    }
}

}  // namespace skv
