#include "skv/app/settings/user_prefs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/platform_texts.h"
#include "skv/app/settings/user_prefs_json.h"
#include "temp_folder.h"

namespace skv {
namespace {

using testing::TempFolder;

UserPrefs read_ok(std::string_view text) {
    auto prefs = parse_user_prefs_text(text);
    EXPECT_TRUE(prefs) << text << ": " << (prefs ? "" : prefs.error().text());
    if (!prefs) return {};
    correct_user_prefs(*prefs);
    return *prefs;
}

TEST(UserPrefs, EmptyFormsGiveDefaultsWithSetupComplete) {
    UserPrefs expected = default_user_prefs();
    expected.setup_complete = true;
    for (const char* text : {"{}", "[]", " \r\n\t{}\n\n", "[]\n"}) EXPECT_EQ(read_ok(text), expected) << text;
    EXPECT_FALSE(default_user_prefs().setup_complete);
    EXPECT_FALSE(read_ok(R"({"setup_complete":false})").setup_complete);
}

TEST(UserPrefs, DefaultsMatchTheTable) {
    const UserPrefs d = default_user_prefs();
    EXPECT_EQ(d.ui_zoom_factor, 1.2f);
    EXPECT_EQ(d.retail_install_path, platform::default_game_install_path());
    EXPECT_EQ(d.client_target, "retail");
    EXPECT_EQ(d.display, (DisplaySettings{1920, 1080, 768.0f / 1080.0f}));
    EXPECT_EQ(d.profiler_sort, (ProfilerSort{ProfilerColumn::Total, true}));
    EXPECT_EQ(d.bottom_dock_height, 268.0f);
    EXPECT_EQ(d.activity, SidePanelTab::Workspace);
    EXPECT_EQ(d.update_channel, UpdateChannel::Stable);
    EXPECT_TRUE(d.auto_watch_workspace && d.show_stand_ins && d.load_blizzard_ui && d.display_follows_game &&
                d.side_panel_open && d.inspector_open && d.bottom_dock_open && d.check_for_updates);
}

TEST(UserPrefs, RefusesWholeFileOnAnyFault) {
    struct Case { const char* text; const char* error; };
    const Case cases[] = {
        {R"({"ui_zoom_factor":"1.2"})", "invalid type: string \"1.2\", expected f32 at line 1 column 23"},
        {R"({"display":null})", "invalid type: null, expected struct DisplaySettings at line 1 column 15"},
        {R"({"display":{"physical_width":1,"physical_height":2}})", "missing field `ui_scale` at line 1 column 51"},
        {R"({"last_update_check":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 23"},
        {R"({"last_update_check":1.5})", "invalid type: floating point `1.5`, expected u64 at line 1 column 24"},
        {R"({"code_first":true,"code_first":true})", "duplicate field `code_first` at line 1 column 31"},
        {R"({"center_view":"Gameui"})", "unknown variant `Gameui`, expected one of `GameUi`, `Split`, `Code` at line 1 column 23"},
        {R"({"activity":"Frame tree"})", nullptr},
        {R"({"update_channel":"Stable"})", nullptr},
        {R"({"code_first":1})", "invalid type: integer `1`, expected a boolean at line 1 column 15"},
        {R"({"recent_workspaces":null})", "invalid type: null, expected a sequence at line 1 column 25"},
        {R"({"recent_workspaces":[null]})", "invalid type: null, expected a string at line 1 column 26"},
        {R"({"loadouts":{"retail|x":"saved"}})", nullptr},
        {R"({"profiler_sort":{"column":"Total"}})", "missing field `descending` at line 1 column 35"},
        {R"({"agent_models":{"claude":null}})", nullptr},
        {"{} x", "trailing characters at line 1 column 4"},
        {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        {"5", "invalid type: integer `5`, expected struct UserPrefs at line 1 column 1"},
        {"", "EOF while parsing a value at line 1 column 0"},
        {"[1.2,\"a\",\"b\",true,false,true,true,false,\"retail\",{\"physical_width\":1,\"physical_height\":1,"
         "\"ui_scale\":1},true,\"CombatLoot\",\"Comms\",\"All\",false,{\"column\":\"Avg\",\"descending\":false},{},"
         "200,\"Tests\",true,true,true,\"Code\",null,false,false,true,[],null,true,\"preview\",null,null,null,{},"
         "\"\",\"\",\"\",{},{},{},false,\"\",\"\",\"\",\"\",\"\",0]",
         "trailing characters at line 1 column 317"},
    };
    for (const Case& c : cases) {
        auto prefs = parse_user_prefs_text(c.text);
        ASSERT_FALSE(prefs) << c.text;
        if (c.error != nullptr) {
            EXPECT_EQ(prefs.error().text(), c.error) << c.text;
        }
    }
}

TEST(UserPrefs, ReadsValuesAndSkipsUnknownKeys) {
    const UserPrefs prefs = read_ok(R"({
      "future_key": {"deep": [1, {"x": null}]},
      "other": 5,
      "character": null,
      "skipped_update": "1.2.0",
      "last_update_check": 18446744073709551615,
      "active_scenario_tab": "CombatBossLoot",
      "center_view": {"Split": null},
      "loadouts": {"retail|a": "all", "retail|b": {"saved": "Raid"}, "retail|a": "workspace"},
      "explorer_expanded": {"w": ["b", "a", "b"]},
      "agent_models": {"claude": {"model": "opus", "effort": null}},
      "companion_permission": {"granted": true, "at": 5, "version": 1}
    })");
    EXPECT_FALSE(prefs.character);
    EXPECT_EQ(prefs.skipped_update, "1.2.0");
    EXPECT_EQ(prefs.last_update_check, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(prefs.active_scenario_tab, ScenarioTab::CombatLoot);
    EXPECT_EQ(prefs.center_view, CenterView::Split);
    EXPECT_EQ(prefs.loadouts.at("retail|a"), LoadoutChoice::workspace());
    EXPECT_EQ(prefs.loadouts.at("retail|b"), LoadoutChoice::saved("Raid"));
    EXPECT_EQ(prefs.explorer_expanded.at("w"), (std::set<std::string>{"a", "b"}));
    EXPECT_EQ(prefs.agent_models.at("claude"), (ModelPick{"opus", std::nullopt}));
    EXPECT_TRUE(prefs.companion_permission->allows_management());
    EXPECT_TRUE(prefs.setup_complete);
}

TEST(UserPrefs, ArrayFormMayStopAfterAnyElement) {
    const UserPrefs prefs = read_ok(R"([1.4, "D:\\WoW", "C:\\addon"])");
    EXPECT_EQ(prefs.ui_zoom_factor, 1.4f);
    EXPECT_EQ(prefs.retail_install_path, "D:\\WoW");
    EXPECT_EQ(prefs.active_workspace_path, "C:\\addon");
    EXPECT_TRUE(prefs.auto_watch_workspace);
    EXPECT_TRUE(prefs.setup_complete);
    EXPECT_EQ(parse_user_prefs_text("[1.4,]").error().text(), "trailing comma at line 1 column 6");
}

TEST(UserPrefs, CorrectsOutOfRangeValues) {
    struct Case { const char* text; float zoom; float dock; DisplaySettings display; bool canvas_kept; };
    const DisplaySettings kDefault{};
    const Case cases[] = {
        {R"({"ui_zoom_factor":2.0,"bottom_dock_height":50})", 1.75f, 120.0f, kDefault, false},
        {R"({"ui_zoom_factor":0.5,"bottom_dock_height":1000})", 0.9f, 800.0f, kDefault, false},
        // The ends the zoom keys reach are kept.
        {R"({"ui_zoom_factor":1.75})", 1.75f, 268.0f, kDefault, false},
        {R"({"ui_zoom_factor":0.9})", 0.9f, 268.0f, kDefault, false},
        {R"({"ui_zoom_factor":1e39,"bottom_dock_height":-1e39})", 1.2f, 268.0f, kDefault, false},
        {R"({"display":{"physical_width":3840,"physical_height":2160,"ui_scale":0.4}})", 1.2f, 268.0f,
         DisplaySettings{3840, 2160, 0.4f}, false},
        {R"({"display":{"physical_width":1920,"physical_height":1080,"ui_scale":0.4}})", 1.2f, 268.0f, kDefault, false},
        {R"({"display":{"physical_width":0,"physical_height":1080,"ui_scale":1}})", 1.2f, 268.0f, kDefault, false},
        {R"({"display":{"physical_width":800,"physical_height":600,"ui_scale":1.5}})", 1.2f, 268.0f,
         DisplaySettings{800, 600, 1.5f}, false},
        {R"({"display":{"physical_width":800,"physical_height":600,"ui_scale":1.6}})", 1.2f, 268.0f, kDefault, false},
        {R"({"canvas_view":{"zoom":5.0,"pan_x":0,"pan_y":0}})", 1.2f, 268.0f, kDefault, false},
        {R"({"canvas_view":{"zoom":3,"pan_x":-10.5,"pan_y":1e39}})", 1.2f, 268.0f, kDefault, false},
        {R"({"canvas_view":{"zoom":0.05,"pan_x":-10.5,"pan_y":4}})", 1.2f, 268.0f, kDefault, true},
    };
    for (const Case& c : cases) {
        const UserPrefs prefs = read_ok(c.text);
        EXPECT_EQ(prefs.ui_zoom_factor, c.zoom) << c.text;
        EXPECT_EQ(prefs.bottom_dock_height, c.dock) << c.text;
        EXPECT_EQ(prefs.display, c.display) << c.text;
        EXPECT_EQ(prefs.canvas_view.has_value(), c.canvas_kept) << c.text;
    }
}

TEST(UserPrefs, LoadWarnsAndFallsBackToDefaults) {
    TempFolder folder;
    struct Case { std::string name; std::string content; std::string warning_start; std::string warning_end; };
    const std::string kept_later = " before the settings are next saved.";
    const Case cases[] = {
        {"invalid.json", R"({"ui_zoom_factor":"big"})", "Ignoring invalid ",
         ": invalid type: string \"big\", expected f32 at line 1 column 23; using default preferences. "
         "The file will be kept as "},
        {"latin1.json", "{\"character\":\"J\xE9r\xF4me\"}", "Could not read ",
         "; using default preferences. The file will be kept as "},
        {"folder.json/x", "", "Could not read ", "; using default preferences. The file will be kept as "},
    };
    for (const Case& c : cases) {
        folder.write(c.name, c.content);
        const auto path = folder.path() / std::filesystem::path(c.name).begin()->string();
        const LoadedUserPrefs loaded = load_user_prefs(path);
        EXPECT_EQ(loaded.prefs, default_user_prefs()) << c.name;
        EXPECT_TRUE(loaded.keep_invalid_file) << c.name;
        ASSERT_TRUE(loaded.warning) << c.name;
        EXPECT_EQ(loaded.warning->rfind(c.warning_start + path.string() + ": ", 0), 0u) << *loaded.warning;
        EXPECT_TRUE(loaded.warning->ends_with(c.warning_end + path.string() + ".invalid" + kept_later))
            << *loaded.warning;
        // Loading alone never moves a file.
        EXPECT_TRUE(std::filesystem::exists(path)) << c.name;
    }
    const LoadedUserPrefs absent = load_user_prefs(folder.path() / "missing.json");
    EXPECT_FALSE(absent.warning);
    EXPECT_FALSE(absent.keep_invalid_file);
    EXPECT_FALSE(absent.prefs.setup_complete);
}

UserPrefs changed_prefs() {
    UserPrefs prefs = default_user_prefs();
    prefs.ui_zoom_factor = 1.35f;
    prefs.active_workspace_path = "C:\\Addons\\\"Quoted\"\\Näme";
    prefs.display = {2560, 1440, 0.6f};
    prefs.profiler_sort = {ProfilerColumn::MemDelta, false};
    prefs.explorer_expanded["C:\\Addons"] = {"b/c", "a"};
    prefs.canvas_view = CanvasView{1.25f, -12.5f, 40.0f};
    prefs.setup_complete = true;
    prefs.recent_workspaces = {"z", "a"};
    prefs.character = "Thrall-Durotan";
    prefs.last_update_check = 1'700'000'000;
    prefs.companion_permission = Permission{true, 1'700'000'001, 1};
    prefs.loadouts["retail|C:\\Addons"] = LoadoutChoice::saved("Raid night");
    prefs.loadouts["ptr|C:\\Addons"] = LoadoutChoice::all();
    prefs.agent_mode = std::string(agent_mode_text(AgentMode::PlanOnly));
    prefs.agent_models["claude"] = ModelPick{"opus", "high"};
    prefs.agent_models["gemini"] = ModelPick{};
    prefs.agent_approvals["C:\\Addons"] = {"write", "read"};
    prefs.package_out_dirs["MyAddon"] = "C:\\out";
    return prefs;
}

TEST(UserPrefs, SavesAtomicallyAndReadsBackEqual) {
    TempFolder folder;
    const auto data = folder.path() / "data" / "nested";
    SavedUserPrefs saved;
    const UserPrefs snapshot = changed_prefs();

    const UserPrefsSave save = save_user_prefs(data, snapshot, saved);
    EXPECT_TRUE(save.written);
    EXPECT_FALSE(save.error_line);
    EXPECT_EQ(saved.prefs, snapshot);
    EXPECT_FALSE(std::filesystem::exists(data / "user_prefs.json.tmp"));

    const LoadedUserPrefs loaded = load_user_prefs(data / "user_prefs.json");
    EXPECT_FALSE(loaded.warning);
    EXPECT_EQ(loaded.prefs, snapshot);

    const std::string text = testing::read_file(data / "user_prefs.json");
    EXPECT_EQ(text.rfind("{\n  \"ui_zoom_factor\": 1.35,\n  \"retail_install_path\": ", 0), 0u);
    EXPECT_NE(text.find("\n  \"display\": {\n    \"physical_width\": 2560,\n    \"physical_height\": 1440,\n"
                        "    \"ui_scale\": 0.6\n  },\n"),
              std::string::npos);
    EXPECT_NE(text.find("\"bottom_dock_height\": 268.0,"), std::string::npos);
    EXPECT_NE(text.find("\"skipped_update\": null,"), std::string::npos);
    EXPECT_NE(text.find("\"retail|C:\\\\Addons\": {\n      \"saved\": \"Raid night\"\n    }"), std::string::npos);
    EXPECT_NE(text.find("\"gemini\": {}"), std::string::npos);
    EXPECT_NE(text.find("\"agent_mode\": \"plan\","), std::string::npos);
    EXPECT_TRUE(text.ends_with("\n  \"vertex_project\": \"\"\n}"));

    // All 47 keys stand in field order.
    std::vector<std::size_t> positions;
    std::apply([&](const auto&... field) {
        (positions.push_back(text.find("\n  \"" + std::string(field.key) + "\": ")), ...);
    }, JsonFields<UserPrefs>::fields());
    ASSERT_EQ(positions.size(), 47u);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_EQ(std::count(positions.begin(), positions.end(), std::string::npos), 0);
}

TEST(UserPrefs, WritesOnlyOnChange) {
    TempFolder folder;
    SavedUserPrefs saved;
    UserPrefs live = default_user_prefs();
    EXPECT_FALSE(save_user_prefs(folder.path(), live, saved).written);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "user_prefs.json"));

    live.code_first = true;
    EXPECT_TRUE(save_user_prefs(folder.path(), live, saved).written);
    // The default display scale, 768 / 1080, in its shortest 32-bit form.
    EXPECT_NE(testing::read_file(folder.path() / "user_prefs.json").find("\"ui_scale\": 0.7111111\n"),
              std::string::npos);
    EXPECT_FALSE(save_user_prefs(folder.path(), live, saved).written);
    live.code_first = false;
    EXPECT_TRUE(save_user_prefs(folder.path(), live, saved).written);
}

TEST(UserPrefs, RetriesAFailedSaveAndReportsItOnce) {
    TempFolder folder;
    // The data folder's place is taken by a file: the folder can't be made,
    // whatever the user's rights.
    const auto blocker = folder.write("data", "x");
    const auto data = folder.path() / "data" / "skarvel";
    const auto file = data / "user_prefs.json";
    SavedUserPrefs saved;
    UserPrefs live = default_user_prefs();
    live.split_stacked = true;

    const UserPrefsSave failed = save_user_prefs(data, live, saved);
    EXPECT_FALSE(failed.written);
    ASSERT_TRUE(failed.error_line);
    EXPECT_EQ(failed.error_line->rfind("Failed to save preferences to " + file.string() + ": ", 0), 0u);
    EXPECT_EQ(saved.prefs, default_user_prefs());

    // The next frames try again without a second line for the same failure.
    for (int frame = 0; frame < 3; ++frame) {
        const UserPrefsSave again = save_user_prefs(data, live, saved);
        EXPECT_FALSE(again.written);
        EXPECT_FALSE(again.error_line);
    }
    live.code_first = true;
    EXPECT_FALSE(save_user_prefs(data, live, saved).error_line);

    // Once the folder can be made, the waiting change is written.
    std::filesystem::remove(blocker);
    const UserPrefsSave recovered = save_user_prefs(data, live, saved);
    EXPECT_TRUE(recovered.written);
    EXPECT_FALSE(recovered.error_line);
    EXPECT_EQ(saved.prefs, live);
    EXPECT_EQ(load_user_prefs(file).prefs, live);

    // A later failure is reported again.
    std::filesystem::remove_all(folder.path() / "data");
    folder.write("data", "x");
    live.code_first = false;
    EXPECT_TRUE(save_user_prefs(data, live, saved).error_line);
}

TEST(UserPrefs, KeepsAnInvalidFileBeforeTheFirstSaveOverIt) {
    TempFolder folder;
    const std::string invalid = R"({"ui_zoom_factor": "big", "character": "Thrall"})";
    const auto file = folder.write("user_prefs.json", invalid);
    const auto kept = folder.path() / "user_prefs.json.invalid";

    const LoadedUserPrefs loaded = load_user_prefs(file);
    ASSERT_TRUE(loaded.keep_invalid_file);
    SavedUserPrefs saved = saved_user_prefs_from(loaded);
    UserPrefs live = loaded.prefs;

    // Nothing changed, nothing written: the invalid file stays where it is.
    EXPECT_FALSE(save_user_prefs(folder.path(), live, saved).written);
    EXPECT_EQ(testing::read_file(file), invalid);
    EXPECT_FALSE(std::filesystem::exists(kept));

    live.code_first = true;
    EXPECT_TRUE(save_user_prefs(folder.path(), live, saved).written);
    EXPECT_EQ(testing::read_file(kept), invalid);
    EXPECT_EQ(load_user_prefs(file).prefs, live);

    // Later saves leave the kept copy alone.
    live.code_first = false;
    EXPECT_TRUE(save_user_prefs(folder.path(), live, saved).written);
    EXPECT_EQ(testing::read_file(kept), invalid);

    // A folder standing at the settings' path is moved aside whole.
    TempFolder other;
    other.write("user_prefs.json/notes.txt", "mine");
    SavedUserPrefs from_folder = saved_user_prefs_from(load_user_prefs(other.path() / "user_prefs.json"));
    live.split_stacked = true;
    EXPECT_TRUE(save_user_prefs(other.path(), live, from_folder).written);
    EXPECT_EQ(testing::read_file(other.path() / "user_prefs.json.invalid" / "notes.txt"), "mine");
    EXPECT_EQ(load_user_prefs(other.path() / "user_prefs.json").prefs, live);
}

TEST(UserPrefs, DoesNotWriteOverAnInvalidFileItCannotKeep) {
    TempFolder folder;
    const auto file = folder.write("user_prefs.json", "{");
    // A folder with files in it where the kept copy would go: the move fails.
    folder.write("user_prefs.json.invalid/held", "x");
    SavedUserPrefs saved = saved_user_prefs_from(load_user_prefs(file));
    UserPrefs live = saved.prefs;
    live.code_first = true;

    const UserPrefsSave failed = save_user_prefs(folder.path(), live, saved);
    EXPECT_FALSE(failed.written);
    ASSERT_TRUE(failed.error_line);
    EXPECT_NE(failed.error_line->find("couldn't keep the invalid file as " + file.string() + ".invalid"),
              std::string::npos)
        << *failed.error_line;
    EXPECT_EQ(testing::read_file(file), "{");

    std::filesystem::remove_all(folder.path() / "user_prefs.json.invalid");
    EXPECT_TRUE(save_user_prefs(folder.path(), live, saved).written);
    EXPECT_EQ(testing::read_file(folder.path() / "user_prefs.json.invalid"), "{");
}

TEST(UserPrefs, NonFiniteLiveValuesSaveOnceAndStayReadable) {
    TempFolder folder;
    SavedUserPrefs saved;
    UserPrefs live = default_user_prefs();
    live.bottom_dock_height = std::numeric_limits<float>::quiet_NaN();
    live.canvas_view = CanvasView{std::numeric_limits<float>::infinity(), 0, 0};
    EXPECT_TRUE(save_user_prefs(folder.path(), live, saved).written);
    EXPECT_FALSE(save_user_prefs(folder.path(), live, saved).written);
    const std::string text = testing::read_file(folder.path() / "user_prefs.json");
    EXPECT_EQ(text.find("NaN"), std::string::npos);
    EXPECT_NE(text.find("\"canvas_view\": null,"), std::string::npos);
    const LoadedUserPrefs loaded = load_user_prefs(folder.path() / "user_prefs.json");
    EXPECT_FALSE(loaded.warning);
    EXPECT_EQ(loaded.prefs.bottom_dock_height, 268.0f);
    EXPECT_FALSE(loaded.prefs.canvas_view);
}

TEST(UserPrefs, RefusesToWriteTextThatIsNotUnicode) {
    UserPrefs prefs = default_user_prefs();
    prefs.active_workspace_path = "/home/\xFF";
    EXPECT_FALSE(serialize_user_prefs(prefs));
}

TEST(UserPrefs, AgentChoicesReadFromTheirTexts) {
    EXPECT_EQ(agent_mode_from_text("auto-edits"), AgentMode::AutoAcceptEdits);
    EXPECT_EQ(agent_mode_from_text("plan"), AgentMode::PlanOnly);
    EXPECT_EQ(agent_mode_from_text("ask"), AgentMode::Ask);
    EXPECT_EQ(agent_mode_from_text("Plan"), AgentMode::Ask);
    EXPECT_EQ(agent_mode_text(AgentMode::Ask), "");
    EXPECT_EQ(claude_connection_from_text("api-key"), ClaudeConnection::ApiKey);
    EXPECT_EQ(claude_connection_from_text("API-KEY"), ClaudeConnection::SignIn);
    EXPECT_EQ(claude_key_provider_from_text("anthropic"), ClaudeKeyProvider::Anthropic);
    EXPECT_EQ(claude_key_provider_from_text("vertex"), ClaudeKeyProvider::Vertex);
    EXPECT_EQ(claude_key_provider_text(ClaudeKeyProvider::Bedrock), "bedrock");
    EXPECT_EQ(coding_agent_from_text("gemini"), "gemini");
    EXPECT_EQ(coding_agent_from_text(""), "claude");
    EXPECT_EQ(coding_agent_from_text("vscode"), "claude");
    EXPECT_EQ(own_agent_from_text("vscode"), 5u);
    EXPECT_EQ(own_agent_from_text("nobody"), 0u);
}

}  // namespace
}  // namespace skv
