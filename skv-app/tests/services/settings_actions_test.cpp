// The Settings tab's, the setup wizard's and the coding-agent settings'
// commands on a headless App: the folders chosen, the display while the UI
// scale is dragged, updates, Edit Mode, the coding agent and setup's finish.

#include "skv/app/model/settings_actions.h"
#include "skv/app/model/update_host.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "skv/app/agent/acp.h"
#include "skv/app/agent/agent.h"
#include "skv/app/loading/loading.h"
#include "skv/app/model/app.h"
#include "skv/app/model/app_commands.h"
#include "skv/app/model/reload_actions.h"
#include "skv/app/settings/user_prefs.h"
#include "skv/core/display_settings.h"
#include "skv/lua/vm/lua_calls.h"
#include "skv/lua/world/world.h"
#include "test_support.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_file;

bool logged(const App& app, std::string_view text) {
    return std::any_of(app.dev_log.entries.begin(), app.dev_log.entries.end(),
                       [&](const DevLogEntry& entry) { return entry.text == text; });
}

// A loaded workspace addon with two SavedVariables.
struct LoadedApp {
    TempDir dir;
    std::unique_ptr<App> app;

    LoadedApp() {
        write_file(dir / "ws" / "Demo" / "Demo.toc",
                   "## Interface: 110200\n## SavedVariables: DemoDB\n## SavedVariablesPerCharacter: DemoChar\nCore.lua\n");
        write_file(dir / "ws" / "Demo" / "Core.lua", "DemoDB = DemoDB or {}\n");
        app = new_app_state(dir / "data", std::nullopt, (dir / "ws" / "Demo").string());
    }
};

TEST(SettingsActions, TypedFoldersAreChosenWithoutARescan) {
    App app;
    app.workspace_path = "/loaded/ws";
    app.install_path = "/loaded/install";
    choose_install_path(app, "/typed/install");
    choose_workspace_path(app, "/typed/ws");
    EXPECT_EQ(app.chosen_install_path, "/typed/install");
    EXPECT_EQ(app.chosen_workspace_path, "/typed/ws");
    EXPECT_EQ(app.install_path, "/loaded/install");
    EXPECT_EQ(app.workspace_path, "/loaded/ws");

    // Before any world runs, a picked install waits for the first load.
    take_picked_install_folder(app, "/picked/install");
    EXPECT_EQ(app.chosen_install_path, "/picked/install");
    EXPECT_EQ(app.install_path, "/loaded/install");
}

TEST(SettingsActions, APickedInstallIsTakenUpAtOnceByARunningWorld) {
    LoadedApp fx;
    App& app = *fx.app;
    const fs::path install = fx.dir / "no install here";
    take_picked_install_folder(app, install.string());
    EXPECT_EQ(app.chosen_install_path, install.string());
    EXPECT_EQ(app.install_path, install.string());
}

TEST(SettingsActions, LeavingTheWorkspaceStepRescansOnlyForAnotherWorkspace) {
    LoadedApp fx;
    App& app = *fx.app;
    const fs::path other = fx.dir / "ws" / "Other";
    write_file(other / "Other.toc", "## Interface: 110200\nOther.lua\n");
    write_file(other / "Other.lua", "");

    const std::string loaded = app.workspace_path;
    rescan_for_chosen_workspace(app);
    EXPECT_EQ(app.workspace_path, loaded);

    choose_workspace_path(app, other.string());
    rescan_for_chosen_workspace(app);
    EXPECT_EQ(app.workspace_path, other.string());
}

TEST(SettingsActions, StartingCleanDropsOnlyTheWorkspaceAddonsVariablesAndReloads) {
    LoadedApp fx;
    App& app = *fx.app;
    app.load->saved_variables["DemoDB"] = "DemoDB = { n = 1 }";
    app.load->saved_variables["DemoChar"] = "DemoChar = { n = 2 }";
    app.load->saved_variables["OtherDB"] = "OtherDB = { n = 3 }";
    // A global the reload's new Lua state won't have.
    ASSERT_TRUE(lua::run_lua_text(app.world->vm(), "BeforeSetup = true", "=test"));

    finish_setup(app, false);

    EXPECT_TRUE(app.prefs.setup_complete);
    EXPECT_TRUE(logged(app, "Starting with empty SavedVariables."));
    EXPECT_FALSE(app.load->saved_variables.contains("DemoChar"));
    EXPECT_TRUE(app.load->saved_variables.contains("OtherDB"));
    auto before = lua::run_lua_text(app.world->vm(), "return BeforeSetup == nil", "=test", 1);
    ASSERT_TRUE(before) << before.error().text();
    EXPECT_TRUE((*before)[0].as_bool());
}

