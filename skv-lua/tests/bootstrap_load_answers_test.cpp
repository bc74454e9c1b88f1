// What the emulated client answers to code that addons run while they load:
// each test loads a tiny addon of its own through the load path the
// application uses and reads back what the addon saw.

#include <gtest/gtest.h>

#include "bootstrap_test_support.h"
#include "skv/core/world_state.h"
#include "skv/lua/load/addon_load.h"

namespace skv::lua {
namespace {

using testing::evaluate;
using testing::run_lua;

class LoadAnswers : public ::testing::Test {
protected:
    World world{std::string(bootstrap_source())};

    void SetUp() override { world.set_client_version(std::string("11.0.5.57212")); }

    // Loads one addon of one file, registered as the load pipeline registers
    // every addon that will load, and answers the load's errors.
    std::vector<std::string> load_addon(const std::string& name, const std::string& source) {
        run_lua(world, "__SKV_RegisterAddOnMeta('" + name + "', nil, nil, nil, false, true, true)");
        auto context = begin_addon_load(world, name);
        if (!context) return context.error();
        run_addon_lua_file(world, *context, name + "/" + name + ".lua", source);
        return finish_addon_load(world, std::move(*context));
    }
};

TEST_F(LoadAnswers, ProjectAndExpansionAreTheRetailClientsNumbers) {
    EXPECT_EQ(load_addon("Probe", R"lua(
        ProbeSaw = type(WOW_PROJECT_ID) .. " " .. tostring(WOW_PROJECT_ID) .. " " .. tostring(WOW_PROJECT_MAINLINE)
          .. " " .. tostring(WOW_PROJECT_ID == WOW_PROJECT_MAINLINE) .. " " .. tostring(LE_EXPANSION_LEVEL_CURRENT)
        ProbeIsRetail = WOW_PROJECT_ID < 2
    )lua"),
              std::vector<std::string>{});
    EXPECT_EQ(evaluate(world, "ProbeSaw"), "number 1 1 true 10");
    EXPECT_EQ(evaluate(world, "ProbeIsRetail"), "true");
}

// An install without its global strings names no expansion; the engine's
// numbers for them stand all the same, up to the client's own expansion.
TEST_F(LoadAnswers, ExpansionsHaveTheirNumbersWithoutTheInstallsNames) {
    EXPECT_EQ(load_addon("Probe", R"lua(
        local seen = {}
        for expansion = LE_EXPANSION_LEVEL_CURRENT, LE_EXPANSION_CLASSIC, -1 do seen[#seen + 1] = expansion end
        ProbeSaw = #seen .. " " .. LE_EXPANSION_BURNING_CRUSADE .. " " .. LE_EXPANSION_WAR_WITHIN
          .. " " .. tostring(LE_EXPANSION_MIDNIGHT)
    )lua"),
              std::vector<std::string>{});
    EXPECT_EQ(evaluate(world, "ProbeSaw"), "11 1 10 nil") << "an expansion after the client's own is unknown to it";
}

TEST_F(LoadAnswers, ForeverProjectIsTheCamelotNumberOrNothing) {
    world.set_game_type(GameType::Forever);
    world.hot_reload_vm(EngineWorldState{});
    EXPECT_EQ(load_addon("Probe", "ProbeSaw = tostring(WOW_PROJECT_ID)"), std::vector<std::string>{});
    EXPECT_EQ(evaluate(world, "ProbeSaw"), "nil") << "a number the install doesn't give is no table either";
    run_lua(world, "WOW_PROJECT_CAMELOT = 5");
    EXPECT_EQ(evaluate(world, "WOW_PROJECT_ID"), "5");
}

TEST_F(LoadAnswers, EveryExpansionUpToTheCurrentOneCounts) {
    world.install_api_documentation({});
    world.set_documented_global_functions({{"ClassicExpansionAtLeast", {"false"}}});
    EXPECT_EQ(load_addon("Probe", R"lua(
        local answers = {}
        for _, level in ipairs({ 0, 4, 10, 11 }) do answers[#answers + 1] = tostring(ClassicExpansionAtLeast(level)) end
        answers[#answers + 1] = tostring(ClassicExpansionAtLeast(LE_EXPANSION_NOT_IN_THE_INSTALL))
        ProbeSaw = table.concat(answers, " ")
    )lua"),
              std::vector<std::string>{});
    EXPECT_EQ(evaluate(world, "ProbeSaw"), "true true true false false");
}

TEST_F(LoadAnswers, SpellBookWalkEndsPastTheLastSlot) {
    world.install_api_documentation(
        {DocumentedFunction{"GetSpellBookItemType", {"0", "0", "nil"}, std::string("C_SpellBook")}});
    // The bound only keeps a failing run short: the addon's own walk has none.
    EXPECT_EQ(load_addon("Probe", R"lua(
        local slot = 1
        while C_SpellBook.GetSpellBookItemType(slot, 0) and slot < 1000 do
          slot = slot + 1
        end
        ProbeSlots = slot - 1
    )lua"),
              std::vector<std::string>{});
    EXPECT_EQ(evaluate(world, "ProbeSlots"), "0");
}

TEST_F(LoadAnswers, GlobalsNoAddonWroteAreSecure) {
    EXPECT_EQ(load_addon("Blizzard_Probe", "BLIZZARD_PROBE_VALUE = 5\nfunction BlizzardProbe_Update() end"),
              std::vector<std::string>{});
    EXPECT_EQ(load_addon("Probe", R"lua(
        local function check(...)
          local secure, taint = issecurevariable(...)
          return tostring(secure) .. " " .. tostring(taint)
        end
        local seen = {}
        -- A loop over such checks ends at once when they answer as the client does.
        while not issecurevariable("BLIZZARD_PROBE_VALUE") and #seen < 1000 do seen[#seen + 1] = 1 end
        ProbeChecks = #seen
        ProbeGlobal = 1
        function BlizzardProbe_Update() end
        ProbeSaw = table.concat({ check("BLIZZARD_PROBE_VALUE"), check(_G, "BLIZZARD_PROBE_VALUE"), check("NeverWritten"),
          check("ProbeGlobal"), check("BlizzardProbe_Update") }, ", ")
    )lua"),
              std::vector<std::string>{});
    EXPECT_EQ(evaluate(world, "ProbeChecks"), "0");
    EXPECT_EQ(evaluate(world, "ProbeSaw"), "true nil, true nil, true nil, false Probe, false Probe");
    run_lua(world, "ConsoleGlobal = 1");
    EXPECT_EQ(evaluate(world, "issecurevariable('ConsoleGlobal')"), "true");
}

// The taint of a new global comes from the nearest addon code on the stack,
// even when it runs Blizzard's code after every load ended, and the engine's
// secure boundary (what runs secure handlers) ends the walk before it.
TEST_F(LoadAnswers, ANewGlobalTakesTheTaintOfTheAddonCodeBelowIt) {
    EXPECT_EQ(load_addon("Blizzard_Maker", "function BlizzardMaker_Make(name) _G[name] = 1 end"),
              std::vector<std::string>{});
    EXPECT_EQ(load_addon("Probe", R"lua(
        function Probe_Make(name) BlizzardMaker_Make(name) end
        function Probe_MakeSecurely(name) __SKV_SecureBoundary(BlizzardMaker_Make, name) end
    )lua"),
              std::vector<std::string>{});
    run_lua(world, "Probe_Make('MadeThroughProbe') Probe_MakeSecurely('MadeSecurely') BlizzardMaker_Make('MadeAlone')");
    EXPECT_EQ(evaluate(world, "tostring(select(2, issecurevariable('MadeThroughProbe')))"), "Probe");
    EXPECT_EQ(evaluate(world, "issecurevariable('MadeSecurely')"), "true");
    EXPECT_EQ(evaluate(world, "issecurevariable('MadeAlone')"), "true");
}

TEST_F(LoadAnswers, AddonIsLoadingUntilItsAddonLoadedFires) {
    EXPECT_EQ(load_addon("Probe", R"lua(
        local function state() return table.concat({ tostring(C_AddOns.IsAddOnLoaded("Probe")),
          tostring(select(2, C_AddOns.IsAddOnLoaded("Probe"))) }, " ") end
        ProbeWhileLoading = state()
        local frame = CreateFrame("Frame")
        frame:RegisterEvent("ADDON_LOADED")
        frame:SetScript("OnEvent", function(_, _, name) if name == "Probe" then ProbeOnLoaded = state() end end)
    )lua"),
              std::vector<std::string>{});
    EXPECT_EQ(evaluate(world, "ProbeWhileLoading"), "true false");
    EXPECT_EQ(evaluate(world, "ProbeOnLoaded"), "true true");
}

TEST_F(LoadAnswers, SpecialBarPagesAreNumbersForSecureButtons) {
    // The 11.0.5 documentation has none of these in C_ActionBar.
    world.install_api_documentation({DocumentedFunction{"GetBonusBarOffset", {"0"}, std::string("C_ActionBar")}});
    const std::string source = R"lua(
        local actions = {}
        for _, name in ipairs({ "GetMultiCastBarIndex", "GetVehicleBarIndex", "GetTempShapeshiftBarIndex",
            "GetOverrideBarIndex", "GetExtraBarIndex", "GetBonusBarIndex" }) do
          actions[#actions + 1] = (_G[name]() - 1) * NUM_ACTIONBAR_BUTTONS + 1
        end
        ProbeActions = table.concat(actions, " ")
    )lua";
    run_lua(world, "NUM_ACTIONBAR_BUTTONS = 12");
    for (const char* addon : {"Blizzard_ProbeBars", "Probe"}) {
        run_lua(world, "ProbeActions = nil");
        EXPECT_EQ(load_addon(addon, source), std::vector<std::string>{}) << addon;
        EXPECT_EQ(evaluate(world, "ProbeActions"), "133 181 193 205 217 61") << addon;
    }
}

}  // namespace
}  // namespace skv::lua
