// The base of the game's interface that every session has before any addon
// loads, as the stand-in for Blizzard's UI gives it: the data tables, colour
// objects, mixins and frames of the shared and frame code. Each case is a tiny
// addon of our own that uses them the way real addons do at load, and fails
// its own load when one is missing or has the wrong shape.

#include <gtest/gtest.h>

#include "bootstrap_test_support.h"
#include "skv/core/world_state.h"
#include "skv/lua/load/addon_load.h"

namespace skv::lua {
namespace {

constexpr const char* kHelpers = R"(
local function eq(actual, expected, what)
  if actual ~= expected then
    error((what or "value") .. ": expected " .. tostring(expected) .. ", got " .. tostring(actual), 2)
  end
end
local function joined(...)
  local parts = {}
  for i = 1, select("#", ...) do parts[i] = tostring((select(i, ...))) end
  return table.concat(parts, ",")
end
)";

// Tables of Blizzard's literals, read as addons read them.
constexpr const char* kReadDataTables = R"(
local epic = BAG_ITEM_QUALITY_COLORS[Enum.ItemQuality.Epic]
assert(epic and epic.GetRGB and epic:GenerateHexColor() == ITEM_QUALITY_COLORS[4].color:GenerateHexColor(),
  "bag quality colours are the item quality colour objects")
assert(BAG_ITEM_QUALITY_COLORS[8] == BAG_ITEM_QUALITY_COLORS[7], "the token shares the heirloom's colour")
assert(DebuffTypeColor.Magic.b == 1 and DebuffTypeColor.Poison.g == 0.6, "debuff colours")
assert(DebuffTypeColor[""] == DebuffTypeColor.none, "an aura without a type takes the none colour")
assert(PowerBarColor[0] == PowerBarColor.MANA and PowerBarColor.MANA.b == 1, "power colours by token and by type")
assert(PowerBarColor.PAIN.r == 1 and PowerBarColor.PAIN.g == 156 / 255, "a colour written as a quotient")
local left, right, top, bottom = unpack(CLASS_ICON_TCOORDS.MAGE)
assert(left == 0.25 and right == 0.49609375 and top == 0 and bottom == 0.25, "class icon coordinates")
assert(type(SOUNDKIT.IG_MAINMENU_OPEN) == "number" and SOUNDKIT.LOOT_WINDOW_COIN_SOUND == 120, "sound kits")
assert(SECONDS_PER_DAY == 86400, "a constant written as a product of constants")
assert(BNET_CLIENT_WOW == "WoW" and TextureKitConstants.UseAtlasSize == true)
assert(type(UISpecialFrames) == "table" and type(ChatTypeInfo.SYSTEM) == "table")
)";

