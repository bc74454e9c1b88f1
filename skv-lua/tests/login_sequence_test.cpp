#include "skv/lua/load/login_sequence.h"

#include <gtest/gtest.h>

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
    const std::vector<std::string> failed = apply_saved_variables(world, {{"B", "{ n = 1 }"},
                                                                          {"a", "a = { n = B.n + 1 }"},
                                                                          {"Blank", "   "},
                                                                          {"Name", "Name2 = 1"},
                                                                          {"Spaced", "  Spaced  =  7  "}});
    // The failures are told by name, so their files are kept before anything is written over them.
    EXPECT_EQ(failed, (std::vector<std::string>{"Blank", "Name"}));
    EXPECT_EQ(evaluate(world.vm(), "B.n"), "1");
    EXPECT_EQ(evaluate(world.vm(), "a.n"), "2");
    EXPECT_EQ(evaluate(world.vm(), "Blank"), "nil");
    EXPECT_EQ(evaluate(world.vm(), "Name"), "nil");
    EXPECT_EQ(evaluate(world.vm(), "Name2"), "nil");
    EXPECT_EQ(evaluate(world.vm(), "Spaced"), "7");
    EXPECT_EQ(apply_saved_variables(world, {{"Evil", std::string("\x1BLua")}}), std::vector<std::string>{"Evil"});
    EXPECT_EQ(evaluate(world.vm(), "Evil"), "nil");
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
