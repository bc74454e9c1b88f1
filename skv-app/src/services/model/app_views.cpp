/*
 * Picks out of App the pieces that a CodeViewHost and a ReportSources are built from.
 */
#include "skv/app/model/app_views.h"

#include "skv/app/model/app.h"
#include "skv/app/model/reload_actions.h"

namespace skv {

CodeViewHost code_view_host(App& app) {
    return CodeViewHost{app.dev_log, app.prefs.center_view, app.workspace_path, [&app](std::string reason) {
                            // The callback holds the App by reference, so the host must not
                            // outlive it. Until both a world and a load state exist, a reload
                            // request is dropped.
                            if (app.world && app.load) request_reload(app, std::move(reason));
                        }};
}

ReportSources report_sources(const App& app) {
    // Values go in by position, so their order must follow the struct. The get() pointers stay
    // owned by App and may be null.
    return ReportSources{app.prefs,
                         app.dev_log,
                         app.data_dir,
                         app.install_path,
                         app.client_target,
                         app.install.mount_status,
                         app.install.storage != nullptr,
                         app.companion.recorded_characters,
                         app.companion.import_status,
                         app.found_at_start.graphics_description,
                         app.world.get(),
                         app.load.get(),
                         app.agent.get()};
}

}  // namespace skv