// "Start clean" promises the addon its first login: the reload that the
// finish asks for doesn't take the old values back from the running state,
// which loaded them before the wizard's last step, and nothing writes them
// back to the sandbox folder.
TEST(SettingsActions, StartingCleanLeavesTheVariablesNilAtAddonLoadedAndUnwritten) {
    TempDir dir;
    write_file(dir / "ws" / "Demo" / "Demo.toc",
               "## Interface: 110200\n## SavedVariables: DemoDB\n## SavedVariablesPerCharacter: DemoChar\nCore.lua\n");
    write_file(dir / "ws" / "Demo" / "Core.lua",
               "local f = CreateFrame('Frame')\n"
               "f:RegisterEvent('ADDON_LOADED')\n"
               "f:SetScript('OnEvent', function(_, _, name)\n"
               "  if name == 'Demo' then SeenAtLoad = DemoDB and tostring(DemoDB.n) or 'nil' end\n"
               "end)\n");
    const fs::path folder = dir / "data" / "SavedVariables";
    write_file(folder / "DemoDB.lua", "DemoDB = { n = 7 }\n");
    std::unique_ptr<App> app = new_app_state(dir / "data", std::nullopt, (dir / "ws" / "Demo").string());
    const auto seen = [&app] {
        auto ran = lua::run_lua_text(app->world->vm(), "return SeenAtLoad", "=test", 1);
        return ran && !ran->empty() && (*ran)[0].is_string() ? (*ran)[0].as_string() : std::string("?");
    };
    ASSERT_EQ(seen(), "7");

    finish_setup(*app, false);
    EXPECT_EQ(seen(), "nil");
    EXPECT_FALSE(fs::exists(folder / "DemoDB.lua"));
    flush_saved_variables(*app);
    EXPECT_FALSE(fs::exists(folder / "DemoDB.lua"));
    reload_ui(*app);
    EXPECT_EQ(seen(), "nil");
    EXPECT_FALSE(fs::exists(folder / "DemoDB.lua"));
}

TEST(SettingsActions, ADraggedUiScaleReachesOnlyTheWorld) {
    LoadedApp fx;
    App& app = *fx.app;
    const DisplaySettings kept = app.prefs.display;
    const DisplaySettings dragged{kept.physical_width, kept.physical_height, 0.9f};
    show_display_in_world(app, dragged);
    EXPECT_EQ(app.world->get_display_metrics(), dragged);
    EXPECT_EQ(app.prefs.display, kept);

    App no_world;
    show_display_in_world(no_world, dragged);
    EXPECT_EQ(no_world.prefs.display, DisplaySettings{});
}

TEST(SettingsActions, RecachingAClientNoLongerMountedDoesNothing) {
    App app;
    app.install_path = "/loaded/install";
    recache_game_data(app, "retail");
    EXPECT_EQ(app.install_path, "/loaded/install");
    EXPECT_TRUE(app.dev_log.entries.empty());
}

TEST(SettingsActions, UpdateSettings) {
    App app;
    app.update.prompt_open = true;
    choose_update_channel(app, UpdateChannel::Preview);
    EXPECT_EQ(app.update.update_channel, UpdateChannel::Preview);
    EXPECT_FALSE(app.update.prompt_open);

    show_update_dialog(app);
    EXPECT_TRUE(app.update.prompt_open);

    for (const bool automatic : {false, true}) {
        set_update_checks_automatic(app, automatic);
        EXPECT_EQ(app.update.check_for_updates, automatic);
    }

    // Without the desktop app's update settings no check starts, and none is logged.
    check_for_updates_now(app);
    EXPECT_FALSE(app.update.check);
    EXPECT_TRUE(app.dev_log.entries.empty());
}

TEST(SettingsActions, ASpecChangeSwitchesTheSlotAndFiresTheEvent) {
    LoadedApp fx;
    App& app = *fx.app;
    set_edit_mode_spec(app, 2);
    EXPECT_EQ(app.world_state().edit_mode.spec, 2u);
    EXPECT_TRUE(logged(app, "Fired PLAYER_SPECIALIZATION_CHANGED (\"player\")."));
}

