#include "skv/app/model/loadouts.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "skv/addon_loader/load_order.h"
#include "skv/app/loading/loading.h"
#include "skv/app/loading/lookup_callbacks.h"
#include "skv/app/model/app.h"
#include "skv/app/model/reload_actions.h"
#include "skv/app/settings/app_records.h"
#include "skv/core/ascii_text.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"
#include "skv/lua/world/world.h"

namespace skv {

namespace {

std::string trimmed_loadout_name(const std::string& typed) { return std::string(unicode::trim(typed)); }

bool is_built_in_name(const std::string& name) {
    const std::string lowered = unicode::to_lower_full(name);
    if (lowered == "all" || lowered == "character" || lowered == "workspace") return true;
    for (const LoadoutChoice& choice : {LoadoutChoice::character(), LoadoutChoice::all(), LoadoutChoice::workspace()}) {
        if (ascii::equals_ignoring_case(name, loadout_label(choice))) return true;
    }
    return false;
}

}  // namespace

std::string loadout_key(const App& app) { return app.mounted_target + "|" + app.workspace_path; }

LoadoutChoice active_loadout_choice(const App& app) {
    if (app.load->session_loadout) return *app.load->session_loadout;
    const auto stored = app.prefs.loadouts.find(loadout_key(app));
    if (stored != app.prefs.loadouts.end()) return stored->second;
    return LoadoutChoice::workspace();
}

void set_loadout_choice(App& app, const LoadoutChoice& choice) {
    AppLoadState& load = *app.load;
    load.session_loadout.reset();
    load.loadout_editor_choices.clear();
    load.loadout_editor_extra.clear();
    app.prefs.loadouts[loadout_key(app)] = choice;
    load.loadout_choice = choice;
}

void switch_loadout(App& app, const LoadoutChoice& choice) {
    set_loadout_choice(app, choice);
    request_reload(app, fmt::format("Loadout: {}", loadout_label(choice)));
}

void prepare_loadout_for_load(App& app) {
    AppLoadState& load = *app.load;
    load.loadout_choice = active_loadout_choice(app);
    load.loadout_context = {app.mounted_target, app.workspace_path};
}

void refresh_loadouts(App& app) {
    AppLoadState& load = *app.load;
    load.saved_loadouts =
        load.loadouts_folder ? list_saved_loadouts(*load.loadouts_folder) : std::vector<SavedLoadout>{};
    std::stable_sort(load.saved_loadouts.begin(), load.saved_loadouts.end(),
                     [](const SavedLoadout& a, const SavedLoadout& b) {
                         return unicode::to_lower_full(a.name) < unicode::to_lower_full(b.name);
                     });
}

bool save_loadout(App& app, const std::string& name, const std::set<std::string>& addons) {
    AppLoadState& load = *app.load;
    if (!load.loadouts_folder) {
        push_dev_log(app, kLuaErrorLine,
                     fmt::format("Couldn't save the loadout '{}': no client target's loadout folder is known.", name));
        return false;
    }
    auto written = write_saved_loadout_file(*load.loadouts_folder, SavedLoadout{name, addons});
    if (!written) {
        push_dev_log(app, kLuaErrorLine,
                     fmt::format("Couldn't save the loadout '{}': {}", name, written.error().text()));
        return false;
    }
    push_dev_log(app, kWorkspaceLine, fmt::format("Saved the loadout '{}' to {}.", name, utf8_of_path(*written)));
    refresh_loadouts(app);
    return true;
}

void stage_addon_change(App& app, const std::string& name, bool enabled) {
    std::map<std::string, bool>& pending = app.load->loadout_editor_extra;
    const auto found = app.load->registry.addons.find(name);
    const bool already = found != app.load->registry.addons.end() ? found->second.enabled == enabled : !enabled;
    if (already) {
        pending.erase(name);
    } else {
        pending[name] = enabled;
    }
}

void stage_addon_changes(App& app, const std::vector<std::string>& names, bool enabled) {
    for (const std::string& name : names) stage_addon_change(app, name, enabled);
}

std::size_t apply_addon_changes(App& app) {
    AppLoadState& load = *app.load;
    const std::map<std::string, bool> pending = std::exchange(load.loadout_editor_extra, {});
    for (const auto& [name, enabled] : pending) {
        load.run_enable_changes.erase(name);
        load.loadout_editor_choices[name] = enabled;
    }
    request_reload(app, fmt::format("Loadout changed ({} addon(s))", pending.size()));
    return pending.size();
}

std::set<std::string> current_loadout_addons(const App& app) {
    return loadout_addon_names(app.load->registry.addons, app.load->loadout_editor_extra);
}

const SavedLoadout* active_saved_loadout(const App& app) {
    const LoadoutChoice choice = active_loadout_choice(app);
    if (choice.kind != LoadoutChoice::Kind::Saved) return nullptr;
    const auto& saved = app.load->saved_loadouts;
    const auto found = std::find_if(saved.begin(), saved.end(),
                                    [&](const SavedLoadout& loadout) { return loadout.name == choice.saved_name; });
    return found != saved.end() ? &*found : nullptr;
}

std::optional<std::string> loadout_name_error(const App& app, LoadoutNameMode mode, const std::string& typed) {
    const std::string name = trimmed_loadout_name(typed);
    if (name.empty()) return std::nullopt;
    if (is_built_in_name(name)) return "That's a built-in loadout's name";
    const LoadoutChoice choice = active_loadout_choice(app);
    for (const SavedLoadout& loadout : app.load->saved_loadouts) {
        if (!ascii::equals_ignoring_case(loadout.name, name)) continue;
        const bool renamed_itself = mode == LoadoutNameMode::Rename && choice.kind == LoadoutChoice::Kind::Saved &&
                                    loadout.name == choice.saved_name;
        if (!renamed_itself) return "A loadout has that name";
    }
    return std::nullopt;
}

void confirm_loadout_name(App& app, LoadoutNameMode mode, const std::string& typed) {
    const std::string name = trimmed_loadout_name(typed);
    if (name.empty() || loadout_name_error(app, mode, typed)) return;
    if (mode == LoadoutNameMode::SaveAs) {
        if (save_loadout(app, name, current_loadout_addons(app))) switch_loadout(app, LoadoutChoice::saved(name));
        return;
    }
    const SavedLoadout* current = active_saved_loadout(app);
    if (current == nullptr) return;
    const SavedLoadout old = *current;
    if (mode == LoadoutNameMode::Duplicate) {
        if (save_loadout(app, name, old.addons)) switch_loadout(app, LoadoutChoice::saved(name));
        return;
    }
    if (!save_loadout(app, name, old.addons)) return;
    const AppLoadState& load = *app.load;
    if (!ascii::equals_ignoring_case(sanitize_file_name(old.name), sanitize_file_name(name))) {
        std::error_code ignored;
        std::filesystem::remove(saved_loadout_file(*load.loadouts_folder, old.name), ignored);
    }
    refresh_loadouts(app);
    const std::string prefix = app.mounted_target + "|";
    for (auto& [key, choice] : app.prefs.loadouts) {
        if (key.starts_with(prefix) && choice == LoadoutChoice::saved(old.name)) choice = LoadoutChoice::saved(name);
    }
    if (app.load->loadout_choice == LoadoutChoice::saved(old.name))
        app.load->loadout_choice = LoadoutChoice::saved(name);
    push_dev_log(app, kWorkspaceLine, fmt::format("Renamed the loadout '{}' to '{}'.", old.name, name));
}

void save_active_loadout(App& app) {
    const SavedLoadout* current = active_saved_loadout(app);
    if (current == nullptr) return;
    const std::string name = current->name;
    if (!save_loadout(app, name, current_loadout_addons(app))) return;
    AppLoadState& load = *app.load;
    load.loadout_editor_choices.clear();
    if (load.loadout_editor_extra.empty()) return;
    load.loadout_editor_extra.clear();
    request_reload(app, fmt::format("Saved loadout {}", name));
}

void delete_active_loadout(App& app) {
    const LoadoutChoice choice = active_loadout_choice(app);
    if (choice.kind != LoadoutChoice::Kind::Saved) return;
    const AppLoadState& load = *app.load;
    std::error_code error;
    if (load.loadouts_folder) {
        const std::filesystem::path file = saved_loadout_file(*load.loadouts_folder, choice.saved_name);
        if (!std::filesystem::remove(file, error) && !error) {
            error = std::make_error_code(std::errc::no_such_file_or_directory);
        }
    }
    if (error) {
        push_dev_log(app, kLuaErrorLine,
                     fmt::format("Couldn't delete the loadout '{}': {}", choice.saved_name, error.message()));
    } else {
        push_dev_log(app, kWorkspaceLine, fmt::format("Deleted the loadout '{}'.", choice.saved_name));
    }
    refresh_loadouts(app);
    switch_loadout(app, LoadoutChoice::workspace());
}

void set_out_of_date_addons_loading(App& app, bool load) {
    app.world->set_session_cvar_value("checkAddonVersion", load ? "0" : "1");
    request_reload(app, load ? "Loading out of date addons" : "Skipping out of date addons");
}

}  // namespace skv
