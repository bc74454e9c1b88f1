#pragma once
// What the services that never take the whole App are given of it: the
// code view's files and the problem report each read and change a few of
// its parts, named here once.

#include "skv/app/editor/editor_files.h"
#include "skv/app/report/problem_report.h"

namespace skv {

struct App;

// The dev log, the centre view, the workspace folder and the hot reload,
// as references into the App, which outlives each use. A save asks for a
// reload only while a world and its load state exist.
CodeViewHost code_view_host(App& app);

// The parts of the App a problem report reads.
ReportSources report_sources(const App& app);

}  // namespace skv
