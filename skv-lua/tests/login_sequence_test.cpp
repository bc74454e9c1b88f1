#include "skv/lua/load/login_sequence.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "lua_test_support.h"
#include <lua5.1/lua.hpp>

#include "skv/lua/world/world.h"

namespace skv::lua {
namespace {

using test::evaluate;

constexpr const char* kBootstrap = R"(
FIRED = {}
__SKV_EVENT_CPU_MS, __SKV_EVENT_CPU_CALLS = {}, {}
C_EditMode = { GetLayouts = function() return "layouts" end }
function __SKV_ApplyDocumentedStubs() STUB_PASSES = (STUB_PASSES or 0) + 1 end
function __SKV_FireEvent(event, ...)
  local parts = { event }
  for i = 1, select("#", ...) do parts[#parts + 1] = tostring((select(i, ...))) end
  FIRED[#FIRED + 1] = table.concat(parts, " ")
end
function __SKV_FireChatSettingsEvents() error("chat broke") end
function __SKV_MarkAddOnLoaded() return true end
function __SKV_RegisterNineSliceTemplates() NINE_SLICE = true end
)";

TEST(LoginSequence, AppliesSavedVariablesInNameOrder) {
    World world(kBootstrap);
    const std::set<std::string> declared{"B", "a", "Blank", "Name", "Spaced", "Evil"};
    // "B" runs before "a": the value that "a" sets itself is the one that stays.
    const std::vector<std::string> failed = apply_saved_variables(world, {{"B", "B = { n = 1 } a = 'from B'"},
                                                                          {"a", "a = { n = 2 }"},
                                                                          {"Blank", "   "},
                                                                          {"Name", "Name2 = 1"},
                                                                          {"Spaced", "  Spaced  =  7  "}},
                                                                  declared);
    // The failures are told by name, so their files are kept before anything is written over them.
    EXPECT_EQ(failed, (std::vector<std::string>{"Blank", "Name"}));
    EXPECT_EQ(evaluate(world.vm(), "B.n"), "1");
    EXPECT_EQ(evaluate(world.vm(), "a.n"), "2");
    EXPECT_EQ(evaluate(world.vm(), "Blank"), "nil");
    EXPECT_EQ(evaluate(world.vm(), "Name"), "nil");
    EXPECT_EQ(evaluate(world.vm(), "Name2"), "nil");
    EXPECT_EQ(evaluate(world.vm(), "Spaced"), "7");
    EXPECT_EQ(apply_saved_variables(world, {{"Evil", std::string("\x1BLua")}}, declared),
              std::vector<std::string>{"Evil"});
    EXPECT_EQ(evaluate(world.vm(), "Evil"), "nil");
}

// A SavedVariables file may come from another machine: it runs as data,
// reaching no library and no global, even in a state that still holds os
// and io (as this test bootstrap's does); of what it sets only declared
// variables become globals, and a file of a variable no addon declares
// doesn't run at all.
TEST(LoginSequence, SavedVariablesRunAsDataWithoutTheStatesGlobals) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "skv_saved_variables_as_data";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string marker = (folder / "ran.txt").generic_string();
    struct Case {
        const char* what;
        std::string text;
        bool fails;
        // What holds afterwards, as a Lua expression.
        const char* holds;
    };
    const std::vector<Case> cases = {
        {"os.execute", "MyDB = {} os.execute('echo ran > " + marker + "')", true, "type(MyDB) == 'table'"},
        {"os.exit", "MyDB = {} os.exit(0)", true, "type(MyDB) == 'table'"},
        {"io.open", "MyDB = io.open('" + marker + "', 'w')", true, "MyDB == nil"},
        {"a global read", "MyDB = { os = os, io = io, debug = debug, package = package, g = _G }", false,
         "next(MyDB) == nil"},
        {"the loaders", "MyDB = loadstring('return os')()", true, "MyDB == nil"},
        {"the environment", "MyDB = getfenv(0).os", true, "MyDB == nil"},
        {"require", "MyDB = require('os')", true, "MyDB == nil"},
        {"an undeclared global", "MyDB = 1 Shown = 'from MyDB'", false, "MyDB == 1 and Shown == nil"},
        {"a string method", "MyDB = ('x'):rep(3)", false, "MyDB == 'xxx'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World world(kBootstrap);
        ASSERT_EQ(evaluate(world.vm(), "type(os) .. type(io)"), "tabletable");
        const std::vector<std::string> failed =
            apply_saved_variables(world, {{"MyDB", c.text}, {"Undeclared", "Undeclared = 1 MyOtherDB = 'ran'"}},
                                  {"MyDB", "MyOtherDB"});
        EXPECT_EQ(failed, c.fails ? std::vector<std::string>{"MyDB"} : std::vector<std::string>{});
        EXPECT_EQ(evaluate(world.vm(), std::string("tostring(") + c.holds + ")"), "true");
        EXPECT_EQ(evaluate(world.vm(), "tostring(Undeclared == nil and MyOtherDB == nil)"), "true");
        EXPECT_FALSE(std::filesystem::exists(marker));
    }
    std::filesystem::remove_all(folder);
}

TEST(LoginSequence, FiresTheLoginEventsInTheClientsOrder) {
    World world(kBootstrap);
    fire_login_events(world, EngineWorldState{});
    std::vector<std::string> fired;
    for (int i = 1;; ++i) {
        std::string entry = evaluate(world.vm(), "FIRED[" + std::to_string(i) + "]");
        if (entry == "nil") break;
        fired.push_back(entry);
    }
    EXPECT_EQ(fired, (std::vector<std::string>{"VARIABLES_LOADED", "PLAYER_LOGIN", "EDIT_MODE_LAYOUTS_UPDATED layouts false",
                                               "PLAYER_ENTERING_WORLD true false", "SETTINGS_LOADED",
                                               "DISPLAY_SIZE_CHANGED", "UI_SCALE_CHANGED"}));
    auto records = world.take_pending_log_records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message.rfind("Chat settings events: runtime error: ", 0), 0u) << records[0].message;
    EXPECT_NE(records[0].message.find("stack traceback"), std::string::npos);
    EXPECT_EQ(world.cpu_samples().samples().at("Event: UPDATE_CHAT_WINDOWS").calls, 1u);
    EXPECT_EQ(world.cpu_samples().samples().at("Event: PLAYER_LOGIN").calls, 1u);
}

TEST(LoginSequence, InstallUtilitiesAndDocumentation) {
    World world(kBootstrap);
    auto errors = load_install_utilities(world, {{"Blizzard_SharedXMLBase/TableUtil.lua", "TableUtil = {}"},
                                                 {"Blizzard_SharedXML/NineSlice.lua", "error('x')"}});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(evaluate(world.vm(), "TableUtil ~= nil and NINE_SLICE"), "true");

    EXPECT_EQ(world.install_api_documentation({{"GetMapInfo", {"nil"}, "C_Map"},
                                               {"GetMapInfo", {"{}"}, "C_Map"},
                                               {"GetTime", {"0"}, std::nullopt}}),
              2u);
    auto docs = world.stores().api_docs.copy();
    EXPECT_TRUE(docs.authoritative);
    EXPECT_EQ(docs.namespaces, std::set<std::string>{"C_Map"});
    EXPECT_EQ(docs.signatures.at("C_Map.GetMapInfo"), std::vector<std::string>{"{}"});
    EXPECT_TRUE(docs.signatures.contains("GetTime"));
    world.reset_api_documentation();
    EXPECT_FALSE(world.stores().api_docs.copy().authoritative);
}

}  // namespace
}  // namespace skv::lua
