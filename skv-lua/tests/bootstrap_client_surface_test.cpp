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
    });
    world.take_pending_log_records();
    run_lua(world, "Sound_GameSystem_RestartSoundSystem(1)", "@A/a.lua");
    auto records = world.take_pending_log_records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "A/a.lua:1 called auto-stubbed Sound_GameSystem_RestartSoundSystem(1) -> returned nil");
}

// A widget type's carried methods are its own and its ancestors', each type
// read when first asked, whatever its spelling; a type the lists lack, or a
// name that isn't one, has none.
TEST_F(BootstrapClientSurface, CarriedWidgetMethodsIncludeEveryAncestors) {
    expect_cases({
        {"return tostring(__SKV_SURFACE.carriedWidgetMethod('GameTooltip', 'AddTexture'))", "true"},
        {"return tostring(__SKV_SURFACE.carriedWidgetMethod('gametooltip', 'AbortDrag'))", "true"},
        {"return tostring(__SKV_SURFACE.carriedWidgetMethod('GAMETOOLTIP', 'ClearParentKey'))", "true"},
        {"return tostring(__SKV_SURFACE.carriedWidgetMethod('GameTooltip', 'IsForbidden'))", "true"},
        {"return tostring(__SKV_SURFACE.carriedWidgetMethod('Region', 'SetVertexColor'))", "true"},
        {"return tostring(__SKV_SURFACE.carriedWidgetMethod('Region', 'AddTexture'))", "false"},
        {"return tostring(__SKV_SURFACE.carriedWidgetMethod('GameTooltip', 'MethodNobodyHas'))", "false"},
        {"return tostring(__SKV_SURFACE.carriedWidgetMethod('TypeNobodyHas', 'GetName'))", "nil"},
        {"return tostring(__SKV_SURFACE.carriedWidgetMethod('Frame:ScriptRegion', 'AbortDrag'))", "nil"},
        {"return tostring(__SKV_SURFACE.carriedWidgetMethod('rame', 'AbortDrag'))", "nil"},
    });
}

// The carried lists are an older client's than the ones addons are written
// for: without an install they only add to the stubs, and with one the
// install's documentation decides. Any event registers; one that neither the
// documentation, the carried list nor Blizzard's code knows is reported once
// per name and addon.
TEST_F(BootstrapClientSurface, CarriedListsOnlyAddAndEveryEventRegisters) {
    World bare{std::string(bootstrap_source())};
    world.install_api_documentation({DocumentedFunction{"GetCurrentLineInfo", {"\"doc\""}, std::string("C_TalkingHead")}});
    world.set_documented_events({"EVENT_ONLY_DOCUMENTED"});
    struct Row {
        bool install;
        std::string chunk;
        std::string code;
        std::string expected;
    };
    const std::vector<Row> rows = {
        // Without an install a name the carried lists lack is a noisy stub.
        {false, "@A/a.lua", "return type(C_UIFileAsset) .. type(C_UIFileAsset.IsKnownFile)", "tablefunction"},
        {false, "@A/a.lua", "return type(C_EncounterWarnings.SetWarningsShown)", "function"},
        {false, "@A/a.lua", "return type(C_StringUtil.WrapString)", "function"},
        {false, "@A/a.lua", "return type(C_ArdenwealdGardening.FunctionNobodyHas)", "function"},
        {false, "@A/a.lua", "return tostring(C_UIFileAsset.IsKnownFile('x'))", "nil"},
        {false, "@A/a.lua", "return type(Sound_GameSystem_RestartSoundSystem)", "function"},
        // A function of today's client that the lists lack answers as the live client does.
        {false, "@A/a.lua", "return tostring(IsPublicTestClient())", "false"},
        {true, "@A/a.lua", "return tostring(IsPublicTestClient())", "false"},
        {false, "@A/a.lua", "return Enum.CompressionMethod.Deflate .. Enum.CompressionLevel.OptimizeForSize", "02"},
        {true, "@A/a.lua", "return Enum.Base64Variant.StandardUrlSafe .. Enum.CompressionMethod.Gzip", "12"},
        {false, "@A/a.lua", "return Enum.EncounterTimelineIconSet.Enrage .. Enum.CustomAuraButtonDispelTypeTextureStyle.PreserveAsset", "63"},
        // A global nothing documents stays nil, so `if SomeAddon then` still tells.
        {false, "@A/a.lua", "return tostring(GetSurfaceNameNobodyHas)", "nil"},
        // With an install its documentation decides; the carried lists add.
        {true, "@A/a.lua", "return tostring(C_UIFileAsset)", "nil"},
        {true, "@A/a.lua", "return tostring(C_ArdenwealdGardening.FunctionNobodyHas)", "nil"},
        {true, "@A/a.lua", "return type(C_ArdenwealdGardening.IsGardenAccessible)", "function"},
        // Every event registers, known or not, and fires.
        {false, "@A/a.lua", "CreateFrame('Frame'):RegisterEvent('PLAYER_LOGIN') return 'ok'", "ok"},
        {false, "@A/a.lua",
         "local f = CreateFrame('Frame') f:RegisterEvent('EVENT_NOBODY_HAS') f:RegisterEvent('EVENT_NOBODY_HAS')"
         " f:SetScript('OnEvent', function(_, e) FIRED = e end) __SKV_FireEvent('EVENT_NOBODY_HAS') return FIRED",
         "EVENT_NOBODY_HAS"},
        {false, "@A/b.lua", "return tostring(CreateFrame('Frame'):RegisterUnitEvent('EVENT_NOBODY_HAS', 'player'))",
         "true"},
        {false, "@B/b.lua", "CreateFrame('Frame'):RegisterUnitEvent('EVENT_NOBODY_HAS', 'player') return 'ok'", "ok"},
        {false, "@Blizzard_UI/x.lua", "CreateFrame('Frame'):RegisterEvent('EVENT_ONLY_THE_CLIENT_KNOWS') return 'ok'",
         "ok"},
        {false, "@A/a.lua", "CreateFrame('Frame'):RegisterEvent('EVENT_ONLY_THE_CLIENT_KNOWS') return 'ok'", "ok"},
        {true, "@A/a.lua", "CreateFrame('Frame'):RegisterEvent('EVENT_ONLY_DOCUMENTED') return 'ok'", "ok"},
        {true, "@A/a.lua", "CreateFrame('Frame'):RegisterEvent('EVENT_NOBODY_DOCUMENTS') return 'ok'", "ok"},
        // The documentation alone answers whether an event is valid.
        {false, "@A/a.lua",
         "return tostring(C_EventUtils.IsEventValid('EVENT_NOBODY_HAS')) .. tostring(C_EventUtils.IsEventValid('PLAYER_LOGIN'))",
         "falsetrue"},
        {true, "@A/a.lua",
         "return tostring(C_EventUtils.IsEventValid('EVENT_ONLY_DOCUMENTED')) .. tostring(C_EventUtils.IsEventValid('EVENT_NOBODY_DOCUMENTS'))",
         "truefalse"},
    };
    bare.take_pending_log_records();
    world.take_pending_log_records();
    for (const Row& row : rows) {
        EXPECT_EQ(run_lua(row.install ? world : bare, row.code, row.chunk), row.expected)
            << (row.install ? "install: " : "no install: ") << row.code;
    }
    const auto event_warnings = [](World& w) {
        std::vector<std::string> lines;
        for (const auto& record : w.take_pending_log_records()) {
            if (record.message.find("registered the event") != std::string::npos) lines.push_back(record.message);
        }
        return lines;
    };
    const std::string unlisted = ", which this client's documentation does not list";
    EXPECT_EQ(event_warnings(bare), (std::vector<std::string>{
                                        "A/a.lua:1: A registered the event EVENT_NOBODY_HAS" + unlisted,
                                        "B/b.lua:1: B registered the event EVENT_NOBODY_HAS" + unlisted,
                                    }));
    EXPECT_EQ(event_warnings(world), (std::vector<std::string>{
                                         "A/a.lua:1: A registered the event EVENT_NOBODY_DOCUMENTS" + unlisted,
                                     }));
}

