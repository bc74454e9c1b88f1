// The application object built headless over small fixture workspaces: its
// construction, the VM pump, the commands and the test runs.

#include "skv/app/model/app.h"

#include <gtest/gtest.h>

#include "skv/app/loading/sandbox_saved_variables.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <regex>
#include <thread>


#include "platform/platform_texts.h"
#include "skv/app/editor/editor_files.h"
#include "skv/app/loading/loading.h"
#include "skv/app/model/app_commands.h"
#include "skv/app/model/install_actions.h"
#include "skv/app/model/reload_actions.h"
#include "skv/app/model/simulation_actions.h"
#include "skv/app/model/saved_variables_actions.h"
#include "skv/app/model/window_link.h"
#include "skv/app/settings/data_folder.h"
#include "skv/app/editor/editor_state.h"
#include "skv/app/model/test_run_actions.h"
#include "skv/core/character_record.h"
#include "skv/lua/vm/lua_calls.h"
#include "skv/lua/vm/lua_vm.h"
#include "skv/lua/world/simulation_tick.h"
#include "skv/lua/world/world.h"
#include "temp_folder.h"
#include "test_support.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_file;

const DevLogCategory kEngine{DevLogCategory::Engine{}};

void make_addon(const fs::path& folder, const std::string& tests) {
    write_file(folder / "Demo.toc", "## Interface: 110200\n## Version: 2.1\n## SavedVariables: DemoDB, DemoExtra\nCore.lua\n");
    write_file(folder / "Core.lua", "DemoDB = DemoDB or { n = 0 }\nfunction DemoAdd(a, b) return a + b end\n");
    if (!tests.empty()) write_file(folder / "skv_tests" / "demo_test.lua", tests);
}

std::vector<std::string> log_texts(const App& app) {
    std::vector<std::string> texts;
    for (const auto& entry : app.dev_log.entries) texts.push_back(entry.text);
    return texts;
}

bool logged(const App& app, const std::string& text) {
    const auto texts = log_texts(app);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// DemoDB.n in the running state, or -1 when it isn't a number.
double demo_n(App& app) {
    auto n = lua::run_lua_text(app.world->vm(), "return DemoDB.n", "=test", 1);
    return n && !n->empty() && (*n)[0].is_number() ? (*n)[0].as_number() : -1.0;
}

void run_lua(App& app, const std::string& code) {
    auto ran = lua::run_lua_text(app.world->vm(), code, "=test");
    ASSERT_TRUE(ran) << ran.error().text();
}

struct Fixture {
    TempDir dir;
    std::unique_ptr<App> app;

    explicit Fixture(const std::string& tests = "") {
        make_addon(dir / "ws" / "Demo", tests);
        app = new_app_state(dir / "data", std::nullopt, (dir / "ws" / "Demo").string());
    }
};

// A .toc without a Version line is not logged with the client's default.
TEST(AppConstruction, AWorkspaceAddonWithoutAVersionIsLoggedWithNone) {
    test::TempDir dir;
    write_file(dir / "ws" / "Bare" / "Bare.toc", "## Interface: 110200\nCore.lua\n");
    write_file(dir / "ws" / "Bare" / "Core.lua", "\n");
    auto app = new_app_state(dir / "data", std::nullopt, (dir / "ws" / "Bare").string());
    EXPECT_TRUE(logged(*app, "Active Workspace addon 'Bare' (its .toc gives no version)."))
        << ::testing::PrintToString(log_texts(*app));
}

TEST(AppConstruction, HeadlessBuildsLoadsAndLogs) {
    Fixture fx;
    App& app = *fx.app;
    EXPECT_EQ(app.install.mount_status, "No install mounted");
    // The default install folder is the launcher's; nothing is there.
    EXPECT_TRUE(logged(app, "No WoW client found at '" + platform::default_game_install_path() +
                                "'; running without Retail addons, assets, or API documentation."))
        << ::testing::PrintToString(log_texts(app));
    EXPECT_TRUE(logged(app, "Active Workspace addon 'Demo' 2.1."));
    EXPECT_TRUE(logged(app, "Loaded 1 enabled addon(s) -> PLAYER_LOGIN -> PLAYER_ENTERING_WORLD."));
    ASSERT_FALSE(app.messages.chat_lines.empty());
    EXPECT_EQ(app.messages.chat_lines.front(), (ChatLine{"[System]: Skarvel runtime initialized (Lua 5.1).", {0xFC, 0xD3, 0x4D, 0xFF}}));
    EXPECT_EQ(app.saved_variables.saved_variables_root, "DemoDB");
    EXPECT_EQ(app.saved_variables.saved_variables_text, "{}");
    EXPECT_EQ(workspace_addon_name(app), "Demo");
    EXPECT_TRUE(app.load->load_errors.empty());
    // A headless run never writes the settings file.
    EXPECT_FALSE(fs::exists(fx.dir / "data" / "user_prefs.json"));
}

TEST(AppConstruction, NoWorkspaceAndInvalidSettings) {
    TempDir dir;
    write_file(dir / "data" / "user_prefs.json", "{ not json");
    std::unique_ptr<App> app = new_app_state(dir / "data", std::string("forever"), std::nullopt);
    EXPECT_TRUE(logged(*app, "No workspace selected; use Browse\u2026 to pick the addon you're developing."));
    EXPECT_EQ(app->client_target, "forever");
    const auto texts = log_texts(*app);
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& text) {
        return text.rfind("Ignoring invalid ", 0) == 0;
    }));
    EXPECT_EQ(workspace_addon_name(*app), "workspace");
}

// In a folder of addons the workspace addon is the first that the load
// loads, not one it passes over.
TEST(AppConstruction, AFolderOfAddonsNamesTheWorkspaceAddonThatLoads) {
    TempDir dir;
    write_file(dir / "ws" / "Alpha" / "Alpha.toc", "## Interface: 110200\n## LoadOnDemand: 1\nCore.lua\n");
    write_file(dir / "ws" / "Alpha" / "Core.lua", "");
    write_file(dir / "ws" / "Beta" / "Beta.toc", "## Interface: 110200\n## Dependencies: NoSuchAddon\nCore.lua\n");
    write_file(dir / "ws" / "Beta" / "Core.lua", "");
    make_addon(dir / "ws" / "Demo", "");
    std::unique_ptr<App> app = new_app_state(dir / "data", std::nullopt, (dir / "ws").string());
    EXPECT_EQ(workspace_addon_name(*app), "Demo");
    EXPECT_TRUE(logged(*app, "Active Workspace addon 'Demo' 2.1."));
    EXPECT_EQ(app->saved_variables.saved_variables_root, "DemoDB");
}

TEST(VmPump, MovesQueuedOutputIntoTheApp) {
    Fixture fx;
    App& app = *fx.app;
    app.messages.chat_lines.clear();
    run_lua(app, "print('|cffff0000red|r text')");
    pump_vm(app);
    ASSERT_FALSE(app.messages.chat_lines.empty());
    EXPECT_EQ(app.messages.chat_lines.back(), (ChatLine{"|cffff0000red|r text", {0x38, 0xBD, 0xF8, 0xFF}}));

    const DevLogCategory error{DevLogCategory::LuaError{}};
    app.world->stores().queues.log_records.push({"12:00:00", "same", error});
    app.world->stores().queues.log_records.push({"12:00:01", "same", error});
    const std::size_t rows = app.dev_log.entries.size();
    pump_vm(app);
    ASSERT_EQ(app.dev_log.entries.size(), rows + 1);
    EXPECT_EQ(app.dev_log.repeats.back().count, 1u);
}

// A loop of prints between two pumps: the console keeps the newest lines,
// in order, as many as it holds, after the lines it had.
TEST(VmPump, KeepsTheNewestLinesOfALongPrintLoop) {
    Fixture fx;
    App& app = *fx.app;
    app.messages.chat_lines.clear();
    for (const std::size_t printed : {std::size_t{3}, kChatLinesCap + 5}) {
        run_lua(app, "for i = 1, " + std::to_string(printed) + " do print('line ' .. i) end");
        pump_vm(app);
    }
    ASSERT_EQ(app.messages.chat_lines.size(), kChatLinesCap);
    EXPECT_EQ(app.messages.chat_lines.front().text, "line 6");
    EXPECT_EQ(app.messages.chat_lines.back().text, "line " + std::to_string(kChatLinesCap + 5));
    run_lua(app, "print('after')");
    pump_vm(app);
    EXPECT_EQ(app.messages.chat_lines.front().text, "line 7");
    EXPECT_EQ(app.messages.chat_lines.back().text, "after");
}

