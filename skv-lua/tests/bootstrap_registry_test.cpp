#include <gtest/gtest.h>

#include "bootstrap_test_support.h"
#include "skv/lua/load/addon_load.h"
#include "skv/lua/load/login_sequence.h"

namespace skv::lua {
namespace {

using testing::Case;
using testing::evaluate;
using testing::run_lua;

class BootstrapRegistry : public ::testing::Test {
protected:
    World world{std::string(bootstrap_source())};

    std::vector<std::string> load_addon(const std::string& name,
                                        const std::vector<std::pair<std::string, std::string>>& files) {
        auto context = begin_addon_load(world, name);
        if (!context) return context.error();
        for (const auto& [path, source] : files) run_addon_lua_file(world, *context, path, source);
        return finish_addon_load(world, std::move(*context));
    }

    std::vector<std::string> finding_details() {
        std::vector<std::string> details;
        for (const auto& record : world.conflicts()) {
            std::visit(
                [&](const auto& finding) {
                    using F = std::decay_t<decltype(finding)>;
                    if constexpr (std::is_same_v<F, ConflictFinding::SilentHashMismatch>) {
                        details.push_back("HASH_MISMATCH " + finding.offending_addon);
                    } else if constexpr (std::is_same_v<F, ConflictFinding::GlobalPollution>) {
                        details.push_back("GLOBAL_POLLUTION " + record.symbol_or_library + " " + finding.source_location);
                    } else {
                        details.push_back("UPGRADE " + record.active_winner_addon);
                    }
                },
                record.finding.value);
        }
        return details;
    }
};

TEST_F(BootstrapRegistry, SameLibraryMinorFromTwoAddonsIsOneHashMismatch) {
    load_addon("A", {{"A/Lib.lua", "A_LIB = LibStub:NewLibrary('LibX-1.0', 1)"}});
    load_addon("B", {{"B/Lib.lua", "B_LIB = LibStub:NewLibrary('LibX-1.0', 1)\nB_AGAIN = LibStub:NewLibrary('LibX-1.0', 1)"}});
    EXPECT_EQ(evaluate(world, "type(A_LIB)"), "table");
    EXPECT_EQ(evaluate(world, "B_LIB"), "nil");
    std::vector<std::string> details;
    for (const auto& d : finding_details()) {
        if (d.rfind("HASH_MISMATCH", 0) == 0) details.push_back(d);
    }
    EXPECT_EQ(details, (std::vector<std::string>{"HASH_MISMATCH B registered identical minor v1 after A",
                                                 "HASH_MISMATCH B registered identical minor v1 after A"}))
        << "the second registration of B reports against A, which still owns the copy";
}

TEST_F(BootstrapRegistry, UpgradesKeepTheTableAndOlderCopiesStepAside) {
    EXPECT_EQ(run_lua(world, R"(
        __SKV_CURRENT_LOADING_ADDON = "A"
        local first = LibStub:NewLibrary("LibY-1.0", "$Revision: 12 $")
        __SKV_CURRENT_LOADING_ADDON = "B"
        local second, old = LibStub:NewLibrary("LibY-1.0", 13)
        local older = LibStub:NewLibrary("LibY-1.0", 5)
        local same = LibStub:NewLibrary("LibY-1.0", 13)
        __SKV_CURRENT_LOADING_ADDON = nil
        local lib, minor = LibStub("LibY-1.0")
        return tostring(first == second) .. old .. tostring(older) .. tostring(same) .. minor .. LibStub.minor)"),
              "true12nilnil132");
    world.collect_pending_conflicts();
    ASSERT_EQ(world.conflicts().size(), 1u);
    EXPECT_EQ(world.conflicts()[0].active_winner_addon, "B (Upgraded v12 -> v13)");
    EXPECT_EQ(world.conflicts()[0].shadowed_addons, (std::vector<std::string>{"A (v12)"}));
    EXPECT_EQ(run_lua(world, "return tostring(LibStub('Missing', true))"), "nil");
    EXPECT_EQ(run_lua(world, "LibStub('Missing')", "@A/x.lua"), "error: A/x.lua:1: Cannot find a library instance of Missing");
    EXPECT_NE(run_lua(world, "LibStub:NewLibrary('LibZ', 'none')").find("Minor version must either be a number or contain a number."),
              std::string::npos);
}

TEST_F(BootstrapRegistry, AShimStepsAsideForARealLibrary) {
    EXPECT_EQ(run_lua(world, R"(
        __SKV_LIB_SHIMS["LibS"] = { lib = { shim = true }, minor = 99 }
        local shim = LibStub("LibS")
        local real, old = LibStub:NewLibrary("LibS", 1)
        return tostring(shim.shim) .. tostring(real.shim) .. tostring(old) .. LibStub.owners.LibS)"),
              "truenilnilUnknownAddon");
}

TEST_F(BootstrapRegistry, ANewGlobalWithoutLocalIsGlobalPollution) {
    load_addon("A", {{"A/Core.lua", "Foo = 1\nlocal ok = 1\n_G.Bar = 2\nA = {}\nSLASH_A1 = '/a'\n__x = 1\nprint = print\n"}});
    run_lua(world, "AfterLoad = 1");
    EXPECT_EQ(finding_details(),
              (std::vector<std::string>{"GLOBAL_POLLUTION _G[\"Foo\"] A/Core.lua:1 (Missing 'local' keyword)",
                                        "GLOBAL_POLLUTION _G[\"Bar\"] A/Core.lua:3 (set through _G: a global on purpose)"}));
    EXPECT_EQ(world.conflicts()[0].active_winner_addon, "A");
}

// An addon's own store on the global table leaves its new globals in the audit.
TEST_F(BootstrapRegistry, ANewGlobalThroughAnAddonsStoreIsStillGlobalPollution) {
    load_addon("A", {{"A/Core.lua", "setmetatable(_G, { __newindex = function(t, k, v) rawset(t, k, v) end })\n"
                                    "Foo = 1\n_G.Bar = 2\n"}});
    EXPECT_EQ(finding_details(),
              (std::vector<std::string>{"GLOBAL_POLLUTION _G[\"Foo\"] A/Core.lua:2 (Missing 'local' keyword)",
                                        "GLOBAL_POLLUTION _G[\"Bar\"] A/Core.lua:3 (set through _G: a global on purpose)"}));
    EXPECT_EQ(evaluate(world, "Foo + Bar"), "3");
}

TEST_F(BootstrapRegistry, AddonRegistryAndCAddOns) {
    run_lua(world, R"(
        __SKV_RegisterAddOnMeta("Mine", "My Addon", "2.0", "notes", false, true, true)
        __SKV_RegisterAddOnMeta("Blizzard_Thing", nil, nil, nil, true, true, false)
        __SKV_RegisterAddOnMeta("Off", nil, nil, nil, false, false, false))");
    std::vector<Case> cases = {
        {"C_AddOns.GetNumAddOns()", "2"},
        {"select(2, C_AddOns.GetAddOnInfo(1))", "My Addon"},
        {"select(5, C_AddOns.GetAddOnInfo('Nope'))", "MISSING"},
        {"select(5, C_AddOns.GetAddOnInfo('Off'))", "DISABLED"},
        {"select(4, C_AddOns.GetAddOnInfo('Off'))", "false"},
        // Enabled without a reason: loadable, loaded or not.
        {"select(4, C_AddOns.GetAddOnInfo('Mine'))", "true"},
        {"tostring(select(5, C_AddOns.GetAddOnInfo('Mine')))", "nil"},
        {"select(4, C_AddOns.GetAddOnInfo('Blizzard_Thing'))", "true"},
        {"C_AddOns.GetAddOnMetadata('Mine', 'Version')", "2.0"},
        {"tostring(C_AddOns.GetAddOnMetadata('Mine', 'Author'))", "nil"},
        {"C_AddOns.IsAddOnLoaded('Mine')", "true"},
        {"C_AddOns.GetAddOnEnableState('Off')", "0"},
        {"__SKV_MarkAddOnLoaded('Blizzard_Thing', true)", "false"},
        {"C_AddOns.IsAddOnLoaded('Blizzard_Thing')", "false"},
        {"select(2, C_AddOns.LoadAddOn('Blizzard_Thing'))", "NOT_AVAILABLE"},
        {"select(2, C_AddOns.LoadAddOn('Off'))", "DISABLED"},
    };
    for (const auto& c : cases) EXPECT_EQ(evaluate(world, c.expression), c.expected) << c.expression;
    world.take_pending_log_records();
    run_lua(world, "C_AddOns.LoadAddOn('Blizzard_Thing')");
    EXPECT_TRUE(world.take_pending_log_records().empty()) << "the unavailable warning is given once";

    run_lua(world, "C_AddOns.EnableAddOn('Off') C_AddOns.ResetAddOns()");
    EXPECT_EQ(evaluate(world, "C_AddOns.GetAddOnEnableState('Off')"), "0");
    EXPECT_EQ(evaluate(world, "__SKV_ADDON_ENABLE_CHANGES.Off"), "nil");
    run_lua(world, "C_AddOns.EnableAddOn('Off') C_AddOns.SaveAddOns() C_AddOns.ResetAddOns()");
    EXPECT_EQ(evaluate(world, "__SKV_ADDON_ENABLE_CHANGES.Off"), "true");
}

// The client answers every directive of the .toc, whatever the letter case
// of the name asked, and nil for one the .toc lacks.
TEST_F(BootstrapRegistry, MetadataAnswersAnyTocField) {
    run_lua(world, R"(
        __SKV_RegisterAddOnMeta("Repro", "Repro", "1.0.0", "", false, true, true, nil,
          { title = "|cff00ccffRepro|r", author = "Jane Doe", ["x-ouf"] = "ReproUF",
            icontexture = "Interface\\Icons\\INV_Misc_QuestionMark" }))");
    std::vector<Case> cases = {
        {"C_AddOns.GetAddOnMetadata('Repro', 'X-oUF')", "ReproUF"},
        {"C_AddOns.GetAddOnMetadata('Repro', 'Author')", "Jane Doe"},
        {"GetAddOnMetadata(1, 'AUTHOR')", "Jane Doe"},
        {"C_AddOns.GetAddOnMetadata('Repro', 'IconTexture')", "Interface\\Icons\\INV_Misc_QuestionMark"},
        {"C_AddOns.GetAddOnMetadata('Repro', 'Title')", "|cff00ccffRepro|r"},
        {"tostring(C_AddOns.GetAddOnMetadata('Repro', 'Version'))", "nil"},
        {"tostring(C_AddOns.GetAddOnMetadata('Repro', 'X-Missing'))", "nil"},
    };
    for (const auto& c : cases) EXPECT_EQ(evaluate(world, c.expression), c.expected) << c.expression;
}

TEST_F(BootstrapRegistry, InterfaceVersionIsTheClosestAtOrBelowTheClient) {
    run_lua(world, "__SKV_RegisterAddOnMeta('I') __SKV_SetAddOnInterface('I', { 120105, 110207 })");
    world.stores().client_version.replace(std::string("12.1.5"));
    EXPECT_EQ(evaluate(world, "C_AddOns.GetAddOnInterfaceVersion('I')"), "120105");
    world.stores().client_version.replace(std::string("11.2.7"));
    EXPECT_EQ(evaluate(world, "C_AddOns.GetAddOnInterfaceVersion('I')"), "110207");
    run_lua(world, "__SKV_SetAddOnInterface('I', { 130000 })");
    world.take_pending_log_records();
    EXPECT_EQ(evaluate(world, "C_AddOns.GetAddOnInterfaceVersion('I')"), "130000");
    EXPECT_EQ(world.take_pending_log_records().size(), 1u);
}

TEST_F(BootstrapRegistry, ModulesAndImport) {
    run_lua(world, "__SKV_NoteModule('@Blizzard_Gamepad/SecureHelper.lua', 'helper')");
    EXPECT_EQ(run_lua(world, "local helper = __SKV_BLIZZARD_GLOBALS.import('.SecureHelper')\nreturn helper", "@Blizzard_Gamepad/File.lua"), "helper");
    EXPECT_EQ(run_lua(world, "__SKV_BLIZZARD_GLOBALS.import('nope')", "@A/x.lua"), "error: A/x.lua:1: import: no module 'nope' has loaded");
}

TEST_F(BootstrapRegistry, DocumentedStubsAnswerAndWarn) {
    world.take_pending_log_records();
    EXPECT_EQ(run_lua(world, "\nlocal info = C_PerksActivities.GetPerksActivitiesInfo()\nreturn #info.activities", "@A/x.lua"), "0");
    auto records = world.take_pending_log_records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message.rfind("A/x.lua:2 called auto-stubbed C_PerksActivities.GetPerksActivitiesInfo() -> returned ", 0), 0u)
        << records[0].message;
    run_lua(world, "__SKV_WORLD_STATE.apiOverrides['C_PerksActivities.GetPerksActivitiesInfo'] = '7'");
    EXPECT_EQ(run_lua(world, "return C_PerksActivities.GetPerksActivitiesInfo()", "@A/x.lua"), "7");
    records = world.take_pending_log_records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NE(records[0].message.find("7 (User Override)"), std::string::npos);
    // A tail call keeps the line of the return statement.
    EXPECT_EQ(run_lua(world, "function TailProbe()\n  return GetStatistic(1)\nend", "@A/tail.lua"), "nil");
    EXPECT_EQ(run_lua(world, "return (TailProbe())", "@A/x.lua"), "0");
    records = world.take_pending_log_records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message.rfind("A/tail.lua:2 called auto-stubbed GetStatistic(1)", 0), 0u) << records[0].message;
    EXPECT_EQ(evaluate(world, "getmetatable(C_SKV)"), "nil");
    EXPECT_EQ(evaluate(world, "C_SKV.Misspelt"), "nil");
}