// Colours, markup, time and vectors, used at load.
constexpr const char* kUseUtilities = R"(
assert(WrapTextInColorCode("x", "ff00ff00") == "|cff00ff00x|r")
local color = CreateColorFromHexString("80ff0000")
assert(color.r == 1 and color.g == 0 and math.abs(color.a - 128 / 255) < 1e-9, "AARRGGBB")
assert(CreateColorFromHexString("red") == nil)
local r, g, b, hex = GetClassColor("MAGE")
assert(r == RAID_CLASS_COLORS.MAGE.r and hex == RAID_CLASS_COLORS.MAGE.colorStr)
for _, class in ipairs({ "WARRIOR", "PALADIN", "HUNTER", "ROGUE", "PRIEST", "DEATHKNIGHT", "SHAMAN", "MAGE",
                         "WARLOCK", "MONK", "DRUID", "DEMONHUNTER", "EVOKER" }) do
  assert(RAID_CLASS_COLORS[class] and #RAID_CLASS_COLORS[class].colorStr == 8, class)
end
assert(select(4, GetClassColor("NOBODY")) == "ffffffff")
assert(CreateAtlasMarkup("raidicon", 16, 14) == "|A:raidicon:14:16|a")
assert(CreateTextureMarkup("Interface\\X", 64, 32, 16, 16, 0, 0.5, 0, 1) == "|TInterface\\X:16:16:0:0:64:32:0:32:0:32|t")
assert(joined(GetTexCoordsByGrid(2, 1, 256, 256, 64, 64)) == "0.25,0.5,0,0.25")
local formatter = CreateFromMixins(SecondsFormatterMixin)
formatter:Init(0, SecondsFormatter.Abbreviation.OneLetter)
formatter:SetMinInterval(SecondsFormatter.Interval.Minutes)
eq(formatter:GetMinInterval(), SecondsFormatter.Interval.Minutes, "intervals count from 1")
assert(type(formatter:Format(3725)) == "string")
local unit, value = SecondsToTimeAbbrev(7200)
eq(value, 2, "the number of hours")
assert(unit:find("%d", 1, true))
local v = CreateVector2D(3, 4)
eq(v:GetLength(), 5)
v:Normalize()
assert(math.abs(v.x - 0.6) < 1e-9 and v:Clone():IsEqualTo(v))
eq(CreateVector3D(1, 0, 0):Cross(CreateVector3D(0, 1, 0)).z, 1, "cross product")
local link = LinkUtil.FormatLink("item", "[Thing]", 19019, 0)
assert(link == "|Hitem:19019:0|h[Thing]|h" and LinkUtil.IsLinkType(link, "item"))
assert(select(2, LinkUtil.ExtractLink("a " .. link .. " b")) == "[Thing]")
local anchor = AnchorUtil.CreateAnchor("TOPLEFT", UIParent, "TOPLEFT", 5, -5)
local f = CreateFrame("Frame", nil, UIParent)
anchor:SetPoint(f, true)
eq(select(4, f:GetPoint(1)), 5, "the anchor's offset")
assert(getglobal("UIParent") == UIParent and type(nop) == "function")
TooltipDataProcessor.AddTooltipPostCall(Enum.TooltipDataType and Enum.TooltipDataType.Item or 0, function() end)
TooltipDataProcessor.AddTooltipPostCall(TooltipDataProcessor.AllTypes, function() end)
)";

