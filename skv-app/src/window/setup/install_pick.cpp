#include "setup/install_pick.h"

#include <fmt/format.h>

#include <filesystem>

#include "platform/folder_picker.h"
#include "shell/workspace_dialog_parts.h"
#include "skv/app/model/app.h"
#include "skv/app/model/settings_actions.h"
#include "skv/app/settings/data_folder.h"
#include "skv/casc/client_install.h"
#include "skv/casc/install_discovery.h"

namespace skv {

namespace fs = std::filesystem;

void browse_for_install(const App& app, std::optional<std::string>& picker_error, PanelIntents& intents) {
    if (!app.folder_picker) return;
    const std::optional<fs::path> start = picker_start_folder(app.chosen_install_path);
    const std::optional<fs::path> picked = take_folder_pick(
        picker_error, intents,
        app.folder_picker->pick_folder("Select your World of Warcraft folder (the one containing _retail_, _ptr_, ...)",
                                       start));
    if (!picked) return;
    const fs::path root = install_root_of(*picked);
    if (!resolve_client_install(root, "retail")) {
        intents.log(kWorkspaceLine, fmt::format("'{}' doesn't look like a World of Warcraft install (no Data folder or "
                                                ".build.info); keeping '{}'.",
                                                display_path(root), app.chosen_install_path));
        return;
    }
    intents.command([root = display_path(root)](App& model) { take_picked_install_folder(model, root); });
}

}  // namespace skv