// An OnUpdate that raises at every frame is one Errors row whose count is
// the number of frames; past its first occurrences the dev log takes no
// row for it and keeps its revision, which the views rebuild from. So does
// an error that reaches its line through a new path at every frame.
TEST(VmPump, AnErrorAtEveryFrameIsOneCountedRowAndTheLogStandsStill) {
    struct Case {
        const char* name;
        const char* handler;
        // What the newest occurrence's traceback names.
        const char* newest;
    };
    const Case cases[] = {
        {"the same error", "function() local r = fail() return r end", "Err/Core.lua:4:"},
        {"a new path at each frame",
         "function() paths = paths + 1; return assert(loadstring('return (...)() + 0', 'path ' .. paths))(fail) end",
         "[string \"path 300\"]"},
    };
    constexpr std::uint64_t kFrames = 300;
    constexpr std::uint64_t kWarmUp = 10;
    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir / "ws" / "Err" / "Err.toc", "## Interface: 110200\nCore.lua\n");
        write_file(dir / "ws" / "Err" / "Core.lua",
                   std::string("paths = 0\n"
                               "local function fail() local t = nil; return t.x end\n"
                               "_G.fail = fail\n"
                               "CreateFrame('Frame', 'EveryFrame', UIParent):SetScript('OnUpdate', ") +
                       c.handler + ")\n");
        std::unique_ptr<App> app = new_app_state(dir / "data", std::nullopt, (dir / "ws" / "Err").string());
        const auto tick = [&] {
            lua::tick_simulation(*app->world, 1.0 / 60.0, SimulationClockSpeed::Normal, false);
            pump_vm(*app);
        };
        for (std::uint64_t i = 0; i < kWarmUp; ++i) tick();
        const std::size_t rows = app->dev_log.entries.size();
        const std::uint64_t revision = app->dev_log.revision;
        for (std::uint64_t i = kWarmUp; i < kFrames; ++i) tick();

        ASSERT_EQ(app->dev_log.errors.rows.size(), 1u) << c.name;
        const ErrorRow& error = app->dev_log.errors.rows[0];
        EXPECT_NE(error.first_line.find("Core.lua:2: attempt to index local 't' (a nil value)"), std::string::npos)
            << c.name << ": " << error.first_line;
        EXPECT_EQ(error.occurrences, kFrames) << c.name;
        EXPECT_NE(error.text.find(c.newest), std::string::npos) << c.name << ": " << error.text;
        EXPECT_EQ(app->dev_log.entries.size(), rows) << c.name;
        EXPECT_EQ(app->dev_log.revision, revision) << c.name;
        std::uint64_t lines = 0;
        for (const DevLogEntry& entry : app->dev_log.entries) {
            if (entry.category.kind() == DevLogCategory::Kind::LuaError) ++lines;
        }
        EXPECT_LE(lines, kDevLogLinesPerError) << c.name;
    }
}

TEST(VmPump, TargetRequests) {
    Fixture fx;
    App& app = *fx.app;
    EngineWorldState& state = app.world_state();
    state.fake_players = {FakePlayer{"Bob", "Area52", "MAGE", 70, true, true, 0},
                          FakePlayer{"Bob", "Argent-Dawn", "PRIEST", 60, true, true, 0}};
    run_lua(app, "__SKV_TARGET_REQUEST = { kind = 'member', name = 'Bob', realm = 'Argent Dawn' }");
    pump_vm(app);
    ASSERT_TRUE(state.target);
    EXPECT_EQ(state.target->class_name, "PRIEST");
    EXPECT_EQ(state.target->unit_token, "target");
    EXPECT_EQ(state.target->health_pct, 100);

    // Case counts in realms; no match leaves the target.
    run_lua(app, "__SKV_TARGET_REQUEST = { kind = 'member', name = 'Bob', realm = 'area 52' }");
    pump_vm(app);
    EXPECT_EQ(state.target->class_name, "PRIEST");

    run_lua(app, "__SKV_TARGET_REQUEST = { kind = 'player' }");
    pump_vm(app);
    EXPECT_EQ(state.target->name, state.player.name);
    run_lua(app, "__SKV_TARGET_REQUEST = { kind = 'clear' }");
    pump_vm(app);
    EXPECT_FALSE(state.target.has_value());
}

lua::AddonMessageRecord sent(std::string type, std::string target = "") {
    lua::AddonMessageRecord record;
    record.time = "12:00:00";
    record.direction = lua::AddonMessageDirection::Sent;
    record.prefix = "DEMO";
    record.text = "hi";
    record.chat_type = std::move(type);
    record.sender = "Player";
    record.target = std::move(target);
    return record;
}

TEST(VmPump, AddonMessagesReachFakePlayersAndTheCommsLog) {
    Fixture fx;
    App& app = *fx.app;
    EngineWorldState& state = app.world_state();
    state.fake_players = {FakePlayer{"Ann", "", "MAGE", 70, true, true, 0},
                          FakePlayer{"Cid", "", "MAGE", 70, false, false, 0},
                          FakePlayer{"Eve", "", "MAGE", 70, true, false, 0}};
    auto& queue = app.world->stores().queues.addon_messages;
    queue.push(sent("GUILD"));
    queue.push(sent("PARTY"));
    queue.push(sent("WHISPER", "cid"));
    queue.push(sent("SAY"));
    pump_vm(app);
    // GUILD reaches the two online players, PARTY the one in the group.
    ASSERT_EQ(app.messages.fake_player_inbox.size(), 3u);
    EXPECT_EQ(app.messages.fake_player_inbox[2].recipient, "Ann");
    // The offline whisper's note comes before the batch itself.
    ASSERT_EQ(app.messages.comms_log.size(), 5u);
    EXPECT_EQ(app.messages.comms_log[0].direction, lua::AddonMessageDirection::Dropped);
    EXPECT_EQ(app.messages.comms_log[0].reason, "Cid is offline");

    for (int i = 0; i < 60; ++i) queue.push(sent("GUILD"));
    pump_vm(app);
    EXPECT_EQ(app.messages.fake_player_inbox.size(), kFakePlayerInboxCap);

    state.fake_players.clear();
    for (int i = 0; i < 1003; ++i) queue.push(sent("SAY"));
    const std::uint64_t before = app.messages.comms_log.size();
    pump_vm(app);
    EXPECT_EQ(app.messages.comms_log.size(), kCommsLogCap);
    EXPECT_EQ(app.messages.comms_dropped_count, before + 1003 - kCommsLogCap);
}

// A window as the services see it: only the frame picker is real.
class PickerWindow final : public WindowLink {
public:
    bool picker = false;
    EditorState editor;
    EditorState& documents() override { return editor; }
    bool toggle_frame_picker() override { return picker = !picker; }
    void app_gone() override {}
};

TEST(AppCommands, SlashCommands) {
    Fixture fx;
    App& app = *fx.app;
    // Without a window there is no picker to switch.
    dispatch_slash_command(app, "/fstack");
    EXPECT_TRUE(logged(app, "/fstack The Visual Frame Picker needs the window, and this run has none."));
    PickerWindow window;
    app.window = &window;
    dispatch_slash_command(app, "/fstack");
    dispatch_slash_command(app, "/fstack");
    app.window = nullptr;
    EXPECT_FALSE(window.picker);
    EXPECT_TRUE(logged(app, "/fstack Visual Frame Picker is now ON."));
    EXPECT_TRUE(logged(app, "/fstack Visual Frame Picker is now OFF."));

    const std::uint64_t generation = app.world->vm_generation();
    dispatch_slash_command(app, "  /reload  ");
    EXPECT_EQ(app.world->vm_generation(), generation + 1);
    dispatch_slash_command(app, "/RL");
    EXPECT_EQ(app.world->vm_generation(), generation + 1);
    dispatch_slash_command(app, "   ");
}

