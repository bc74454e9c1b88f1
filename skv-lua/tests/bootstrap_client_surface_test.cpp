#include <gtest/gtest.h>

#include "bootstrap_test_support.h"
#include "skv/core/world_state.h"

namespace skv::lua {
namespace {

using testing::Case;
using testing::run_lua;

class BootstrapClientSurface : public ::testing::Test {
protected:
    World world{std::string(bootstrap_source())};

    void expect_cases(const std::vector<Case>& cases) {
        for (const auto& c : cases) EXPECT_EQ(run_lua(world, c.expression, "@A/a.lua"), c.expected) << c.expression;
    }
};

// The client's own lists decide what exists where neither the documentation
// nor a recording answers; the documentation and recordings answer first.
TEST_F(BootstrapClientSurface, CarriedSurfaceAnswersWhereNothingElseDoes) {
    world.stores().recorded_engine_constants.replace({{"LE_ACTIONBAR_STATE_MAIN", 5}});
    world.set_recorded_cvar_defaults({{"ActionButtonUseKeyDown", "recorded"}});
    world.install_api_documentation({DocumentedFunction{"GetCurrentLineInfo", {"\"doc\""}, std::string("C_TalkingHead")}});
    world.set_documented_global_functions({{"GetCursorDelta", {"7", "8"}}});
    world.set_documented_events({"EVENT_ONLY_DOCUMENTED"});
    world.stores().recorded_enums.replace({{"ActionBarOrientation", {{"Horizontal", 7}}}});
    world.stores().api_docs.write([](ApiDocStore& docs) {
        docs.widget_methods["FrameAPITooltip.AppendText"] = {"42"};
        docs.enums["AddOnEnableState"] = {{"None", 5}};
    });
    world.apply_documented_stubs();
    expect_cases({
        // Documentation wins.
        {"local a, b = GetCursorDelta() return a .. b", "78"},
        {"return C_TalkingHead.GetCurrentLineInfo()", "doc"},
        {"return CreateFrame('GameTooltip'):AppendText('x')", "42"},
        {"return Enum.AddOnEnableState.None .. tostring(Enum.AddOnEnableState.All)", "5nil"},
        // Recordings win.
        {"return LE_ACTIONBAR_STATE_MAIN", "5"},
        {"return GetCVarDefault('ActionButtonUseKeyDown')", "recorded"},
        {"return Enum.ActionBarOrientation.Horizontal", "7"},
        // The client's other names exist, as stubs, though the documentation leaves them out.
        {"return type(Sound_GameSystem_RestartSoundSystem)", "function"},
        {"return tostring(Sound_GameSystem_RestartSoundSystem())", "nil"},
        {"return type(C_ArdenwealdGardening) .. type(C_ArdenwealdGardening.IsGardenAccessible)", "tablefunction"},
        {"return type(CreateFrame('GameTooltip').AddTexture)", "function"},
        {"return type(CreateFont('SurfaceFont').GetFontObject)", "function"},
        {"return LE_ACTIONBAR_STATE_OVERRIDE", "2"},
        {"return GetCVar('minimapZoom') .. GetCVarDefault('MINIMAPZOOM')", "00"},
        {"return tostring(select(4, GetCVarInfo('minimapZoom')))", "true"},
        {"return Enum.AccountData.Macros .. ' ' .. Enum.AccountStateFlags.AccountWowlabsLoaded", "4 4294967296"},
        // An enumeration that code clears stays cleared.
        {"Enum.ActionBarVisibleSetting = nil return tostring(Enum.ActionBarVisibleSetting)", "nil"},
        // A name the client lacks stays nil.
        {"return tostring(GetSurfaceNameNobodyHas)", "nil"},
        {"return tostring(C_NamespaceNobodyHas)", "nil"},
        {"return tostring(C_ArdenwealdGardening.FunctionNobodyHas)", "nil"},
        {"return tostring(CreateFrame('GameTooltip').MethodNobodyHas)", "nil"},
        {"return tostring(LE_CONSTANT_NOBODY_HAS)", "nil"},
        {"return tostring(GetCVar('cvarNobodyHas'))", "nil"},
        {"return tostring(Enum.EnumNobodyHas)", "nil"},
        // Events: the client's and the documented ones register; another raises.
        {"CreateFrame('Frame'):RegisterEvent('PLAYER_LOGIN') return 'ok'", "ok"},
        {"CreateFrame('Frame'):RegisterEvent('EVENT_ONLY_DOCUMENTED') return 'ok'", "ok"},
        {"CreateFrame('Frame'):RegisterEvent('EVENT_NOBODY_HAS')",
         "error: A/a.lua:1: Frame:RegisterEvent(): Attempt to register unknown event \"EVENT_NOBODY_HAS\""},
        {"return tostring(C_EventUtils.IsEventValid('EVENT_NOBODY_HAS')) .. tostring(C_EventUtils.IsEventValid('PLAYER_LOGIN'))",
         "falsetrue"},
    });
    // Blizzard's code registers only events the client has, listed or not.
    EXPECT_EQ(run_lua(world, "CreateFrame('Frame'):RegisterEvent('EVENT_ONLY_THE_CLIENT_KNOWS') return 'ok'",
                      "@Blizzard_UI/x.lua"),
              "ok");
    EXPECT_EQ(run_lua(world, "CreateFrame('Frame'):RegisterEvent('EVENT_ONLY_THE_CLIENT_KNOWS') return 'ok'", "@A/a.lua"),
              "ok");
    world.take_pending_log_records();
    run_lua(world, "Sound_GameSystem_RestartSoundSystem(1)", "@A/a.lua");
    auto records = world.take_pending_log_records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "A/a.lua:1 called auto-stubbed Sound_GameSystem_RestartSoundSystem(1) -> returned nil");
}

// The carried lists are the retail client's: another flavour's client is not
// given its names, nor refused its events.
TEST_F(BootstrapClientSurface, OtherFlavoursCarryNothing) {
    world.set_game_type(GameType::Forever);
    world.hot_reload_vm(EngineWorldState{});
    expect_cases({
        {"return tostring(Sound_GameSystem_RestartSoundSystem)", "nil"},
        {"return tostring(LE_ACTIONBAR_STATE_OVERRIDE)", "nil"},
        {"return tostring(Enum.AccountData)", "nil"},
        {"CreateFrame('Frame'):RegisterEvent('EVENT_NOBODY_HAS') return 'ok'", "ok"},
    });
}

TEST_F(BootstrapClientSurface, EnumerateFramesWalksFramesInCreationOrder) {
    expect_cases({
        {R"(
            local a = CreateFrame('Frame', 'WalkA')
            a:CreateTexture()
            local b = CreateFrame('Button', 'WalkB', a)
            local seen, f = {}, EnumerateFrames()
            while f do
              if f == a or f == b then seen[#seen + 1] = f:GetName() end
              if f:GetObjectType() == 'Texture' then return 'a region' end
              f = EnumerateFrames(f)
            end
            return table.concat(seen, ' '))",
         "WalkA WalkB"},
        {"return tostring(EnumerateFrames(CreateFrame('Frame')))", "nil"},
    });
}

}  // namespace
}  // namespace skv::lua
