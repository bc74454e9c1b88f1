#pragma once
// The window's background jobs, read once per frame without blocking: each
// applies what its worker sent and keeps the window repainting while the
// worker runs.

namespace skv {

struct App;
struct PackageTabState;
class WindowShell;

// The packaging and externals jobs' results.
void apply_package_job_results(App& app, PackageTabState& tab, WindowShell& shell);

// The agent runtime's workers (agent detection, running sessions).
void poll_agent_jobs(App& app, WindowShell& shell);

}  // namespace skv
