#include "skv/app/model/settings_actions.h"

#include <fmt/format.h>

#include <filesystem>
#include <vector>

#include "platform/platform_texts.h"
#include "skv/app/agent/acp.h"
#include "skv/app/agent/agent.h"
#include "skv/app/agent/agent_choice.h"
#include "skv/app/agent/claude_launch.h"
#include "skv/app/agent/provider_keys.h"
#include "skv/app/loading/loading.h"
#include "skv/app/loading/sandbox_saved_variables.h"
#include "skv/app/model/app.h"
#include "skv/app/model/install_actions.h"
#include "skv/app/model/reload_actions.h"
#include "skv/app/settings/data_folder.h"
#include "skv/app/settings/user_prefs.h"
#include "skv/app/update/update_state.h"
#include "skv/casc/install_discovery.h"
#include "skv/core/display_settings.h"
#include "skv/core/utf8_path.h"
#include "skv/lua/load/login_sequence.h"
#include "skv/lua/vm/lua_calls.h"
#include "skv/lua/world/world.h"
#include "skv/lua/world/world_operations.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPresetStyleGlobals[] = {"LAYOUT_STYLE_MODERN", "LAYOUT_STYLE_CLASSIC",
                                                    "LAYOUT_STYLE_GAMEPAD"};

// "Start clean": the workspace addon's variables leave the sandbox store
// and its folder. They are marked replaced, as an import marks what it
// brings: the running state loaded the old values, and the reload would
// otherwise take them back from it and write them again.
void start_clean(App& app) {
    const AddonEntry* addon = first_workspace_addon(app);
    if (addon == nullptr) return;
    std::vector<std::string> names = addon->saved_variables;
    names.insert(names.end(), addon->saved_variables_per_character.begin(),
                 addon->saved_variables_per_character.end());
    AppLoadState& load = *app.load;
    for (const std::string& name : names) {
        load.saved_variables.erase(name);
        load.saved_variables_replaced.insert(name);
    }
    auto written =
        write_saved_variables_folder(load.saved_variables, app.data_dir / "SavedVariables", load.saved_variables_to_keep);
    select_saved_variables_text(app);
    if (!written) {
        push_dev_log(app, kLuaErrorLine,
                     fmt::format("The sandbox SavedVariables couldn't be written: {}", written.error()));
        return;
    }
    push_dev_log(app, kWorkspaceLine, "Starting with empty SavedVariables.");
}

// A chunk of the Edit Mode calls; its error goes to the dev log.
bool run_edit_mode_chunk(App& app, const std::string& code) {
    auto ran = lua::run_lua_text(app.world->vm(), code, "=SKV_Settings");
    if (ran) return true;
    push_dev_log(app, kLuaErrorLine, fmt::format("Edit Mode didn't take the change: {}", ran.error().text()));
    return false;
}

ClaudeKeyProvider stored_provider(KeyProvider provider) {
    if (provider == KeyProvider::AmazonBedrock) return ClaudeKeyProvider::Bedrock;
    if (provider == KeyProvider::GoogleVertexAi) return ClaudeKeyProvider::Vertex;
    return ClaudeKeyProvider::Anthropic;
}

}  // namespace

void choose_install_path(App& app, const std::string& path) { app.chosen_install_path = path; }

void choose_workspace_path(App& app, const std::string& path) { app.chosen_workspace_path = path; }

void take_picked_install_folder(App& app, const std::string& path) {
    app.chosen_install_path = path;
    if (app.world) rescan_directories(app);
}

void rescan_for_chosen_workspace(App& app) {
    if (app.chosen_workspace_path != app.workspace_path) rescan_directories(app);
}

void finish_setup(App& app, bool seed_from_wtf) {
    if (seed_from_wtf) {
        import_wtf_saved_variables(app);
    } else {
        start_clean(app);
    }
    app.prefs.setup_complete = true;
    if (app.world) request_reload(app, "First-run setup finished");
}

void show_display_in_world(App& app, const DisplaySettings& display) {
    if (app.world) app.world->set_display_metrics(display);
}

void recache_game_data(App& app, const std::string& client) {
    const bool still_mounted =
        app.install.storage && app.install.cache_target && app.install.cache_target->key.target == client;
    if (!still_mounted) return;
    rebuild_game_cache(app, client);
    // Only a cache that is gone is read again from the install.
    std::error_code ec;
    if (fs::exists(resolve_cache_dir(app.data_dir) / "game_cache" / client, ec) || ec) return;
    push_dev_log(app, kEngineLine,
                 fmt::format("Rebuilding the {} game data cache from the install.", client_display_name(client)));
    app.install_path.clear();
    rescan_directories(app);
}

void choose_update_channel(App& app, UpdateChannel channel) {
    if (change_update_channel(app.update, channel)) app.update.prompt_open = false;
}

void set_update_checks_automatic(App& app, bool automatic) { app.update.check_for_updates = automatic; }

void check_for_updates_now(App& app) {
    if (!start_update_check(app.update, true, unix_time_now())) return;
    push_dev_log(app, kEngineLine,
                 fmt::format("Checking for SKV updates on the {} channel.",
                             app.update.update_channel == UpdateChannel::Preview ? "preview" : "stable"));
}

void set_blizzard_error_frame_shown(App& app, bool shown) {
    app.prefs.show_blizzard_error_frame = shown;
    if (app.world) lua::set_script_errors_frame_shown(*app.world, shown);
}

