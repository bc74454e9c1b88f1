#include "skv/app/model/workspace_actions.h"

#include <algorithm>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "skv/addon_loader/loading_worker.h"
#include "skv/app/paint/texture_library.h"
#include "skv/app/loading/loading.h"
#include "skv/app/model/app_commands.h"
#include "skv/app/model/install_actions.h"
#include "skv/app/model/reload_actions.h"
#include "skv/app/model/simulation_actions.h"
#include "skv/app/model/live_addons.h"
#include "skv/app/model/loadouts.h"
#include "skv/app/model/window_link.h"
#include "skv/app/editor/editor_state.h"
#include "skv/casc/casc_file_source.h"
#include "skv/casc/casc_storage.h"
#include "skv/casc/definition_source.h"
#include "skv/casc/install_mount.h"
#include "skv/core/unicode_text.h"
#include "skv/lua/frames/frame_bridge.h"
#include "skv/lua/world/world.h"
#include "skv/core/ascii_text.h"

namespace skv {

namespace fs = std::filesystem;

void choose_workspace_folder(App& app, std::string folder) {
    app.chosen_workspace_path = std::move(folder);
    if (app.world) rescan_directories(app);
}

void go_to_line_in_current_tab(App& app, EditorState& documents, std::uint64_t line) {
    documents.goto_line = line;
    if (app.prefs.center_view == CenterView::GameUi) app.prefs.center_view = CenterView::Split;
}

void open_workspace(App& app, std::string_view path_text, bool watch, bool seed) {
    const std::string_view trimmed = unicode::trim(path_text);
    if (names_live_addons_folder(trimmed, existing_client_addons_dir(app.chosen_install_path, app.client_target))) {
        push_dev_log(app, DevLogCategory{DevLogCategory::Workspace{}}, live_addons_refusal(trimmed));
        return;
    }
    app.chosen_workspace_path = std::string(trimmed);
    app.prefs.auto_watch_workspace = watch;
    rescan_directories(app);
    if (seed) {
        import_wtf_saved_variables(app);
        request_reload(app, "Seeded SavedVariables from the client WTF folder");
    }
    push_dev_log(app, DevLogCategory{DevLogCategory::Workspace{}},
                 fmt::format("Opened workspace {}.", app.workspace_path));
}

}  // namespace skv
