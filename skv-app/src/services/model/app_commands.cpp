#include "skv/app/model/app_commands.h"

namespace skv {

void save_app_prefs(App& app) {
    write_update_prefs(app.update, app.prefs);
    UserPrefs snapshot = app.prefs;
    // The install folder as the settings tab and the wizard set it: a path
    // typed and not yet mounted is kept too.
    snapshot.retail_install_path = app.chosen_install_path;
    snapshot.active_workspace_path = app.workspace_path;
    snapshot.client_target = app.client_target;
    const UserPrefsSave outcome = save_user_prefs(app.data_dir, snapshot, app.saved_prefs);
    if (outcome.error_line) push_dev_log(app, kLuaErrorLine, *outcome.error_line);
}

}  // namespace skv
