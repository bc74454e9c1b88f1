#include <fmt/format.h>
#include <utility>

#include "skv/app/agent/agent.h"
#include "skv/app/agent/provider_keys.h"
#include "skv/app/common/app_version.h"
#include "skv/app/loading/loading.h"
#include "skv/app/loading/sandbox_saved_variables.h"
#include "skv/app/model/app_commands.h"
#include "skv/app/model/install_actions.h"
#include "skv/app/model/reload_actions.h"
#include "skv/app/model/loadouts.h"
#include "skv/app/model/window_link.h"
#include "skv/app/paint/asset_roots.h"
#include "skv/app/paint/texture_library.h"
#include "skv/app/settings/data_folder.h"
#include "skv/casc/catalog_build.h"
#include "skv/casc/install_discovery.h"
#include "skv/core/scenario_profiles.h"
#include "skv/core/utf8_path.h"
#include "skv/frame_engine/standard_ui.h"
#include "skv/lua/frames/frame_bridge.h"
#include "skv/lua/load/login_sequence.h"
#include "skv/lua/world/bootstrap.h"
#include "skv/lua/world/world.h"
#include "skv/lua/world/world_operations.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::uint8_t, 4> kNoticeColor = {0x4D, 0xD3, 0xFC, 0xFF};
constexpr std::array<std::uint8_t, 4> kRuntimeColor = {0xFC, 0xD3, 0x4D, 0xFF};

// The relative folder ".skv_sandbox", compared component by component: the
// data folder an older build of the program kept in the current folder.
bool is_legacy_data_folder(const fs::path& folder) {
    std::vector<std::string> parts;
    for (const auto& part : folder) {
        if (!part.empty()) parts.push_back(utf8_of_path(part));
    }
    return !folder.is_absolute() && parts.size() == 1 && parts[0] == ".skv_sandbox";
}

// The load pipeline's hooks into the rest of the application.
void install_load_hooks(App& app) {
    App* self = &app;
    LoadHooks& hooks = app.load->hooks;
    hooks.replace_frame_store = [self](bool blizzard_ui) {
        self->frames = blizzard_ui ? reset_standard_ui_frames() : bootstrap_standard_ui();
    };
    hooks.adopt_frame_store = [self](FrameLayoutDag& frames) { std::swap(self->frames, frames); };
    hooks.read_frames = lua::frame_list_reader([self]() -> FrameLayoutDag& { return self->frames; });
    hooks.sync_frames = [self](lua::World& world) { lua::sync_frames_from_lua(world, self->frames); };
    hooks.sync_changed_frames = [self](lua::World& world, const lua::FrameReadPoint& since) {
        return lua::sync_frames_changed_since(world, self->frames, since);
    };
    hooks.pump_vm = [self] { pump_vm(*self); };
    hooks.chat_notice = [self](const std::string& text) { show_chat_notice_string(*self, text, kNoticeColor); };
    hooks.reset_screen_state = [self] {
        if (self->textures) self->textures->clear();
    };
    hooks.after_vm_rebuild = [self](lua::World& world) {
        lua::set_script_errors_frame_shown(world, self->prefs.show_blizzard_error_frame);
    };
    // A failed write is told apart from writing no file: the reload's notice
    // must not say the values reached the disk.
    hooks.write_saved_variables = [self]() -> std::optional<std::uint64_t> {
        auto written = write_taken_saved_variables(*self);
        if (!written) return std::nullopt;
        return *written;
    };
}

// The agent panel's state from the agent settings; its chats are kept in
// the data folder.
void fill_agent_state(AgentState& agent, const UserPrefs& prefs, const fs::path& data_dir) {
    agent = new_agent_state(coding_agent_from_text(prefs.coding_agent));
    agent.mode = agent_mode_from_text(prefs.agent_mode);
    agent.use_api_key = claude_connection_from_text(prefs.claude_connection) == ClaudeConnection::ApiKey;
    agent.key_provider = key_provider_from_setting(prefs.claude_key_provider);
    agent.bedrock_region = prefs.bedrock_region;
    agent.vertex_region = prefs.vertex_region;
    agent.vertex_project = prefs.vertex_project;
    agent.workspace_approvals = prefs.agent_approvals;
    agent.model_picks = prefs.agent_models;
    agent.data_folder = data_dir;
    agent.chat_folder = data_dir / "agent_chats";
}

// The window mounts on a worker thread and loads when the install arrives;
// a headless run mounts at once and may run its first load before it returns.
enum class Construction : std::uint8_t { Window, HeadlessWithLoad, HeadlessWithBlizzardUI, HeadlessWithoutLoad };

