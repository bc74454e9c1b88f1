// The headless application over a small real client install: the mount at
// construction, the game-data cache on the next start, and an addon's tests
// answered from the install's tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <sstream>
#include <thread>

#include "../../../skv-casc/tests/mini_client.h"
#include "skv/addon_loader/blizzard_ui_set.h"
#include "skv/app/agent_tools/app_tool_host.h"
#include "skv/app/agent_tools/mcp_server.h"
#include "skv/app/loading/loading.h"
#include "skv/app/model/app_commands.h"
#include "skv/app/model/app_views.h"
#include "skv/app/model/install_actions.h"
#include "skv/app/model/reload_actions.h"
#include "skv/app/model/simulation_actions.h"
#include "skv/app/model/test_run_actions.h"
#include "skv/app/report/problem_report.h"
#include "skv/app/settings/data_folder.h"
#include "skv/casc/global_colors_file.h"
#include "skv/casc/global_strings_file.h"
#include "skv/casc/interface_manifest.h"
#include "skv/core/json_text_reader.h"
#include "skv/lua/vm/lua_calls.h"
#include "skv/lua/vm/lua_vm.h"
#include "skv/lua/world/world.h"
#include "test_environment.h"
#include "test_support.h"

namespace skv {
namespace {

namespace fs = std::filesystem;

bool logged_starting(const App& app, std::string_view start) {
    return std::any_of(app.dev_log.entries.begin(), app.dev_log.entries.end(),
                       [&](const DevLogEntry& entry) { return entry.text.rfind(start, 0) == 0; });
}

constexpr const char* kShopDocumentation = R"(local Shop =
{
	Name = "Shop",
	Type = "System",
	Namespace = "C_Shop",

	Functions =
	{
		{
			Name = "IsOpen",
			Type = "Function",

			Returns =
			{
				{ Name = "open", Type = "bool", Nilable = false },
			},
		},
	},
};

APIDocumentation:AddDocumentationTable(Shop);
)";

struct MountedFixture {
    test::TempDir dir;
    fs::path data;
    fs::path install;

    // More files of the install, by their path in its storage, and the data
    // folder's path inside the fixture's folder.
    explicit MountedFixture(const std::map<std::string, std::string>& install_files = {},
                            const fs::path& data_folder = "data")
        : data(dir.path() / data_folder) {
        test::MiniClientOptions options;
        options.extra_files = install_files;
        const std::string docs = "Interface\\AddOns\\Blizzard_APIDocumentationGenerated\\";
        options.extra_files[docs + "Blizzard_APIDocumentationGenerated.toc"] = "ShopDocumentation.lua\n";
        options.extra_files[docs + "ShopDocumentation.lua"] = kShopDocumentation;
        auto client = test::write_mini_client(data, test::mini_client(), options);
        EXPECT_TRUE(client) << client.error().text();
        install = client->install.install_root;
        test::write_file(data / "user_prefs.json",
                         "{\"retail_install_path\": " + test::json_path_text(install) + "}");
        test::write_file(dir / "ws" / "Shop" / "Shop.toc", "## Interface: 110200\nShop.lua\n");
        test::write_file(dir / "ws" / "Shop" / "Shop.lua", "Shop = {}\n");
        test::write_file(dir / "ws" / "Shop" / "skv_tests" / "shop_test.lua",
                         "C_SKV.RegisterTest('item', function()\n"
                         "  local name = C_Item.GetItemInfo(100)\n"
                         "  assert(name == 'Sword', tostring(name))\n"
                         "end)\n"
                         "C_SKV.RegisterTest('atlas', function()\n"
                         "  local info = C_Texture.GetAtlasInfo('Foo-Bar')\n"
                         "  assert(info and info.width == 64, 'no atlas')\n"
                         "end)\n");
    }