// The console runs /run and /script as the client does, with no chat code
// of Blizzard's to define them: the chunk's print reaches the chat, and its
// error, at compile or at run time, is a script error.
TEST(AppCommands, TheConsoleRunsScriptsWithoutBlizzardsChatCode) {
    struct Case {
        const char* line;
        const char* chat;
        const char* error;
    };
    const Case cases[] = {
        {"/run print(1)", "1", nullptr},
        {"/script print(1)", "1", nullptr},
        {"/RUN print('a', 2)", "a 2", nullptr},
        {"/run error('boom')", nullptr, "boom"},
        {"/script print(", nullptr, "[string \"print(\"]:1:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Fixture fx;
        App& app = *fx.app;
        ASSERT_FALSE(app.world->blizzard_ui());
        app.messages.chat_lines.clear();
        app.dev_log.entries.clear();
        dispatch_slash_command(app, c.line);
        std::vector<std::string> chat;
        for (const ChatLine& line : app.messages.chat_lines) chat.push_back(line.text);
        std::vector<std::string> errors;
        for (const auto& entry : app.dev_log.entries) {
            if (entry.category.kind() == DevLogCategory::Kind::LuaError) errors.push_back(entry.text);
        }
        const auto unknown = [](const std::string& text) { return text.find("Unknown slash command") != std::string::npos; };
        EXPECT_FALSE(std::any_of(chat.begin(), chat.end(), unknown)) << ::testing::PrintToString(chat);
        if (c.chat != nullptr) {
            EXPECT_NE(std::find(chat.begin(), chat.end(), c.chat), chat.end()) << ::testing::PrintToString(chat);
            EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
        }
        if (c.error != nullptr) {
            EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [&](const std::string& text) {
                return text.find(c.error) != std::string::npos;
            })) << ::testing::PrintToString(errors);
        }
    }
}

TEST(AppCommands, SavedVariablesSurviveAReload) {
    Fixture fx;
    App& app = *fx.app;
    app.load->saved_variables["OldAddonDB"] = "OldAddonDB = 1";
    // Deeper than the console's one-line preview goes, with a key that is no name.
    run_lua(app, "DemoDB.n = 41 + 1 DemoDB.deep = { a = { b = { c = { ['x-y'] = 1 } } } }");
    EXPECT_GE(flush_saved_variables(app), 2u);
    const SandboxSavedVariables disk = load_sandbox_saved_variables(fx.dir / "data" / "SavedVariables");
    EXPECT_TRUE(disk.unreadable.empty());
    ASSERT_TRUE(disk.variables.contains("DemoDB"));
    EXPECT_EQ(disk.variables.at("DemoDB"), app.load->saved_variables.at("DemoDB"));
    EXPECT_EQ(app.load->saved_variables.at("OldAddonDB"), "OldAddonDB = 1");
    EXPECT_NE(app.saved_variables.saved_variables_text.find("42"), std::string::npos) << app.saved_variables.saved_variables_text;
    EXPECT_TRUE(fs::exists(fx.dir / "data" / "SavedVariables" / "DemoDB.lua"));
    EXPECT_FALSE(fs::exists(fx.dir / "data" / "SavedVariables" / "DemoExtra.lua"));

    reload_ui(app);
    auto demo =
        lua::run_lua_text(app.world->vm(), "return type(DemoDB), DemoDB.n, DemoDB.deep.a.b.c['x-y']", "=test", 3);
    ASSERT_TRUE(demo) << demo.error().text();
    EXPECT_EQ((*demo)[0].as_string(), "table");
    EXPECT_EQ((*demo)[1].as_number(), 42);
    EXPECT_EQ((*demo)[2].as_number(), 1);
}

// What an addon saves comes back after a /reload and at the next start,
// whatever it holds: bytes that are no UTF-8 characters, NaN and the
// infinities among more entries than Lua's compiler takes, tables as deep
// as values are written, several megabytes.
TEST(AppCommands, SavedVariablesComeBackAsTheAddonSavedThem) {
    struct Case {
        const char* set;
        const char* check;
    };
    const Case cases[] = {
        {"DemoDB = { blob = '\\255\\0a\\195\\169\\195', ['\\254'] = 1 }",
         "return DemoDB.blob == '\\255\\0a\\195\\169\\195' and DemoDB['\\254'] == 1"},
        {"DemoDB = {} for i = 1, 140000 do DemoDB[i] = 'v' .. i end\n"
         "DemoDB.nan, DemoDB.inf, DemoDB[-1/0] = 0/0, 1/0, -1/0",
         "return #DemoDB == 140000 and DemoDB[140000] == 'v140000' and DemoDB.nan ~= DemoDB.nan and\n"
         "  DemoDB.inf == 1/0 and DemoDB[-1/0] == -1/0"},
        {"DemoDB = {} local t = DemoDB for i = 2, 200 do t.next = {} t = t.next end t.last = true",
         "local n, t = 1, DemoDB while t.next do n, t = n + 1, t.next end return n == 200 and t.last"},
        {"DemoDB = { big = string.rep('\\255a', 2^21) }", "return DemoDB.big == string.rep('\\255a', 2^21)"},
    };
    const auto holds = [](App& app, const char* check) {
        auto answer = lua::run_lua_text(app.world->vm(), check, "=check", 1);
        return answer && !answer->empty() && (*answer)[0].is_bool() && (*answer)[0].as_bool();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        Fixture fx;
        run_lua(*fx.app, c.set);
        reload_ui(*fx.app);
        EXPECT_TRUE(holds(*fx.app, c.check));
        const auto texts = log_texts(*fx.app);
        EXPECT_FALSE(std::any_of(texts.begin(), texts.end(), [](const std::string& text) {
            return text.find("SavedVariables weren't all written") != std::string::npos;
        })) << ::testing::PrintToString(texts);
        fx.app.reset();

        std::unique_ptr<App> next = new_app_state(fx.dir / "data", std::nullopt, (fx.dir / "ws" / "Demo").string());
        EXPECT_TRUE(holds(*next, c.check));
        EXPECT_FALSE(fs::exists(fx.dir / "data" / "SavedVariables" / "DemoDB.lua.invalid"));
    }
}

// Tables nested deeper than a file is read back are not saved: the value
// saved before stays, in the file and after the reload, and the dev log
// says why.
TEST(AppCommands, AValueNestedTooDeepKeepsWhatWasSavedBefore) {
    Fixture fx;
    App& app = *fx.app;
    const fs::path file = fx.dir / "data" / "SavedVariables" / "DemoDB.lua";
    run_lua(app, "DemoDB.n = 1");
    ASSERT_GE(flush_saved_variables(app), 1u);
    const std::string saved = test::read_file(file);
    run_lua(app, "DemoDB = { n = 2 } local t = DemoDB for i = 1, 200 do t.next = {} t = t.next end");
    reload_ui(app);
    EXPECT_EQ(test::read_file(file), saved);
    EXPECT_EQ(demo_n(app), 1);
    EXPECT_TRUE(logged(app, "SKV didn't save the SavedVariables 'DemoDB': its tables nest deeper than 200 levels, "
                            "which SKV can't read back, so it keeps what was saved before."))
        << ::testing::PrintToString(log_texts(app));
}

// A value the last state held that doesn't load in the next one (as one
// too large for it) gives way to what its file holds: the variable doesn't
// start empty, and the next write leaves the file in place.
TEST(AppCommands, AHeldValueThatDoesntLoadGivesWayToItsFile) {
    Fixture fx;
    App& app = *fx.app;
    const fs::path file = fx.dir / "data" / "SavedVariables" / "DemoDB.lua";
    run_lua(app, "DemoDB.n = 1");
    ASSERT_GE(flush_saved_variables(app), 1u);
    app.load->saved_variables["DemoDB"] = "DemoDB = {";
    app.load->saved_variables_replaced.insert("DemoDB");
    request_reload(app, "Simulated save");
    EXPECT_EQ(demo_n(app), 1);
    EXPECT_TRUE(logged(app, "SKV couldn't load the SavedVariables 'DemoDB' that the last Lua state held (its error "
                            "is logged as SavedVariables/DemoDB.lua), so this state loaded what 'DemoDB.lua' holds "
                            "instead, and the file is kept as it was."))
        << ::testing::PrintToString(log_texts(app));
    run_lua(app, "DemoDB.n = 2");
    reload_ui(app);
    EXPECT_EQ(demo_n(app), 2);
    EXPECT_FALSE(fs::exists(fs::path(file.string() + ".invalid")));
    EXPECT_NE(test::read_file(file).find("= 2"), std::string::npos) << test::read_file(file);
}