TEST_F(BootstrapRegistry, EngineValuesArePlaceholders) {
    EXPECT_EQ(run_lua(world, "return tostring(Enum.VasServiceType)", "@A/x.lua"), "nil");
    EXPECT_EQ(run_lua(world, "return tostring(Enum.VasServiceType.Foo)", "@Blizzard_X/x.lua"),
              "<Enum.VasServiceType.Foo: no value in the install>");
    EXPECT_EQ(run_lua(world, "return type(Enum.VasServiceType)", "@A/x.lua"), "table");
    run_lua(world, "ERR_FOO = 'foo'");
    EXPECT_EQ(run_lua(world, "return tostring(LE_GAME_ERR_FOO)", "@A/x.lua"), "<LE_GAME_ERR_FOO: no value in the install>");
    EXPECT_NE(run_lua(world, "return LE_GAME_ERR_FOO < 1", "@A/x.lua").find("error: A/x.lua:1: attempt to compare"),
              std::string::npos);
    EXPECT_EQ(run_lua(world, "return tostring(LE_GAME_ERR_BAR)", "@A/x.lua"), "nil");
}

}  // namespace
}  // namespace skv::lua

namespace skv::lua {
namespace {

// The Lua library is the engine's in the game: an addon that takes one of
// its globals away breaks its own code, never the global table's look-up and
// store or the names the client has. Each case runs as an addon's code in a
// fresh world, and answers with the functions it kept.
TEST(BootstrapGlobalTable, AnAddonTakingTheLuaLibraryAwayLeavesTheGlobalTableWhole) {
    const Case cases[] = {
        {"rawget = nil return tostring(SomethingUnknown)", "true nil"},
        {"local own = rawget rawget = nil rawget = own return tostring(SomethingUnknown)", "true nil"},
        {"rawset = nil NewGlobalOfTheAddon = 1 return kept.rawget(_G, 'NewGlobalOfTheAddon')", "true 1"},
        {"type = nil return kept.type(ObjectiveTrackerFrame)", "true table"},
        {"ipairs = nil return kept.type(PowerBarColor) .. kept.tostring(PowerBarColor[0] == PowerBarColor.MANA)",
         "true tabletrue"},
        {"string.find, string.match, string.sub = nil, nil, nil "
         "return kept.tostring(LE_NOTHING_KNOWN) .. kept.type(C_NothingKnown) .. kept.type(WOW_PROJECT_MAINLINE)",
         "true niltablenumber"},
        // Carried values that call the library as they are made.
        {"strlower, bit, math = nil, nil, nil "
         "return kept.type(ICON_TAG_LIST) .. kept.type(COMBATLOG_FILTER_MINE) .. kept.type(BATTLE_PET_DISPLAY_ROTATION)",
         "true tablenumbernumber"},
    };
    for (const Case& c : cases) {
        World world{std::string(bootstrap_source())};
        const std::string code = "local kept = { type = type, tostring = tostring, rawget = rawget, pcall = pcall }\n"
                                 "local ok, answer = kept.pcall(function() " + c.expression + " end)\n"
                                 "return kept.tostring(ok) .. ' ' .. kept.tostring(answer)";
        EXPECT_EQ(testing::run_lua(world, code, "@A/a.lua"), c.expected) << c.expression;
    }
}

// The string library is the engine's in the game: an addon that takes its
// functions away, or the string methods, breaks its own calls, never the
// client's. Each removal runs as an addon's file in a fresh world, then the
// client's operations that call the library run as the addon's code, and the
// login events after them; the addon's string table and string metatable
// stay as the addon left them.
TEST(BootstrapStringLibrary, AnAddonTakingStringFunctionsAwayLeavesTheClientsCallsWhole) {
    // Each removal, and what the addon sees of it after the client's calls.
    const Case removals[] = {
        {"string.find = nil", "string.find == nil"},
        {"string.sub = nil", "string.sub == nil"},
        {"string.match = nil", "string.match == nil"},
        {"string.gsub = nil", "string.gsub == nil"},
        {"string.gmatch = nil", "string.gmatch == nil"},
        {"string.lower = nil", "string.lower == nil"},
        {"string.upper = nil", "string.upper == nil"},
        {"string.byte = nil", "string.byte == nil"},
        {"string.format = nil", "string.format == nil"},
        {"getmetatable('').__index = {}", "next(getmetatable('').__index) == nil"},
        {"for name in pairs(string) do string[name] = nil end getmetatable('').__index = nil",
         "next(string) == nil and getmetatable('').__index == nil"},
    };
    const std::string operations = R"(
local ops = {
  function() return CreateFrame("Frame", "NamedOne", UIParent):GetName() end,
  function() return CreateFrame("Frame", "$parentChild", NamedOne):GetName() end,
  function() return format("%d-%s %2$s", 1, "a") .. format(" %.2F", 1.5) end,
  function() local fs = NamedOne:CreateFontString() fs:SetFormattedText("%d items", 3) return fs:GetText() end,
  function() return strjoin(",", strsplit(",", "a,b,c")) .. "[" .. strtrim("  x  ") .. strtrim("xxyxx", "x") .. "]" end,
  function() return CreateColor(1, 0, 0):GenerateHexColor() end,
  function() return tostring(CreateFrame("Button", "SecureOne", UIParent, "SecureActionButtonTemplate"):IsProtected()) end,
  function()
    local box = CreateFrame("EditBox", nil, UIParent)
    box:SetText("hello")
    box:SetCursorPosition(5)
    box:Insert(" world")
    return box:GetText()
  end,
  function() return type((GetItemInfo("item:6948"))) end,
  function() return type(LE_EXPANSION_LEVEL_CURRENT) end,
  function() return type(Enum.EditModeSystem) end,
  function() return type(C_EditMode.GetLayouts()) end,
  function() return SecureCmdOptionParse("[mod:shift] a; [@player, nomod] b; c") end,
  function() SetBinding("CTRL-SHIFT-F", "JUMP") return GetBindingKey("JUMP") end,
  function() return Ambiguate("Name-Other Realm", "none") end,
  function() return C_StringUtil.EscapeDecimalNonPrintables("a\1") end,
}
local answers = {}
for i, op in ipairs(ops) do
  local ok, answer = pcall(op)
  answers[i] = ok and tostring(answer) or "error: " .. tostring(answer)
end
return table.concat(answers, "|"))";
    for (const Case& removal : removals) {
        World world{std::string(bootstrap_source())};
        ASSERT_EQ(testing::run_lua(world, "KEPT_STRING = string " + removal.expression, "@A/remove.lua"), "nil")
            << removal.expression;
        EXPECT_EQ(testing::run_lua(world, operations, "@A/a.lua"),
                  "NamedOne|NamedOneChild|1-a a 1.50|3 items|a,b,c[xy]|ffff0000|true|hello world|nil|number|table|table|"
                  "b|CTRL-SHIFT-F|Name-Other Realm|a\\1")
            << removal.expression;
        fire_login_events(world, EngineWorldState{});
        for (const VmLogRecord& record : world.take_pending_log_records()) {
            EXPECT_FALSE(std::holds_alternative<DevLogCategory::LuaError>(record.category.value))
                << removal.expression << ": " << record.message;
        }
        EXPECT_EQ(testing::run_lua(world, "return tostring(rawequal(string, KEPT_STRING) and " + removal.expected + ")",
                                   "@A/check.lua"),
                  "true")
            << removal.expression;
    }
}

// Strings' metatable is guarded as the client's restricted environment
// guards it while it loads: getmetatable("") answers the string table, which
// changes of the answer leave strings' methods as they are, and a function
// an addon adds to the string table is a method of every string. Without an
// install the stand-in does this before the user's first addon loads; where
// the install's own code did it first, the stand-in leaves its guard alone.
TEST_F(BootstrapRegistry, StringsMetatableIsGuardedAsTheClientGuardsIt) {
    load_addon("A", {{"A/a.lua", "string.shout = function(s) return s:upper() .. '!' end\n"
                                 "A_GUARDED = rawequal(getmetatable(''), string)\n"
                                 "getmetatable('').__index = {}\n"
                                 "A_METHODS = ('hey'):shout() .. ('x'):rep(2)"}});
    EXPECT_EQ(evaluate(world, "A_GUARDED"), "true");
    EXPECT_EQ(evaluate(world, "A_METHODS"), "HEY!xx");
    load_addon("B", {{"B/b.lua", "B_METHODS = ('b'):shout() .. tostring(rawequal(getmetatable(''), string))"}});
    EXPECT_EQ(evaluate(world, "B_METHODS"), "B!true");

    World installed{std::string(bootstrap_source())};
    for (const auto& [name, code] : {std::pair<std::string, std::string>{
                                         "Blizzard_RestrictedAddOnEnvironment",
                                         "getmetatable('x').__metatable = 'the install guarded it'"},
                                     {"A", "A_SEES = getmetatable('')"}}) {
        auto context = begin_addon_load(installed, name);
        ASSERT_TRUE(context);
        run_addon_lua_file(installed, *context, name + "/x.lua", code);
        EXPECT_TRUE(finish_addon_load(installed, std::move(*context)).empty()) << name;
    }
    EXPECT_EQ(evaluate(installed, "A_SEES"), "the install guarded it");
}

// An addon's metatable on the global table (a leak detector, a strict mode,
// a fallback for names the client lacks) keeps every name the client has,
// the stand-in's names not yet read among them, and is the one getmetatable
// answers. The client's names are raw globals in the game: the addon's
// __index answers only names the client lacks. Each case is a fresh world.
TEST(BootstrapGlobalTable, AnAddonsMetatableKeepsTheClientsNames) {
    const Case cases[] = {
        // A leak detector sees each new global and stores it itself.
        {R"(local seen = {}
local meta = { __newindex = function(t, k, v) seen[#seen + 1] = k rawset(t, k, v) end }
setmetatable(_G, meta)
LeakedGlobal = 1
return tostring(getmetatable(_G) == meta) .. type(ObjectiveTrackerFrame) .. type(FACTION_BAR_COLORS)
  .. type(QuestTimeRemainingFormatter) .. type(WOW_PROJECT_MAINLINE) .. seen[1] .. rawget(_G, "LeakedGlobal"))",
         "truetabletabletablenumberLeakedGlobal1"},
        {R"(setmetatable(_G, { __index = function(_, k) return "addon's " .. k end })
return NotTheClients .. " " .. type(ObjectiveTrackerFrame) .. " " .. type(GetStatistic) .. " " .. type(C_Timer))",
         "addon's NotTheClients table function table"},
        // A table is indexed as Lua would, its own metatable and all.
        {R"(setmetatable(_G, { __index = setmetatable({ Own = 1 }, { __index = function() return 2 end }) })
return Own .. Other .. type(PowerBarColor))",
         "12table"},
        // A strict mode's errors pass, naming the line that read or wrote.
        {R"(setmetatable(_G, { __index = function(_, k) error("undefined global " .. k, 2) end,
  __newindex = function(_, k) error("new global " .. k, 2) end })
local read = select(2, pcall(function() return NotThere end))
local wrote = select(2, pcall(function() NewOne = 1 end))
return read .. "|" .. wrote .. "|" .. type(ObjectiveTrackerFrame) .. tostring(rawget(_G, "NewOne")))",
         "A/a.lua:3: undefined global NotThere|A/a.lua:4: new global NewOne|tablenil"},
        {R"(local sink = {}
setmetatable(_G, { __newindex = sink })
Sunk = 1
return tostring(rawget(_G, "Sunk")) .. sink.Sunk)",
         "nil1"},
        // nil takes the addon's metatable away; a second one replaces the first.
        {R"(local before = getmetatable(_G)
setmetatable(_G, { __index = function() return 1 end })
setmetatable(_G, nil)
local none = getmetatable(_G)
local first, second = { __newindex = function() error("the first") end }, {}
setmetatable(_G, first)
setmetatable(_G, second)
Later = 2
return tostring(before) .. tostring(none) .. tostring(NotThere) .. tostring(getmetatable(_G) == second) .. Later
  .. type(FACTION_BAR_COLORS))",
         "nilnilniltrue2table"},
        // A protected metatable stays, as Lua protects one.
        {R"(setmetatable(_G, { __metatable = "locked", __newindex = function(t, k, v) rawset(t, k, v .. "!") end })
local ok, message = pcall(setmetatable, _G, {})
Marked = "x"
return getmetatable(_G) .. tostring(ok) .. message .. Marked
  .. getmetatable(setmetatable({}, { __metatable = "other" }))
  .. select(2, pcall(function() return setmetatable({}, 1) end)))",
         "lockedfalsecannot change a protected metatablex!other"
         "A/a.lua:6: bad argument #2 to 'setmetatable' (nil or table expected)"},
    };
    for (const Case& c : cases) {
        World world{std::string(bootstrap_source())};
        EXPECT_EQ(testing::run_lua(world, c.expression, "@A/a.lua"), c.expected) << c.expression;
    }
}