std::unique_ptr<App> build_app(const fs::path& data_dir, const std::optional<std::string>& client_key,
                               const std::optional<std::string>& workspace, Construction construction) {
    const bool windowed = construction == Construction::Window;
    const bool first_load =
        construction == Construction::HeadlessWithLoad || construction == Construction::HeadlessWithBlizzardUI;
    auto app = std::make_unique<App>();
    App& a = *app;
    a.data_dir = data_dir;
    a.run_mode.windowed = windowed;
    a.install.build_catalog = build_game_catalog;
    a.install.fetch_definition = DefinitionFetch(fetch_dbd_definition);

    std::vector<std::string> migration_lines;
    if (is_legacy_data_folder(data_dir)) migration_lines = migrate_legacy_data(data_dir);
    for (std::string& line : move_caches_to_cache_dir(data_dir)) migration_lines.push_back(std::move(line));

    const fs::path prefs_file = data_dir / kUserPrefsFileName;
    std::error_code ec;
    const bool first_run = fs::status(prefs_file, ec).type() == fs::file_type::not_found;
    LoadedUserPrefs loaded = load_user_prefs(prefs_file);
    UserPrefs& prefs = loaded.prefs;
    if (client_key) prefs.client_target = *client_key;
    if (workspace) prefs.active_workspace_path = *workspace;

    std::optional<fs::path> detected;
    if (first_run) {
        detected = find_registered_install();
        if (detected) prefs.retail_install_path = display_path(*detected);
    }
    if (!prefs.retail_install_path.empty()) {
        prefs.retail_install_path = display_path(install_root_of(path_from_utf8(prefs.retail_install_path)));
    }

    a.prefs = prefs;
    a.saved_prefs = saved_user_prefs_from(loaded);
    a.saved_prefs.prefs = prefs;
    read_update_prefs(a.update, a.prefs);
    a.chosen_install_path = a.install_path = prefs.retail_install_path;
    a.client_target = a.mounted_target = prefs.client_target;
    a.chosen_workspace_path = a.workspace_path = prefs.active_workspace_path;

    // Headless, the first real state is set up once the install is mounted:
    // by the first load, or by the reload of a run that skips it. A state
    // set up now would answer without the install (its build, Blizzard's
    // UI, the companion's recordings) until the first reload.
    a.world = std::make_unique<lua::World>(
        lua::World::ProgramBootstrap{},
        lua::ChunkCacheFolder{resolve_cache_dir(data_dir) / "chunk_cache", std::string(kSkvVersion)},
        windowed ? lua::FirstVm::SetUp : lua::FirstVm::Deferred);
    a.load = std::make_unique<AppLoadState>(*a.world);
    AppLoadState& load = *a.load;
    load.world_state = default_engine_world_state();
    load.client_target = a.client_target;
    load.load_blizzard_ui = prefs.load_blizzard_ui;
    load.saved_variables_folder = data_dir / "SavedVariables";
    SandboxSavedVariables saved_files = load_sandbox_saved_variables(load.saved_variables_folder);
    load.saved_variables = std::move(saved_files.variables);
    for (const auto& [name, reason] : saved_files.unreadable) load.saved_variables_to_keep.insert(name);
    load.loadouts_folder = data_dir / "loadouts" / a.client_target;
    install_load_hooks(a);

    const std::optional<fs::path> workspace_folder =
        scan_addon_folders(a, prefs.retail_install_path, prefs.active_workspace_path);

    update_asset_roots(asset_roots_of(a), a.textures.get(), a.world.get());
    a.frames = bootstrap_standard_ui();
    a.world->set_display_metrics(prefs.display);
    lua::set_script_errors_frame_shown(*a.world, prefs.show_blizzard_error_frame);

    if (workspace_folder) {
        if (auto watcher = start_workspace_watcher(*workspace_folder)) a.workspace_watcher = std::move(watcher).value();
    }
    a.scenario_profiles = list_scenario_profiles_at(data_dir / "profiles");
    fill_agent_state(*a.agent, prefs, data_dir);

    if (detected) {
        push_dev_log(a, DevLogCategory{DevLogCategory::Engine{}},
                     fmt::format("Detected the Battle.net World of Warcraft install at '{}'.", display_path(*detected)));
    }

    // Looked at before the mount starts, which looks again on its thread:
    // the line below must not tell of a mount that finds nothing.
    const bool install_found = windowed && chosen_install_found(a);
    if (windowed) {
        start_background_mount(a);
    } else {
        mount_install_now(a);
    }
    // The reload of a run that skips the first load takes the SavedVariables
    // from the state it replaces; the first load sets them in its own.
    if (construction == Construction::HeadlessWithoutLoad) {
        for (std::string& name :
             lua::apply_saved_variables(*a.world, load.saved_variables, declared_saved_variable_names(load.registry))) {
            load.saved_variables_to_keep.insert(std::move(name));
        }
    }
    if (first_load) {
        a.found_at_start.first_load_row = dev_log_mark(a.dev_log);
        prepare_loadout_for_load(a);
        load.job = make_first_load_job(construction == Construction::HeadlessWithBlizzardUI);
        // Nothing reads the frame store before the load has run whole, and
        // its end reads every frame: each addon's frames, read after its own
        // load, would be read twice.
        auto read_frames = std::exchange(load.hooks.read_frames, nullptr);
        run_load_to_completion(load);
        load.hooks.read_frames = std::move(read_frames);
        drain_load_log(a);
    }

    for (std::string& line : migration_lines) push_dev_log(a, kWorkspaceLine, std::move(line));
    for (const auto& [name, reason] : saved_files.unreadable) {
        push_dev_log(a, kWorkspaceLine,
                     fmt::format("The SavedVariables file {}.lua couldn't be read ({}); SKV keeps it as {}.lua.invalid "
                                 "before it next writes that folder.",
                                 name, reason, name));
    }
    if (loaded.warning) push_dev_log(a, kWorkspaceLine, *loaded.warning);
    a.found_at_start.settings_warning = loaded.warning;
    select_saved_variables_text(a);
    const AddonEntry* workspace_addon = first_workspace_addon(a);
    if (workspace_addon != nullptr && !workspace_addon->saved_variables.empty()) {
        a.saved_variables.saved_variables_root = workspace_addon->saved_variables.front();
    }
    if (workspace_addon != nullptr) {
        const std::string overrides = workspace_addon->origin == AddonOrigin::WorkspaceOverride
                                          ? " (overrides the install's Interface/AddOns/" + workspace_addon->name + ")"
                                          : std::string();
        // A .toc without a Version line has none to name; the client's
        // default would pass for one.
        const std::string version = declared_toc_version(*workspace_addon);
        push_dev_log(a, kWorkspaceLine,
                     fmt::format("Active Workspace addon '{}' {}{}.", workspace_addon->name,
                                 version.empty() ? std::string("(its .toc gives no version)") : version, overrides));
    } else if (!a.workspace_path.empty() && a.addon_scan_error) {
        push_dev_log(a, kWorkspaceLine,
                     fmt::format("The addons in workspace '{}' couldn't be read: {}", a.workspace_path,
                                 *a.addon_scan_error));
    } else if (!a.workspace_path.empty()) {
        push_dev_log(a, kWorkspaceLine, fmt::format("No addon .toc found in workspace '{}'.", a.workspace_path));
    } else {
        push_dev_log(a, kWorkspaceLine, "No workspace selected; use Browse\u2026 to pick the addon you're developing.");
    }
    if (install_found) {
        push_dev_log(a, DevLogCategory{DevLogCategory::Engine{}},
                     fmt::format("Mounting the WoW install in the background; {} enabled addon(s) load when it's ready.",
                                 count_enabled_addons(load.registry)));
    } else if (first_load) {
        push_dev_log(a, DevLogCategory{DevLogCategory::Event{}},
                     fmt::format("Loaded {} enabled addon(s) -> PLAYER_LOGIN -> PLAYER_ENTERING_WORLD.",
                                 count_enabled_addons(load.registry)));
    }
    a.messages.chat_lines.push_back({"[System]: Skarvel runtime initialized (Lua 5.1).", kRuntimeColor});
    pump_vm(a);
    return app;
}

}  // namespace

std::unique_ptr<App> new_app_state(const fs::path& data_dir, const std::optional<std::string>& client_key,
                                   const std::optional<std::string>& workspace, FirstLoad first_load) {
    switch (first_load) {
        case FirstLoad::Run: return build_app(data_dir, client_key, workspace, Construction::HeadlessWithLoad);
        case FirstLoad::RunWithBlizzardUI:
            return build_app(data_dir, client_key, workspace, Construction::HeadlessWithBlizzardUI);
        case FirstLoad::Skip: break;
    }
    return build_app(data_dir, client_key, workspace, Construction::HeadlessWithoutLoad);
}

std::unique_ptr<App> new_app_state_windowed(const fs::path& data_dir, const std::optional<std::string>& workspace) {
    return build_app(data_dir, std::nullopt, workspace, Construction::Window);
}

}  // namespace skv
