#include <gtest/gtest.h>

#include "bootstrap_case_support.h"

namespace skv::lua {
namespace {

class BootstrapAuras : public testing::BootstrapCases {
protected:
    void SetUp() override {
        BootstrapCases::SetUp();
        ASSERT_EQ(check(R"lua(
          local function aura(id, name, helpful, slot)
            return { spellId = id, name = name, isHelpful = helpful, isHarmful = not helpful, auraInstanceID = slot,
                     applications = 0, duration = 0, expirationTime = 0 }
          end
          __SKV_WORLD_STATE.playerName = "Me"
          __SKV_WORLD_STATE.playerAuras = { aura(9001, "Typed Shield", true, 1), aura(9002, "Typed Curse", false, 2),
                                            aura(9003, "Typed Blessing", true, 3) }
          EVENTS = {}
          for _, event in ipairs({ "SPELL_DATA_LOAD_RESULT", "AURA_DATA_PROVIDER_SWITCH" }) do
            __SKV_RegisterEventCallback(event, function(...) EVENTS[#EVENTS + 1] = joined(...) end)
          end
        )lua"),
                  "ok");
    }
};

TEST_F(BootstrapAuras, SlotsSelectHelpfulOrHarmfulAurasInListOrder) {
    EXPECT_EQ(check(R"lua(
      eq(joined(C_UnitAuras.GetAuraSlots("player", "HELPFUL")), "nil,1,3")
      eq(joined(C_UnitAuras.GetAuraSlots("player")), "nil,1,3")
      eq(joined(C_UnitAuras.GetAuraSlots("player", "harmful")), "nil,2")
      eq(joined(C_UnitAuras.GetAuraSlots("player", "HELPFUL", 1)), "1,1")
      eq(joined(C_UnitAuras.GetAuraSlots("player", "HELPFUL", 1, 1)), "nil,3")
      eq(joined(C_UnitAuras.GetAuraSlots("player", "HELPFUL", 5, 3)), "nil")
      eq(joined(C_UnitAuras.GetAuraSlots("player", "HELPFUL", 0)), "0")
      eq(warnCount(), 0)
      -- Words a typed aura cannot answer are reported when there are slots to filter.
      eq(joined(C_UnitAuras.GetAuraSlots("player", "HELPFUL|PLAYER CANCELABLE")), "nil")
      eq(lastWarn(), "C_UnitAuras.GetAuraSlots(player, HELPFUL|PLAYER CANCELABLE) -> no slots (a typed aura doesn't say PLAYER, CANCELABLE)")
      eq(joined(C_UnitAuras.GetAuraSlots("party1", "HELPFUL PLAYER")), "nil")
      eq(joined(C_UnitAuras.GetAuraSlots("target", "HELPFUL PLAYER")), "nil")
      eq(warnCount(), 1)
    )lua"),
              "ok");
}

TEST_F(BootstrapAuras, AuraDataIgnoresTheFilterAndSharesTheWorldTables) {
    EXPECT_EQ(check(R"lua(
      eq(C_UnitAuras.GetAuraDataByIndex("player", 2, "HELPFUL").name, "Typed Curse")
      eq(C_UnitAuras.GetAuraDataBySlot("player", 3), C_UnitAuras.GetAuraDataByAuraInstanceID("player", 3))
      eq(C_UnitAuras.GetAuraDataBySlot("player", 3), __SKV_WORLD_STATE.playerAuras[3])
      eq(C_UnitAuras.GetAuraDataByIndex("target", 1), nil)
      __SKV_WORLD_STATE.targetName = "Dummy"
      __SKV_WORLD_STATE.targetAuras = { { spellId = 7, name = "Target Aura", isHelpful = false } }
      eq(C_UnitAuras.GetAuraDataByIndex("target", 1).name, "Target Aura")
      local first = C_UnitAuras.AddPrivateAuraAnchor({ unitToken = "player" })
      local second = C_UnitAuras.AddPrivateAuraAnchor({ unitToken = "target" })
      C_UnitAuras.RemovePrivateAuraAnchor(first)
      eq(C_UnitAuras.AddPrivateAuraAnchor({}), 3) eq(second, 2)
      eq(__SKV_PRIVATE_AURA_ANCHORS[first], nil) eq(__SKV_PRIVATE_AURA_ANCHORS[2].unitToken, "target")
      C_UnitAuras.SwitchAuraDataProvider() C_UnitAuras.ResetAuraDataProvider()
      eq(table.concat(EVENTS, ";"), "AURA_DATA_PROVIDER_SWITCH,false;AURA_DATA_PROVIDER_SWITCH,true")
      __SKV_WORLD_STATE.playerRace = "Worgen"
      eq(C_UnitAuras.WantsAlteredForm("player"), false) eq(warnCount(), 1)
      __SKV_WORLD_STATE.playerRace = "Human"
      eq(C_UnitAuras.WantsAlteredForm("player"), false) eq(warnCount(), 1)
    )lua"),
              "ok");
}

TEST_F(BootstrapAuras, TypedAuraSpellsFillTheInstallsGaps) {
    EXPECT_EQ(check(R"lua(
      eq(C_Spell.GetSpellName(9002), "Typed Curse") eq(C_Spell.GetSpellName("Typed Curse"), "Typed Curse")
      eq(C_Spell.DoesSpellExist("Nothing"), false)
      local info = C_Spell.GetSpellInfo(9001)
      eq(info.name, "Typed Shield") eq(info.iconID, 134400) eq(info.castTime, 0) eq(info.maxRange, 0)
      eq(info.spellID, 9001)
      eq(lastWarn(), "C_Spell.GetSpellInfo(9001) -> the spell's info (no icon in the install: the question mark; no cast time in the install: 0; no range in the install: 0)")
      eq(joined(C_Spell.GetSpellTexture(9001)), "134400,134400")
      eq(C_Spell.GetSpellInfo(12345), nil)
      eq(C_Spell.GetSpellCooldown(1).isEnabled, true)
      -- Without the install's spell names an unknown spell is reported as not loaded.
      eq(C_Spell.IsSpellDataCached(12345), false)
      eq(lastWarn(), "C_Spell.IsSpellDataCached(12345) -> false (the install's spell names aren't loaded)")
      C_Spell.RequestLoadSpellData(12345)
      eq(lastWarn(), "C_Spell.RequestLoadSpellData(12345) -> nothing (the install's spell names aren't loaded, so no SPELL_DATA_LOAD_RESULT)")
      C_Spell.RequestLoadSpellData("Typed Blessing")
      __SKV_TickSimulation(0.016)
      eq(table.concat(EVENTS, ";"), "SPELL_DATA_LOAD_RESULT,9003,true")
    )lua"),
              "ok");
}

TEST_F(BootstrapAuras, InstallSpellsReportOnlyTheirGaps) {
    Db2GameCatalog catalog;
    catalog.spell_names[100] = "Charge";
    catalog.spell_names[200] = "Heal";
    catalog.spell_misc[100] = SpellMiscInfo{.icon = 132337, .cast_time_index = 1, .range_index = 2};
    catalog.spell_misc[200] = SpellMiscInfo{.icon = 135907, .cast_time_index = 3, .range_index = 4};
    catalog.spell_cast_times[1] = 0;
    catalog.spell_cast_times[3] = 2500;
    catalog.spell_ranges[2] = SpellRangeInfo{.enemy_range = {8.0f, 25.0f}, .friendly_range = {8.0f, 25.0f}};
    catalog.spell_ranges[4] = SpellRangeInfo{.enemy_range = {0.0f, 5.0f}, .friendly_range = {0.0f, 40.0f}};
    install(catalog);
    EXPECT_EQ(check(R"lua(
      local info = C_Spell.GetSpellInfo("100")
      eq(info.iconID, 132337) eq(info.minRange, 8) eq(info.maxRange, 25) eq(warnCount(), 0)
      info = C_Spell.GetSpellInfo(200)
      eq(info.castTime, 2500) eq(info.maxRange, 5)
      eq(lastWarn(), "C_Spell.GetSpellInfo(200) -> the spell's info (its enemy and friendly ranges differ: the enemy one)")
      eq(C_Spell.IsSpellDataCached(999), false) eq(warnCount(), 1)
      C_Spell.RequestLoadSpellData("Unknown Name")
      eq(lastWarn(), "C_Spell.RequestLoadSpellData(Unknown Name) -> nothing (no spell SKV knows has that name, so there's no ID to answer with)")
      C_Spell.RequestLoadSpellData(999)
      __SKV_TickSimulation(0.016)
      eq(table.concat(EVENTS, ";"), "SPELL_DATA_LOAD_RESULT,999,false")
      eq(C_Spell.GetSpellLossOfControlCooldownInfo(100).isActive, false)
      eq(C_Spell.GetSpellLossOfControlCooldownInfo(999), nil) eq(warnCount(), 2)
    )lua"),
              "ok");
}

TEST_F(BootstrapAuras, TooltipsCarryTheNameLineOnly) {
    Db2GameCatalog catalog;
    catalog.items[19019] = ItemInfo{.id = 19019, .name = "Thunderfury", .quality = 5};
    catalog.spell_names[100] = "Charge";
    install(catalog);
    EXPECT_EQ(check(R"lua(
      rawset(Enum, "TooltipDataType", { Item = 0, Spell = 1 })
      rawset(Enum, "TooltipDataLineType", { ItemName = 31, SpellName = 32 })
      local data = C_TooltipInfo.GetItemByID(19019)
      eq(data.type, 0) eq(data.id, 19019) eq(data.hyperlink, "|cffff8000|Hitem:19019|h[Thunderfury]|h|r")
      eq(#data.lines, 1) eq(data.lines[1].type, 31) eq(data.lines[1].leftText, "Thunderfury")
      eq(data.lines[1].leftColor.r, 1) eq(data.lines[1].leftColor.g, 128 / 255) eq(data.lines[1].leftColor.b, 0)
      eq(lastWarn(), "C_TooltipInfo.GetItemByID(19019) -> the item's name line only (its other lines aren't simulated)")
      eq(C_TooltipInfo.GetItemByID(5), nil)
      eq(lastWarn(), "C_TooltipInfo.GetItemByID(5) -> nil (SKV doesn't know the item)")
      data = C_TooltipInfo.GetHyperlink("|cff71d5ff|Hspell:9002:0|h[Typed Curse]|h|r")
      eq(data.type, 1) eq(data.lines[1].type, 32) eq(data.lines[1].leftText, "Typed Curse") eq(data.id, 9002)
      eq(C_TooltipInfo.GetSpellByID(100).lines[1].leftText, "Charge")
      eq(C_TooltipInfo.GetHyperlink("item:19019").lines[1].leftText, "Thunderfury")
      eq(C_TooltipInfo.GetSpellByID(77), nil)
      eq(lastWarn(), "C_TooltipInfo.GetSpellByID(77) -> nil (the install has no spell 77)")
      eq(C_TooltipInfo.GetHyperlink("|cff00aa00|Hcurrency:3008|h[Valorstones]|h|r"), nil)
      eq(lastWarn():match("%-> (.*)$"), "nil (SKV has no tooltip for currency links)")
      eq(C_TooltipInfo.GetHyperlink("plain text"), nil)
      eq(lastWarn():match("%-> (.*)$"), "nil (SKV has no tooltip for this kind of links)")
    )lua"),
              "ok");
}

// The getters the world has nothing for answer tooltip data of their kind
// with no lines, never a bare table or nil: Blizzard's tooltip code and
// addons walk the lines. The same with an install's documentation, whose
// default for the undefined structure is an empty table.
constexpr const char* kEmptyTooltipData = R"lua(
  rawset(Enum, "TooltipDataType", { Item = 0, Spell = 1, Unit = 2, Currency = 5, UnitAura = 7, Achievement = 12 })
  local cases = {
    { "GetUnit", 2, "player" }, { "GetUnitBuff", 7, "player", 1 }, { "GetBagItem", 0, 0, 1 },
    { "GetInventoryItem", 0, "player", 16 }, { "GetCurrencyByID", 5, 3008 }, { "GetTalent", 1, 5 },
    { "GetAchievementByID", 12, 6 }, { "GetAction", nil, 1 },
  }
  for _, c in ipairs(cases) do
    local data = C_TooltipInfo[c[1]](unpack(c, 3))
    eq(type(data), "table", c[1])
    eq(data.type, c[2], c[1] .. " type")
    eq(type(data.lines), "table", c[1] .. " lines")
    eq(#data.lines, 0, c[1] .. " line count")
  end
  eq(lastWarn(), "C_TooltipInfo.GetAction(1) -> ({ lines = {} })")
  -- Each answer is a table of its own, so a caller may fill it.
  C_TooltipInfo.GetUnit("player").lines[1] = {}
  eq(#C_TooltipInfo.GetUnit("player").lines, 0)
)lua";

TEST_F(BootstrapAuras, TooltipGettersWithNothingToShowAnswerDataWithoutLines) {
    EXPECT_EQ(check(kEmptyTooltipData), "ok");
}

TEST_F(BootstrapAuras, TooltipGettersAnswerDataWithoutLinesWhereTheInstallDocumentsThem) {
    std::vector<DocumentedFunction> documented;
    for (const char* name : {"GetUnit", "GetUnitBuff", "GetBagItem", "GetInventoryItem", "GetCurrencyByID", "GetTalent",
                             "GetAchievementByID", "GetAction"}) {
        documented.push_back(DocumentedFunction{name, {"{}"}, std::string("C_TooltipInfo")});
    }
    world.install_api_documentation(documented);
    EXPECT_EQ(check(kEmptyTooltipData), "ok");
}

}  // namespace
}  // namespace skv::lua