// Lua calls the global table's metamethods from the code that reads, writes
// or calls it, and a strict mode's error(message, 2) names that line. The
// addon's metamethods behave so under the client's metatable: each case's
// expected text is what the reference Lua 5.1 interpreter answers for the
// same file, with the client's names visible besides. Each case is a fresh
// world.
TEST(BootstrapGlobalTable, AnAddonsMetamethodsOnTheGlobalTableRunAsLuaRunsThem) {
    const Case cases[] = {
        // Level 1 names the handler's own line, level 0 nothing; a table error passes as it is.
        {R"(setmetatable(_G, { __index = function(_, k) error("plain " .. k) end })
local a = select(2, pcall(function() return NotThere end))
setmetatable(_G, { __index = function(_, k) error("bare " .. k, 0) end })
local b = select(2, pcall(function() return NotThere end))
setmetatable(_G, { __index = function(_, k) error({ name = k }) end })
local c = select(2, pcall(function() return NotThere end)).name
return a .. "|" .. b .. "|" .. c .. "|" .. type(C_Timer))",
         "A/a.lua:1: plain NotThere|bare NotThere|NotThere|table"},
        // Tables are indexed and stored into as Lua would: their own metamethods see the reader.
        {R"(setmetatable(_G, { __index = setmetatable({}, { __index = function(_, k) error("chained " .. k, 2) end }),
  __newindex = setmetatable({}, { __newindex = function(_, k) error("chained store " .. k, 2) end }) })
