#include "main/job_results.h"

#include "skv/app/main/app.h"
#include "skv/app/main/frame_loop.h"

namespace skv {

void apply_package_job_results(App&, WindowShell&) {}

void poll_agent_jobs(App&, WindowShell&) {}

}  // namespace skv
