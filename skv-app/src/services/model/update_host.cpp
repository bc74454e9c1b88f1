#include "skv/app/model/update_host.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/installer_process.h"
#include "skv/app/loading/loading.h"
#include "skv/app/model/app.h"
#include "skv/app/model/app_commands.h"
#include "skv/core/files.h"

namespace skv {

HandoverHost update_handover_host(App& app) {
    HandoverHost host;
    host.data_folder = app.data_dir;
    host.program_path = platform::running_program_path();
    host.load_running = app.load && app.load->job.has_value();
    host.unsaved_tabs = static_cast<std::size_t>(
        std::count_if(app.editor.tabs.begin(), app.editor.tabs.end(), [](const EditorTab& tab) { return tab_is_unsaved(tab); }));
    host.write_saved_variables = [&app] { return write_saved_variables(app); };
    host.save_settings = [&app] { save_app_prefs(app); };
    return host;
}

void save_unsaved_tabs_for_update(App& app) {
    std::vector<std::pair<DevLogCategory, std::string>> lines;
    for (EditorTab& tab : app.editor.tabs) {
        if (!tab_is_unsaved(tab)) continue;
        auto written = replace_file_bytes(tab.path, tab.text);
        if (!written) {
            lines.emplace_back(DevLogCategory{DevLogCategory::LuaError{}},
                               fmt::format("Could not save {}: {}", tab.path.string(), written.error().message));
            continue;
        }
        tab.saved_text = tab.text;
        tab.changed_on_disk = false;
        app.recent_own_saves.push_back({tab.path, std::chrono::steady_clock::now()});
        lines.emplace_back(DevLogCategory{DevLogCategory::Workspace{}}, fmt::format("Saved {}.", tab.title));
    }
    for (auto& [category, text] : lines) push_dev_log(app, std::move(category), std::move(text));
}

}  // namespace skv
