// What the game always has before any addon loads: the Lua library aliases,
// the table helpers, the engine globals and the small utilities of the UI's
// shared code. Each case is a tiny addon of our own, loaded as the load
// sequence loads one; it fails its own load when something it uses is missing
// or answers wrongly.

#include <gtest/gtest.h>

#include "bootstrap_test_support.h"
#include "skv/lua/load/addon_load.h"

namespace skv::lua {
namespace {

using testing::run_lua;

// Raises at the first name that isn't the game's library function.
constexpr const char* kCheckAliases = R"(
local aliases = {
  abs = math.abs, ceil = math.ceil, deg = math.deg, exp = math.exp, floor = math.floor, frexp = math.frexp,
  ldexp = math.ldexp, log = math.log, log10 = math.log10, max = math.max, min = math.min, mod = math.fmod,
  rad = math.rad, random = math.random, sqrt = math.sqrt,
  format = string.format, gmatch = string.gmatch, gsub = string.gsub, strbyte = string.byte,
  strchar = string.char, strfind = string.find, strlen = string.len, strlower = string.lower,
  strmatch = string.match, strrep = string.rep, strrev = string.reverse, strsub = string.sub,
  strupper = string.upper,
  foreach = table.foreach, foreachi = table.foreachi, getn = table.getn, sort = table.sort,
  tinsert = table.insert, tremove = table.remove, wipe = table.wipe,
  strjoin = string.join, strsplit = string.split, strtrim = string.trim,
}
for name, fn in pairs(aliases) do
  if _G[name] ~= fn then error(name .. " isn't its library function", 0) end
end
for _, name in ipairs({ "sin", "cos", "tan", "asin", "acos", "atan", "atan2", "fastrandom", "strcmputf8i",
    "strconcat", "strlenutf8", "strsplittable", "tostringall", "tContains", "date", "time", "difftime",
    "gcinfo", "table.removemulti", "bit.band", "bit.bor", "bit.bxor", "bit.bnot", "bit.lshift", "bit.rshift",
    "bit.arshift", "bit.mod" }) do
  local library, field = name:match("^(%a+)%.(%a+)$")
  local value = library and _G[library][field] or _G[name]
  if type(value) ~= "function" then error(name .. " is missing", 0) end
end
local gsub, strconcat = gsub, strconcat
assert(gsub("a-b", "-", "+") == "a+b")
assert(strconcat("a", 1, "b") == "a1b")
assert(deg(math.pi) == 180 and rad(180) == math.pi)
assert(#strsplittable(",", "a,b,c") == 3)
local list = { 1, 2, 3, 4, 5 }
local a, b = table.removemulti(list, 2, 2)
assert(a == 2 and b == 3 and table.concat(list, ",") == "1,4,5")
)";

// The nested table refers to itself, so CopyTable has to remember which source tables it has
// copied: the deep copy's self must be the copy, while the shallow one still shares inner. The
// list is traced step by step: removing "a" takes out 2 entries and leaves "b", appending gives b,
// c, d, and the unique insert of "c" changes nothing, hence "bcd". SafePack must keep the nil in
// the middle, so 3 values come back. The default 5 in the last call is ignored because the key
// already has an entry.
constexpr const char* kUseTableHelpers = R"(
local nested = { inner = { 1, 2 }, name = "x" }
nested.self = nested
local deep, shallow = CopyTable(nested), CopyTable(nested, true)
assert(deep.inner ~= nested.inner and deep.inner[2] == 2 and deep.name == "x")
assert(deep.self == deep, "a table met twice is copied once")
assert(shallow.inner == nested.inner)
assert(tInvert({ "a", "b" }).b == 2)
assert(tIndexOf({ "a", "b" }, "b") == 2 and tIndexOf({}, "b") == nil)
local items = { "a", "b", "a" }
assert(tDeleteItem(items, "a") == 2 and #items == 1)
tAppendAll(items, { "c", "d" })
tInsertUnique(items, "c")
assert(table.concat(items) == "bcd")
assert(tCompare({ 1, { 2 } }, { 1, { 2 } }, 2) and not tCompare({ 1 }, { 1, 2 }))
assert(#tFilter({ 1, 2, 3, 4 }, function(v) return v % 2 == 0 end, true) == 2)
assert(select("#", SafeUnpack(SafePack(1, nil, 3))) == 3)
assert(CountTable({ a = 1, b = 2 }) == 2 and TableIsEmpty({}) and TableHasAnyEntries({ 1 }))
local order = {}
for i, v in ipairs_reverse({ "x", "y" }) do order[#order + 1] = i .. v end
assert(table.concat(order, ",") == "2y,1x")
local byKey = {}
GetOrCreateTableEntry(byKey, "k").x = 1
assert(byKey.k.x == 1 and GetOrCreateTableEntry(byKey, "k", 5).x == 1)
)";

// The flags in mine combine to 0x511, which shares no bit with 0x2, so the second IsA check must
// fail. The walk over the log stops after 10 steps, so a log that never ends fails the assertion
// instead of hanging the test. The edit box gets 6 bytes, since each é takes two; with a limit of
// 4 it keeps a, b and the first é. IsSpellKnown must answer exactly false, as nil would fail the
// comparison.
constexpr const char* kUseEngineGlobals = R"(
local button = CreateFrame("Button")
SetActionUIButton(button, 1, button)
assert(IsSpellKnown(133) == false and IsSpellKnownOrOverridesKnown(133) == false)
CombatLogResetFilter()
local mine = bit.bor(0x1, 0x10, 0x100, 0x400)
assert(CombatLog_Object_IsA(mine, mine) and not CombatLog_Object_IsA(0x2, mine))
CombatLogAddFilter("SPELL_DAMAGE", mine, nil)
local walked = 0
if CombatLogGetNumEntries() > 0 then CombatLogSetCurrentEntry(0) end
local valid = CombatLogGetCurrentEntry()
while valid and walked < 10 do
  walked = walked + 1
  valid = CombatLogAdvanceEntry(-1)
end
assert(walked == 0 and not CombatLogShowCurrentEntry(), "the log the client keeps reads as empty")
assert(GetInventoryItemDurability(INVSLOT_HEAD or 1) == nil)
local box = CreateFrame("EditBox")
box:SetMaxBytes(4)
box:SetText("ab\195\169\195\169")
assert(box:GetMaxBytes() == 4 and box:GetText() == "ab\195\169", "the text keeps whole characters")
local model = CreateFrame("CinematicModel")
model:SetDisplayInfo(1234)
assert(model:GetDisplayInfo() == 1234)
)";

constexpr const char* kUseSharedUtilities = R"(
assert(Round(2.5) == 3 and Round(-2.5) == -3 and Round(1.2) == 1)
assert(Clamp(5, 0, 3) == 3 and Clamp(-1, 0, 3) == 0 and Saturate(1.5) == 1 and Lerp(0, 10, 0.5) == 5)
assert(Wrap(5, 4) == 1 and PercentageBetween(5, 0, 10) == 0.5 and WithinRange(1, 1, 2))
assert(INVSLOT_HEAD == 1 and INVSLOT_MAINHAND == 16 and INVSLOT_TABARD == 19 and INVSLOT_LAST_EQUIPPED == 19)
assert(NUM_CHAT_WINDOWS == 10 and math.abs(TAXIROUTE_LINEFACTOR - 32 / 30) < 1e-9)
assert(GenerateClosure(function(a, b) return a .. b end, "x")("y") == "xy")

SEEN = {}
EventUtil.ContinueOnAddOnLoaded("Tiny", function() SEEN[#SEEN + 1] = "loaded" end)
EventUtil.RegisterOnceFrameEventAndCallback("PLAYER_LOGIN", function() SEEN[#SEEN + 1] = "login" end)
EventUtil.ContinueAfterAllEvents(function() SEEN[#SEEN + 1] = "all" end, "PLAYER_LOGIN", "PLAYER_ENTERING_WORLD")

local parent = CreateFrame("Frame", nil, UIParent)
local frames = CreateFramePool("Frame", parent)
local first, isNew = frames:Acquire()
assert(isNew and not first:IsShown(), "a pooled frame starts hidden")
assert(frames:GetNumActive() == 1 and frames:Release(first) and not frames:Release(first))
assert(frames:Acquire() == first, "a released frame is handed out again")
local textures = CreateTexturePool(parent, "ARTWORK")
assert(textures:Acquire():GetObjectType() == "Texture")

local panel = CreateFrame("Frame", "TinyPanel", UIParent, "DefaultPanelTemplate")
panel:SetTitle("Tiny")
assert(panel.TitleContainer.TitleText:GetText() == "Tiny" and panel:GetTitleText() == TinyPanelTitleText)
assert(panel.Bg and panel.NineSlice)
assert(DoesTemplateExist("DefaultPanelTemplate") and not DoesTemplateExist("NoSuchTemplate"))

local _, physicalHeight = GetPhysicalScreenSize()
local pixel = 768 / physicalHeight
assert(PixelUtil.GetNearestPixelSize(0, 1) == 0 and PixelUtil.GetNearestPixelSize(0, 1, 1) == pixel)
assert(math.abs(PixelUtil.GetNearestPixelSize(10.3 * pixel, 1) - 10 * pixel) < 1e-9)
local line = CreateFrame("Frame", nil, UIParent)
PixelUtil.SetSize(line, 100.3 * pixel, 0.2 * pixel, nil, 1)
local widthPixels = line:GetWidth() * line:GetEffectiveScale() / pixel
local heightPixels = line:GetHeight() * line:GetEffectiveScale() / pixel
assert(math.abs(widthPixels - math.floor(widthPixels + 0.5)) < 1e-6 and math.abs(heightPixels - 1) < 1e-6,
  "sizes snap to whole physical pixels, at least the minimum")
)";

// Tabs are reached in two ways: by global name, the panel's name plus "Tab" and a number, or
// through the panel's Tabs list, which the template fills and which the unnamed sheet depends on.
// A tab turned off by PanelTemplates_DisableTab must stay off when the selection moves, so after
// the click on tab 1 only tab 2 is enabled. For the rows, a bar value of 41 at 20 units a row is
// 2.05 rows and counts as offset 2. Ten items in 4 visible rows need the scroll frame, while 3
// items fit and hide it.
constexpr const char* kUseTabsAndScrollFrames = R"(
assert(PLAYER_FACTION_GROUP[0] == "Horde" and PLAYER_FACTION_GROUP.Alliance == 1)

local panel = CreateFrame("Frame", "TinyTabs", UIParent)
for i = 1, 3 do CreateFrame("Button", "TinyTabsTab" .. i, panel):SetID(i) end
PanelTemplates_SetNumTabs(panel, 3)
PanelTemplates_SetTab(panel, 2)
assert(PanelTemplates_GetSelectedTab(panel) == 2)
assert(TinyTabsTab1:IsEnabled() and not TinyTabsTab2:IsEnabled(), "the selected tab can't be clicked again")
PanelTemplates_DisableTab(panel, 3)
PanelTemplates_Tab_OnClick(TinyTabsTab1, panel)
assert(not TinyTabsTab1:IsEnabled() and TinyTabsTab2:IsEnabled() and not TinyTabsTab3:IsEnabled())
local sheet = CreateFrame("Frame", nil, UIParent)
local first = CreateFrame("Button", nil, sheet, "PanelTabButtonTemplate")
first:SetText("One")
assert(first.Text:GetText() == "One" and sheet.Tabs[1] == first, "a tab joins its panel's list and labels itself")
PanelTemplates_SetNumTabs(sheet, 1)
PanelTemplates_SetTab(sheet, 1)
assert(not first:IsEnabled())

local scroll = CreateFrame("ScrollFrame", "TinyScroll", UIParent, "UIPanelScrollFrameTemplate")
local bar = scroll.ScrollBar
assert(bar == TinyScrollScrollBar and bar:GetObjectType() == "Slider")
assert(bar.ScrollUpButton.Normal and bar.ScrollDownButton == TinyScrollScrollBarScrollDownButton)
ScrollFrame_OnScrollRangeChanged(scroll, 0, 100)
bar:SetValue(40)
assert(scroll:GetVerticalScroll() == 40, "moving the bar scrolls the frame")
assert(CreateFrame("Slider", nil, UIParent, "UIPanelScrollBarTemplate").ScrollDownButton.Pushed)

local rows = CreateFrame("ScrollFrame", nil, UIParent, "FauxScrollFrameTemplate")
rows:SetScript("OnVerticalScroll", function(self, offset)
  FauxScrollFrame_OnVerticalScroll(self, offset, 20, function() end)
end)
assert(FauxScrollFrame_Update(rows, 10, 4, 20) and rows:IsShown())
rows.ScrollBar:SetValue(41)
assert(FauxScrollFrame_GetOffset(rows) == 2, "the offset counts whole rows")
assert(not FauxScrollFrame_Update(rows, 3, 4, 20) and not rows:IsShown())
)";

// Every test gets its own World, so globals that one addon leaves behind, such as SEEN or RAN,
// can't reach another test even though they all load under the name "Tiny".
class BootstrapGameGlobals : public ::testing::Test {
protected:
    World world{std::string(bootstrap_source())};

    // Takes an addon through the load steps in order (begin, run its one file, finish) and returns
    // the errors as a list, so an empty list means the load succeeded. If the load can't begin,
    // that step's own errors are the result and no Lua runs.
    std::vector<std::string> load_addon(const std::string& name, const std::string& code) {
        auto context = begin_addon_load(world, name);
        if (!context) return context.error();
        // The path repeats the addon's name as folder and file, for example Tiny/Tiny.lua.
        run_addon_lua_file(world, *context, name + "/" + name + ".lua", code);
        // Finishing takes over the context, so nothing may use it after this line.
        return finish_addon_load(world, std::move(*context));
    }
};

// Each alias must be the very same function value as its library entry; a wrapper that behaves
// alike would still fail. The second list only needs functions to exist, and a dotted name such as
// bit.band is split into its library and field first. In the removemulti check, taking 2 entries
// from position 2 of 1 to 5 returns 2 and 3 and leaves 1,4,5.
TEST_F(BootstrapGameGlobals, LuaLibraryAliasesAreTheGamesWholeList) {
    // Comparing with an empty list, rather than asking whether the result is empty, makes a
    // failure print the load errors themselves.
    EXPECT_EQ(load_addon("Tiny", kCheckAliases), std::vector<std::string>{});
}

TEST_F(BootstrapGameGlobals, TableHelpersExistWithoutTheInstallsUtilities) {
    EXPECT_EQ(load_addon("Tiny", kUseTableHelpers), std::vector<std::string>{});
}

// With an install mounted the documentation is authoritative, and a global
// it leaves out resolves to nothing unless the world defines it.
TEST_F(BootstrapGameGlobals, EngineGlobalsTheDocumentationLeavesOutStillExist) {
    // One documented function is enough to put documentation in place, and it is none of the
    // globals that the addon uses. This has to come before the load, because the addon makes its
    // checks while its file runs.
    world.install_api_documentation({DocumentedFunction{"Bar", {"1"}, std::string("C_Foo")}});
    EXPECT_EQ(load_addon("Tiny", kUseEngineGlobals), std::vector<std::string>{});
}

// The load is only the first half of this test: the addon leaves three callbacks waiting, and the
// steps after it fire events and read SEEN to see which have run.
TEST_F(BootstrapGameGlobals, SharedUtilitiesServeAddonsAtLoadWithoutBlizzardsUi) {
    EXPECT_EQ(load_addon("Tiny", kUseSharedUtilities), std::vector<std::string>{});
    // By now the addon's own load is complete, but neither event has fired, so the other two
    // callbacks must still be waiting.
    EXPECT_EQ(run_lua(world, "return table.concat(SEEN, ',')"), "loaded");
    // The second login must not run the login callback again, nor count as the other event that
    // the "all" callback waits for.
    run_lua(world, "__SKV_FireEvent('PLAYER_LOGIN') __SKV_FireEvent('PLAYER_LOGIN')");
    // This completes the pair for ContinueAfterAllEvents, so "all" is added last.
    run_lua(world, "__SKV_FireEvent('PLAYER_ENTERING_WORLD', true, false)");
    EXPECT_EQ(run_lua(world, "return table.concat(SEEN, ',')"), "loaded,login,all")
        << "each waiting callback runs once";
}

// An addon that waits for its own load from its own files waits for its
// ADDON_LOADED: while its files run it is loading, not loaded.
TEST_F(BootstrapGameGlobals, ContinueOnAddOnLoadedWaitsForTheAddonStillLoading) {
    // The callback looks at FILES_DONE when it runs. If it were called straight from
    // ContinueOnAddOnLoaded, the flag would still be nil and RAN would read "during its files".
    EXPECT_EQ(load_addon("Tiny", "EventUtil.ContinueOnAddOnLoaded('Tiny', function()\n"
                                 "  RAN = FILES_DONE and 'after its files' or 'during its files'\n"
                                 "end)\n"
                                 "FILES_DONE = true\n"),
              std::vector<std::string>{});
    // With tostring, a callback that never ran shows up as "nil" in the failure message.
    EXPECT_EQ(run_lua(world, "return tostring(RAN)"), "after its files");
}

TEST_F(BootstrapGameGlobals, PanelTabsAndClassicScrollFramesServeAddonsWithoutBlizzardsUi) {
    EXPECT_EQ(load_addon("Tiny", kUseTabsAndScrollFrames), std::vector<std::string>{});
}

}  // namespace
}  // namespace skv::lua