local function reader()
  return NotThere
end
local a = select(2, pcall(reader))
local b = select(2, pcall(function() NewOne = 1 end))
return a .. "|" .. b .. "|" .. type(FACTION_BAR_COLORS))",
         "A/a.lua:4: chained NotThere|A/a.lua:7: chained store NewOne|table"},
        // Handlers set on the metatable after it was given to the global table, as strict.lua does.
        {R"(local mt = {}
setmetatable(_G, mt)
mt.__index = function(_, k) error("declared later: " .. k, 2) end
mt.__newindex = function(t, k, v) rawset(t, k, v .. "!") end
Stored = "x"
local function nested() local x = 1
  return Missing end
return select(2, pcall(nested)) .. "|" .. Stored .. "|" .. type(GetStatistic))",
         "A/a.lua:7: declared later: Missing|x!|function"},
        // Every level counts as Lua counts it: level 3 names the reader's caller, level 4 the pcall (no place).
        {R"(local level = 2
setmetatable(_G, { __index = function(_, k) error("strict" .. level .. ": " .. k, level) end,
  __newindex = function(_, k) error("store" .. level .. ": " .. k, level) end })
local function reader()
  return NotThere
end
local function writer()
  NewOne = 1
end
local out = {}
for _, l in ipairs({ 1, 2, 3, 4, 9 }) do
  level = l
  out[#out + 1] = select(2, pcall(function()
    local x = reader()
    return x
  end))
  out[#out + 1] = select(2, pcall(function()
    writer()
  end))
