#include "frame_loop/window_startup.h"

#include <fmt/format.h>

#include "platform/credential_vault.h"
#include "platform/folder_picker.h"
#include "platform/named_marker.h"
#include "skv/app/agent/agent.h"
#include "skv/app/agent/claude_plugin.h"
#include "skv/app/agent/provider_keys.h"
#include "skv/app/loading/loading.h"
#include "skv/app/model/app.h"
#include "skv/app/model/app_commands.h"
#include "skv/app/common/app_version.h"
#include "skv/app/common/ui_wake.h"
#include "skv/app/devlog/crash_state.h"
#include "skv/app/settings/data_folder.h"
#include "skv/app/settings/secret_store.h"
#include "theme/theme.h"
#include "skv/app/update/update_check.h"
#include "skv/app/update/update_records.h"
#include "skv/app/update/update_state.h"

namespace skv {

namespace fs = std::filesystem;

std::string graphics_description_of(const OpenGlStrings& strings) {
    return fmt::format("{} ({}; OpenGL {})", strings.renderer, strings.vendor, strings.version);
}

std::unique_ptr<App> create_app_in(const CreationContext& context, const fs::path& data_dir) {
    if (context.gui != nullptr) setup_theme(context.gui);
    std::unique_ptr<App> app = new_app_state_windowed(data_dir, context.workspace);
    App& a = *app;
    a.run_mode.loads_stepped_by_caller = true;
    // Every save reloads: after each load a worker sets up the next state,
    // so the reload itself only runs the addons. The first state waits for
    // the mount, which rewrites what a state set up now would have read.
    a.load->next_vm_ahead = true;
    // The dialog's answer wakes the window, which draws on while it is open.
    a.folder_picker = std::make_shared<platform::SystemFolderPicker>([] { wake_ui(); });
    const DevLogCategory engine{DevLogCategory::Engine{}};

    // Seen by the installer and by other processes; a second instance
    // starts all the same, so a failure to create it changes nothing.
    (void)platform::NamedMarker::create(kRunningMarkerName);

    for (UpdateLogLine& line : start_window_updater(a.update, is_source_checkout(), load_update_settings(),
                                                    a.data_dir / "updates", unix_time_now())) {
        push_dev_log(a, std::move(line.category), std::move(line.text));
    }

    a.found_at_start.last_crash = latest_unhandled_crash_file(a.data_dir / "crash");
    if (a.found_at_start.last_crash) {
        push_dev_log(a, engine,
                     fmt::format("SKV closed unexpectedly last time; its crash report is {}.",
                                 display_path(*a.found_at_start.last_crash)));
    }

    AgentState& agent = *a.agent;
    agent.desktop = true;
    const fs::path plugin_folder = a.data_dir / "agent";
    if (auto written = write_claude_plugin(plugin_folder)) {
        agent.plugin_folder = plugin_folder;
    } else {
        agent.plugin_folder.reset();
        push_dev_log(a, engine,
                     fmt::format("SKV couldn't write its skills for coding agents into {}: {}",
                                 display_path(plugin_folder), written.error()));
    }

    // Without a system keyring the store the App was made with stays:
    // keys saved in Settings work until SKV closes.
    if (auto keyring = platform::open_system_keyring()) {
        agent.secret_store = std::make_shared<CredentialManagerStore>(std::move(keyring).value());
    } else {
        push_dev_log(a, engine,
                     "SKV keeps the agent providers' keys in memory on this system: a key saved in Settings lasts "
                     "until SKV closes.");
    }
    for (std::string& line : load_agent_keys(agent)) push_dev_log(a, engine, std::move(line));

    if (context.opengl) a.found_at_start.graphics_description = graphics_description_of(*context.opengl);
    return app;
}

}  // namespace skv