    std::unique_ptr<App> start(std::optional<std::string> client = std::nullopt,
                               FirstLoad first_load = FirstLoad::Run) {
        return new_app_state(data, client, (dir / "ws" / "Shop").string(), first_load);
    }
};

TEST(AppMount, FirstStartReadsTheInstallAndCachesItTheNextReadsTheCache) {
    MountedFixture fx;
    std::unique_ptr<App> first = fx.start();
    EXPECT_EQ(first->install.mount_status, "Retail 11.0.0.60000 \u2022 CASC open");
    EXPECT_TRUE(logged_starting(*first, "Reading the API documentation and DB2 tables of 11.0.0.60000 (retail) from "
                                        "the install: the game data cache doesn't serve them, as there is no cache "
                                        "yet."));
    EXPECT_TRUE(logged_starting(*first, "Saved the API documentation and DB2 catalog of 11.0.0.60000 (retail) to the "
                                        "game data cache ("));
    EXPECT_TRUE(fs::exists(fx.data / "game_cache" / "retail" / "mount.bin"));
    EXPECT_TRUE(logged_starting(*first, "Loaded 1 C_* API signatures, 0 global functions, 0 widget methods, "));

    const RunReport report = run_ci_tests(*first, std::nullopt, TestProgress{});
    EXPECT_EQ(report.passed, 2u) << ::testing::PrintToString(report.tests.empty() ? "" : *report.tests[0].message.value);
    EXPECT_EQ(report.failed, 0u);

    std::unique_ptr<App> second = fx.start();
    EXPECT_TRUE(logged_starting(*second, "Loaded the API documentation and DB2 catalog of 11.0.0.60000 (retail) from "
                                         "the game data cache in "));
    EXPECT_EQ(run_ci_tests(*second, std::nullopt, TestProgress{}).passed, 2u);
}

// The game-data cache is the machine's own: on Windows the user's data
// folder roams with the user, and the cache goes to LOCALAPPDATA instead; a
// cache an older version left in the data folder moves there and serves the
// next mount. On Linux the data folder holds it.
TEST(AppMount, TheUsersGameDataCacheStaysOnTheMachine) {
    MountedFixture fx({}, fs::path("Roaming") / "SKV");
    test::ClearedEnvironment cleared({"SKV_SANDBOX_DIR", "APPDATA", "LOCALAPPDATA", "USERPROFILE"});
    test::set_environment("APPDATA", (fx.dir / "Roaming").string());
    test::set_environment("LOCALAPPDATA", (fx.dir / "Local").string());
#ifdef _WIN32
    const fs::path cache = fx.dir / "Local" / "SKV" / "game_cache";
#else
    const fs::path cache = fx.data / "game_cache";
#endif
    ASSERT_TRUE(fx.start());
    EXPECT_TRUE(fs::exists(cache / "retail" / "mount.bin"));
#ifdef _WIN32
    EXPECT_FALSE(fs::exists(fx.data / "game_cache"));
    fs::rename(cache, fx.data / "game_cache");
    std::unique_ptr<App> next = fx.start();
    EXPECT_TRUE(logged_starting(*next, "Moved the cache " + display_path(fx.data / "game_cache") + " to " +
                                           display_path(cache) + ", which stays on this machine."));
    EXPECT_TRUE(logged_starting(*next,
                                "Loaded the API documentation and DB2 catalog of 11.0.0.60000 (retail) from "
                                "the game data cache in "));
    EXPECT_FALSE(fs::exists(fx.data / "game_cache"));
#endif
}

// Mount & rescan after the mounted client's cache was deleted reads the
// install again and caches it again.
TEST(AppMount, RescanAfterTheCacheWasDeletedCachesAgain) {
    MountedFixture fx;
    std::unique_ptr<App> app = fx.start();
    const fs::path cache = fx.data / "game_cache" / "retail" / "mount.bin";
    ASSERT_TRUE(fs::exists(cache));
    rebuild_game_cache(*app, "retail");
    ASSERT_FALSE(fs::exists(cache));
    rescan_directories(*app);
    EXPECT_TRUE(fs::exists(cache));
    EXPECT_TRUE(app->install.cache_target.has_value());
    EXPECT_EQ(app->install.mount_status, "Retail 11.0.0.60000 \u2022 CASC open");
}

// An install given its GlobalStrings table from a strings file, as the
// install builder gives it, answers the texts as the game's globals.
TEST(AppMount, AnInstallGivenAStringsFileAnswersItsStrings) {
    test::TempDir dir;
    const fs::path data = dir / "data";
    auto lines = parse_global_strings_lua("_G[\"SKV_GREETING\"] = \"Hello\\nthere\";\nSKV_QUOTED = \"say \\\"hi\\\"\";\n");
    ASSERT_TRUE(lines) << lines.error().text();
    const GlobalStringsTable table = write_global_strings_table(*lines);
    test::MiniClient client = test::mini_client();
    client.erase(std::string(kGlobalStringsTableName));
    test::MiniClientOptions options;
    options.extra_files["DBFilesClient\\GlobalStrings.db2"] = std::string(table.db2.begin(), table.db2.end());
    auto written = test::write_mini_client(data, client, options);
    ASSERT_TRUE(written) << written.error().text();
    test::write_file(written->definitions / "definitions" / "GlobalStrings.dbd", table.definition);
    test::write_file(data / "user_prefs.json",
                     "{\"retail_install_path\": " + test::json_path_text(written->install.install_root) + "}");
    test::write_file(dir / "ws" / "Shop" / "Shop.toc", "## Interface: 110200\nShop.lua\n");
    test::write_file(dir / "ws" / "Shop" / "Shop.lua", "Shop = {}\n");

    std::unique_ptr<App> app = new_app_state(data, std::nullopt, (dir / "ws" / "Shop").string());
    auto ran = lua::run_lua_text(app->world->vm(), "return SKV_GREETING, SKV_QUOTED", "=test", 2);
    ASSERT_TRUE(ran) << ran.error().text();
    EXPECT_EQ((*ran)[0].as_string(), "Hello\nthere");
    EXPECT_EQ((*ran)[1].as_string(), "say \"hi\"");
}

// An install given its GlobalColor table from a colours file, as the
// install builder gives it, answers the colours by name; a name the file
// lacks stays missing.
TEST(AppMount, AnInstallGivenAColorsFileAnswersItsColors) {
    test::TempDir dir;
    const fs::path data = dir / "data";
    auto lines = parse_global_colors_lua("DIM_RED_FONT_COLOR = CreateColor(0.8, 0.1, 0.1);\n");
    ASSERT_TRUE(lines) << lines.error().text();
    const GlobalColorTable table = write_global_color_table(*lines);
    test::MiniClient client = test::mini_client();
    client.erase(std::string(kGlobalColorTableName));
    test::MiniClientOptions options;
    options.extra_files["DBFilesClient\\GlobalColor.db2"] = std::string(table.db2.begin(), table.db2.end());
    auto written = test::write_mini_client(data, client, options);
    ASSERT_TRUE(written) << written.error().text();
    test::write_file(written->definitions / "definitions" / "GlobalColor.dbd", table.definition);
    test::write_file(data / "user_prefs.json",
                     "{\"retail_install_path\": " + test::json_path_text(written->install.install_root) + "}");
    test::write_file(dir / "ws" / "Shop" / "Shop.toc", "## Interface: 110200\nShop.lua\n");
    test::write_file(dir / "ws" / "Shop" / "Shop.lua", "Shop = {}\n");

    std::unique_ptr<App> app = new_app_state(data, std::nullopt, (dir / "ws" / "Shop").string());
    auto ran = lua::run_lua_text(app->world->vm(), R"(
        local colors = C_UIColor.GetColors()
        local c = colors[1].color
        return #colors, colors[1].baseTag, string.format("%.3f %.3f %.3f %.3f", c.r, c.g, c.b, c.a))",
                                 "=test", 3);
    ASSERT_TRUE(ran) << ran.error().text();
    EXPECT_EQ((*ran)[0].as_number(), 1);
    EXPECT_EQ((*ran)[1].as_string(), "DIM_RED_FONT_COLOR");
    EXPECT_EQ((*ran)[2].as_string(), "0.800 0.102 0.102 1.000");
}

TEST(AppMount, AMissingClientIsNamed) {
    MountedFixture fx;
    std::unique_ptr<App> app = fx.start(std::string("ptr"));
    EXPECT_EQ(app->install.mount_status, "PTR isn't installed");
    EXPECT_FALSE(app->install.storage);
}

// The window tells of a mount only when there is an install to mount, and
// the first load's reason says what the mount found.
TEST(AppMount, TheWindowsFirstLoadSaysWhatTheMountFound) {
    MountedFixture fx;
    // A folder of its own: beside the data folder, a case-insensitive system
    // would take the fixture's "data" for an install's "Data".
    const fs::path nothing = fx.dir / "elsewhere" / "no install here";
    fs::create_directories(nothing);
    struct Case {
        const char* what;
        fs::path install;
        const char* client;
        bool mounting_told;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"an install", fx.install, "retail", true, "Install mounted"},
        {"no install", nothing, "retail", false, "No install mounted"},
        {"the client missing from the install", fx.install, "ptr", false, "PTR isn't installed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::write_file(fx.data / "user_prefs.json", "{\"retail_install_path\": " + test::json_path_text(c.install) +
                                                          ", \"client_target\": \"" + c.client + "\"}");
        std::unique_ptr<App> app = new_app_state_windowed(fx.data, (fx.dir / "ws" / "Shop").string());
        EXPECT_EQ(logged_starting(*app, "Mounting the WoW install in the background;"), c.mounting_told);
        for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
             poll_mount(*app) && std::chrono::steady_clock::now() < until;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_FALSE(app->install.mount_job);
        if (app->load->job) run_load_to_completion(*app->load);
        drain_load_log(*app);
        EXPECT_TRUE(logged_starting(*app, std::string(c.reason) + " -> Rebuilt Lua 5.1 VM & Frame DAG in "));
    }
}

// The "Load Blizzard's UI" switch applies at the next reload, a hot one or
// /reload, either way it is flipped, with no restart: Blizzard's code and its
// frames leave and come back.
TEST(AppMount, TheBlizzardUiSwitchAppliesAtTheNextReload) {
    const std::string core = blizzard_core_addons(GameType::Mainline).front();
    const std::string folder = "Interface\\AddOns\\" + core + "\\";
    const std::map<std::string, std::string> install_files{
        {folder + core + ".toc", "Probe.lua\n"},
        {folder + "Probe.lua", "CreateFrame('Frame', 'SkvBlizzardProbe')\n"},
    };
    const auto probe_loaded = [](App& app) {
        auto ran = lua::run_lua_text(app.world->vm(), "return SkvBlizzardProbe ~= nil", "=test", 1);
        return ran && (*ran)[0].as_bool();
    };
    for (const bool slash_reload : {false, true}) {
        SCOPED_TRACE(slash_reload ? "/reload" : "hot reload");
        MountedFixture fx(install_files);
        std::unique_ptr<App> app = fx.start();
        const auto reload = [&] {
            if (slash_reload) {
                dispatch_slash_command(*app, "/reload");
            } else {
                request_reload(*app, "Blizzard UI switched");
            }
        };
        reload();
        ASSERT_TRUE(app->world->blizzard_ui());
        ASSERT_TRUE(probe_loaded(*app));
        ASSERT_NE(app->frames.find("SkvBlizzardProbe"), nullptr);

        app->prefs.load_blizzard_ui = false;
        reload();
        EXPECT_FALSE(app->world->blizzard_ui());
        EXPECT_FALSE(probe_loaded(*app));
        EXPECT_EQ(app->frames.find("SkvBlizzardProbe"), nullptr);

        app->prefs.load_blizzard_ui = true;
        reload();
        EXPECT_TRUE(app->world->blizzard_ui());
        EXPECT_TRUE(probe_loaded(*app));
        EXPECT_NE(app->frames.find("SkvBlizzardProbe"), nullptr);
    }
}

// Strings' metatable answers alike with and without an install: the
// install's restricted environment guards it as it loads (as the game's
// does: getmetatable("") answers the string table, and changing the answer
// leaves strings' methods alone), and without it the stand-in guards it the
// same way, once, before the workspace addon loads.
TEST(AppMount, StringsMetatableAnswersAlikeWithAndWithoutAnInstall) {
    const std::string folder = "Interface\\AddOns\\Blizzard_RestrictedAddOnEnvironment\\";
    const std::map<std::string, std::string> install_files{
        {folder + "Blizzard_RestrictedAddOnEnvironment.toc", "Guard.lua\n"},
        {folder + "Guard.lua", "local meta = getmetatable('x')\n"
                               "local index = {}\n"
                               "for k, v in pairs(string) do index[k] = v end\n"
                               "setmetatable(index, { __index = function(_, k)\n"
                               "  if not issecure() then return string[k] end\n"
                               "end })\n"
                               "meta.__index = index\n"
                               "meta.__metatable = string\n"},
    };
    const auto answer = [](App& app) {
        auto ran = lua::run_lua_text(app.world->vm(),
                                     "string.shout = function(s) return s:upper() .. '!' end\n"
                                     "local guarded = rawequal(getmetatable(''), string)\n"
                                     "getmetatable('').__index = {}\n"
                                     "return tostring(guarded) .. ('a'):shout()"
                                     "  .. tostring(rawget(string, '__metatable'))",
                                     "@Interface/AddOns/Shop/probe.lua", 1);
        return ran ? (*ran)[0].as_string() : "error: " + ran.error().text();
    };
    MountedFixture fx(install_files);
    std::unique_ptr<App> installed = fx.start();
    ASSERT_EQ(installed->install.mount_status, "Retail 11.0.0.60000 \u2022 CASC open");
    EXPECT_EQ(answer(*installed), "trueA!nil");
    std::unique_ptr<App> bare =
        new_app_state(fx.dir.path() / "bare_data", std::nullopt, (fx.dir / "ws" / "Shop").string());
    EXPECT_EQ(bare->install.mount_status.find("CASC open"), std::string::npos) << bare->install.mount_status;
    EXPECT_EQ(answer(*bare), "trueA!nil");
}

// A test run with Blizzard's UI: what Blizzard's handlers raise while a test
// ticks the world or fires an event is counted as Blizzard's, in the run
// report and in the problem report's counts, and the addon's own error of
// the same run is its runtime error.
TEST(AppMount, BlizzardsErrorsDuringATestAreCountedAsBlizzards) {
    const std::string core = blizzard_core_addons(GameType::Mainline).front();
    const std::string folder = "Interface\\AddOns\\" + core + "\\";
    const std::map<std::string, std::string> install_files{
        {folder + core + ".toc", "Feedback.lua\n"},
        {folder + "Feedback.lua",
         "local frame = CreateFrame('Frame', 'SkvFeedbackProbe')\n"
         "frame:SetScript('OnUpdate', function(self) local text = self.feedbackText text:SetAlpha(1) end)\n"
         "frame:RegisterEvent('BAG_UPDATE')\n"
         "frame:SetScript('OnEvent', function() error('SkvFeedbackProbe has no bag') end)\n"},
    };
    MountedFixture fx(install_files);
    test::write_file(fx.dir / "ws" / "Shop" / "skv_tests" / "shop_test.lua",
                     "C_SKV.RegisterTest('time passes', function() C_SKV.AdvanceTime(1) end)\n"
                     "C_SKV.RegisterTest('bags change', function() C_SKV.FireEvent('BAG_UPDATE', 0) end)\n"
                     "C_SKV.RegisterTest('its own error', function()\n"
                     "  local f = CreateFrame('Frame')\n"
                     "  f:SetScript('OnUpdate', function(self) self:Hide() error('Shop broke') end)\n"
                     "  C_SKV.AdvanceTime(0.1)\n"
                     "end)\n");
    std::unique_ptr<App> app = fx.start();
    const RunReport report = run_ci_tests(*app, std::nullopt, TestProgress{});
    ASSERT_TRUE(app->world->blizzard_ui());
    EXPECT_EQ(report.passed, 3u);
    ASSERT_EQ(report.runtime_errors.size(), 1u) << ::testing::PrintToString(report.runtime_errors);
    EXPECT_NE(report.runtime_errors[0].find("Shop broke"), std::string::npos) << report.runtime_errors[0];
    // A tick a frame for a second, and the event once.
    EXPECT_GE(report.blizzard_ui_errors, 31u);
    std::size_t probe_rows = 0;
    for (const DevLogEntry& entry : app->dev_log.entries) {
        if (entry.text.find("SkvFeedbackProbe") == std::string::npos && entry.text.find("'text'") == std::string::npos) {
            continue;
        }
        ++probe_rows;
        EXPECT_TRUE(entry.text.starts_with("[Blizzard UI] ")) << entry.text;
    }
    EXPECT_GE(probe_rows, 2u);
    const ReportFile summary = write_report_summary(report_sources(*app), ReportOptions{}, "R-00000001", {}, {});
    const std::string& text = summary.bytes;
    EXPECT_NE(text.find("- Errors: 1 (1 occurrences)\n"), std::string::npos) << text;
}

// A Blizzard addon an addon's file loads on demand raises Blizzard's
// errors as its files load: they are counted apart, and the addon's run
// has no runtime error of its own.
TEST(AppMount, ABlizzardAddonLoadedOnDemandRaisesBlizzardsErrors) {
    const std::string folder = "Interface\\AddOns\\Blizzard_SkvAuctions\\";
    MountedFixture fx({{folder + "Blizzard_SkvAuctions.toc", "## LoadOnDemand: 1\nData.lua\n"},
                       {folder + "Data.lua", "\nassert(SKV_AUCTION_DATA)\n"}});
    test::write_file(fx.dir / "ws" / "Shop" / "Shop.lua",
                     "Shop = { loaded = C_AddOns.LoadAddOn('Blizzard_SkvAuctions') }\n");
    std::unique_ptr<App> app = fx.start();
    const RunReport report = run_ci_tests(*app, std::nullopt, TestProgress{});
    EXPECT_EQ(report.passed, 2u);
    EXPECT_TRUE(report.load_errors.empty()) << ::testing::PrintToString(report.load_errors);
    EXPECT_TRUE(report.runtime_errors.empty()) << ::testing::PrintToString(report.runtime_errors);
    EXPECT_EQ(report.blizzard_ui_errors, 1u);
    const auto found = std::find_if(app->dev_log.entries.begin(), app->dev_log.entries.end(), [](const DevLogEntry& e) {
        return e.text.find("Data.lua:2: assertion failed!") != std::string::npos;
    });
    ASSERT_NE(found, app->dev_log.entries.end());
    EXPECT_TRUE(found->text.starts_with("[Blizzard UI] ")) << found->text;
}

// The problem report's captured crash is the addon's own latest: a file of
// Blizzard's UI that fails as it loads is shown under Blizzard's mark while
// the addon has none, and the addon's own crash takes its place.
TEST(AppMount, TheReportsCapturedCrashIsTheAddonsOrMarkedBlizzards) {
    const std::string core = blizzard_core_addons(GameType::Mainline).front();
    const std::string folder = "Interface\\AddOns\\" + core + "\\";
    MountedFixture fx({{folder + core + ".toc", "Tracker.lua\n"},
                       {folder + "Tracker.lua", "local tracker = nil\ntracker.modules = {}\n"}});
    const auto crash_section = [&](App& app) {
        ReportOptions options;
        options.include_captured_crash = true;
        for (const ReportFile& file :
             collect_report_attachments(report_sources(app), options, std::nullopt, std::nullopt, {})) {
            if (file.name == "errors.md") return file.bytes.substr(0, file.bytes.find("\n###"));
        }
        return std::string();
    };
    std::unique_ptr<App> app = fx.start();
    (void)run_ci_tests(*app, std::nullopt, TestProgress{});
    const std::string blizzards = crash_section(*app);
    EXPECT_TRUE(blizzards.starts_with("# Errors\n## The captured Lua crash (Blizzard UI)\n")) << blizzards;
    EXPECT_NE(blizzards.find("Tracker.lua:2: attempt to index local 'tracker'"), std::string::npos) << blizzards;

    test::write_file(fx.dir / "ws" / "Shop" / "Shop.lua", "local shop = nil\nlocal x = shop.items\n");
    (void)run_ci_tests(*app, std::nullopt, TestProgress{});
    const std::string addons = crash_section(*app);
    EXPECT_TRUE(addons.starts_with("# Errors\n## The captured Lua crash\n")) << addons;
    EXPECT_NE(addons.find("Shop/Shop.lua:2: attempt to index local 'shop'"), std::string::npos) << addons;
    // The next load's Blizzard crash leaves the addon's in place.
    test::write_file(fx.dir / "ws" / "Shop" / "Shop.lua", "Shop = {}\n");
    (void)run_ci_tests(*app, std::nullopt, TestProgress{});
    EXPECT_EQ(crash_section(*app), addons);
}

// An install that lists its addons loads those whose .toc files start them,
// names the fixed set lacks included, and leaves the on-demand ones for later.
TEST(AppMount, TheInstallsOwnListDecidesWhichBlizzardAddonsLoad) {
    const InterfaceTocTable tocs = write_interface_toc_table({"Blizzard_SkvListed", "Blizzard_SkvLater"});
    const std::map<std::string, std::string> install_files{
        {"Interface\\AddOns\\Blizzard_SkvListed\\Blizzard_SkvListed.toc", "## AllowLoad: Game\nProbe.lua\n"},
        {"Interface\\AddOns\\Blizzard_SkvListed\\Probe.lua", "SkvListedLoaded = true\n"},
        {"Interface\\AddOns\\Blizzard_SkvLater\\Blizzard_SkvLater.toc", "## LoadOnDemand: 1\nLater.lua\n"},
        {"Interface\\AddOns\\Blizzard_SkvLater\\Later.lua", "SkvLaterLoaded = true\n"},
        {"DBFilesClient\\ManifestInterfaceTOCData.db2", std::string(tocs.db2.begin(), tocs.db2.end())},
    };
    MountedFixture fx(install_files);
    test::write_file(fx.data / "dbd" / "definitions" / "ManifestInterfaceTOCData.dbd", tocs.definition);
    std::unique_ptr<App> app = fx.start();
    request_reload(*app, "Blizzard UI");
    ASSERT_TRUE(app->world->blizzard_ui());
    auto ran = lua::run_lua_text(app->world->vm(), "return SkvListedLoaded == true, SkvLaterLoaded == nil", "=test", 2);
    ASSERT_TRUE(ran) << ran.error().text();
    EXPECT_TRUE((*ran)[0].as_bool());
    EXPECT_TRUE((*ran)[1].as_bool());
    EXPECT_TRUE(app->load->registry.addons.contains("Blizzard_SkvLater"));
}

// The companion's recording of a 2560×1440 display at UI scale 0.64 in the
// mini client's own build.
void record_display(const fs::path& install) {
    const fs::path client = install / "_retail_";
    test::write_file(client / "Interface" / "AddOns" / "SKV_Companion" / "SKV_Companion.toc",
                     "## Interface: 110000\n## Version: 0.15.0\n");
    test::write_file(
        client / "WTF" / "Account" / "A" / "SavedVariables" / "SKV_Companion.lua",
        "SKV_CompanionDB = { data = { [\"engineValues\"] = { type = \"engineValues\", schema = 1, addonVersion = "
        "\"0.15.0\", client = { version = \"11.0.0\", build = \"60000\", interface = 110000, target = \"retail\" }, "
        "recorded = 1760000000, payload = { values = { GetMaxRenderScale = 2 }, display = { physicalWidth = 2560, "
        "physicalHeight = 1440, uiWidth = 2000, uiHeight = 1200 } } } } }\n");
}

std::size_t follow_lines(const App& app) {
    return static_cast<std::size_t>(
        std::count_if(app.dev_log.entries.begin(), app.dev_log.entries.end(), [](const DevLogEntry& entry) {
            return entry.text.rfind("The game screen follows the game's display", 0) == 0;
        }));
}

TEST(AppMount, TheRecordedDisplayIsKeptAndFollowedOnlyWithTheSetting) {
    MountedFixture fx;
    record_display(fx.install);
    const DisplaySettings recorded{2560, 1440, 0.64f};

    test::write_file(fx.data / "user_prefs.json", "{\"retail_install_path\": " + test::json_path_text(fx.install) +
                                                      ", \"display_follows_game\": false}");
    std::unique_ptr<App> apart = fx.start();
    ASSERT_TRUE(apart->companion.recorded_display.has_value());
    EXPECT_EQ(apart->companion.recorded_display->physical_width, 2560u);
    EXPECT_EQ(apart->companion.recorded_display->physical_height, 1440u);
    EXPECT_NEAR(apart->companion.recorded_display->ui_scale, 0.64f, 1e-5f);
    EXPECT_EQ(apart->prefs.display, DisplaySettings{});
    EXPECT_EQ(follow_lines(*apart), 0u);

    test::write_file(fx.data / "user_prefs.json", "{\"retail_install_path\": " + test::json_path_text(fx.install) +
                                                      ", \"display_follows_game\": true}");
    std::unique_ptr<App> following = fx.start();
    EXPECT_EQ(following->prefs.display.physical_width, recorded.physical_width);
    EXPECT_EQ(following->prefs.display.physical_height, recorded.physical_height);
    EXPECT_NEAR(following->world->get_display_metrics().ui_scale, 0.64f, 1e-5f);
    const auto followed = [](App& app) {
        const std::vector<AppEvent> events = app.events.take();
        return std::any_of(events.begin(), events.end(),
                           [](const AppEvent& event) { return std::holds_alternative<DisplayFollowed>(event); });
    };
    EXPECT_TRUE(followed(*following));
    ASSERT_EQ(follow_lines(*following), 1u);
    EXPECT_TRUE(logged_starting(*following, "The game screen follows the game's display: 2560\u00d71440 at UI scale "
                                            "0.64. Picking a resolution or UI scale by hand stops that."));

    // The same recording again changes nothing and says nothing.
    mount_install_now(*following);
    EXPECT_EQ(follow_lines(*following), 1u);
    EXPECT_FALSE(followed(*following));
}

// An install whose first Blizzard addon makes the frame SkvBlizzardProbe.
std::map<std::string, std::string> blizzard_probe_files() {
    const std::string core = blizzard_core_addons(GameType::Mainline).front();
    const std::string folder = "Interface\\AddOns\\" + core + "\\";
    return {
        {folder + core + ".toc", "Probe.lua\n"},
        {folder + "Probe.lua", "CreateFrame('Frame', 'SkvBlizzardProbe')\n"},
    };
}

void write_install_prefs(const MountedFixture& fx, bool blizzard_ui) {
    test::write_file(fx.data / "user_prefs.json", "{\"retail_install_path\": " + test::json_path_text(fx.install) +
                                                      ", \"load_blizzard_ui\": " + (blizzard_ui ? "true" : "false") +
                                                      "}");
}

// What the world answers, through the tool server's run_lua, about its
// build, its interface number, Blizzard's probe frame and its own flag of
// Blizzard's UI; white space taken out.
std::string build_and_blizzard_answer(App& app) {
    const std::unique_ptr<ToolHost> host = make_app_tool_host(app);
    const std::unique_ptr<AgentGuide> guide = make_embedded_agent_guide();
    const std::string call =
        R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"run_lua","arguments":{"code":)"
        R"("local _, build, _, interface = GetBuildInfo(); return build, interface, )"
        R"(rawget(_G, 'SkvBlizzardProbe') ~= nil, __SKV_BLIZZARD_UI == true"}}})";
    std::ostringstream output;
    std::ostringstream diagnostics;
    if (!serve_mcp(*host, *guide, std::make_shared<std::istringstream>(call + "\n"), output, diagnostics)) {
        return "the server failed: " + diagnostics.str();
    }
    auto answer = parse_json_text(output.str());
    if (!answer) return "no JSON: " + output.str();
    const JsonValue* result = answer->as_object().find("result");
    if (result == nullptr) return "no result: " + output.str();
    std::string text = result->as_object().find("content")->as_array().back().as_object().find("text")->as_string();
    std::erase_if(text, [](char ch) { return ch == ' ' || ch == '\n'; });
    return text;
}