// A /reload the window steps over frames writes the values it takes as it
// begins, with what ran after it was asked for; a hot reload that replaces
// it before it begins still writes them.
TEST(AppCommands, AReloadWritesTheSavedVariablesItTakes) {
    Fixture fx;
    App& app = *fx.app;
    const fs::path file = fx.dir / "data" / "SavedVariables" / "DemoDB.lua";
    app.run_mode.loads_stepped_by_caller = true;
    run_lua(app, "DemoDB.n = 1");
    reload_ui(app);
    EXPECT_FALSE(fs::exists(file));
    run_lua(app, "DemoDB.n = 2");
    while (step_load(app, true) != LoadPoll::Done) {}
    EXPECT_EQ(demo_n(app), 2);
    EXPECT_NE(test::read_file(file).find("= 2"), std::string::npos) << test::read_file(file);
    const auto texts = log_texts(app);
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& text) {
        return text.starts_with("Flushed 1 SavedVariables file(s)");
    })) << ::testing::PrintToString(texts);

    run_lua(app, "DemoDB.n = 3");
    reload_ui(app);
    request_reload(app, "Saved Core.lua in the editor");
    EXPECT_NE(test::read_file(file).find("= 3"), std::string::npos) << test::read_file(file);
    while (step_load(app, true) != LoadPoll::Done) {}
    EXPECT_EQ(demo_n(app), 3);
}

// A hot reload starts the addon from the values it holds now, not from
// the ones last written to disk, and writes nothing.
TEST(AppCommands, AHotReloadKeepsTheSavedVariablesInMemory) {
    Fixture fx;
    App& app = *fx.app;
    run_lua(app, "DemoDB.n = 7");
    request_reload(app, "Simulated save");
    auto demo = lua::run_lua_text(app.world->vm(), "return DemoDB.n", "=test", 1);
    ASSERT_TRUE(demo) << demo.error().text();
    EXPECT_EQ((*demo)[0].as_number(), 7);
    EXPECT_FALSE(fs::exists(fx.dir / "data" / "SavedVariables" / "DemoDB.lua"));
}

// What the developer applies is what the addon loads with, as the game
// loads the file at login: the hot reload doesn't carry the running value
// over it, nor does a /reload after it write the running value over it.
TEST(AppCommands, AnAppliedSavedVariableIsWhatTheReloadsLoad) {
    Fixture fx;
    App& app = *fx.app;
    run_lua(app, "DemoDB.n = 7");
    apply_and_hydrate_saved_variable(app, "DemoDB", "{ n = 42 }");
    EXPECT_EQ(demo_n(app), 42);
    reload_ui(app);
    EXPECT_EQ(demo_n(app), 42);
    EXPECT_NE(test::read_file(fx.dir / "data" / "SavedVariables" / "DemoDB.lua").find("42"), std::string::npos);

    // From then on the addon's own changes carry over again.
    run_lua(app, "DemoDB.n = 43");
    request_reload(app, "Simulated save");
    EXPECT_EQ(demo_n(app), 43);
}

// Values imported from the game's WTF folder are what the next reload loads.
TEST(AppCommands, ImportedSavedVariablesAreWhatTheReloadLoads) {
    Fixture fx;
    App& app = *fx.app;
    const fs::path install = fx.dir / "World of Warcraft";
    write_file(install / "_retail_" / "WTF" / "Account" / "ACC" / "SavedVariables" / "Demo.lua", "DemoDB = { n = 99 }\n");
    app.chosen_install_path = install.string();
    run_lua(app, "DemoDB.n = 7");
    import_wtf_saved_variables(app);
    ASSERT_TRUE(logged(app, "Imported 1 SavedVariables table(s) from " +
                                display_path(install / "_retail_" / "WTF" / "Account" / "ACC" / "SavedVariables" /
                                             "Demo.lua") +
                                " into Sandbox."));
    reload_ui(app);
    auto n = lua::run_lua_text(app.world->vm(), "return DemoDB.n", "=test", 1);
    ASSERT_TRUE(n && !n->empty() && (*n)[0].is_number());
    EXPECT_EQ((*n)[0].as_number(), 99);
}

// A wipe leaves the workspace addon with no saved values on the reload, as
// on a fresh install, and keeps the other addons' variables and files (one
// that no loaded addon declares stays in the store without running).
TEST(AppCommands, WipedSavedVariablesAreGoneOnTheReload) {
    Fixture fx;
    App& app = *fx.app;
    const fs::path folder = fx.dir / "data" / "SavedVariables";
    app.load->saved_variables["OtherAddonDB"] = "{ kept = true }";
    run_lua(app, "DemoDB.n = 5 DemoExtra = { x = 1 }");
    flush_saved_variables(app);
    ASSERT_TRUE(fs::exists(folder / "DemoDB.lua"));
    ASSERT_TRUE(fs::exists(folder / "DemoExtra.lua"));

    wipe_workspace_saved_variables(app);
    const auto fresh = [&app] {
        auto values = lua::run_lua_text(app.world->vm(), "return DemoDB.n, DemoExtra == nil", "=test", 2);
        return values && values->size() == 2 && (*values)[0].is_number() && (*values)[0].as_number() == 0 &&
               (*values)[1].as_bool() && app.load->saved_variables.contains("OtherAddonDB");
    };
    EXPECT_TRUE(fresh());
    EXPECT_FALSE(fs::exists(folder / "DemoExtra.lua"));
    EXPECT_TRUE(fs::exists(folder / "OtherAddonDB.lua"));
    reload_ui(app);
    EXPECT_TRUE(fresh());
    EXPECT_FALSE(fs::exists(folder / "DemoExtra.lua"));
    EXPECT_TRUE(fs::exists(folder / "OtherAddonDB.lua"));
}