end
return table.concat(out, "|"))",
         "A/a.lua:2: strict1: NotThere|A/a.lua:3: store1: NewOne|A/a.lua:5: strict2: NotThere|A/a.lua:8: store2: NewOne|"
         "A/a.lua:14: strict3: NotThere|A/a.lua:18: store3: NewOne|strict4: NotThere|store4: NewOne|strict9: NotThere|"
         "store9: NewOne"},
        // The other metamethods are the global table's own.
        {R"(setmetatable(_G, { __call = function(self, x) if not x then error("nothing to call with", 2) end return "called " .. x end,
  __tostring = function() return "the globals" end, __concat = function(a, b) return "joined" end })
local failed = select(2, pcall(function() local r = _G() return r end))
return _G("me") .. "|" .. tostring(_G) .. "|" .. failed .. "|" .. (_G .. "x") .. "|" .. type(ObjectiveTrackerFrame))",
         "called me|the globals|A/a.lua:3: nothing to call with|joined|table"},
    };
    for (const Case& c : cases) {
        World world{std::string(bootstrap_source())};
        EXPECT_EQ(testing::run_lua(world, c.expression, "@A/a.lua"), c.expected) << c.expression;
    }
    // A metatable that takes another's place takes its other metamethods away.
    World world{std::string(bootstrap_source())};
    EXPECT_EQ(testing::run_lua(world, R"(setmetatable(_G, { __tostring = function() return "first" end })
setmetatable(_G, {})
return tostring(_G) == tostring(_G) and tostring(_G) ~= "first" and tostring(_G):sub(1, 7))",
                               "@A/a.lua"),
              "table: ");
}