// The frames addons anchor to, hook and register with.
constexpr const char* kUseSessionFrames = R"(
assert(AddonCompartmentFrame:GetParent() == MinimapCluster, "the compartment sits on the minimap")
AddonCompartmentFrame:RegisterAddon({ text = "Tiny", icon = "Interface\\Icons\\INV_Misc_QuestionMark" })
eq(#AddonCompartmentFrame.registeredAddons, 1)
AddonCompartmentFrame:UnregisterAddon("Tiny")
eq(#AddonCompartmentFrame.registeredAddons, 0)
assert(not WorldMapFrame:IsShown(), "the map opens only when asked")
WorldMapFrame:HookScript("OnShow", function() end)
local provider = CreateFromMixins(MapCanvasDataProviderMixin)
WorldMapFrame:AddDataProvider(provider)
assert(provider:GetMap() == WorldMapFrame and WorldMapFrame:GetCanvas():GetParent() == WorldMapFrame.ScrollContainer)
TimerTracker:UnregisterEvent("START_PLAYER_COUNTDOWN")
assert(RolePollPopup:GetParent() == UIParent and not RolePollPopup:IsShown())
assert(ObjectiveTrackerFrame:GetObjectType() == "Frame" and FriendsFrame and LootFrame and MailFrame)
assert(UIErrorsFrame:GetObjectType() == "MessageFrame")
assert(ChatFrame1 == DEFAULT_CHAT_FRAME, "the chat frames stay the world's own")
ToggleBackpack()
assert(ContainerFrame1:IsShown(), "the backpack opens")
CloseAllBags()
assert(not ContainerFrame1:IsShown())
GameTooltip:SetOwner(UIParent, "ANCHOR_NONE")
GameTooltip_SetTitle(GameTooltip, "Title")
GameTooltip_AddErrorLine(GameTooltip, "Broken")
eq(GameTooltip:NumLines(), 2, "a title and one line")
local filter = function() return false end
ChatFrame_AddMessageEventFilter("CHAT_MSG_SAY", filter)
ChatFrame_AddMessageEventFilter("CHAT_MSG_SAY", filter)
eq(#ChatFrame_GetMessageEventFilters("CHAT_MSG_SAY"), 1, "a filter is added once")
ChatFrame_RemoveMessageEventFilter("CHAT_MSG_SAY", filter)
eq(ChatFrame_GetMessageEventFilters("CHAT_MSG_SAY"), nil)
local location = ItemLocation:CreateFromBagAndSlot(0, 1)
assert(location:IsBagAndSlot() and not location:IsEquipmentSlot())
assert(Item:CreateFromItemID(19019):GetItemID() == 19019 and Spell:CreateFromSpellID(8936):GetSpellID() == 8936)
local fading = CreateFrame("Frame", nil, UIParent)
UIFrameFadeOut(fading, 0, 1, 0.25)
assert(UIFrameIsFading(fading))
)";

// The legacy dropdown as options panels build it at load.
constexpr const char* kBuildLegacyDropDown = R"(
local dropdown = CreateFrame("Frame", "TinyDropDown", UIParent, "UIDropDownMenuTemplate")
assert(TinyDropDownText and TinyDropDownButton and dropdown.Middle, "the template's named parts")
local levels = {}
UIDropDownMenu_Initialize(dropdown, function(self, level)
  levels[#levels + 1] = level
  for i, name in ipairs({ "One", "Two", "Three" }) do
    local info = UIDropDownMenu_CreateInfo()
    info.text, info.value = name, i
    info.func = function() UIDropDownMenu_SetSelectedValue(self, i) end
    UIDropDownMenu_AddButton(info, level)
  end
end)
UIDropDownMenu_SetWidth(dropdown, 120)
UIDropDownMenu_SetSelectedValue(dropdown, 2)
eq(UIDropDownMenu_GetText(dropdown), "Two", "the selected button names the dropdown")
eq(UIDropDownMenu_GetSelectedValue(dropdown), 2)
ToggleDropDownMenu(1, nil, dropdown)
assert(DropDownList1:IsShown() and UIDropDownMenu_GetCurrentDropDown() == dropdown, "the menu opens")
CloseDropDownMenus()
assert(not DropDownList1:IsShown() and UIDROPDOWNMENU_OPEN_MENU == nil)
UIDropDownMenu_DisableDropDown(dropdown)
assert(not UIDropDownMenu_IsEnabled(dropdown) and not TinyDropDownButton:IsEnabled())
eq(levels[1], 1, "initialize runs for the first level")
)";

class BootstrapBaseUi : public ::testing::Test {
protected:
    World world{std::string(bootstrap_source())};

    std::vector<std::string> load_addon(const std::string& name, const std::string& code) {
        auto context = begin_addon_load(world, name);
        if (!context) return context.error();
        run_addon_lua_file(world, *context, name + "/" + name + ".lua", code);
        return finish_addon_load(world, std::move(*context));
    }

    // Loads an addon that reads the expression and refuses any value whose
    // widget type (or Lua type, for what is no widget) isn't the one given.
    void expect_kind(const char* expression, const char* kind) {
        const std::string code = std::string("local value = ") + expression + "\n" +
                                 "local kind = type(value) == \"table\" and type(value.GetObjectType) == \"function\"\n" +
                                 "  and value:GetObjectType() or type(value)\n" +
                                 "if kind ~= \"" + kind + "\" then error(\"got \" .. kind, 0) end\n";
        EXPECT_EQ(load_addon("Tiny", code), std::vector<std::string>{}) << expression;
    }
};

TEST_F(BootstrapBaseUi, DataTablesOfTheBaseHaveBlizzardsValues) {
    EXPECT_EQ(load_addon("Tiny", kReadDataTables), std::vector<std::string>{});
}

TEST_F(BootstrapBaseUi, ColourMarkupTimeAndVectorUtilitiesServeAddonsAtLoad) {
    EXPECT_EQ(load_addon("Tiny", std::string(kHelpers) + kUseUtilities), std::vector<std::string>{});
}

TEST_F(BootstrapBaseUi, SessionFramesExistForAddonsToAnchorHookAndRegisterWith) {
    EXPECT_EQ(load_addon("Tiny", std::string(kHelpers) + kUseSessionFrames), std::vector<std::string>{});
}

TEST_F(BootstrapBaseUi, LegacyDropDownKeepsItsSelectionLabelAndMenuState) {
    EXPECT_EQ(load_addon("Tiny", std::string(kHelpers) + kBuildLegacyDropDown), std::vector<std::string>{});
}

// What the rest of the start-up set defines, read the way addons read it
// (each name is made at its first read).
TEST_F(BootstrapBaseUi, StartUpSetNamesAreThereWhenBlizzardsUiIsOff) {
    struct Case {
        const char* expression;
        const char* type;
    };
    const Case cases[] = {
        {"FrameUtil.RegisterFrameForEvents", "function"},
        {"MapUtil.GetMapParentInfo", "function"},
        {"CommunitiesUtil", "table"},
        {"CurrencyContainerUtil", "table"},
        {"GridLayoutUtil.CreateStandardGridLayout", "function"},
        {"LOCALIZED_CLASS_NAMES_MALE", "table"},
        {"FACTION_BAR_COLORS", "table"},
        {"MAX_CLASSES", "number"},
        {"BACKPACK_CONTAINER", "number"},
        {"COMBATLOG_FILTER_ME", "number"},
        {"CharacterReagentBag0Slot:GetObjectType()", "string"},
        {"MainMenuBarVehicleLeaveButton:GetParent() == MainMenuBar", "boolean"},
        {"TalkingHeadFrame", "table"},
        {"QuestDetailScrollChildFrame:GetParent()", "table"},
        {"ActionButton1Cooldown:GetParent() == ActionButton1 or nil", "boolean"},
        {"GlobalFXDialogModelScene", "table"},
        {"WorldMapFrame.pinPools", "table"},
        {"QueueStatusButton.UpdatePosition", "function"},
        {"UIParentBottomManagedFrameContainer.showingFrames", "table"},
        {"StatusTrackingBarManager.MainStatusTrackingBarContainer == MainStatusTrackingBarContainer or nil",
         "boolean"},
        {"MirrorTimerContainer.mirrorTimers", "table"},
        {"UpdateMicroButtons", "function"},
        {"Mixin({}, QueueStatusButtonMixin).UpdatePosition", "function"},
        {"DefaultCompactUnitFrameSetup", "function"},
        {"StaticPopup1:GetObjectType()", "string"},
        {"select(2, C_AddOns.IsAddOnLoaded('Blizzard_Communities')) or nil", "boolean"},
        {"C_AddOns.IsAddOnLoaded('Blizzard_ClassTrial') or nil", "boolean"},
        // The load-on-demand addons the set depends on load with it.
        {"C_AddOns.IsAddOnLoaded('Blizzard_MapCanvas') or nil", "boolean"},
        {"GameFontNormalMed2:GetObjectType()", "string"},
        // A value its code gives methods is a table, though a stub made it.
        {"AreaPOIPinMixin.OnAcquired", "function"},
        // The world's chat frames stay its own.
        {"ChatFrame1 == DEFAULT_CHAT_FRAME or nil", "boolean"},
        {"rawget(_G, 'ChatFrame9')", "nil"},
    };
    for (const Case& c : cases) {
        const std::string code = std::string("local value = ") + c.expression + "\n" +
                                 "if type(value) ~= \"" + c.type + "\" then error(\"got \" .. type(value), 0) end\n";
        EXPECT_EQ(load_addon("Tiny", code), std::vector<std::string>{}) << c.expression;
    }
}

// The five addon globals are C_AddOns's functions themselves, so they give
// the start-up set's answers too, with or without an install's API
// documentation.
constexpr const char* kAddonGlobalsAreCAddOns = R"(
for _, name in ipairs({ "GetNumAddOns", "GetAddOnInfo", "IsAddOnLoaded", "GetAddOnMetadata", "LoadAddOn" }) do
  assert(rawequal(_G[name], C_AddOns[name]), name .. " is not C_AddOns." .. name)
end
local loaded, finished = IsAddOnLoaded("Blizzard_ChatFrame")
local expectedLoaded, expectedFinished = C_AddOns.IsAddOnLoaded("Blizzard_ChatFrame")
assert(expectedLoaded == true and expectedFinished == true, "the start-up set loads Blizzard_ChatFrame")
assert(loaded == expectedLoaded and finished == expectedFinished, "IsAddOnLoaded answers as C_AddOns does")
)";

TEST_F(BootstrapBaseUi, AddonGlobalsAreTheCAddOnsFunctionsWithoutAnInstall) {
    EXPECT_EQ(load_addon("Tiny", kAddonGlobalsAreCAddOns), std::vector<std::string>{});
}

TEST_F(BootstrapBaseUi, AddonGlobalsAreTheCAddOnsFunctionsWithAnInstallsDocumentation) {
    std::vector<DocumentedFunction> documented;
    for (const char* name : {"GetNumAddOns", "GetAddOnInfo", "IsAddOnLoaded", "GetAddOnMetadata", "LoadAddOn"}) {
        documented.push_back(DocumentedFunction{name, {"nil"}, std::string("C_AddOns")});
    }
    world.install_api_documentation(documented);
    EXPECT_EQ(load_addon("Tiny", kAddonGlobalsAreCAddOns), std::vector<std::string>{});
}

// A carried frame is built from its XML: its keyed and named parts at every
// depth, regions as much as frames, the templates they inherit, the
// functions of the mixins it names (those its code defines inside a block
// too), the parts a template makes by `$parent` name, and the pieces the
// nine-slice layouts lay out. Each case names what it reads and the object
// type (or Lua type) it must be.
// A carried part of a frame the world makes itself finds what its XML
// anchors to on that frame: building it warns of nothing.
TEST_F(BootstrapBaseUi, CarriedPartsOfTheWorldsOwnFramesFindTheirAnchors) {
    world.take_pending_log_records();
    EXPECT_EQ(load_addon("Tiny", "assert(GameTimeFrame and MinimapCluster.BorderTop)"), std::vector<std::string>{});
    for (const auto& record : world.take_pending_log_records()) {
        EXPECT_NE(record.category.kind(), DevLogCategory::Kind::UiDefinitionWarning) << record.message;
    }
}

TEST_F(BootstrapBaseUi, CarriedFramesHaveWhatTheirXmlDeclaresAtEveryDepth) {
    struct Case {
        const char* expression;
        const char* kind;
    };
    const Case cases[] = {
        {"ColorPickerFrame.Content.ColorPicker", "ColorSelect"},
        {"ColorPickerFrame.Footer.CancelButton", "Button"},
        {"WorldMapFrame.BlackoutFrame.Blackout", "Texture"},
        {"QuestLogPopupDetailFrame.ScrollFrame.ScrollChild", "Frame"},
        {"CommunitiesFrameInset.Bg", "Texture"},
        {"ZoneAbilityFrame.Style", "Texture"},
        {"TalkingHeadFrame.BackgroundFrame.TextBackground", "Texture"},
        {"SettingsPanel.Bg", "Frame"},
        {"PetBattleFrame.ActiveAlly.Border", "Texture"},
        {"PetBattleFrameXPBarLeft", "Texture"},
        {"ColorPickerFrameText", "FontString"},
        {"ScriptErrorsFrameDialogBG", "Texture"},
        {"(function() CreateFrame('GameTooltip', 'MyTip', UIParent, 'GameTooltipTemplate') return MyTipTextLeft1 end)()",
         "FontString"},
        {"GameTooltip.shoppingTooltips[2]", "GameTooltip"},
        {"ActionBarButtonEventsFrame.RegisterFrame", "function"},
        {"ScriptErrorsFrame.UpdateButtons", "function"},
        {"Menu.GetManager", "function"},
        {"(function() local f = CreateFrame('Frame', nil, UIParent) "
         "NineSliceUtil.ApplyLayout(f, NineSliceLayouts.UniqueCornersLayout, 'Kit') return f.Center end)()",
         "Texture"},
    };
    for (const Case& c : cases) expect_kind(c.expression, c.kind);
}

// Carried names are made at their first read, after addons ran: an addon
// that takes the global loadstring away doesn't take them with it.
TEST_F(BootstrapBaseUi, CarriedNamesAreMadeWithTheBootstrapsOwnFunctions) {
    EXPECT_EQ(load_addon("Tiny", R"(
loadstring = nil
assert(type(FACTION_BAR_COLORS) == "table", "a value written as literals")
assert(type(AreaPOIPinMixin) == "table", "a value of an expression")
local button = CreateFrame("CheckButton", "TinyPetButton", UIParent, "PetActionButtonTemplate")
assert(button.icon and button.icon == TinyPetButtonIcon, "a template")
)"),
              std::vector<std::string>{});
}

// What the game's always-loaded code gives the frames and services addons
// use, without Blizzard's UI: the text overlay of an action button hands
// it its hot key and count, a backdrop is made of its nine pieces, and the
// event registry, the pools, the tooltip's aura setters, the Edit Mode
// manager, the minimap's tracking button and the alert frame are there.
TEST_F(BootstrapBaseUi, StandInPiecesThatUiAddonsReadAreThere) {
    struct Case {
        const char* expression;
        const char* kind;
    };
    const Case cases[] = {
        {"CreateFrame('CheckButton', 'TinyActionButton', UIParent, 'ActionButtonTemplate').HotKey", "FontString"},
        {"TinyActionButton.Count == TinyActionButtonCount and TinyActionButton.Count or nil", "FontString"},
        {"TinyActionButton.HotKey == TinyActionButton.TextOverlayContainer.HotKey and TinyActionButtonHotKey or nil",
         "FontString"},
        {"CreateFrame('CheckButton', 'TinyPetButton', UIParent, 'PetActionButtonTemplate').HotKey", "FontString"},
        {"(function() local f = CreateFrame('Frame', nil, UIParent, 'BackdropTemplate') "
         "f:SetBackdrop({ bgFile = 'Interface\\\\Buttons\\\\WHITE8X8', edgeFile = 'Interface\\\\Buttons\\\\WHITE8X8', "
         "edgeSize = 1 }) TINY_BACKDROP = f return f.Center end)()",
         "Texture"},
        {"TINY_BACKDROP.TopLeftCorner", "Texture"},
        {"TINY_BACKDROP.BottomRightCorner", "Texture"},
        {"TINY_BACKDROP.LeftEdge", "Texture"},
        {"TINY_BACKDROP.TopEdge", "Texture"},
        {"EventRegistry.RegisterFrameEventAndCallback", "function"},
        {"EventRegistry.RegisterFrameEventAndCallbackWithHandle", "function"},
        {"CreateUnsecuredRegionPoolInstance('TinyPin')", "table"},
        {"CreateUnsecuredFramePool('Frame', UIParent):Acquire()", "Frame"},
        {"CreateUnsecuredTexturePool(UIParent, 'ARTWORK'):Acquire()", "Texture"},
        {"GameTooltip.SetUnitBuff", "function"},
        {"GameTooltip.SetUnitDebuff", "function"},
        {"GameTooltip.SetUnitAura", "function"},
        {"EditModeManagerFrame:IsEventRegistered('EDIT_MODE_LAYOUTS_UPDATED')", "boolean"},
        {"MinimapCluster.Tracking.Button", "Button"},
        {"MinimapCluster.Tracking.Background", "Texture"},
        {"AlertFrame.alertFrameSubSystems", "table"},
    };
    for (const Case& c : cases) expect_kind(c.expression, c.kind);
}

// The stand-ins behave as the game's: frame events reach the registry's
// callbacks while one counts on them, a pool keeps to its capacity and
// hands released objects out again, the backdrop's pieces take its files
// and stay hidden (the game screen draws the backdrop itself), and the
// tooltip's buff and debuff setters count each kind of aura apart.
TEST_F(BootstrapBaseUi, StandInServicesBehaveAsTheGamesDo) {
    EXPECT_EQ(load_addon("Tiny", R"(
local function eq(actual, expected, what)
  if actual ~= expected then error(what .. ": expected " .. tostring(expected) .. ", got " .. tostring(actual), 2) end
end
local owner, calls = {}, {}
local handle = EventRegistry:RegisterFrameEventAndCallbackWithHandle("PLAYER_ENTERING_WORLD", function(self, ...)
  calls[#calls + 1] = (self == owner) and select("#", ...) or -1
end, owner)
__SKV_FireEvent("PLAYER_ENTERING_WORLD", false, true)
eq(calls[1], 2, "the callback gets its owner and the event's arguments")
handle:Unregister()
__SKV_FireEvent("PLAYER_ENTERING_WORLD", false, true)
eq(#calls, 1, "an unregistered callback")
eq(EventRegistry.frameEventFrame:IsEventRegistered("PLAYER_ENTERING_WORLD"), false, "the event with no callback left")

local pool = CreateUnsecuredRegionPoolInstance("TinyPin", function() return CreateFrame("Frame") end, nil, 1)
eq(pool:GetTemplate(), "TinyPin", "the pool's template")
local first = pool:Acquire()
eq(first:IsShown(), false, "a new object is reset")
eq(pool:Acquire(), nil, "a full pool")
pool:Release(first)
eq(pool:Acquire(), first, "a released object again")

local frame = CreateFrame("Frame", nil, UIParent, "BackdropTemplate")
frame:SetBackdrop({ bgFile = "Interface\\Tooltips\\UI-Tooltip-Background", edgeFile = "Interface\\Tooltips\\UI-Tooltip-Border" })
eq(frame.Center:GetTexture(), "Interface\\Tooltips\\UI-Tooltip-Background", "the centre's file")
eq(frame.RightEdge:GetTexture(), "Interface\\Tooltips\\UI-Tooltip-Border", "an edge's file")
eq(frame.TopRightCorner:GetWidth(), 39, "a corner without an edge size")
eq(frame.Center:IsShown(), false, "the centre is drawn from the description")
local center = frame.Center
frame:SetBackdrop(nil)
eq(center:GetTexture(), nil, "a cleared backdrop's centre")
frame:SetBackdrop({ bgFile = "A", edgeFile = "B", edgeSize = 1 })
eq(frame.Center, center, "the pieces are made once")
eq(frame.BottomLeftCorner:GetHeight(), 1, "a corner of the edge size")

local function aura(id, name, helpful) return { spellId = id, name = name, isHelpful = helpful, isHarmful = not helpful } end
__SKV_WORLD_STATE.playerAuras = { aura(9001, "Tiny Shield", true), aura(9002, "Tiny Curse", false),
                                  aura(9003, "Tiny Blessing", true) }
GameTooltip:SetOwner(UIParent)
GameTooltip:SetUnitBuff("player", 2)
eq(GameTooltipTextLeft1:GetText(), "Tiny Blessing", "the second buff")
GameTooltip:SetUnitDebuff("player", 1)
eq(GameTooltipTextLeft1:GetText(), "Tiny Curse", "the first debuff")
)"),
              std::vector<std::string>{});
}

// The nine-slice layouts the set-up merges into the world's own are 22 KB
// of literals: a reloaded state finds their compile in the chunk cache, as
// it finds the bootstrap's, rather than compiling them again.
TEST(BootstrapBaseUiSetUp, AReloadedStateFindsTheCarriedLayoutsCompiled) {
    World world{std::string(bootstrap_source())};
    const std::uint64_t hits = world.chunk_cache().stats().hits;
    world.hot_reload_vm(EngineWorldState{});
    EXPECT_GE(world.chunk_cache().stats().hits - hits, 2u);
    EXPECT_EQ(testing::run_lua(world, "assert(NineSliceLayouts.SimplePanelTemplate.TopLeftCorner, 'a carried layout') "
                                      "assert(NineSliceLayouts.UniqueCornersLayout, 'a layout of the world') "
                                      "return 'ok'"),
              "ok");
}

}  // namespace
}  // namespace skv::lua