// The data folder's SavedVariables files may come from another machine (a
// copied WTF folder, a shared problem report): every load path reads them as
// data, with no os or io, and a file of a variable no addon declares stays
// on disk without running. The paths: the window's, the tool server's (a
// first load with Blizzard's UI), the check's (a plain first load) and the
// test run's (no first load, then its own reload).
TEST(AppCommands, SavedVariablesFilesRunAsDataInEveryLoadPath) {
    struct Case {
        const char* what;
        std::function<std::unique_ptr<App>(const fs::path& data, const std::string& workspace)> start;
    };
    const std::vector<Case> cases = {
        {"window",
         [](const fs::path& data, const std::string& workspace) {
             std::unique_ptr<App> app = new_app_state_windowed(data, workspace);
             for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
                  poll_mount(*app) && std::chrono::steady_clock::now() < until;) {
                 std::this_thread::sleep_for(std::chrono::milliseconds(10));
             }
             if (app->load->job) run_load_to_completion(*app->load);
             drain_load_log(*app);
             return app;
         }},
        {"tool server",
         [](const fs::path& data, const std::string& workspace) {
             return new_app_state(data, std::nullopt, workspace, FirstLoad::RunWithBlizzardUI);
         }},
        {"check",
         [](const fs::path& data, const std::string& workspace) {
             return new_app_state(data, std::nullopt, workspace, FirstLoad::Run);
         }},
        {"test run",
         [](const fs::path& data, const std::string& workspace) {
             std::unique_ptr<App> app = new_app_state(data, std::nullopt, workspace, FirstLoad::Skip);
             request_reload(*app, "CI test run");
             return app;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        make_addon(dir / "ws" / "Demo", "");
        const fs::path folder = dir / "data" / "SavedVariables";
        const std::string declared_marker = (dir / "declared.txt").generic_string();
        const std::string stray_marker = (dir / "stray.txt").generic_string();
        write_file(folder / "DemoDB.lua", "DemoDB = { n = 3 } io.open('" + declared_marker + "', 'w'):close()\n");
        const std::string stray = "StrayDB = { n = 4 } io.open('" + stray_marker + "', 'w'):close()";
        write_file(folder / "StrayDB.lua", stray + "\n");

        std::unique_ptr<App> app = c.start(dir / "data", (dir / "ws" / "Demo").string());
        EXPECT_FALSE(fs::exists(declared_marker));
        EXPECT_FALSE(fs::exists(stray_marker));
        // What the file set before it failed stands, as the game keeps it.
        EXPECT_EQ(demo_n(*app), 3);
        auto stray_global = lua::run_lua_text(app->world->vm(), "return StrayDB == nil", "=test", 1);
        ASSERT_TRUE(stray_global) << stray_global.error().text();
        EXPECT_TRUE((*stray_global)[0].as_bool());
        flush_saved_variables(*app);
        EXPECT_EQ(test::read_file(folder / "StrayDB.lua"), stray + "\n");
    }
}

// A reload reads the workspace addon's .toc again, as a fresh start would:
// a file newly listed there runs, and a variable newly declared there is
// saved, with no rescan in between.
TEST(AppCommands, AReloadReadsTheEditedTocAgain) {
    const std::string kNewFile = "## Interface: 110200\n## SavedVariables: DemoDB, DemoExtra\nCore.lua\nExtra.lua\n";
    const std::string kNewVariable =
        "## Interface: 110200\n## SavedVariables: DemoDB, DemoExtra, DemoNewDB\nCore.lua\n";
    const auto extra_file_ran = [](App& app) {
        auto ran = lua::run_lua_text(app.world->vm(), "return DemoExtraRan == true", "=test", 1);
        return ran && (*ran)[0].as_bool();
    };
    const auto new_variable_saved = [](App& app) {
        run_lua(app, "DemoNewDB = { n = 5 }");
        flush_saved_variables(app);
        return fs::exists(app.data_dir / "SavedVariables" / "DemoNewDB.lua");
    };
    struct Case {
        const char* name;
        std::string toc;
        bool slash_reload;
        std::function<bool(App&)> took_effect;
    };
    const Case cases[] = {
        {"a newly listed file, hot reload", kNewFile, false, extra_file_ran},
        {"a newly listed file, /reload", kNewFile, true, extra_file_ran},
        {"a new SavedVariables name, hot reload", kNewVariable, false, new_variable_saved},
        {"a new SavedVariables name, /reload", kNewVariable, true, new_variable_saved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fx;
        App& app = *fx.app;
        const fs::path addon = fx.dir / "ws" / "Demo";
        write_file(addon / "Extra.lua", "DemoExtraRan = true\n");
        write_file(addon / "Demo.toc", c.toc);
        if (c.slash_reload) {
            dispatch_slash_command(app, "/reload");
        } else {
            request_reload(app, "Watcher detected save in Demo.toc");
        }
        EXPECT_TRUE(c.took_effect(app)) << ::testing::PrintToString(log_texts(app));
    }
}

// A saved file that doesn't compile is an error of the reload, with the
// compiler's file and line, never a hot reload that went well.
TEST(AppCommands, AHotReloadWithAFileThatDoesNotCompileSaysSoAndClaimsNoSuccess) {
    Fixture fx;
    App& app = *fx.app;
    const fs::path core = fx.dir / "ws" / "Demo" / "Core.lua";
    const auto success_claims = [&app] {
        std::vector<std::string> claims;
        for (const auto& entry : app.dev_log.entries) {
            if (entry.category.kind() == DevLogCategory::Kind::HotReload &&
                entry.text.find("Hot reload failed") == std::string::npos) {
                claims.push_back(entry.text);
            }
        }
        for (const ChatLine& line : app.messages.chat_lines) {
            if (line.text.starts_with("[SKV]: Hot-reloaded ")) claims.push_back(line.text);
        }
        return claims;
    };
    write_file(core, "DemoDB = (DemoDB or { n = 0 }\nfunction DemoAdd(a, b) return a + b end\n");
    app.dev_log.entries.clear();
    app.messages.chat_lines.clear();
    request_reload(app, "Saved Core.lua in the editor");

    EXPECT_TRUE(success_claims().empty()) << ::testing::PrintToString(success_claims());
    std::vector<std::string> notices;
    for (const auto& entry : app.dev_log.entries) {
        if (entry.category.kind() == DevLogCategory::Kind::HotReload) notices.push_back(entry.text);
    }
    const auto names_the_line = [](const std::string& text) {
        return text.find("Demo/Core.lua:2:") != std::string::npos;
    };
    EXPECT_TRUE(std::any_of(notices.begin(), notices.end(), [&](const std::string& text) {
        return names_the_line(text) && text.starts_with("Saved Core.lua in the editor -> Hot reload failed: ");
    })) << ::testing::PrintToString(notices);
    EXPECT_TRUE(std::any_of(app.messages.chat_lines.begin(), app.messages.chat_lines.end(),
                            [&](const ChatLine& line) { return names_the_line(line.text); }));

    // Once the file compiles again, the reload is a success again.
    write_file(core, "DemoDB = DemoDB or { n = 0 }\n");
    request_reload(app, "Saved Core.lua in the editor");
    EXPECT_EQ(success_claims().size(), 2u) << ::testing::PrintToString(success_claims());
}

// A file that doesn't compile is one fault: one row of the Errors tab whose
// count climbs at each reload that meets it again, beside each reload's
// notice that it failed. A different error is a row of its own, and the
// current load counts only what it met.
TEST(AppCommands, ASyntaxErrorIsOneErrorRowWhateverTheReloadsThatMeetIt) {
    Fixture fx;
    App& app = *fx.app;
    const fs::path core = fx.dir / "ws" / "Demo" / "Core.lua";
    const std::string good = "DemoDB = DemoDB or { n = 0 }\nfunction DemoAdd(a, b) return a + b end\n";
    struct Step {
        const char* what;
        std::string core;
        // The rows of the Errors tab, and the errors of the current load as
        // the tab's badge and the status bar count them.
        std::size_t error_rows;
        std::size_t current_errors;
        // How often the newest error row's fault came, 0 for none.
        std::uint64_t newest_occurrences;
        const char* newest_line;
    };
    const std::vector<Step> steps = {
        {"first reload", good + "local = = 1\n", 1, 1, 1, "Demo/Core.lua:3:"},
        {"second reload", good + "local = = 1\n", 1, 1, 2, "Demo/Core.lua:3:"},
        {"third reload", good + "local = = 1\n", 1, 1, 3, "Demo/Core.lua:3:"},
        {"a different error", good + "\nlocal x = = 2\n", 2, 1, 1, "Demo/Core.lua:4:"},
        {"the file fixed", good, 2, 0, 0, nullptr},
    };
    const auto failed_notices = [&app] {
        return std::count_if(app.dev_log.entries.begin(), app.dev_log.entries.end(), [](const DevLogEntry& entry) {
            return entry.text.starts_with("Hotkey (Ctrl+R) -> Hot reload failed: ");
        });
    };
    std::size_t failed_reloads = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        write_file(core, step.core);
        request_reload(app, "Hotkey (Ctrl+R)");
        if (step.newest_line != nullptr) ++failed_reloads;
        const std::vector<const ErrorRow*> rows = error_rows_newest_first(app.dev_log.errors);
        EXPECT_EQ(rows.size(), step.error_rows) << ::testing::PrintToString(log_texts(app));
        const auto current = std::count_if(rows.begin(), rows.end(), [&app](const ErrorRow* row) {
            return !is_from_earlier_run(*row, app.dev_log.errors);
        });
        EXPECT_EQ(static_cast<std::size_t>(current), step.current_errors);
        // Each failed reload says so once, as a reload's notice.
        EXPECT_EQ(static_cast<std::size_t>(failed_notices()), failed_reloads);
        if (step.newest_line == nullptr) continue;
        ASSERT_FALSE(rows.empty());
        EXPECT_TRUE(rows.front()->first_line.starts_with("Syntax error in Demo/Core.lua: ")) << rows.front()->first_line;
        EXPECT_NE(rows.front()->first_line.find(step.newest_line), std::string::npos) << rows.front()->first_line;
        EXPECT_EQ(rows.front()->occurrences, step.newest_occurrences);
    }
}

// Closing the window writes the SavedVariables; a write that fails is
// logged and keeps the window open once, saying so, and the next close
// closes.
TEST(AppCommands, ClosingWritesTheSavedVariablesAndAFailedWriteIsShownOnce) {
    Fixture fx;
    App& app = *fx.app;
    run_lua(app, "DemoDB.n = 3");
    EXPECT_TRUE(write_saved_variables_for_close(app));
    EXPECT_NE(test::read_file(fx.dir / "data" / "SavedVariables" / "DemoDB.lua").find("[\"n\"] = 3"),
              std::string::npos);
    EXPECT_FALSE(app.saved_variables.close_write_error);

    fs::remove_all(fx.dir / "data" / "SavedVariables");
    write_file(fx.dir / "data" / "SavedVariables", "a file where the folder goes");
    EXPECT_FALSE(write_saved_variables_for_close(app));
    ASSERT_TRUE(app.saved_variables.close_write_error);
    EXPECT_TRUE(app.saved_variables.close_write_error->starts_with("The SavedVariables couldn't be written to ")) << *app.saved_variables.close_write_error;
    const auto texts = log_texts(app);
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& text) {
        return text.starts_with("The SavedVariables weren't all written: ");
    })) << ::testing::PrintToString(texts);
    EXPECT_TRUE(write_saved_variables_for_close(app));
}