// A carried value's row opens with its name and a tab: a name with a tab
// would read another field of the row as its kind.
TEST(BootstrapGlobalTable, ANameWithATabReadsNoCarriedValue) {
    World world{std::string(bootstrap_source())};
    for (const char* name : {"FACTION_BAR_COLORS\\te", "PowerBarColor\\tl", "WorldMapFrame\\tF", "PowerBarColor\\n"}) {
        EXPECT_EQ(evaluate(world, std::string("_G['") + name + "']"), "nil") << name;
    }
    EXPECT_EQ(evaluate(world, "type(FACTION_BAR_COLORS) .. type(PowerBarColor) .. type(WorldMapFrame)"),
              "tabletabletable");
}

TEST(BootstrapGlobalTable, SurvivesAddonsClearingTheBootstrapsTables) {
    World world{std::string(bootstrap_source())};
    testing::run_lua(world, "__SKV_DOC_DEFAULTS = nil __SKV_SECURE_ENVIRONMENT = nil __SKV_BLIZZARD_GLOBALS = nil");
    EXPECT_EQ(testing::run_lua(world, "return tostring(SomethingUnknown)", "@Blizzard_X/x.lua"), "nil");
    EXPECT_EQ(testing::run_lua(world, "return GetStatistic(1)", "@A/x.lua"), "0");
}

}  // namespace
}  // namespace skv::lua