TEST(SettingsActions, AnImportedLayoutIsStoredAndMadeActive) {
    LoadedApp fx;
    App& app = *fx.app;
    EditModeState layouts = app.world_state().edit_mode;
    layouts.account_layouts.push_back(EditModeLayout{"Raid", 0, {}});
    const auto index = static_cast<std::int32_t>(layouts.preset_layouts + layouts.account_layouts.size());

    add_imported_edit_mode_layout(app, layouts, index, "Raid", false);

    ASSERT_FALSE(app.world_state().edit_mode.account_layouts.empty());
    EXPECT_EQ(app.world_state().edit_mode.account_layouts.back().name, "Raid");
    EXPECT_TRUE(logged(app, "Imported Edit Mode layout Raid (account) and made it active."));
    EXPECT_EQ(lookup_edit_mode_layout_name(app.world_state().edit_mode, app.world.get(), index), "Raid");
}

TEST(SettingsActions, SettingTheActiveLayoutLogsItsName) {
    LoadedApp fx;
    App& app = *fx.app;
    EditModeState layouts = app.world_state().edit_mode;
    layouts.account_layouts.push_back(EditModeLayout{"Raid", 0, {}});
    const auto index = static_cast<std::int32_t>(layouts.preset_layouts + layouts.account_layouts.size());
    add_imported_edit_mode_layout(app, layouts, index, "Raid", false);
    set_active_edit_mode_layout(app, index);
    EXPECT_TRUE(logged(app, "Edit Mode layout set to Raid."));

    App no_world;
    set_active_edit_mode_layout(no_world, 2);
    EXPECT_TRUE(no_world.dev_log.entries.empty());
}

TEST(SettingsActions, TheCodingAgentAndHowClaudeConnectsAreKeptInTheSettings) {
    App app;
    app.agent = std::make_unique<AgentState>(new_agent_state(""));
    ASSERT_FALSE(acp_agents().empty());
    const AcpAgent& other = acp_agents().front();
    choose_coding_agent(app, std::string(other.id));
    EXPECT_EQ(app.prefs.coding_agent, other.id);
    EXPECT_TRUE(logged(app, "The Agent panel runs " + agent_name(*app.agent) + " now."));

    set_claude_uses_api_key(app, true);
    EXPECT_TRUE(app.agent->use_api_key);
    EXPECT_EQ(app.prefs.claude_connection, claude_connection_text(ClaudeConnection::ApiKey));
    EXPECT_TRUE(logged(app, "Claude Code uses your API key now."));
    set_claude_uses_api_key(app, false);
    EXPECT_FALSE(app.agent->use_api_key);
    EXPECT_EQ(app.prefs.claude_connection, claude_connection_text(ClaudeConnection::SignIn));
}

TEST(SettingsActions, AChangedKeyProviderAndItsRegionsAreKeptInTheSettings) {
    App app;
    app.agent = std::make_unique<AgentState>(new_agent_state(""));
    ClaudeKeyChange change{.provider = KeyProvider::AmazonBedrock,
                           .settings_changed = true,
                           .bedrock_region = "eu-west-1",
                           .vertex_region = "europe-west4",
                           .vertex_project = "demo-project"};
    change_claude_key_settings(app, change);
    EXPECT_EQ(app.agent->key_provider, KeyProvider::AmazonBedrock);
    EXPECT_EQ(app.agent->bedrock_region, "eu-west-1");
    EXPECT_EQ(app.prefs.claude_key_provider, claude_key_provider_text(ClaudeKeyProvider::Bedrock));
    EXPECT_EQ(app.prefs.bedrock_region, "eu-west-1");
    EXPECT_EQ(app.prefs.vertex_region, "europe-west4");
    EXPECT_EQ(app.prefs.vertex_project, "demo-project");

    // Nothing changed and no key asked for: the settings stay.
    change_claude_key_settings(app, ClaudeKeyChange{.provider = KeyProvider::AnthropicApi});
    EXPECT_EQ(app.prefs.bedrock_region, "eu-west-1");
    EXPECT_EQ(app.agent->key_provider, KeyProvider::AmazonBedrock);
}

}  // namespace
}  // namespace skv
