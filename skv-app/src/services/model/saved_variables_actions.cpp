#include "skv/app/model/saved_variables_actions.h"

#include <fmt/format.h>

#include "skv/app/loading/loading.h"
#include "skv/app/loading/sandbox_saved_variables.h"
#include "skv/app/model/app.h"
#include "skv/app/model/app_commands.h"
#include "skv/core/unicode_text.h"
#include "skv/lua/vm/lua_snippet.h"

namespace skv {

void apply_and_hydrate_saved_variable(App& app, const std::string& name, const std::string& text) {
    AppLoadState& load = *app.load;
    load.saved_variables[name] = text;
    app.saved_variables.saved_variables_text = text;
    auto written = write_saved_variables_folder(load.saved_variables, load.saved_variables_folder,
                                                load.saved_variables_to_keep);
    if (!written) {
        push_dev_log(app, kLuaErrorLine,
                     fmt::format("Failed to write SavedVariables in {}: {}", load.saved_variables_folder.string(),
                                 written.error()));
    }
    request_reload(app, fmt::format("Updated {} SavedVariables", name));
}

void wipe_sandbox_saved_variables(App& app) {
    AppLoadState& load = *app.load;
    load.saved_variables.clear();
    auto written = write_saved_variables_folder(load.saved_variables, load.saved_variables_folder,
                                                load.saved_variables_to_keep);
    if (written) {
        push_dev_log(app, kWorkspaceLine,
                     fmt::format("Wiped all Sandbox SavedVariables in {} -> Testing fresh install state.",
                                 load.saved_variables_folder.string()));
    } else {
        push_dev_log(app, kLuaErrorLine,
                     fmt::format("Failed to wipe SavedVariables in {}: {}", load.saved_variables_folder.string(),
                                 written.error()));
    }
    select_saved_variables_text(app);
    request_reload(app, "Wiped SavedVariables");
}

std::string child_table_path(const std::string& path, const std::string& key) {
    const std::string trimmed(unicode::trim(path));
    if (trimmed.empty() || trimmed == "_G") return key;
    return trimmed + "[" + lua::quote_lua_string(key) + "]";
}

}  // namespace skv