// The carried lists are the retail client's: another flavour's client is not
// given its names, nor refused its events.
// The client's Constants tables are carried beside its enumerations and
// answer without an install; a table the documentation has is the
// documentation's whole, and one that code clears stays cleared. Both keep
// their fields' whole names (Bag_1, CONQUEST_CURRENCY_ID).
TEST_F(BootstrapClientSurface, CarriedConstantsTablesStandWhereTheDocumentationHasNone) {
    expect_cases({
        {"return Enum.BagIndex.Bag_1 .. ' ' .. tostring(Enum.BagIndex['1'])", "1 nil"},
        {"return Constants.CurrencyConsts.CONQUEST_CURRENCY_ID", "1602"},
        {"return Constants.TraitConsts.MAX_COMBAT_TRAIT_CONFIGS", "40"},
        {"return Constants.AuctionConstants.DEFAULT_AUCTION_PRICE_MULTIPLIER", "1.5"},
        {"return Constants.TraitConsts.VIEW_TRAIT_CONFIG_ID", "-3"},
        {"Constants.Callings = nil return tostring(Constants.Callings)", "nil"},
        {"return tostring(Constants.ConstantsNobodyHas)", "nil"},
    });
    world.stores().api_docs.write([](ApiDocStore& docs) {
        docs.constants = {{"TraitConsts", "MAX_COMBAT_TRAIT_CONFIGS", "number", "50"}};
    });
    world.apply_documented_stubs();
    expect_cases({
        {"return Constants.TraitConsts.MAX_COMBAT_TRAIT_CONFIGS", "50"},
        {"return tostring(Constants.TraitConsts.VIEW_TRAIT_CONFIG_ID)", "nil"},
        {"return Constants.CurrencyConsts.HONOR_CURRENCY_ID", "1792"},
    });
}

// A pass over the documentation gives each client namespace ("C_" and
// what follows) that has no metatable the namespace's stubs behind it; a
// table that has one, this program's C_SKV, other names and other values
// are left as they are.
TEST_F(BootstrapClientSurface, APassGivesBareClientNamespacesTheirStubs) {
    expect_cases({
        {"C_SkvProbe, C_, c_SkvLower, C_SkvText = {}, {}, {}, 'text' "
         "SKV_PROBE_META = {} C_SkvMeta = setmetatable({}, SKV_PROBE_META) "
         "SKV_PROBE_OWN = getmetatable(C_SKV) rawset(_G, 7, {}) return 'ok'",
         "ok"},
    });
    world.apply_documented_stubs();
    expect_cases({
        {"return tostring(getmetatable(C_SkvProbe) ~= nil) .. ' ' .. tostring(getmetatable(C_) ~= nil)", "true true"},
        {"return tostring(getmetatable(c_SkvLower)) .. ' ' .. C_SkvText", "nil text"},
        {"return tostring(getmetatable(C_SkvMeta) == SKV_PROBE_META)", "true"},
        {"return tostring(getmetatable(C_SKV) == SKV_PROBE_OWN) .. ' ' .. tostring(getmetatable(rawget(_G, 7)))",
         "true nil"},
    });
}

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