std::string lookup_edit_mode_layout_name(const EditModeState& state, lua::World* world, std::int32_t index) {
    if (const EditModeLayout* layout = edit_mode_layout_at(state, index)) return layout->name;
    if (index >= 1 && index <= 3 && world != nullptr) {
        const std::string code = fmt::format("return {}", kPresetStyleGlobals[index - 1]);
        auto value = lua::run_lua_text(world->vm(), code, "=SKV_Settings", 1);
        if (value && !value->empty()) {
            const JsonValue& name = value->front();
            if (name.is_string()) return name.as_string();
            if (name.kind() == JsonValue::Kind::Signed) return std::to_string(name.as_signed());
            if (name.kind() == JsonValue::Kind::Unsigned) return std::to_string(name.as_unsigned());
            if (name.is_number()) return fmt::format("{}", name.as_number());
        }
    }
    return fmt::format("Layout {}", index);
}

void set_active_edit_mode_layout(App& app, std::int32_t index) {
    if (!app.world) return;
    const bool taken = run_edit_mode_chunk(app, fmt::format("C_EditMode.SetActiveLayout({})", index));
    pump_vm(app);
    if (!taken) return;
    push_dev_log(app, kEventLine,
                 fmt::format("Edit Mode layout set to {}.",
                             lookup_edit_mode_layout_name(app.world_state().edit_mode, app.world.get(), index)));
}

void add_imported_edit_mode_layout(App& app, const EditModeState& layouts, std::int32_t index, const std::string& name,
                                   bool character_only) {
    app.world_state().edit_mode = layouts;
    if (!app.world) return;
    app.world->set_edit_mode_state(layouts);
    const bool taken = run_edit_mode_chunk(app, fmt::format("C_EditMode.OnLayoutAdded({}, true, true)", index));
    pump_vm(app);
    if (!taken) return;
    push_dev_log(app, kEventLine,
                 fmt::format("Imported Edit Mode layout {} ({}) and made it active.", name,
                             character_only ? "character" : "account"));
}

void set_edit_mode_spec(App& app, std::uint64_t slot) {
    EditModeState& edit_mode = app.world_state().edit_mode;
    edit_mode.spec = slot;
    if (!app.world) return;
    app.world->set_edit_mode_state(edit_mode);
    lua::fire_game_event(*app.world, app.world_state(), "PLAYER_SPECIALIZATION_CHANGED", {JsonValue("player")});
    pump_vm(app);
    push_dev_log(app, kEventLine, "Fired PLAYER_SPECIALIZATION_CHANGED (\"player\").");
}

void choose_coding_agent(App& app, const std::string& id) {
    set_coding_agent(*app.agent, id);
    app.prefs.coding_agent = id;
    push_dev_log(app, kEngineLine, "The Agent panel runs " + agent_name(*app.agent) + " now.");
}

void set_claude_uses_api_key(App& app, bool use_api_key) {
    app.agent->use_api_key = use_api_key;
    app.prefs.claude_connection =
        claude_connection_text(use_api_key ? ClaudeConnection::ApiKey : ClaudeConnection::SignIn);
    end_claude_session(*app.agent, use_api_key ? "Now using your API key." : "Now using your Claude login.");
    push_dev_log(app, kEngineLine,
                 use_api_key ? "Claude Code uses your API key now." : "Claude Code uses your Claude login now.");
}

void change_claude_key_settings(App& app, const ClaudeKeyChange& change) {
    AgentState& live = *app.agent;
    const std::string label(provider_label(change.provider));
    if (change.save_key) {
        auto saved_key = save_provider_key(live, change.provider, change.typed_key);
        push_dev_log(app, kEngineLine,
                     saved_key ? "Saved the " + label + " key in " + std::string(platform::secret_store_name()) + "."
                               : "SKV couldn't save the " + label + " key: " + saved_key.error());
    }
    if (change.remove_key) {
        auto removed = remove_provider_key(live, change.provider);
        push_dev_log(app, kEngineLine,
                     removed ? "Removed the " + label + " key from " + std::string(platform::secret_store_name()) + "."
                             : "SKV couldn't remove the " + label + " key: " + removed.error());
    }
    if (!change.settings_changed) return;
    apply_provider_settings(live, change.provider, change.bedrock_region, change.vertex_region, change.vertex_project);
    app.prefs.claude_key_provider = claude_key_provider_text(stored_provider(change.provider));
    app.prefs.bedrock_region = change.bedrock_region;
    app.prefs.vertex_region = change.vertex_region;
    app.prefs.vertex_project = change.vertex_project;
}

void open_agent_sign_in_terminal(App& app) {
    AgentState& live = *app.agent;
    const AcpAgent* row = find_acp_agent(live.agent_id);
    std::string program = live.claude_status.path;
    if (row) {
        for (const InstalledAgent& entry : live.installed_agents)
            if (entry.id == row->id) program = entry.path;
    }
    auto opened = open_sign_in_terminal(path_from_utf8(program));
    if (!opened) {
        push_dev_log(app, kEngineLine,
                     "Couldn't open " + (row ? std::string(row->display_name) : std::string("Claude Code")) +
                         "'s terminal: " + opened.error());
        return;
    }
    live.recheck_on_focus = true;
}

}  // namespace skv