// A close from outside the window (a signal) has no one to answer the
// question about unsaved tabs: it writes the SavedVariables and closes,
// leaving the tab's file as it is on disk; a failed write closes all the
// same, saying why.
TEST(AppCommands, ClosingFromOutsideWritesTheSavedVariablesWithoutAskingAboutUnsavedTabs) {
    Fixture fx;
    App& app = *fx.app;
    run_lua(app, "DemoDB.n = 5");
    const fs::path core = fx.dir / "ws" / "Demo" / "Core.lua";
    const std::string on_disk = test::read_file(core);

    EXPECT_TRUE(close_window_from_outside(app));
    EXPECT_NE(test::read_file(fx.dir / "data" / "SavedVariables" / "DemoDB.lua").find("[\"n\"] = 5"),
              std::string::npos);
    EXPECT_EQ(test::read_file(core), on_disk);

    fs::remove_all(fx.dir / "data" / "SavedVariables");
    write_file(fx.dir / "data" / "SavedVariables", "a file where the folder goes");
    const auto failed = close_window_from_outside(app);
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().starts_with("The SavedVariables couldn't be written to ")) << failed.error();
}

// Before the SavedVariables are written the addons hear what the client
// fires as the interface unloads, in its order and once, and a handler that
// fails doesn't stop the write; a hot reload writes nothing and fires none.
TEST(AppCommands, TheInterfaceUnloadsBeforeTheSavedVariablesAreWritten) {
    const char* listen =
        "DemoDB.seen = {} local f = CreateFrame('Frame')\n"
        "for _, e in ipairs({ 'PLAYER_LEAVING_WORLD', 'ADDONS_UNLOADING', 'PLAYER_LOGOUT' }) do f:RegisterEvent(e) end\n"
        "f:SetScript('OnEvent', function(_, e, closing)\n"
        "  DemoDB.seen[#DemoDB.seen + 1] = e .. (closing == nil and '' or ':' .. tostring(closing))\n"
        "  if e == 'ADDONS_UNLOADING' then error('a failing handler') end\n"
        "end)";
    struct Case {
        const char* how;
        std::function<void(App&)> write;
        const char* seen;
    };
    const Case cases[] = {
        {"/reload", [](App& app) { reload_ui(app); }, "PLAYER_LEAVING_WORLD,ADDONS_UNLOADING:false,PLAYER_LOGOUT"},
        {"close twice",
         [](App& app) {
             write_saved_variables_for_close(app);
             write_saved_variables_for_close(app);
         },
         "PLAYER_LEAVING_WORLD,ADDONS_UNLOADING:true,PLAYER_LOGOUT"},
        {"signal", [](App& app) { (void)close_window_from_outside(app); },
         "PLAYER_LEAVING_WORLD,ADDONS_UNLOADING:true,PLAYER_LOGOUT"},
        {"hot reload, then /reload",
         [listen](App& app) {
             request_reload(app, "Saved Core.lua in the editor");
             run_lua(app, "DemoDB.hot = #DemoDB.seen");
             run_lua(app, listen);
             reload_ui(app);
         },
         "PLAYER_LEAVING_WORLD,ADDONS_UNLOADING:false,PLAYER_LOGOUT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Fixture fx;
        run_lua(*fx.app, listen);
        c.write(*fx.app);
        fx.app.reset();
        std::unique_ptr<App> next = new_app_state(fx.dir / "data", std::nullopt, (fx.dir / "ws" / "Demo").string());
        auto seen = lua::run_lua_text(next->world->vm(), "return table.concat(DemoDB.seen, ','), DemoDB.hot", "=test", 2);
        ASSERT_TRUE(seen) << seen.error().text();
        EXPECT_EQ((*seen)[0].as_string(), c.seen);
        if ((*seen)[1].is_number()) {
            EXPECT_EQ((*seen)[1].as_number(), 0);
        }
    }
}

// A SavedVariables file that didn't load is never lost: the load says so in
// the dev log, and the next write keeps it aside (once) before it writes the
// addon's fresh values or drops the variable.
TEST(AppCommands, SavedVariablesThatDidNotLoadAreKeptBeforeTheFolderIsWritten) {
    TempDir dir;
    make_addon(dir / "ws" / "Demo", "");
    const fs::path folder = dir / "data" / "SavedVariables";
    write_file(folder / "DemoDB.lua", "DemoDB = { n = 1,, }");
    // Larger than a SavedVariables file is read (sparse, so nothing is written).
    write_file(folder / "Huge.lua", "");
    fs::resize_file(folder / "Huge.lua", kMaxSavedVariableFileBytes + 1);
    auto app = new_app_state(dir / "data", std::nullopt, (dir / "ws" / "Demo").string());
    const auto texts = log_texts(*app);
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& text) {
        return text.find("SavedVariables/DemoDB.lua:1:") != std::string::npos;
    })) << ::testing::PrintToString(texts);
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& text) {
        return text.starts_with("The SavedVariables file Huge.lua couldn't be read (");
    })) << ::testing::PrintToString(texts);

    EXPECT_GE(flush_saved_variables(*app), 1u);
    EXPECT_EQ(test::read_file(folder / "DemoDB.lua.invalid"), "DemoDB = { n = 1,, }");
    EXPECT_EQ(fs::file_size(folder / "Huge.lua.invalid"), kMaxSavedVariableFileBytes + 1);
    EXPECT_TRUE(fs::exists(folder / "DemoDB.lua"));
    // Kept once: the next write leaves the kept copy alone.
    write_file(folder / "DemoDB.lua.invalid", "older");
    flush_saved_variables(*app);
    EXPECT_EQ(test::read_file(folder / "DemoDB.lua.invalid"), "older");
}

TEST(AppCommands, CacheDeletionTakesOnlyClientKeys) {
    Fixture fx;
    App& app = *fx.app;
    write_file(fx.dir / "data" / "game_cache" / "ptr" / "mount.bin", "x");
    write_file(fx.dir / "data" / "keep.txt", "x");
    rebuild_game_cache(app, "ptr");
    EXPECT_TRUE(logged(app, "Deleted the PTR game data cache."));
    EXPECT_FALSE(fs::exists(fx.dir / "data" / "game_cache" / "ptr"));
    rebuild_game_cache(app, "beta");
    EXPECT_TRUE(logged(app, "Deleted the Beta game data cache."));
    for (const char* key : {"..", "", "../..", "retail/../.."}) rebuild_game_cache(app, key);
    EXPECT_TRUE(fs::exists(fx.dir / "data" / "keep.txt"));
    EXPECT_TRUE(fs::exists(fx.dir / "data" / "game_cache"));
}