// The headless start mounts the install before it sets up the world's first
// state, so the tool server's first answers, before any reload, come from
// the world with the install: its build, and Blizzard's UI when the
// setting loads it.
TEST(AppMount, TheToolServersFirstAnswersComeFromTheWorldWithTheInstall) {
    struct Case {
        bool blizzard_ui;
        std::string answer;
    };
    const Case cases[] = {
        {true, R"("values":["\"60000\"","110000","true","true"])"},
        {false, R"("values":["\"60000\"","110000","false","false"])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blizzard_ui ? "Blizzard's UI" : "no Blizzard UI");
        MountedFixture fx(blizzard_probe_files());
        write_install_prefs(fx, c.blizzard_ui);
        std::unique_ptr<App> app = fx.start(std::nullopt, FirstLoad::RunWithBlizzardUI);
        const std::string text = build_and_blizzard_answer(*app);
        EXPECT_NE(text.find(c.answer), std::string::npos) << text;
    }
}

// The check's first load runs once the install is mounted (its build is
// the install's) but without Blizzard's UI, whatever the setting says: the
// check's own reload loads the UI, and a first load with it too would load
// it twice. The reload then carries the install's values.
TEST(AppMount, TheChecksFirstLoadRunsWithoutBlizzardsUiOnceTheInstallIsMounted) {
    for (const bool blizzard_ui : {true, false}) {
        SCOPED_TRACE(blizzard_ui ? "Blizzard's UI" : "no Blizzard UI");
        MountedFixture fx(blizzard_probe_files());
        write_install_prefs(fx, blizzard_ui);
        std::unique_ptr<App> app = fx.start();
        EXPECT_EQ(app->world->vm_generation(), 1u);
        EXPECT_FALSE(app->world->blizzard_ui());
        EXPECT_FALSE(std::any_of(app->load->registry.addons.begin(), app->load->registry.addons.end(),
                                 [](const auto& item) { return item.second.origin == AddonOrigin::Blizzard; }));
        std::string text = build_and_blizzard_answer(*app);
        EXPECT_NE(text.find(R"("values":["\"60000\"","110000","false","false"])"), std::string::npos) << text;

        request_check_reload(*app, "Headless Verification Check");
        EXPECT_EQ(app->world->vm_generation(), 2u);
        text = build_and_blizzard_answer(*app);
        const std::string reloaded = blizzard_ui ? R"("values":["\"60000\"","110000","true","true"])"
                                                 : R"("values":["\"60000\"","110000","false","false"])";
        EXPECT_NE(text.find(reloaded), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace skv
