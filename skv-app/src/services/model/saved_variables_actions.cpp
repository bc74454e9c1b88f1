#include "skv/app/model/saved_variables_actions.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <set>

#include "skv/addon_loader/addon_discovery.h"
#include "skv/app/loading/loading.h"
#include "skv/app/loading/sandbox_saved_variables.h"
#include "skv/app/model/app.h"
#include "skv/app/model/reload_actions.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"
#include "skv/lua/vm/lua_snippet.h"

namespace skv {

void apply_and_hydrate_saved_variable(App& app, const std::string& name, const std::string& text) {
    AppLoadState& load = *app.load;
    load.saved_variables[name] = text;
    load.saved_variables_replaced.insert(name);
    app.saved_variables.saved_variables_text = text;
    auto written = write_saved_variables_folder(load.saved_variables, load.saved_variables_folder,
                                                load.saved_variables_to_keep);
    if (!written) {
        push_dev_log(app, kLuaErrorLine,
                     fmt::format("Failed to write SavedVariables in {}: {}", utf8_of_path(load.saved_variables_folder),
                                 written.error()));
    }
    request_reload(app, fmt::format("Updated {} SavedVariables", name));
}

std::vector<std::string> workspace_saved_variable_names(const App& app) {
    std::set<std::string> names;
    for (const auto& [addon, entry] : app.load->registry.addons) {
        if (entry.origin != AddonOrigin::Workspace && entry.origin != AddonOrigin::WorkspaceOverride) continue;
        names.insert(entry.saved_variables.begin(), entry.saved_variables.end());
        names.insert(entry.saved_variables_per_character.begin(), entry.saved_variables_per_character.end());
    }
    return {names.begin(), names.end()};
}

void wipe_workspace_saved_variables(App& app) {
    AppLoadState& load = *app.load;
    const std::vector<std::string> names = workspace_saved_variable_names(app);
    for (const std::string& name : names) {
        load.saved_variables.erase(name);
        load.saved_variables_replaced.insert(name);
    }
    auto written = write_saved_variables_folder(load.saved_variables, load.saved_variables_folder,
                                                load.saved_variables_to_keep);
    if (written) {
        const std::string wiped = names.empty() ? "none declared" : fmt::format("{}", fmt::join(names, ", "));
        push_dev_log(app, kWorkspaceLine,
                     fmt::format("Wiped the workspace SavedVariables ({}) in {} -> Testing fresh install state.", wiped,
                                 utf8_of_path(load.saved_variables_folder)));
    } else {
        push_dev_log(app, kLuaErrorLine,
                     fmt::format("Failed to wipe SavedVariables in {}: {}", utf8_of_path(load.saved_variables_folder),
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