constexpr const char* kTests = R"(
C_SKV.RegisterTest("adds", function() assert(DemoAdd(1, 2) == 3) end)
C_SKV.RegisterTest("fails", function() error("expected 5") end)
C_SKV.RegisterTest("foo.bar", function() end)
)";

// The warning count is the command line's: the distinct stub call sites
// and UI definition warnings of the addons, Blizzard's left out. A reload
// warns again and adds none.
TEST(TestRun, TheWarningCountIsTheCommandLinesAndAReloadAddsNone) {
    TempDir dir;
    write_file(dir / "ws" / "Warn" / "Warn.toc", "## Interface: 110200\nCore.lua\nMissing.lua\n");
    write_file(dir / "ws" / "Warn" / "Core.lua", "UnitClassification('target')\n");
    std::unique_ptr<App> app = new_app_state(dir / "data", std::nullopt, (dir / "ws" / "Warn").string());
    // What an install's own UI warns at each load.
    const auto blizzard_warns = [&] {
        push_dev_log_entry(app->dev_log, {"t", "stub", {DevLogCategory::UnimplementedApiWarning{
                                                           "GetFoo", "Blizzard_UIParent/Foo.lua:3", "nil"}}});
        push_dev_log_entry(app->dev_log, {"t", "Blizzard_UIParent/Foo.xml:4: unknown attribute",
                                          {DevLogCategory::UiDefinitionWarning{"Blizzard_UIParent/Foo.xml:4"}}});
    };
    blizzard_warns();
    const RunReport report = run_ci_tests(*app, std::nullopt, TestProgress{});
    blizzard_warns();
    const std::uint64_t counted = report.unimplemented_api_warnings.size() + report.ui_definition_warnings.size();
    ASSERT_EQ(counted, 2u) << ::testing::PrintToString(log_texts(*app));
    EXPECT_EQ(dev_log_addon_warnings(app->dev_log), counted);
    for (int reload = 0; reload < 3; ++reload) {
        request_reload(*app, "Reload " + std::to_string(reload));
        blizzard_warns();
        EXPECT_EQ(dev_log_addon_warnings(app->dev_log), counted) << "after reload " << reload;
    }
}

// Whose error it is comes from where it was raised: an addon's own
// handler, timer or file that raises a text beginning with Blizzard's mark
// raises the addon's runtime error, and the run counts no Blizzard error.
TEST(TestRun, AnAddonsErrorInBlizzardsMarkIsTheAddons) {
    TempDir dir;
    write_file(dir / "ws" / "Mark" / "Mark.toc", "## Interface: 110200\nCore.lua\n");
    write_file(dir / "ws" / "Mark" / "Core.lua",
               "local f = CreateFrame('Frame')\n"
               "f:SetScript('OnUpdate', function(self)\n"
               "  self:SetScript('OnUpdate', nil) error('[Blizzard UI] x', 0)\n"
               "end)\n"
               "C_Timer.After(0, function() error('[Blizzard UI] y', 0) end)\n");
    write_file(dir / "ws" / "Mark" / "skv_tests" / "t.lua",
               "C_SKV.RegisterTest('ticks', function() C_SKV.AdvanceTime(0.5) end)\n");
    std::unique_ptr<App> app = new_app_state(dir / "data", std::nullopt, (dir / "ws" / "Mark").string());
    const RunReport report = run_ci_tests(*app, std::nullopt, TestProgress{});
    EXPECT_EQ(report.passed, 1u);
    EXPECT_EQ(report.blizzard_ui_errors, 0u);
    ASSERT_EQ(report.runtime_errors.size(), 2u) << ::testing::PrintToString(report.runtime_errors);
    EXPECT_TRUE(report.runtime_errors[0].starts_with("[Blizzard UI] x\n")) << report.runtime_errors[0];
    EXPECT_TRUE(report.runtime_errors[1].starts_with("[Blizzard UI] y\n")) << report.runtime_errors[1];
    for (const ErrorRow& error : app->dev_log.errors.rows) EXPECT_FALSE(is_blizzard_error(error)) << error.text;
}

TEST(TestRun, CiRunReloadsAndReports) {
    Fixture fx(kTests);
    App& app = *fx.app;
    const std::uint64_t generation = app.world->vm_generation();
    RunReport report = run_ci_tests(app, std::nullopt, TestProgress{});
    EXPECT_EQ(app.world->vm_generation(), generation + 1);
    EXPECT_EQ(report.passed, 2u);
    EXPECT_EQ(report.failed, 1u);
    EXPECT_FALSE(report.success);
    ASSERT_EQ(report.tests.size(), 3u);
    ASSERT_TRUE(report.tests[1].message.value);
    EXPECT_NE(report.tests[1].message.value->find("expected 5"), std::string::npos);
    EXPECT_EQ(report.workspace_addon.value, "Demo");

    // A filter is plain text, not a pattern, and ignores case.
    report = run_ci_tests(app, std::string("O.B"), TestProgress{});
    ASSERT_EQ(report.tests.size(), 1u);
    EXPECT_EQ(report.tests[0].name, "foo.bar");

    // A watcher that stops at index 1 leaves one result.
    TestProgress stop;
    stop.on_test = [](std::uint64_t index, std::uint64_t, const std::string&) { return index < 1; };
    report = run_ci_tests(app, std::nullopt, stop);
    EXPECT_EQ(report.tests.size(), 1u);
}

TEST(TestRun, AStartWithoutItsFirstLoadGivesTheSameRunLoadingOnce) {
    TempDir dir;
    make_addon(dir / "ws" / "Demo", kTests);
    std::unique_ptr<App> app =
        new_app_state(dir / "data", std::nullopt, (dir / "ws" / "Demo").string(), FirstLoad::Skip);
    EXPECT_FALSE(logged(*app, "Loaded 1 enabled addon(s) -> PLAYER_LOGIN -> PLAYER_ENTERING_WORLD."));
    EXPECT_EQ(app->world->cpu_samples().samples().count("AddOn Load: Demo"), 0u);
    EXPECT_TRUE(logged(*app, "Active Workspace addon 'Demo' 2.1."));
    // The run's reload sets up the only state with a bootstrap.
    EXPECT_FALSE(app->world->bootstrapped());

    const RunReport report = run_ci_tests(*app, std::nullopt, TestProgress{});
    EXPECT_EQ(report.passed, 2u);
    EXPECT_EQ(report.failed, 1u);
    EXPECT_EQ(report.vm_generation, Fixture(kTests).app->world->vm_generation() + 1);
    EXPECT_EQ(app->world->cpu_samples().samples().at("AddOn Load: Demo").calls, 1u);
}

// The dev log's rows and the chat's lines, with every duration as <time> and
// every other run of digits as '#': the times in them differ from run to run
// (a slow machine writes a second as "1.2 s" where a quick one writes "950 ms").
std::vector<std::string> timeless_lines(const App& app) {
    std::vector<std::string> lines = log_texts(app);
    for (const ChatLine& line : app.messages.chat_lines) lines.push_back("chat: " + line.text);
    const std::regex duration("[0-9]+(\\.[0-9]+)? m?s\\b");
    const std::regex digits("[0-9]+");
    for (std::string& line : lines) line = std::regex_replace(std::regex_replace(line, duration, "<time>"), digits, "#");
    return lines;
}

TEST(AppCommands, ReloadsSetUpAheadLogAndPrintAsReloadsSetUpAtOnce) {
    auto session = [](bool ahead) {
        Fixture fx;
        App& app = *fx.app;
        if (ahead) set_up_reloads_ahead(app);
        run_lua(app, "print('printed before the reload')");
        request_reload(app, "Saved");
        // The state set up ahead read the old display: the reload sets up its own.
        app.world->set_display_metrics(DisplaySettings{1024, 768, 1.0f});
        request_reload(app, "Saved again");
        run_lua(app, "print('UIParent', UIParent:GetWidth())");
        pump_vm(app);
        return timeless_lines(app);
    };
    const std::vector<std::string> at_once = session(false);
    EXPECT_EQ(session(true), at_once);
    EXPECT_NE(std::find(at_once.begin(), at_once.end(), "chat: printed before the reload"), at_once.end());
    EXPECT_NE(std::find(at_once.begin(), at_once.end(), "chat: UIParent #"), at_once.end());
}

TEST(AppCommands, SettingsAreWrittenOnlyWhenTheyChange) {
    Fixture fx;
    App& app = *fx.app;
    const fs::path file = fx.dir / "data" / "user_prefs.json";
    // The command line's workspace is part of the settings as read: nothing
    // to write yet.
    save_app_prefs(app);
    EXPECT_FALSE(fs::exists(file));

    app.prefs.show_stand_ins = !app.prefs.show_stand_ins;
    save_app_prefs(app);
    ASSERT_TRUE(fs::exists(file));
    EXPECT_NE(test::read_file(file).find("\"show_stand_ins\""), std::string::npos);
    fs::remove(file);
    save_app_prefs(app);
    EXPECT_FALSE(fs::exists(file)) << "an unchanged record is not written again";

    // A failed write is reported once and tried again with the next save.
    fs::remove(file);
    fs::create_directories(file / "blocked");
    app.prefs.show_stand_ins = !app.prefs.show_stand_ins;
    const std::size_t rows = app.dev_log.entries.size();
    save_app_prefs(app);
    save_app_prefs(app);
    EXPECT_EQ(app.dev_log.entries.size(), rows + 1);
    EXPECT_EQ(app.dev_log.entries.back().text.rfind("Failed to save preferences to ", 0), 0u);
    fs::remove_all(file);
    save_app_prefs(app);
    EXPECT_TRUE(fs::is_regular_file(file));
}

TEST(AppCommands, RescanAndClientSwitch) {
    Fixture fx;
    App& app = *fx.app;
    const std::uint64_t generation = app.world->vm_generation();
    app.chosen_workspace_path = (fx.dir / "ws" / "Demo").string();
    app.prefs.recent_workspaces = {"a", app.chosen_workspace_path, "b"};
    rescan_directories(app);
    EXPECT_EQ(app.world->vm_generation(), generation + 1);
    EXPECT_EQ(app.prefs.recent_workspaces.front(), app.chosen_workspace_path);
    EXPECT_EQ(app.prefs.recent_workspaces.size(), 3u);

    const std::size_t rows = app.dev_log.entries.size();
    switch_client_target(app, app.client_target);
    EXPECT_EQ(app.dev_log.entries.size(), rows);
    switch_client_target(app, "ptr");
    EXPECT_TRUE(logged(app, "Workspace client target: PTR; mounting it."));
    EXPECT_EQ(app.mounted_target, "ptr");
}

TEST(AppCommands, AddonScanReadsOnlyTheFoldersThatAreThere) {
    skv::testing::TempFolder temp;
    const fs::path install = temp.path() / "install";
    const fs::path client_addons = install / "_retail_" / "Interface" / "AddOns";
    const fs::path workspace = temp.path() / "ws";
    fs::create_directories(client_addons);
    fs::create_directories(workspace);

    AddonScanFolders both = addon_scan_folders(install.string(), "retail", workspace.string());
    EXPECT_EQ(both.client_addons, client_addons);
    EXPECT_EQ(both.workspace, workspace);

    AddonScanFolders none = addon_scan_folders((temp.path() / "no install").string(), "ptr", "");
    EXPECT_FALSE(none.client_addons);
    EXPECT_FALSE(none.workspace);
    EXPECT_FALSE(addon_scan_folders(install.string(), "retail", (temp.path() / "gone").string()).workspace);
}

TEST(AppCommands, AddonMessagesFromOtherPlayers) {
    Fixture fx;
    App& app = *fx.app;
    inject_addon_message(app, "NOPE", "hello", "PARTY", "Other", "");
    EXPECT_TRUE(logged(app, "Dropped an addon message from Other: prefix NOPE isn't registered."));
    run_lua(app, "C_ChatInfo.RegisterAddonMessagePrefix('DEMO')");
    inject_addon_message(app, "DEMO", "hello", "PARTY", "Other", "");
    EXPECT_TRUE(logged(app, "Fired CHAT_MSG_ADDON (DEMO, hello, PARTY, Other)."));
}

TEST(AppCommands, AnApiOverrideReachesTheRunningWorldAtOnce) {
    Fixture fx;
    App& app = *fx.app;
    set_api_stub_override(app, "GetTime", "5");
    set_api_stub_override(app, "GetTime", "true, 100");
    EXPECT_EQ(app.world_state().api_stub_overrides, (std::map<std::string, std::string>{{"GetTime", "true, 100"}}));
    run_lua(app, "assert(__SKV_WORLD_STATE.apiOverrides.GetTime == 'true, 100')");
}

TEST(AppCommands, ClearingTheCommsLogCountsItsRowsAsDropped) {
    Fixture fx;
    App& app = *fx.app;
    app.world_state().fake_players.clear();
    for (int i = 0; i < 3; ++i) app.world->stores().queues.addon_messages.push(sent("SAY"));
    pump_vm(app);
    ASSERT_EQ(app.messages.comms_log.size(), 3u);
    app.messages.comms_dropped_count = 7;
    clear_comms_log(app);
    EXPECT_TRUE(app.messages.comms_log.empty());
    EXPECT_EQ(app.messages.comms_dropped_count, 10u);
}

TEST(AppCommands, AFailingDebugChunkLeavesItsStackInTheWorld) {
    Fixture fx;
    App& app = *fx.app;
    run_debug_chunk(app, "local function inner(t) return t.missing end\ninner(nil)\n", "Probe.lua");
    const lua::CapturedCrash& crash = app.world->last_crash();
    ASSERT_TRUE(crash.error_message.has_value());
    EXPECT_NE(crash.error_message->find("Probe.lua"), std::string::npos) << *crash.error_message;
    EXPECT_FALSE(crash.frames.empty());
}

TEST(AppCommands, ABenchmarkBurstFiresBothEventsAndCpuCountersReset) {
    Fixture fx;
    App& app = *fx.app;
    run_lua(app, R"(
        BurstSeen = {}
        local f = CreateFrame("Frame")
        f:RegisterEvent("ENCOUNTER_START")
        f:RegisterEvent("START_LOOT_ROLL")
        f:SetScript("OnEvent", function(_, event) BurstSeen[event] = (BurstSeen[event] or 0) + 1 end)
    )");
    fire_benchmark_burst(app);
    run_lua(app, "assert(BurstSeen.ENCOUNTER_START == 25 and BurstSeen.START_LOOT_ROLL == 25)");
    EXPECT_TRUE(logged(app, "Executed 25\xC3\x97 ENCOUNTER_START + START_LOOT_ROLL benchmark burst in C Lua 5.1 VM."));

    reset_cpu_usage(app);
    EXPECT_TRUE(app.world->cpu_samples().samples().empty());
    EXPECT_EQ(log_texts(app).back(), "Reset all C_AddOnProfiler and GetEventCPUUsage telemetry counters.");
}

TEST(AppCommands, WorldCommandsDoNothingWithoutAWorld) {
    Fixture fx;
    App& app = *fx.app;
    app.world.reset();
    const std::size_t rows = app.dev_log.entries.size();
    run_debug_chunk(app, "error('x')", "Probe.lua");
    reset_cpu_usage(app);
    fire_benchmark_burst(app);
    EXPECT_EQ(app.dev_log.entries.size(), rows);
}

TEST(AppCommands, ScenarioProfilesAndTheRecordedCharacter) {
    Fixture fx;
    App& app = *fx.app;
    auto saved = write_scenario_profile_file(app, "raid night");
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_TRUE(fs::exists(*saved));
    EXPECT_EQ(app.scenario_profiles.size(), 1u);

    app.world_state().character = CharacterRecord{};
    app.world_state().player.name = "Recorded";
    app.world_state().money_copper = 77;
    reset_world_state(app);
    EXPECT_FALSE(app.world_state().character.has_value());
    EXPECT_EQ(app.world_state().player.name, default_engine_world_state().player.name);
    EXPECT_EQ(app.world_state().money_copper, 77u);
}

}  // namespace
}  // namespace skv
