/*
 * Runs Lua snippets against a simulated game client and checks the values, warnings and events
 * they see. A test hands each snippet to check, which answers "ok" when the snippet ran without a
 * failed comparison or an error, so one failing eq inside a long snippet fails the whole EXPECT.
 * Tests that depend on game data fill a Db2GameCatalog and install it before the snippet; tests
 * that depend on the client's documentation install a list of documented functions, which adds and
 * removes Lua functions. Snippets of one test share a Lua state, so globals, CVars and logged
 * events carry over from one check to the next until a reload replaces that state.
 */
#include <gtest/gtest.h>

#include "bootstrap_case_support.h"
#include "skv/core/world_state.h"

namespace skv::lua {
namespace {

// Records every event fired through the bootstrap's one entry point.
constexpr const char* kEventLog = R"lua(
  EVENTS = {}
  local fire = __SKV_FireEvent
  __SKV_FireEvent = function(event, ...)
    EVENTS[#EVENTS + 1] = joined(event, ...)
    return fire(event, ...)
  end
  function lastEvent() return EVENTS[#EVENTS] end
  function eventCount() return #EVENTS end
)lua";

// Every event is logged as one string: the name and its arguments joined by commas, so
// SetCVar("GxMonitor", 3) leaves "CVAR_UPDATE,GxMonitor,3" and an event without arguments leaves
// its bare name. The log functions look up the global EVENTS at each call, which is why a snippet
// may write EVENTS = {} to start counting from zero again.
class ClientServices : public testing::BootstrapCases {
protected:
    // The base set-up has to come first, because the log chunk captures the __SKV_FireEvent that
    // exists when it runs and passes each event on to it. Run twice in one Lua state, the chunk
    // would wrap its own wrapper and log every event twice. A failed ASSERT here keeps the test
    // body from running.
    void SetUp() override {
        BootstrapCases::SetUp();
        ASSERT_EQ(check(kEventLog), "ok");
    }
    // Swaps in a fresh Lua state and loads the test helpers into it again, since globals defined
    // by the old state's chunks are gone. An ASSERT inside a helper method returns from this
    // method alone: the test is marked as failed but its body goes on, so later failures may just
    // be the result of a missing prelude.
    void reload() {
        // The world object itself stays, and with it what was set on it from C++ or kept there for
        // the session: the client version, the installed catalog and the CVars a snippet changed
        // are all read again by tests after this call.
        world.hot_reload_vm(EngineWorldState{});
        ASSERT_EQ(check(testing::kCasePrelude), "ok");
        ASSERT_EQ(check(kEventLog), "ok");
    }
};

// Covers three of the places a CVar's value can come from; the temporary ones have their own test.
// Names match without regard to case, and the first registration of a default wins: "mine" stays
// "first" although "MINE" is registered afterwards with "second".
TEST_F(ClientServices, CVarsReadTemporarySessionImportedThenDefault) {
    world.set_imported_cvars({{"GxMonitor", "2"}, {"enableMultiActionBars", "0"}});
    // Setting a CVar to the value it already shows fires nothing: "2" over the imported "2" leaves
    // the count at 0, while 3 is stored as the text "3" and fires once, with the name spelled as
    // the caller wrote it. false is stored as "0" and nil as an empty text, and both read as false
    // through GetCVarBool. A CVar that is not known answers nil there, which callers can tell from
    // false.
    EXPECT_EQ(check(R"lua(
      eq(GetCVar("GXMONITOR"), "2") eq(C_CVar.GetCVar("gxMonitor"), "2")
      eq(GetCVar("neverSet"), nil) eq(GetCVarInfo("neverSet"), nil) eq(GetCVarBool("neverSet"), nil)
      RegisterCVar("mine", "first") RegisterCVar("MINE", "second")
      eq(GetCVar("mine"), "first") eq(GetCVarDefault("Mine"), "first")
      eq(joined(GetCVarInfo("mine")), "first,first,false,false,false,false,false")
      eq(SetCVar("gxMonitor", "2"), true) eq(eventCount(), 0)
      SetCVar("GxMonitor", 3) eq(lastEvent(), "CVAR_UPDATE,GxMonitor,3") eq(eventCount(), 1)
      eq(GetCVar("gxmonitor"), "3") eq(GetCVarBool("gxmonitor"), true)
      SetCVar("flag", false) eq(GetCVar("flag"), "0") eq(GetCVarBool("flag"), false)
      SetCVar("flag", nil) eq(GetCVar("flag"), "") eq(GetCVarBool("flag"), false)
      eq(C_CVar.AreCVarsLoaded(), true)
    )lua"),
              "ok");
    // Session values outlive the Lua state; registered defaults do not.
    reload();
    // The answer is the session's "3" and not the imported "2", so the change still hides the
    // import in the new state. An addon has to register its default again at each load.
    EXPECT_EQ(check(R"lua( eq(GetCVar("GXMONITOR"), "3") eq(GetCVar("mine"), nil) )lua"), "ok");
}

// Traces one CVar through both layers. With "1" stored, a temporary "0" is shown and fires;
// SetCVar to "5" then stores silently, as the visible value is still "0"; removing the temporary
// value uncovers "5" and fires with it. A second removal finds nothing to remove and fires
// nothing, and a temporary nil is refused with a warning instead of being taken for a removal.
TEST_F(ClientServices, TemporaryValuesHideLaterSetsUntilRemoved) {
    // These two functions exist only while the documentation lists them, so the list has to be
    // installed before the snippet calls them. The global SetCVar and GetCVar used beside them do
    // not depend on it.
    world.install_api_documentation({DocumentedFunction{"SetTempCVar", {}, std::string("C_CVar")},
                                     DocumentedFunction{"RemoveTempCVar", {}, std::string("C_CVar")}});
    EXPECT_EQ(check(R"lua(
      SetCVar("cursor", "1") EVENTS = {}
      C_CVar.SetTempCVar("Cursor", "0") eq(lastEvent(), "CVAR_UPDATE,Cursor,0")
      SetCVar("cursor", "5") eq(eventCount(), 1) eq(GetCVar("cursor"), "0")
      C_CVar.RemoveTempCVar("cursor") eq(lastEvent(), "CVAR_UPDATE,cursor,5") eq(GetCVar("cursor"), "5")
      C_CVar.RemoveTempCVar("cursor") eq(eventCount(), 2)
      C_CVar.SetTempCVar("cursor", nil) eq(eventCount(), 2)
      eq(lastWarn(), "C_CVar.SetTempCVar(cursor, nil) -> nothing (what a temporary CVar without a value means isn't documented)")
    )lua"),
              "ok");
    // A client whose documentation lacks them has no such functions.
    world.install_api_documentation({DocumentedFunction{"GetCVar", {"nil"}, std::string("C_CVar")}});
    // rawget looks past any __index fallback, so nil here means that the function itself was taken
    // away from C_CVar and not that something else answered for it.
    EXPECT_EQ(check(R"lua( eq(rawget(C_CVar, "SetTempCVar"), nil) eq(type(C_CVar.GetCVar), "function") )lua"), "ok");
}

// Each character holds six flags as its code minus 64, lowest bit first, and flag 1 is the lowest
// bit of the first character. In "C@H@@B", C is 67, so 3, which sets flags 1 and 2; H is 72, so 8,
// the fourth bit of the third character, flag 12 + 4 = 16; B is 66, so 2, the second bit of the
// sixth character, flag 30 + 2 = 32. Flags past the end of the text read as false.
TEST_F(ClientServices, BitfieldsPackSixBitsPerCharacter) {
    // Clearing flag 32 leaves the last three characters empty, and trailing "@" are cut, which
    // gives "C@H". Setting flag 7, the first of the second character, turns "@" into "A". The
    // action bar toggles use another form, a plain decimal mask: true, false, true is 1 + 4,
    // stored as "5", and reads back as seven booleans. The error text is searched with the plain
    // flag because its parentheses and dots would otherwise act as a Lua pattern.
    EXPECT_EQ(check(R"lua(
      SetCVar("bits", "C@@@@B" .. "")
      SetCVar("bits", "C@H@@B")
      local on = { [1] = true, [2] = true, [16] = true, [32] = true }
      for i = 1, 40 do eq(GetCVarBitfield("bits", i), on[i] == true, "bit " .. i) end
      eq(GetCVarBitfield("bits", 0), false)
      SetCVarBitfield("bits", 32, false) eq(GetCVar("bits"), "C@H")
      SetCVarBitfield("bits", 7, true) eq(GetCVar("bits"), "CAH")
      local ok, err = pcall(GetCVarBitfield, "bits", "x")
      eq(ok, false) eq(err:find("bad argument #2 to 'GetCVarBitfield' (number expected, got x)", 1, true) ~= nil, true)
      SetActionBarToggles(true, false, true) eq(GetCVar("enableMultiActionBars"), "5")
      eq(joined(GetActionBarToggles()), "true,false,true,false,false,false,false")
    )lua"),
              "ok");
}

// The page starts at 1 and takes whole numbers from 1 up; 0, 1.5 and "x" raise the usage error and
// leave the page alone. Setting the page it already has fires no event, so the count is still 0
// when page 2 is set.
TEST_F(ClientServices, ActionBarPageAndEmptySlots) {
    // Cooldown answers are tables an addon may write into, so each call has to build a new one.
    // Writing 9 into a.duration must show neither in b, fetched earlier, nor in the next call's
    // answer; a shared default table would break both lines.
    EXPECT_EQ(check(R"lua(
      eq(C_ActionBar.GetActionBarPage(), 1)
      for _, bad in ipairs({ 0, 1.5, "x" }) do
        local ok, err = pcall(C_ActionBar.SetActionBarPage, bad)
        eq(ok, false) eq(err:find("Usage: C_ActionBar.SetActionBarPage(pageIndex)", 1, true) ~= nil, true)
      end
      C_ActionBar.SetActionBarPage(1) eq(eventCount(), 0)
      C_ActionBar.SetActionBarPage(2) eq(lastEvent(), "ACTIONBAR_PAGE_CHANGED") eq(C_ActionBar.GetActionBarPage(), 2)
      eq(C_ActionBar.HasAction(1), false) eq(joined(C_ActionBar.IsUsableAction(1)), "false,false")
      local a, b = C_ActionBar.GetActionCooldown(1), C_ActionBar.GetActionCooldown(1)
      eq(a ~= b, true) eq(a.isEnabled, false) a.duration = 9 eq(b.duration, 0)
      eq(C_ActionBar.GetActionCooldown(1).duration, 0)
      eq(#C_ActionBar.FindSpellActionButtons(1), 0) eq(C_ActionBar.GetActionDisplayCount(1), "")
      eq(GetActionInfo(1), nil) eq(GetActionCount(1), 0)
      FlagTutorial(3) eq(IsTutorialFlagged(3), true) ClearTutorials() eq(IsTutorialFlagged(3), false)
      eq(NUM_TOTAL_EQUIPPED_BAG_SLOTS, 5) eq(#UISpecialFrames, 0)
    )lua"),
              "ok");
}

// mod cuts toward zero as C's fmod does, so mod(-7, 3) is -1 where Lua's own % operator would give
// 2. The old globals and the C_ActionBar functions share one page: ChangeActionBarPage(3) is seen
// through both.
TEST_F(ClientServices, GlobalsAddonsCallAtLoadAnswerAsTheGameDoes) {
    // Slot names are matched without regard to case, and an unknown or absent name raises an
    // error, seen as pcall's first value being false. Each sound gets a handle of its own, so that
    // a later stop can mean just that one. The Minimap and model calls at the end have no eq: they
    // pass by not raising, which a missing method would do.
    EXPECT_EQ(check(R"lua(
      eq(mod(7, 3), 1) eq(mod(-7, 3), -1) eq(mod(5.5, 2), 1.5)
      eq(joined(GetInventorySlotInfo("HeadSlot")), "1,Interface\\PaperDoll\\UI-PaperDoll-Slot-Head,false")
      eq(GetInventorySlotInfo("MAINHANDSLOT"), 16) eq(GetInventorySlotInfo("Bag0Slot"), 31)
      eq(joined(GetInventorySlotInfo("Prof1ToolSlot")), "23,Interface\\PaperDoll\\UI-Backpack-EmptySlot,false")
      eq(pcall(GetInventorySlotInfo, "NoSuchSlot"), false) eq(pcall(GetInventorySlotInfo), false)
      eq(HasAction(1), false) eq(IsPossessBarVisible(), false) eq(HasOverrideActionBar(), false)
      eq(joined(IsUsableAction(1)), "false,false") eq(ActionHasRange(1), false)
      eq(joined(GetActionCooldown(1)), "0,0,false,0") eq(joined(GetActionCharges(1)), "0,0,0,0,0")
      eq(joined(GetActionLossOfControlCooldown(1)), "0,0,0")
      eq(GetActionBarPage(), 1) ChangeActionBarPage(3) eq(GetActionBarPage(), 3)
      eq(lastEvent(), "ACTIONBAR_PAGE_CHANGED") eq(C_ActionBar.GetActionBarPage(), 3)
      eq(joined(GetWeaponEnchantInfo()), "false,0,0,0,false,0,0,0")
      local willPlay, handle = PlaySound(808)
      eq(willPlay, true) eq(type(handle), "number") eq(select(2, PlaySound(808, "Master")) ~= handle, true)
      eq(PlaySoundFile("Sound\\x.ogg"), true) eq(pcall(PlaySound), false)
      eq(Minimap:GetObjectType(), "Minimap") eq(Minimap:GetParent(), MinimapCluster) eq(Minimap:GetName(), "Minimap")
      Minimap:UpdateBlips() Minimap:SetMaskTexture("Interface\\CharacterFrame\\TempPortraitAlphaMask")
      local model = CreateFrame("PlayerModel")
      model:SetUnit("player") model:RefreshUnit() model:RefreshCamera()
      CreateFrame("DressUpModel"):SetUnit("player") CreateFrame("Model"):RefreshCamera()
    )lua"),
              "ok");
}

TEST_F(ClientServices, BuildInfoFollowsTheClientVersion) {
    // Without an install an addon's version check at load still reads answers of the game's kinds.
    EXPECT_EQ(check(R"lua(
      local version, build, date, interface, localized, info = GetBuildInfo()
      local major = tonumber(version:match("^(%d+)%."))
      eq(major >= 11, true) eq(type(tonumber(build)), "number") eq(date:match("%d+$"), "2024")
      eq(interface, major * 10000 + tonumber(version:match("%.(%d+)%.")) * 100 + tonumber(version:match("(%d+)$")))
      eq(localized, "Release") eq(info, "Release (x64)") eq(select("#", GetBuildInfo()), 6)
      eq(lastWarn(), 'GetBuildInfo() -> "11.0.5", "57171", "Oct 22 2024", 110005, "Release", "Release (x64)", a placeholder (the build isn\'t known without a client install)')
    )lua"),
              "ok");
    // The four-part version is split: the first three parts become the version text and the last
    // becomes the build, which is handed to Lua as a string. The date is not part of it, so that
    // one stays a placeholder.
    world.set_client_version("12.1.5.60000");
    reload();
    // The date's warning is looked for third from the end of WARNS, because the same call logs
    // further warnings after it. Another warning raised earlier in that snippet is harmless, but
    // one between the call and this line would shift the index.
    EXPECT_EQ(check(R"lua(
      local version, build, date, interface = GetBuildInfo()
      eq(version, "12.1.5") eq(build, "60000") eq(interface, 120105)
      eq(date, "Oct 22 2024") eq(date:match("%d+$"), "2024")
      eq(WARNS[#WARNS - 2], 'GetBuildInfo.buildDate() -> "Oct 22 2024", a placeholder (the install\'s .build.info doesn\'t have it; the companion addon records it)')
      eq(select(5, GetBuildInfo()), "Release") eq(select(6, GetBuildInfo()), "Release (x64)")
    )lua"),
              "ok");
}

// Just two classes are installed, yet GetNumClasses answers 13, so it is no count of the rows. For
// a class that is not installed the functions return no value at all, which count shows as 0; a
// returned nil would count as 1.
TEST_F(ClientServices, ClassesAnswerFromTheInstall) {
    Db2GameCatalog catalog;
    ChrClassInfo mage;
    mage.id = 8;
    mage.file = "MAGE";
    mage.name = "Mage";
    // The evoker alone carries a female name, so LocalizedClassList(true) and
    // LocalizedClassList(false) have to differ for it: "Evokerin" against "Evoker".
    ChrClassInfo evoker;
    evoker.id = 13;
    evoker.file = "EVOKER";
    evoker.name = "Evoker";
    evoker.name_female = "Evokerin";
    catalog.classes = {mage, evoker};
    // The row belongs to class 8 on purpose: a lookup by its own ID 64 finds "Frost", while the
    // list for class 8 stays empty. That separates what the install can answer from what needs a
    // recording.
    ChrSpecInfo frost;
    frost.id = 64;
    frost.class_id = 8;
    frost.name = "Frost";
    catalog.specializations = {frost};
    install(catalog);
    // Without a recording, a class lists no specialization and the install's
    // row is neither recommended nor allowed for a boost; each stub says so.
    EXPECT_EQ(check(R"lua(
      eq(GetNumClasses(), 13)
      eq(joined(GetClassInfo(8)), "Mage,MAGE,8") eq(count(GetClassInfo(9)), 0)
      eq(C_CreatureInfo.GetClassInfo(13).classFile, "EVOKER") eq(count(C_CreatureInfo.GetClassInfo(2)), 0)
      eq(LocalizedClassList(true).EVOKER, "Evokerin") eq(LocalizedClassList(false).EVOKER, "Evoker")
      eq(C_SpecializationInfo.GetNumSpecializationsForClassID(8), 0)
      eq(lastWarn(), "C_SpecializationInfo.GetNumSpecializationsForClassID(8) -> 0 (which specializations a " ..
        "class lists comes from the companion addon's recording)")
      eq(count(GetSpecializationInfoForClassID(8, 1)), 0)
      eq(lastWarn(), "GetSpecializationInfoForClassID(8, 1, nil) -> nothing (which specializations a class " ..
        "lists comes from the companion addon's recording)")
      eq(select(2, GetSpecializationInfoForSpecID(64)), "Frost")
      eq(lastWarn(), "GetSpecializationInfoForSpecID(64, nil) -> the install's specialization, not recommended " ..
        "or allowed for a boost (those come from the companion addon's recording)")
    )lua"),
              "ok");
}

// Answers the documentation marks as never nil (Nilable = false) come back
// whole without an install and with one that lacks the data behind them:
// Blizzard's UI indexes them at once. Each row: a call, and how many of its
// first values are documented as never nil.
TEST_F(ClientServices, AnswersDocumentedAsNeverNilAreNeverNil) {
    // The call is Lua source that is pasted into a table constructor, so it has to be a single
    // expression. The number tells how many leading values are tested; later ones may be nil
    // without failing.
    struct Row {
        std::string call;
        int values;
    };
    // A row that goes on to index a field or call a method also tests that the first answer is a
    // table, as indexing nil raises an error and check then returns something other than "ok". The
    // select rows reach a never-nil value that stands behind values which may be nil:
    // GetBrawlRewards is tested for values 1 and 2 and, in a second row, for value 6.
    const std::vector<Row> rows = {
        // The documented default set ID, 0, is a set the install lacks.
        {"C_UIWidgetManager.GetWidgetSetInfo(0)", 1},
        {"C_UIWidgetManager.GetWidgetSetInfo(0).layoutDirection", 1},
        {"C_UIWidgetManager.GetWidgetSetInfo(1).verticalPadding", 1},
        {"C_ClassColor.GetClassColor('WARRIOR')", 1},
        {"C_ClassColor.GetClassColor('EVOKER'):GenerateHexColor()", 1},
        {"UnitClass('player')", 3},
        {"UnitRace('player')", 3},
        {"UnitLevel('player')", 1},
        {"GetBuildInfo()", 4},
        {"C_AddOns.GetNumAddOns()", 1},
        {"C_CVar.GetCVar('ActionButtonUseKeyDown')", 1},
        {"C_Container.ContainerIDToInventoryID(1)", 1},
        {"C_Container.ContainerIDToInventoryID(5)", 1},
        {"C_Transmog.GetSlotVisualInfo({})", 9},
        {"C_PvP.GetBrawlRewards(0)", 2},
        {"select(6, C_PvP.GetBrawlRewards(0))", 1},
        {"select(2, C_PvP.GetZonePVPInfo())", 1},
        {"C_PlayerInfo.IsPlayerEligibleForNPE()", 2},
        {"C_PlayerInfo.IsPlayerEligibleForNPEv2()", 2},
        {"C_BarberShop.GetCurrentCameraZoom()", 1},
        {"C_BarberShop.GetAvailableCustomizations()", 1},
    };
    // The values are read by index and not through the # operator, whose result is not reliable
    // for a table with nil holes. The comparison is with nil itself, so false passes, as it must
    // for the two false values among the nine of GetSlotVisualInfo. Level 0 in error leaves the
    // chunk position out of the message, which then reads for instance "value 2 is nil".
    const auto check_rows = [&](const std::string& where) {
        for (const Row& row : rows) {
            EXPECT_EQ(check("local values = { " + row.call + " }"
                            " for i = 1, " + std::to_string(row.values) +
                            " do if values[i] == nil then error('value ' .. i .. ' is nil', 0) end end"),
                      "ok")
                << where << ": " << row.call;
        }
    };
    check_rows("no install");
    // An empty catalog is a different case from no install: the lookups now run and find no row.
    // The same rows are therefore checked a second time, in the same Lua state.
    install(Db2GameCatalog{});
    check_rows("an install without the data");
}

// The screen is 768 units high whatever the display, and the width follows its shape: 1920 * 768 /
// 1080 is 1365.33, which the snippet rounds to 1365. The default scale is 768 / 1080, about 0.711.
TEST_F(ClientServices, ScreenFollowsTheDisplay) {
    world.set_display_metrics(DisplaySettings{1920, 1080, 1.0f});
    EXPECT_EQ(check(R"lua(
      eq(joined(GetPhysicalScreenSize()), "1920,1080") eq(GetScreenHeight(), 768)
      eq(math.floor(GetScreenWidth() + 0.5), 1365) eq(GetDefaultScale(), 768 / 1080)
      eq(ConsoleGetFontHeight(), 0) ConsoleSetFontHeight(14) eq(ConsoleGetFontHeight(), 14)
    )lua"),
              "ok");
    // A display reported 0 pixels high must not make the scale infinite.
    world.set_display_metrics(DisplaySettings{1920, 0, 1.0f});
    // The height used for the division is kept at 1 at least, so the answer is 768 / 1 = 768.
    EXPECT_EQ(check("eq(GetDefaultScale(), 768)"), "ok");
}

// Modifier flags are passed per physical key, left before right, and the call returns 1 when a key
// changed and 0 when the state was the same as before. The first flag is the left shift key, as
// its event shows.
TEST_F(ClientServices, ModifierKeysAndModifiedClicks) {
    // CHATLINK is listed twice to show that a repeated action takes one place: four rows give a
    // count of 3, and SELFCAST, the third distinct name, stays at index 3.
    world.stores().modified_clicks.replace({{"CHATLINK", "SHIFT-BUTTON1"}, {"DRESSUP", "CTRL-BUTTON1"},
                                            {"SELFCAST", "LALT"}, {"CHATLINK", "SHIFT-BUTTON1"}});
    // A modified click needs exactly its own modifiers and its button. SHIFT-BUTTON1 holds with
    // shift and the left button, and fails once a further modifier is down or the right button was
    // the last one noted. LALT names one side, so the sixth flag does not satisfy it and the fifth
    // does; it names no button, so the right button noted earlier does not matter. An action set
    // to "NONE" is listed, which makes the count 4, but does not match.
    EXPECT_EQ(check(R"lua(
      eq(__SKV_SetModifiers(true, false, false, false, false, false), 1)
      eq(lastEvent(), "MODIFIER_STATE_CHANGED,LSHIFT,1")
      eq(__SKV_SetModifiers(true, false, false, false, false, false), 0)
      eq(IsShiftKeyDown(), true) eq(IsLeftShiftKeyDown(), true) eq(IsModifierKeyDown(), true)
      eq(GetNumModifiedClickActions(), 3) eq(GetModifiedClickAction(3), "SELFCAST")
      __SKV_NoteClickButton("LeftButton")
      eq(IsModifiedClick("CHATLINK"), true) eq(IsModifiedClick("DRESSUP"), false)
      __SKV_SetModifiers(true, false, true, false, false, false)
      eq(IsModifiedClick("CHATLINK"), false)
      __SKV_SetModifiers(true, false, false, false, false, false)
      __SKV_NoteClickButton("RightButton") eq(IsModifiedClick("CHATLINK"), false)
      __SKV_SetModifiers(false, false, false, false, false, true) eq(IsModifiedClick("SELFCAST"), false)
      __SKV_SetModifiers(false, false, false, false, true, false) eq(IsModifiedClick("SELFCAST"), true)
      SetModifiedClick("NEWONE", "NONE") eq(GetNumModifiedClickActions(), 4) eq(IsModifiedClick("NEWONE"), false)
    )lua"),
              "ok");
}

// Clauses are tried from left to right and the first one whose conditions hold gives the answer.
// The combat flag is written straight into the world state table, so the same option text gives
// "show" and then "hide" with no event between them.
TEST_F(ClientServices, MacroOptionsFollowTheWorld) {
    // A matching clause without text answers an empty string, while no matching clause answers
    // nil; callers must keep the two apart. The second value is the clause's target: "[@focus,
    // exists]" fails for lack of a focus and falls to "b" with no target, "[@player, exists]"
    // gives "a" and "player". An unclosed bracket is handed back as plain text. With the right
    // shift key down, mod:lshift fails and mod:shift holds. An unknown condition counts as false
    // and is warned about once, though it is parsed twice. Before a click is noted, btn:1 holds.
    EXPECT_EQ(check(R"lua(
      local s = __SKV_WORLD_STATE
      s.inCombatLockdown = false
      eq(SecureCmdOptionParse("[combat] hide; show"), "show")
      eq(SecureCmdOptionParse("[nocombat] out; in"), "out")
      s.inCombatLockdown = true
      eq(SecureCmdOptionParse("[combat] hide; show"), "hide")
      eq(SecureCmdOptionParse("[nocombat] out; in"), "in")
      eq(SecureCmdOptionParse("[] empty; other"), "empty")
      eq(SecureCmdOptionParse("[nocombat] x; [combat]"), "")
      eq(SecureCmdOptionParse("[combat broken"), "[combat broken")
      eq(SecureCmdOptionParse(5), nil) eq(SecureCmdOptionParse("[nocombat] x"), nil)
      eq(joined(SecureCmdOptionParse("[@focus, exists] a; b")), "b,nil")
      eq(joined(SecureCmdOptionParse("[@player, exists] a; b")), "a,player")
      eq(joined(SecureCmdOptionParse("[target = player] a; b")), "a,player")
      __SKV_SetModifiers(false, true, false, false, false, false)
      eq(SecureCmdOptionParse("[mod:lshift] l; [mod:shift] s; n"), "s")
      eq(SecureCmdOptionParse("[mod] m; n"), "m")
      local before = warnCount()
      eq(SecureCmdOptionParse("[frobbed] a; b"), "b") eq(SecureCmdOptionParse("[frobbed] a; b"), "b")
      eq(warnCount(), before + 1)
      eq(lastWarn(), "SecureCmdOptionParse([frobbed]) -> false (SKV doesn't simulate the [frobbed] condition)")
      eq(SecureCmdOptionParse("[btn:1] l; r"), "l") __SKV_NoteClickButton("RightButton")
      eq(SecureCmdOptionParse("[btn:1] l; r"), "r") eq(SecureCmdOptionParse("[button:RightButton] l; r"), "l")
      eq(SecureCmdOptionParse("[bar:1] one; other"), "one")
    )lua"),
              "ok");
}

// Subgroups hold five places: index i is in subgroup floor((i - 1) / 5) + 1, so 6 gives 2. The
// player takes index 1 with rank 2, and the others have rank 0.
TEST_F(ClientServices, RaidRosterPutsFivePerSubgroup) {
    // groupSize counts the player as well, so seven listed members go with 8, and index 9 is the
    // first one past the raid. The realm "Argent Dawn" loses its space in UnitFullName, which is
    // the form the members' fullRealm is already written in.
    EXPECT_EQ(check(R"lua(
      local s = __SKV_WORLD_STATE
      s.playerName, s.realmName, s.playerClass = "Me", "Argent Dawn", "MAGE"
      local list = {}
      for i = 1, 7 do list[i] = { name = "M" .. i, fullRealm = "ArgentDawn", classFile = "PRIEST", level = 70,
        online = true, index = i } end
      s.groupMembers, s.groupSize, s.isInRaid, s.fakePlayers = list, 8, true, list
      local name, rank, subgroup = GetRaidRosterInfo(6)
      eq(subgroup, 2) eq(rank, 0) eq(select(2, GetRaidRosterInfo(1)), 2)
      eq(select(12, GetRaidRosterInfo(1)), "NONE") eq(GetRaidRosterInfo(9), nil) eq(GetRaidRosterInfo("x"), nil)
      eq(joined(UnitFullName("player")), "Me,ArgentDawn")
      eq(UnitAffectingCombat("player"), false)
    )lua"),
              "ok");
}

// A raid of a group size alone (no fake player in it): the player is raid1,
// and the roster has a row at every place GetNumGroupMembers counts, each in
// its subgroup, as Blizzard's raid frames read it.
TEST_F(ClientServices, RaidOfAGroupSizeAloneHasARowAtEachPlace) {
    // Places without a fake player have no name but do have a rank and a subgroup: 2, 6 and 20
    // fall into subgroups 1, 2 and 4, as (20 - 1) / 5 rounds down to 3. Outside the raid, at 21 or
    // at 2.5, the answer is a single nil, which select("#") tells from a row that merely begins
    // with nil. The unit raid1 stands for the player while isInRaid is set and is gone when the
    // group becomes a party.
    EXPECT_EQ(check(R"lua(
      local s = __SKV_WORLD_STATE
      s.playerName, s.playerClass = "Me", "MAGE"
      s.groupMembers, s.fakePlayers, s.groupSize, s.isInRaid = {}, {}, 20, true
      eq(UnitName("raid1"), "Me") eq(UnitExists("raid2"), false)
      local me, leads, first = GetRaidRosterInfo(1) eq(me .. "," .. leads .. "," .. first, "Me,2,1")
      local rows = {}
      for _, index in ipairs({ 2, 6, 20 }) do
        local name, rank, subgroup = GetRaidRosterInfo(index)
        rows[#rows + 1] = tostring(name) .. "/" .. rank .. "/" .. subgroup
        eq(select(12, GetRaidRosterInfo(index)), "NONE")
      end
      eq(table.concat(rows, " "), "nil/0/1 nil/0/2 nil/0/4")
      eq(select("#", GetRaidRosterInfo(21)), 1) eq(select("#", GetRaidRosterInfo(2.5)), 1)
      s.isInRaid, s.groupSize = false, 5
      eq(UnitExists("raid1"), false) eq(GetRaidRosterInfo(2), nil)
    )lua"),
              "ok");
}

// Components run from 0 to 1 and are turned into bytes by rounding: 0.5 * 255 is 127.5, which
// becomes 128, hex 80. Alpha is 1 when left out and leads the hex text, so (1, 0.5, 0) reads
// "ffff8000". Equality takes alpha into account.
TEST_F(ClientServices, ColourObjectsAndUtilities) {
    // Grey has no hue, so the conversion answers -1 for it and not a number that could be taken
    // for red. Plain tables may hold bad components: r = 2 is cut to 1, the text "x" counts as 0
    // and 0.5 gives 80, together "ffff0080". An unknown item quality such as 9 answers like
    // quality 1, and nil answers white, so that callers can go on using the result.
    EXPECT_EQ(check(R"lua(
      local c = CreateColor(1, 0.5, 0)
      eq(joined(c:GetRGBAsBytes()), "255,128,0") eq(c:GenerateHexColor(), "ffff8000")
      eq(c:WrapTextInColorCode("x"), "|cffff8000x|r") eq(select(4, c:GetRGBA()), 1)
      eq(c:IsEqualTo(CreateColor(1, 0.5, 0, 1)), true) eq(c:IsEqualTo(CreateColor(1, 0.5, 0, 0.5)), false)
      eq(C_ColorUtil.ConvertRGBToHSV(0.5, 0.5, 0.5), -1)
      eq(joined(C_ColorUtil.ConvertHSVToRGB(C_ColorUtil.ConvertRGBToHSV(1, 0, 0))), "1,0,0")
      eq(C_ColorUtil.GenerateTextColorCode({ r = 2, g = "x", b = 0.5 }), "ffff0080")
      eq(joined(GetItemQualityColor(9)), joined(GetItemQualityColor(1)))
      eq(select(4, GetItemQualityColor(nil)), "ffffffff") eq(select(4, C_Item.GetItemQualityColor(4)), "ffa335ee")
      eq(ITEM_QUALITY_COLORS[3].hex, "|cff0070dd") eq(ITEM_QUALITY_COLORS[0].color:GenerateHexColor(), "ff9d9d9d")
      eq(NORMAL_FONT_COLOR.g, 0.82) eq(DISABLED_FONT_COLOR, GRAY_FONT_COLOR)
      eq(C_ColorOverrides.GetColorForQuality(4):GenerateHexColor(), "ffffffff")
    )lua"),
              "ok");
}

// Blizzard's colour code makes each of the install's named colours a global
// at load, with its markup; without Blizzard's UI they stand all the same,
// with the install's values.
TEST_F(ClientServices, TheInstallsNamedColoursAreGlobalsWithoutBlizzardsUi) {
    Db2GameCatalog catalog;
    // Colours are packed with alpha in the top byte, then red, green and blue, so 0xFF00CCFF has
    // the hex text "ff00ccff" and a blue of 255 / 255 = 1. NORMAL_FONT_COLOR is in the list
    // because that global exists without an install too, with a green of 0.82. The install's 0xD1
    // gives 209 / 255, about 0.8196, so the check shows which of the two values won.
    catalog.global_colors = {{"TOOLTIP_DEFAULT_COLOR", 0xFFFFFFFFu}, {"HEIRLOOM_BLUE_COLOR", 0xFF00CCFFu},
                             {"NORMAL_FONT_COLOR", 0xFFFFD100u}};
    install(catalog);
    // The reload follows the install so that the new Lua state is built with the catalog's colours
    // already there.
    reload();
    EXPECT_EQ(check(R"lua(
      eq(TOOLTIP_DEFAULT_COLOR:GenerateHexColor(), "ffffffff") eq(TOOLTIP_DEFAULT_COLOR_CODE, "|cffffffff")
      eq(HEIRLOOM_BLUE_COLOR.b, 1) eq(HEIRLOOM_BLUE_COLOR_CODE, "|cff00ccff")
      eq(NORMAL_FONT_COLOR_CODE, "|cffffd100") eq(NORMAL_FONT_COLOR.g, 209 / 255)
    )lua"),
              "ok");
}

// Points are kept in order of x whatever order they are added in: (1, 5) goes in before (0, 0),
// and -4 still answers the value at 0. Outside the points the nearest end's value holds, a curve
// without points answers 0, and so does an x that is not a number.
TEST_F(ClientServices, CurvesInterpolateByType) {
    // Type 1 steps: 0.999 still has the value of the point at 0, and 1 has 5. Type 0 is linear, so
    // 0.5 gives 2.5. Type 3 also looks at points beyond the two around x: with (0, 0), (1, 5) and
    // (2, 10) on one line it gives 7.5 at 1.5, and adding (3, 10), which lies outside that
    // stretch, changes the answer. In the colour curve black has alpha 1 by default and white has
    // 0, so halfway all four values are 0.5.
    EXPECT_EQ(check(R"lua(
      local curve = C_CurveUtil.CreateCurve()
      eq(curve:Evaluate(3), 0)
      curve:SetType(1) curve:AddPoint(1, 5) curve:AddPoint(0, 0)
      eq(curve:Evaluate(1), 5) eq(curve:Evaluate(0.999), 0) eq(curve:Evaluate(-4), 0) eq(curve:Evaluate(9), 5)
      curve:SetType(0) eq(curve:Evaluate(0.5), 2.5) eq(curve:Evaluate("x"), 0)
      curve:SetType(3) curve:AddPoint(2, 10) eq(curve:Evaluate(1.5), 7.5)
      curve:AddPoint(3, 10) eq(curve:Evaluate(1.5) ~= 7.5, true)
      local ok, err = pcall(curve.RemovePoint, curve, 9)
      eq(ok, false) eq(err:find("RemovePoint: index out of range", 1, true) ~= nil, true)
      eq(curve:Copy():GetPointCount(), 4) eq(curve:GetPoint(5), nil)
      local colors = C_CurveUtil.CreateColorCurve()
      colors:AddPoint(0, CreateColor(0, 0, 0)) colors:AddPoint(1, CreateColor(1, 1, 1, 0))
      eq(joined(colors:EvaluateUnpacked(0.5)), "0.5,0.5,0.5,0.5")
    )lua"),
              "ok");
}

// A duration keeps its start, length and rate, and works out the rest from __SKV_CLOCK_TIME at the
// moment it is asked. A new one has length zero and counts as finished, with 1 elapsed and 0
// remaining, so that no division by its length takes place.
TEST_F(ClientServices, DurationsRunOnTheGameClock) {
    // The clock stands at 12 and the duration starts at 10 with length 4 and rate 2. It ends at
    // 14, has 14 - 12 = 2 remaining and is (12 - 10) / 4 = 0.5 through. Passing 1 to
    // GetTotalDuration takes the rate into account: 4 / 2 = 2. Calling an unknown method logs a
    // warning with the number of arguments and goes on, while reading the unknown field frob gives
    // nil, so that addons can test for a field.
    EXPECT_EQ(check(R"lua(
      local d = C_DurationUtil.CreateDuration()
      eq(d:GetElapsedPercent(), 1) eq(d:GetRemainingPercent(), 0) eq(d:IsZero(), true)
      __SKV_CLOCK_TIME = 12
      d:SetTimeFromStart(10, 4, 2)
      eq(d:GetTotalDuration(), 4) eq(d:GetTotalDuration(1), 2) eq(d:GetElapsedPercent(), 0.5)
      eq(d:IsActive(), true) eq(d:HasExpired(), false) eq(d:GetRemainingDuration(), 2)
      eq(d:Copy():GetEndTime(), 14)
      d:Frobnicate(1, 2) eq(lastWarn(), "LuaDurationObject:Frobnicate(2 argument(s)) -> nothing")
      eq(d.frob, nil)
    )lua"),
              "ok");
}

// A named font becomes a global and is listed once, even if it is created a second time. A font
// with an empty name is still usable through its object, and GetFontInfo takes either the name or
// the object; a table that is no font answers nil.
TEST_F(ClientServices, FontObjectsAndSharedFonts) {
    // gsub returns the number of replacements as its second value, so select(2, ...) counts how
    // often the name occurs in the joined list. SetFontObject takes a font's name here and hands
    // on its look: the height of 16 and the text colour's green of 0.82 come from
    // GameFontNormalLarge.
    EXPECT_EQ(check(R"lua(
      local font = CreateFont("MyFont")
      eq(MyFont, font) eq(joined(font:GetFont()), "Fonts\\FRIZQT__.TTF,12,")
      font:SetShadowOffset(2, -2)
      local info = GetFontInfo("MyFont")
      eq(joined(info.shadow.color:GetRGBA()), "0,0,0,1") eq(info.shadow.x, 2) eq(info.canBeUserScaled, false)
      local anonymous = CreateFont("")
      local names = table.concat(GetFonts(), " ")
      eq(names:find("MyFont", 1, true) ~= nil, true) eq(select(2, names:gsub("MyFont", "")), 1)
      CreateFont("MyFont") eq(select(2, table.concat(GetFonts(), " "):gsub("MyFont", "")), 1)
      eq(GetFontInfo({}), nil) eq(GetFontInfo(anonymous).height, 12)
      eq(joined(NumberFontNormal:GetFont()), "Fonts\\ARIALN.TTF,14,OUTLINE")
      eq(joined(NumberFontNormal:GetShadowOffset()), "0,0")
      local copy = CreateFont("Copy") copy:SetFontObject("GameFontNormalLarge")
      eq(copy:GetFontHeight(), 16) eq(select(2, copy:GetTextColor()), 0.82)
      eq(copy:GetJustifyH(), "CENTER") eq(copy:GetObjectType(), "Font")
    )lua"),
              "ok");
}

// A built-in library is made when it is first asked for, so its entry in LibStub.minors is nil
// before that. It registers with minor 1, which lets a real copy with a higher minor take its
// place, and making AceAddon-3.0 brings CallbackHandler-1.0 along with it.
TEST_F(ClientServices, LibraryShimsStandInUntilARealCopyRegisters) {
    // NewLibrary returns no old minor and a table other than the shim. A real library therefore
    // sets itself up as if it were the first one, and does not try to upgrade fields that the shim
    // does not have.
    EXPECT_EQ(check(R"lua(
      eq(LibStub.minors["AceAddon-3.0"], nil)
      local shim = LibStub("AceAddon-3.0")
      eq(LibStub.minors["AceAddon-3.0"], 1) eq(LibStub.owners["AceAddon-3.0"], "SKV_BuiltinShim")
      eq(LibStub.minors["CallbackHandler-1.0"], 1)
      local real, old = LibStub:NewLibrary("AceAddon-3.0", 12)
      eq(old, nil) eq(real ~= shim, true) eq(LibStub("AceAddon-3.0"), real) eq(LibStub.minors["AceAddon-3.0"], 12)
      eq(LibStub:NewLibrary("CallbackHandler-1.0", 3) ~= nil, true)
    )lua"),
              "ok");
    // Gathers what is still waiting before the list is read. Replacing a shim has to leave it
    // empty, as one addon bringing its own copy of a library does not clash with another addon.
    world.collect_pending_conflicts();
    EXPECT_TRUE(world.conflicts().empty());
}

// Records logged while the fixture was set up are taken out and dropped first, so that the loop
// sees just those that the reload caused.
TEST_F(ClientServices, AReloadedStateBuildsTheShimFramesWithoutWarnings) {
    (void)world.take_pending_log_records();
    reload();
    // The wanted result is that the text is not found, which find reports as npos. The message is
    // added to the failure output, since it names the global that was refused.
    for (const auto& record : world.take_pending_log_records()) {
        EXPECT_EQ(record.message.find("reserved for SKV's engine globals"), std::string::npos) << record.message;
    }
}

// The addon's life is driven by events: ADDON_LOADED with its own name runs OnInitialize, the same
// event for "Other" does not, and PLAYER_LOGIN runs OnEnable before the addon's own handler for
// that event. RegisterEvent without a function calls the method named like the event and passes
// the event name first.
TEST_F(ClientServices, AceShimsRunTheAddonLifecycleAndEvents) {
    // A timer of 0.1 seconds could tick five times in 0.55 seconds, but the test asks for two at
    // least and so does not depend on how the simulation splits the time into steps. After
    // CancelTimer the count has to stay exactly what it was. A chat command is reached through
    // SlashCmdList under the key ACECONSOLE_ plus its upper-case name.
    EXPECT_EQ(check(R"lua(
      local AceAddon = LibStub("AceAddon-3.0")
      local calls = {}
      local addon = AceAddon:NewAddon("Mine", "AceEvent-3.0", "AceConsole-3.0", "AceTimer-3.0")
      function addon:OnInitialize() calls[#calls + 1] = "init" end
      function addon:OnEnable() calls[#calls + 1] = "enable" end
      function addon:PLAYER_LOGIN(event, arg) calls[#calls + 1] = event .. ":" .. tostring(arg) end
      addon:RegisterEvent("PLAYER_LOGIN")
      __SKV_FireEvent("ADDON_LOADED", "Mine") __SKV_FireEvent("ADDON_LOADED", "Other")
      __SKV_FireEvent("PLAYER_LOGIN", 7)
      eq(table.concat(calls, ","), "init,enable,PLAYER_LOGIN:7")
      eq(AceAddon:GetAddon("Mine"), addon)
      local ok, err = pcall(AceAddon.GetAddon, AceAddon, "Nope")
      eq(err:find("Cannot find AceAddon Nope", 1, true) ~= nil, true)
      eq(addon:NewModule("Part").name, "Mine_Part")
      addon:RegisterChatCommand("/mine", function(message) calls[#calls + 1] = "cmd:" .. message end)
      eq(SLASH_ACECONSOLE_MINE1, "/mine") SlashCmdList.ACECONSOLE_MINE("go") eq(calls[#calls], "cmd:go")
      local ticks = 0
      local handle = addon:ScheduleRepeatingTimer(function() ticks = ticks + 1 end, 0.1)
      C_SKV.AdvanceTime(0.55) local seen = ticks eq(seen >= 2, true)
      addon:CancelTimer(handle) C_SKV.AdvanceTime(0.5) eq(ticks, seen)
    )lua"),
              "ok");
}

// The database is handed over by the name of its global, since that is where saved data is found.
// A global that is no table, here the number 5, is replaced by one.
TEST_F(ClientServices, AceDBAppliesDefaultsWithoutOverwriting) {
    // Defaults fill just the gaps: the saved a = 5 stays and the missing b becomes 2, until
    // ResetProfile drops the saved values and a reads 1 again. The "*" entry is a rule for keys
    // that are not listed and must not show up as a key of its own.
    EXPECT_EQ(check(R"lua(
      MyDB = 5
      local db = LibStub("AceDB-3.0"):New("MyDB", { profile = { a = 1, b = 2, ["*"] = 9, nested = { x = 1 } } })
      eq(type(MyDB), "table") eq(db.profile.a, 1) eq(db.profile["*"], nil) eq(db:GetCurrentProfile(), "Default")
      SavedDB = { profiles = { Default = { a = 5 } } }
      local saved = LibStub("AceDB-3.0"):New("SavedDB", { profile = { a = 1, b = 2 } })
      eq(saved.profile.a, 5) eq(saved.profile.b, 2)
      saved:ResetProfile() eq(saved.profile.a, 1)
    )lua"),
              "ok");
}

// Media types are matched without regard to case, so "FONT" and "font" are one list. The first
// file registered under a name stays: the second call answers false and Fetch still gives "a.ttf".
TEST_F(ClientServices, SharedMediaRegistersAndFetches) {
    // A missing name answers the default font, or nil when the third argument is true. SetGlobal
    // comes after those checks because it overrides every later Fetch of that type: "Arial Narrow"
    // gives "a.ttf" from then on. pcall is given the function and not a method call, so LSM has to
    // be passed along as self. An icon with hide = true is built but not shown, so an addon can
    // still show it later.
    EXPECT_EQ(check(R"lua(
      local LSM = LibStub("LibSharedMedia-3.0")
      local fired = {}
      LSM.RegisterCallback(fired, "LibSharedMedia_Registered", function(event, kind, key) fired[#fired + 1] = key end)
      eq(LSM:Register("FONT", "Mine", "a.ttf"), true) eq(LSM:Register("font", "Mine", "b.ttf"), false)
      eq(LSM:Fetch("font", "Mine"), "a.ttf") eq(fired[1], "Mine")
      eq(LSM:Fetch("font", "Missing"), "Fonts\\FRIZQT__.TTF") eq(LSM:Fetch("font", "Missing", true), nil)
      local ok, err = pcall(LSM.Register, LSM, 5, "k")
      eq(err:find("'mediatype' - string expected got number", 1, true) ~= nil, true)
      eq(LSM:SetGlobal("font", "Mine"), true) eq(LSM:Fetch("font", "Arial Narrow"), "a.ttf")
      eq(LSM:List("statusbar")[1], "Blizzard") eq(LSM:List("nothing"), nil)
      local broker = LibStub("LibDataBroker-1.1")
      eq(broker:NewDataObject("X").type, "data source")
      local icon = LibStub("LibDBIcon-1.0"):Register("X", broker:GetDataObjectByName("X"), { hide = true })
      eq(icon:GetName(), "LibDBIcon10_X") eq(icon:IsShown(), false)
    )lua"),
              "ok");
}

// Canvas, vertical and old-style categories take their IDs from one source and must not collide,
// as OpenToCategory finds a category by its ID.
TEST_F(ClientServices, SettingsCategoriesGetDistinctIds) {
    // Registering the text "x" is ignored, which leaves two categories;
    // InterfaceOptions_AddCategory registers by itself and makes three, under a stand-by name
    // because its panel has none. OpenToCategory notes the requested category even when it finds
    // none and answers false. A setting's default is written when the saved key is missing, not
    // when it is false: the saved false survives the second registration.
    EXPECT_EQ(check(R"lua(
      local panel = CreateFrame("Frame")
      panel.name = "Panel"
      local a = Settings.RegisterCanvasLayoutCategory(panel)
      local b = Settings.RegisterVerticalLayoutCategory("Vertical")
      eq(a:GetName(), "Panel") eq(a:GetID() ~= b:GetID(), true)
      Settings.RegisterAddOnCategory(a) Settings.RegisterAddOnCategory(b) Settings.RegisterAddOnCategory("x")
      eq(#__SKV_SETTINGS_CATEGORIES, 2)
      local c = InterfaceOptions_AddCategory({})
      eq(c.name, "AddonOptions") eq(c.ID ~= a.ID and c.ID ~= b.ID, true) eq(#__SKV_SETTINGS_CATEGORIES, 3)
      panel:Hide()
      eq(Settings.OpenToCategory(a:GetID()), true) eq(__SKV_ACTIVE_SETTINGS_CATEGORY, "Panel") eq(panel:IsShown(), true)
      eq(Settings.OpenToCategory("Never"), false) eq(__SKV_ACTIVE_SETTINGS_CATEGORY, "Never")
      local saved = {}
      local setting = Settings.RegisterAddOnSetting(a, "V", "key", saved, "boolean", "Name", true)
      eq(saved.key, true) eq(setting.key, "key")
      saved.key = false Settings.RegisterAddOnSetting(a, "V", "key", saved, "boolean", "Name", true) eq(saved.key, false)
      eq(SettingsPanel:IsShown(), false)
    )lua"),
              "ok");
}

// Installing documentation replaces the earlier list, so functions that exist because of it come
// and go with each call. The test walks through four lists and watches what happens to a function
// that an addon has replaced itself.
TEST_F(ClientServices, DocumentedOnlyAnswersFollowTheDocumentation) {
    // Each entry gives a function's name, its default answers as Lua source and its namespace.
    // "{}" is evaluated to an empty table, a new one for each call, and an empty list of answers
    // means that the function returns nothing.
    world.install_api_documentation({DocumentedFunction{"GetAvailableCombatSessions", {"{}"}, std::string("C_DamageMeter")},
                                     DocumentedFunction{"ResetAllCombatSessions", {}, std::string("C_DamageMeter")},
                                     DocumentedFunction{"IsChatDisabled", {"false"}, std::string("C_SocialRestrictions")},
                                     DocumentedFunction{"SetChatDisabled", {}, std::string("C_SocialRestrictions")}});
    // Setting the chat flag to the false it already has fires nothing. The reset of the damage
    // meter does not fire inside the call: the count is still 1 right after it, and the event
    // comes with the next tick, as an answer from a server would.
    EXPECT_EQ(check(R"lua(
      local a, b = C_DamageMeter.GetAvailableCombatSessions(), C_DamageMeter.GetAvailableCombatSessions()
      eq(#a, 0) eq(a ~= b, true) eq(warnCount(), 0)
      C_SocialRestrictions.SetChatDisabled(false) eq(eventCount(), 0)
      C_SocialRestrictions.SetChatDisabled(true) eq(lastEvent(), "CHAT_DISABLED_CHANGED,true")
      eq(C_SocialRestrictions.IsChatDisabled(), true)
      C_DamageMeter.ResetAllCombatSessions() eq(eventCount(), 1)
      __SKV_TickSimulation(0.1) eq(lastEvent(), "DAMAGE_METER_RESET")
    )lua"),
              "ok");
    // The addon's own replacement of one answer is its to keep.
    EXPECT_EQ(check(R"lua(
      local original = C_SocialRestrictions.IsChatDisabled
      C_SocialRestrictions.IsChatDisabled = function() return "hooked", original() end
      __SKV_ADDON_IS_CHAT_DISABLED = C_SocialRestrictions.IsChatDisabled
    )lua"),
              "ok");
    // This list has no C_DamageMeter function, so the whole namespace goes, while the documented
    // IsChatDisabled must not overwrite the addon's replacement. rawequal compares the functions
    // themselves, without any __eq.
    world.install_api_documentation({DocumentedFunction{"IsChatDisabled", {"false"}, std::string("C_SocialRestrictions")}});
    EXPECT_EQ(check(R"lua(
      eq(C_DamageMeter, nil)
      -- The current client has this answer whatever the mounted documentation says.
      eq(type(rawget(C_SocialRestrictions, "SetChatDisabled")), "function")
      eq(rawequal(C_SocialRestrictions.IsChatDisabled, __SKV_ADDON_IS_CHAT_DISABLED), true)
    )lua"),
              "ok");
    // With an empty list there is no longer a documented IsChatDisabled to keep up, which is the
    // moment when a clean-up could take the addon's function away with it.
    world.install_api_documentation({});
    EXPECT_EQ(check(R"lua(
      eq(rawequal(C_SocialRestrictions.IsChatDisabled, __SKV_ADDON_IS_CHAT_DISABLED), true)
    )lua"),
              "ok");
    // The namespace comes back once a list names one of its functions, although it was removed two
    // lists earlier, and the replaced function in the other namespace is still left alone.
    world.install_api_documentation({DocumentedFunction{"GetAvailableCombatSessions", {"{}"}, std::string("C_DamageMeter")}});
    EXPECT_EQ(check(R"lua(
      eq(type(C_DamageMeter.GetAvailableCombatSessions), "function")
      eq(rawequal(C_SocialRestrictions.IsChatDisabled, __SKV_ADDON_IS_CHAT_DISABLED), true)
    )lua"),
              "ok");
}

// The enums and constants the answers need are set by hand in the snippet, as no documentation is
// installed that would bring them.
TEST_F(ClientServices, SettingsPanelAnswersForOneBareMonitor) {
    // The marker search begins at the given index, and 9 lies past the limit of 8. The second
    // argument makes it run downward, and the third lets it go on from the other end: downward
    // with it gives 8, upward with it gives 1, and without it the answer is 0. Index 3 is free and
    // is returned as it is. Setting the same timeline view twice fires one event, while the two
    // calls about recent allies bring the count from 1 to 3.
    EXPECT_EQ(check(R"lua(
      eq(GetMonitorCount(), 1) eq(lastWarn(), "GetMonitorCount() -> 1 (the companion addon records the monitors)")
      SetCVar("graphicsQuality", "7") eq(GetGraphicsCVarValueForQualityLevel("graphicsQuality", 1, false), 7)
      eq(Sound_GameSystem_GetNumOutputDrivers(), 0)
      Constants.RaidMarkerConsts = { MAX_RAID_TARGETS_USER = 8 }
      eq(GetNextAvailableRaidTargetMarkerIndex(9, true, true), 8)
      eq(GetNextAvailableRaidTargetMarkerIndex(9, true, false), 0)
      eq(GetNextAvailableRaidTargetMarkerIndex(3), 3) eq(GetNextAvailableRaidTargetMarkerIndex(9, false, true), 1)
      Enum.EncounterTimelineViewType = { None = 0, Timeline = 1 }
      EVENTS = {} C_EncounterTimeline.SetViewType(1) C_EncounterTimeline.SetViewType(1)
      eq(eventCount(), 1) eq(lastEvent(), "ENCOUNTER_TIMELINE_VIEW_ACTIVATED,1")
      SetAllowRecentAlliesSeeLocation(true) SetAllowRecentAlliesSeeLocation(true) eq(eventCount(), 3)
    )lua"),
              "ok");
}

// Most of these answers are empty defaults, but the filters are real state: what a snippet sets
// has to be read back by the matching getters.
TEST_F(ClientServices, PanelAnswersForACharacterWithNothing) {
    Db2GameCatalog catalog;
    // With an install the slot's texture is the number from this row, in place of the texture path
    // that the same function answers without one. The install's spelling is mixed case; lookups
    // ignore case, and the lookup by slot number gives the name back in upper case.
    catalog.inventory_slots = {InventorySlotInfo{"MainHandSlot", 16, 136524}};
    install(catalog);
    // Source type n is bit n - 1 of the mask, so setting type 3 gives 4. The two filters are set
    // in opposite senses: true marks a source type as filtered, while false marks an inventory
    // slot as filtered. SetShowLearned(nil) counts as false. The black market's answer arrives
    // with the next tick, so the count right after the request is still 0.
    EXPECT_EQ(check(R"lua(
      eq(joined(C_PaperDollInfo.GetInventorySlotInfo("MAINHANDSLOT")), "16,136524,false")
      eq(joined(GetInventorySlotInfo("MainHandSlot")), "16,136524,false")
      eq(select(4, C_PaperDollInfo.GetInventorySlotInfoForInvSlot(16)), "MAINHANDSLOT")
      eq(count(C_PaperDollInfo.GetInventorySlotInfo(5)), 0)
      eq(C_TradeSkillUI.GetShowLearned(), true) C_TradeSkillUI.SetShowLearned(nil) eq(C_TradeSkillUI.GetShowLearned(), false)
      C_TradeSkillUI.SetRecipeSourceTypeFilter(3, true) eq(C_TradeSkillUI.GetSourceTypeFilter(), 4)
      eq(C_TradeSkillUI.IsRecipeSourceTypeFiltered(3), true) eq(C_TradeSkillUI.IsRecipeSourceTypeFiltered(2), false)
      C_TradeSkillUI.SetInventorySlotFilter(2, false) eq(C_TradeSkillUI.AreAnyInventorySlotsFiltered(), true)
      C_TradeSkillUI.ClearInventorySlotFilter() eq(C_TradeSkillUI.IsInventorySlotFiltered(2), false)
      local a = C_TradeSkillUI.GetBaseProfessionInfo() a.professionID = 5 eq(C_TradeSkillUI.GetBaseProfessionInfo().professionID, 0)
      eq(C_TradeSkillUI.GetProfessionSkillLineID(1), 0)
      eq(lastWarn(), "C_TradeSkillUI.GetProfessionSkillLineID(1) -> 0 (no Profession table without an install)")
      C_BlackMarket.RequestItems() eq(eventCount(), 0) __SKV_TickSimulation(0.1) eq(lastEvent(), "BLACK_MARKET_ITEM_UPDATE")
    )lua"),
              "ok");
}

// Blizzard's community and class trial frames read these as they load; the
// client answers each with a value, never nil.
TEST_F(ClientServices, LocaleAndBoostRecordsAnswerWithoutARecording) {
    // The display record has its nested popupInfo table even though its texts are empty, because a
    // frame that reads record.popupInfo.textureKit would raise an error on a missing table. The
    // warning says that the record is a filler, which the empty fields alone would not tell.
    EXPECT_EQ(check(R"lua(
      local infos = GetAvailableLocaleInfo()
      eq(#infos, 1) eq(infos[1].localeName, "enUS") eq(infos[1].localeId, 0)
      eq(GetAvailableLocales(), "enUS")
      local record = C_CharacterServices.GetCharacterServiceDisplayData(0)
      eq(record.boostType, 0) eq(record.popupInfo.textureKit, "") eq(record.flowTitle, "")
      eq(lastWarn(), "C_CharacterServices.GetCharacterServiceDisplayData(0) -> a display record with empty texts and art "
        .. "(the boost's record isn't in the install)")
    )lua"),
              "ok");
}

// There are four popup frames. A dialog without the multiple flag is shown once, and showing it
// again returns the frame it already has; MANY takes a new frame each time, 2, 3 and 4, and gets
// nil when none is left.
TEST_F(ClientServices, StaticPopupsStackAndAnswerTheirButtons) {
    // OnAccept returning true keeps the popup open. The first click makes accepted 0 + 1 = 1,
    // which returns true; the second makes it 2, returns false and hides the popup, so OnHide runs
    // once. The data of 1 comes from the first Show and has to survive the second one, which
    // passes none, or the additions would fail. Hiding MANY by name closes all three of its
    // frames.
    EXPECT_EQ(check(R"lua(
      local accepted, hidden = 0, 0
      StaticPopupDialogs.ASK = { text = "Delete %s?", button1 = "Yes", button2 = "No",
        OnAccept = function(popup, data) accepted = accepted + data return accepted == 1 end,
        OnHide = function() hidden = hidden + 1 end }
      StaticPopupDialogs.MANY = { text = "x", button1 = "Ok", multiple = true }
      eq(StaticPopup_Show("NONE"), nil)
      local first = StaticPopup_Show("ASK", "it", nil, 1)
      eq(first, StaticPopup1) eq(first.which, "ASK") eq(StaticPopup_Show("ASK"), first)
      eq(StaticPopup1Button2:IsShown(), true) eq(StaticPopup1Button3:IsShown(), false)
      local a, b = StaticPopup_Show("MANY"), StaticPopup_Show("MANY")
      eq(a, StaticPopup2) eq(b, StaticPopup3) eq(StaticPopup_Show("MANY"), StaticPopup4) eq(StaticPopup_Show("MANY"), nil)
      eq(select(2, StaticPopup_Visible("ASK")), first) eq(StaticPopup_FindVisible("ASK", 2), nil)
      StaticPopup1Button1:GetScript("OnClick")(StaticPopup1Button1)
      eq(first:IsShown(), true) eq(hidden, 0)
      StaticPopup1Button1:GetScript("OnClick")(StaticPopup1Button1)
      eq(first:IsShown(), false) eq(hidden, 1) eq(first.which, nil) eq(accepted, 2)
      StaticPopup_Hide("MANY") eq(StaticPopup_Visible("MANY"), nil)
    )lua"),
              "ok");
}

// A journal counts as using its default filters by comparing the current state with the defaults,
// so SetDefaultFilters has to restore each filter and not just a flag.
TEST_F(ClientServices, JournalFiltersKeepTheirDefaults) {
    // Filter indexes may come as text, and "3" means 3. C_ToyBox sets what C_ToyBoxInfo reads, so
    // the two namespaces share one state. The count of 2 covers the whole snippet: the filter
    // setters before it fire nothing that is logged, and the outfit event comes for both calls
    // although the second names the same outfit.
    EXPECT_EQ(check(R"lua(
      eq(C_MountJournal.IsUsingDefaultFilters(), true) eq(C_MountJournal.IsTypeChecked(3), true)
      C_MountJournal.SetTypeFilter("3", false)
      eq(C_MountJournal.IsTypeChecked(3), false) eq(C_MountJournal.IsUsingDefaultFilters(), false)
      C_MountJournal.SetDefaultFilters() eq(C_MountJournal.IsUsingDefaultFilters(), true)
      C_PetJournal.SetAllPetTypesChecked(false) eq(C_PetJournal.IsPetTypeChecked(1), false)
      eq(C_PetJournal.IsUsingDefaultFilters(), false)
      eq(C_TransmogCollection.GetAllFactionsShown(), false) eq(C_TransmogCollection.IsUsingDefaultFilters(), true)
      C_TransmogCollection.SetAllFactionsShown(1) eq(C_TransmogCollection.IsUsingDefaultFilters(), false)
      C_TransmogCollection.SetDefaultFilters() eq(C_TransmogCollection.GetAllFactionsShown(), false)
      C_ToyBox.SetUnusableShown(false) eq(C_ToyBoxInfo.IsUsingDefaultFilters(), false)
      eq(C_TransmogOutfitInfo.GetCurrentlyViewedOutfitID(), 0)
      C_TransmogOutfitInfo.ChangeViewedOutfit(4) C_TransmogOutfitInfo.ChangeViewedOutfit(4)
      eq(eventCount(), 2) eq(C_TransmogOutfitInfo.GetCurrentlyViewedOutfitID(), 4)
      eq(joined(C_Transmog.GetSlotVisualInfo()), "0,0,0,0,0,0,false,false,0")
    )lua"),
              "ok");
}

// A warning is due where an answer could be wrong, not wherever data is thin. The auras are
// written straight into the world state, and the enum gives the sort rule 1 its meaning.
TEST_F(ClientServices, AuraListsAlertsAndUnknownItems) {
    // One aura has just one order, so asking for it sorted is answered in silence; with two, the
    // sorted answer may be in the wrong order and warns once. The plain list of instance IDs makes
    // no such promise and stays silent. The throttle's enum name leads to a CVar: PlayerHealth is
    // read from CAAPlayerHealthThrottle, while Sample has no such setting and answers 0 with a
    // warning.
    EXPECT_EQ(check(R"lua(
      local s = __SKV_WORLD_STATE
      s.playerAuras = { { spellId = 1, isHelpful = true } }
      Enum.UnitAuraSortRule = { Unsorted = 0, Default = 1 }
      local before = warnCount()
      eq(#C_UnitAuras.GetUnitAuras("player", "HELPFUL", nil, 1), 1) eq(warnCount(), before)
      s.playerAuras[2] = { spellId = 2, isHelpful = true }
      eq(joined(unpack(C_UnitAuras.GetUnitAuraInstanceIDs("player", "HELPFUL"))), "1,2") eq(warnCount(), before)
      eq(#C_UnitAuras.GetUnitAuras("player", "HELPFUL", nil, 1), 2) eq(warnCount(), before + 1)
      eq(C_UnitAuras.IsAuraFilteredOutByInstanceID("player", 2, "HELPFUL"), false)
      eq(C_UnitAuras.IsAuraFilteredOutByInstanceID("player", 2, "HARMFUL"), true)
      eq(C_CombatAudioAlert.IsEnabled(), false) SetCVar("CAAEnabled", "1") eq(C_CombatAudioAlert.IsEnabled(), true)
      Enum.CombatAudioAlertThrottle = { PlayerHealth = 0, Sample = 6 }
      SetCVar("CAAPlayerHealthThrottle", "3") eq(C_CombatAudioAlert.GetThrottle(0), 3)
      eq(C_CombatAudioAlert.GetThrottle(6), 0) eq(lastWarn(), "C_CombatAudioAlert.GetThrottle(6) -> 0 (its setting isn't recorded)")
      eq(C_Item.IsCosmeticItem(987654), nil) eq(lastWarn(), "C_Item.IsCosmeticItem(987654) -> nil (SKV doesn't know this item)")
    )lua"),
              "ok");
}

// The rows follow the order of creation, the title included: 1 is the title, 2 the checkbox, 3
// "Go" and 4 "More", whose submenu is the separate frame SKVContextMenu2. A menu without an owner
// is not opened.
TEST_F(ClientServices, ContextMenusOpenRespondAndClose) {
    // A checkbox click toggles its state, updates the mark and leaves the menu open. The inner
    // button returns MenuResponse.Close, which closes its own level and leaves the root shown; a
    // button that returns nothing closes everything. __SKV_CloseContextMenuUnless keeps the menus
    // when it is given a frame inside them and closes them for nil. A hidden owner closes its menu
    // at the next tick, not at once.
    EXPECT_EQ(check(R"lua(
      eq(MenuUtil.CreateContextMenu(nil, function() end), nil)
      local checked, clicked = false, 0
      local owner = CreateFrame("Frame")
      local root = MenuUtil.CreateContextMenu(owner, function(_, d)
        d:CreateTitle("Title")
        d:CreateCheckbox("Check", function() return checked end, function() checked = not checked end)
        d:CreateButton("Go", function() clicked = clicked + 1 end)
        local parent = d:CreateButton("More")
        parent:CreateButton("Inner", function() clicked = clicked + 10 return MenuResponse.Close end)
      end)
      eq(root, SKVContextMenu) eq(root:IsShown(), true)
      local rows = root.rows
      eq(rows[2].check:IsShown(), false)
      rows[2]:GetScript("OnClick")(rows[2])
      eq(checked, true) eq(root:IsShown(), true) eq(rows[2].check:IsShown(), true)
      rows[4]:GetScript("OnMouseDown")(rows[4])
      eq(SKVContextMenu2:IsShown(), true)
      local inner = SKVContextMenu2.rows[1]
      __SKV_CloseContextMenuUnless(inner) eq(SKVContextMenu2:IsShown(), true)
      inner:GetScript("OnClick")(inner)
      eq(clicked, 10) eq(SKVContextMenu2:IsShown(), false) eq(root:IsShown(), true)
      rows[3]:GetScript("OnClick")(rows[3])
      eq(clicked, 11) eq(root:IsShown(), false)
      MenuUtil.CreateContextMenu(owner, function(_, d) d:CreateButton("x") end)
      eq(SKVContextMenu:IsShown(), true)
      __SKV_CloseContextMenuUnless(nil) eq(SKVContextMenu:IsShown(), false)
      MenuUtil.CreateContextMenu(owner, function(_, d) d:CreateButton("x") end)
      owner:Hide() __SKV_TickSimulation(0.05) eq(SKVContextMenu:IsShown(), false)
    )lua"),
              "ok");
}

TEST_F(ClientServices, SpellFlyoutsFromTheInstall) {
    Db2GameCatalog catalog;
    // The spells are deliberately out of numeric order, so slot 1 answering 30 shows that the
    // install's order is kept. Spell 10 has no name in the catalog but still counts as a slot.
    catalog.spell_flyouts[3] = SpellFlyoutInfo{"Portals", "Go", 0, {30, 10}};
    catalog.spell_names[30] = "Portal: Home";
    install(catalog);
    // The flyout's data comes from the install, while isKnown is false because it depends on the
    // character, and the warning says so. A slot or flyout that is not there answers values of the
    // usual kinds, such as "0,0,false,nil,nil", with a warning that tells the two cases apart.
    EXPECT_EQ(check(R"lua(
      eq(joined(GetFlyoutInfo(3)), "Portals,Go,2,false")
      eq(lastWarn(), "GetFlyoutInfo(3) -> isKnown false (which flyouts and spells the character knows isn't recorded)")
      eq(joined(GetFlyoutSlotInfo(3, 1)), "30,30,false,Portal: Home,nil")
      eq(joined(GetFlyoutSlotInfo(3, 5)), "0,0,false,nil,nil")
      eq(lastWarn(), "GetFlyoutSlotInfo(3, 5) -> the default (the flyout has no such slot)")
      eq(joined(GetFlyoutInfo(9)), ",,0,false")
      eq(lastWarn(), "GetFlyoutInfo(9) -> the default (the install has no such flyout)")
      eq(C_Flyout.FlyoutHasSpell(3, 10), true) eq(C_Flyout.FlyoutHasSpell(3, 11), false)
      eq(C_Flyout.GetFlyoutTexture(3), 0) eq(C_Flyout.GetFlyoutInfo(3).numSlots, 2)
    )lua"),
              "ok");
}

// The install knows the currency's name and maximum, but how much a character holds is not in it,
// so the quantity is 0.
TEST_F(ClientServices, CurrenciesAreHeldByNobody) {
    Db2GameCatalog catalog;
    CurrencyTypeInfo valor;
    valor.name = "Valor";
    valor.max_quantity = 2000;
    catalog.currencies[1191] = valor;
    install(catalog);
    // The answer is a new table each time, so writing 5 into it does not give the character any
    // currency. The internal _serverMaximum field must not reach the addon. Currency 7 is not
    // installed and gives no value at all.
    EXPECT_EQ(check(R"lua(
      local a = C_CurrencyInfo.GetCurrencyInfo(1191)
      eq(a.name, "Valor") eq(a.quantity, 0) eq(a.discovered, false) eq(a._serverMaximum, nil) eq(a.maxQuantity, 2000)
      a.quantity = 5 eq(C_CurrencyInfo.GetCurrencyInfo(1191).quantity, 0)
      eq(count(C_CurrencyInfo.GetCurrencyInfo(7)), 0)
      local appearances, illusions = C_TransmogOutfitInfo.GetAllSlotLocationInfo()
      eq(#appearances, 0) eq(#illusions, 0)
    )lua"),
              "ok");
}

// No install is mounted here, so the call does nothing but log. It must not raise, because addons
// call it while loading and an error would stop the rest of their file.
TEST_F(ClientServices, StateDriversWarnWithoutBlizzardsCode) {
    EXPECT_EQ(check(R"lua(
      RegisterStateDriver("frame", "visibility", "[combat] hide; show")
      eq(lastWarn(), "RegisterStateDriver(frame, visibility, [combat] hide; show) -> nothing: state drivers and secure " ..
        "handlers are Blizzard's code, which SKV loads from a mounted install")
    )lua"),
              "ok");
}

// ID 0 means that there is no covenant and no trait tree, so an empty answer for it is correct and
// silent. A real ID such as 3 or 672 gets the same empty answer with a warning, because there the
// data is just not known.
TEST_F(ClientServices, GarrisonPanelsAnswerForACharacterWithoutOne) {
    // The count of 1 after the calls with tree 0 is the covenant's warning from before, so those
    // calls added none. GetArchaeologyInfo reads its name from the global PROFESSIONS_ARCHAEOLOGY
    // at each call, which is why setting it in the middle of the snippet changes the answer. The
    // upgrade request is answered by an event at the next tick.
    EXPECT_EQ(check(R"lua(
      eq(C_Garrison.HasGarrison(), false) eq(C_Garrison.GetLandingPageGarrisonType(), 0)
      eq(count(C_Garrison.GetGarrisonInfo()), 0) eq(count(C_AdventureMap.GetMapID()), 0)
      eq(C_AdventureMap.GetNumZoneChoices(), 0) eq(count(C_Trophy.MonumentLoadList()), 0)
      local a, b = C_Garrison.GetFollowers(), C_Garrison.GetFollowers()
      eq(#a, 0) eq(a ~= b, true)
      -- The panel hands its own list in to be refilled: it comes back emptied.
      local old = { 1, 2, x = 3 }
      eq(C_Garrison.GetAvailableMissions(old), old) eq(next(old), nil)
      eq(type(C_Garrison.GetInProgressMissions()), "table")
      C_Garrison.RequestGarrisonUpgradeable() eq(eventCount(), 0)
      __SKV_TickSimulation(0.1) eq(lastEvent(), "GARRISON_UPGRADEABLE_RESULT,false")
      eq(C_Covenants.GetActiveCovenantID(), 0)
      eq(C_Covenants.GetCovenantData(0), nil) eq(warnCount(), 0)
      eq(C_Covenants.GetCovenantData(3), nil)
      eq(lastWarn(), "C_Covenants.GetCovenantData(3) -> nil (a covenant's data isn't in the install; the companion records it)")
      eq(C_DelvesUI.GetTraitTreeForCompanion(), 0) eq(C_DelvesUI.GetFlavorNodeNameForCompanion(), "")
      eq(count(C_Traits.GetConfigIDByTreeID(0)), 0) eq(#C_Traits.GetTreeNodes(0), 0) eq(warnCount(), 1)
      eq(#C_Traits.GetTreeNodes(672), 0) eq(lastWarn(), "C_Traits.GetTreeNodes(672) -> {}")
      eq(count(C_Traits.GetConfigIDByTreeID(672)), 0) eq(lastWarn(), "C_Traits.GetConfigIDByTreeID(672) -> nothing")
      eq(GetNumArchaeologyRaces(), 0) eq(GetArchaeologyInfo(), nil)
      eq(lastWarn(), "GetArchaeologyInfo() -> nil (no name in the install)")
      PROFESSIONS_ARCHAEOLOGY = "Archaeology" eq(GetArchaeologyInfo(), "Archaeology")
    )lua"),
              "ok");
}

// The zoom stays between 0 and 100: 70 + 70 is cut to 100, and 100 - 250 to 0. With true as the
// second argument, SetCameraZoomLevel accepts just a lower level: 40 is ignored at 0, while 25 is
// taken at 40.
TEST_F(ClientServices, BarberShopKeepsItsCameraAndNamesTheCharacter) {
    // The world state counts sex as units do, 2 for male and 3 for female, and the character data
    // counts from 0, so 3 becomes 1 and 2 becomes 0. Recorded answers are kept by function name
    // and then by the call's arguments, an empty key for none, with n as the number of values.
    // Changing the returned name must not change the record.
    EXPECT_EQ(check(R"lua(
      local s = __SKV_WORLD_STATE
      s.playerRace, s.playerRaceName, s.playerSex = "BloodElf", "Blood Elf", 3
      eq(C_BarberShop.GetCurrentCameraZoom(), 0)
      C_BarberShop.ZoomCamera(70) C_BarberShop.ZoomCamera(70) eq(C_BarberShop.GetCurrentCameraZoom(), 100)
      C_BarberShop.ZoomCamera(-250) eq(C_BarberShop.GetCurrentCameraZoom(), 0)
      C_BarberShop.SetCameraZoomLevel(40, true) eq(C_BarberShop.GetCurrentCameraZoom(), 0)
      C_BarberShop.SetCameraZoomLevel(40) eq(C_BarberShop.GetCurrentCameraZoom(), 40)
      C_BarberShop.SetCameraZoomLevel(25, true) eq(C_BarberShop.GetCurrentCameraZoom(), 25)
      local data = C_BarberShop.GetCurrentCharacterData()
      eq(joined(data.name, data.fileName, data.sex, data.createScreenIconAtlas), "Blood Elf,BloodElf,1,")
      eq(lastWarn(), "C_BarberShop.GetCurrentCharacterData() -> the race and sex, no icon")
      s.playerSex = 2 eq(C_BarberShop.GetCurrentCharacterData().sex, 0)
      eq(#C_BarberShop.GetAvailableCustomizations(), 0)
      eq(lastWarn(), "C_BarberShop.GetAvailableCustomizations() -> no categories")
      C_BarberShop.Cancel() eq(lastEvent(), "BARBER_SHOP_CLOSE")
      eq(C_BarberShop.HasAnyChanges(), false) eq(C_BarberShop.GetCurrentCost(), 0)
      eq(count(C_BarberShop.GetViewingChrModel()), 1)
      -- A recorded character answers with its own data, a new copy each call.
      s.characterCalls = { ["C_PlayerInfo.GetPlayerCharacterData"] = { [""] = { n = 1, { name = "Rec", sex = 1 } } } }
      local first = C_BarberShop.GetCurrentCharacterData()
      eq(first.name, "Rec") first.name = "changed" eq(C_BarberShop.GetCurrentCharacterData().name, "Rec")
    )lua"),
              "ok");
}

TEST_F(ClientServices, BarberShopOffersTheInstallsChoicesWithColourObjects) {
    Db2GameCatalog catalog;
    catalog.race_languages = {{.race_id = 1, .file = "Human", .side = 0, .base_language = 7}};
    // The model is found by race ID and the sex counted from 0, so race 1 with playerSex 2 leads
    // to {1, 0} and model 50. The option below is stored under that same model, and its category 9
    // has to exist for it to be listed.
    catalog.race_models[{1, 0}] = 50;
    catalog.customization_categories[9] = CustomizationCategoryInfo{.id = 9, .name = "Face"};
    CustomizationOptionInfo option{.id = 4, .name = "Skin", .model = 50, .category = 9};
    // Swatch colours come without alpha, which is added as ff, so 0xFF8000 reads "ffff8000". A
    // second colour of 0 means that there is none and becomes nil, not black.
    option.choices.push_back(CustomizationChoiceInfo{.id = 40, .name = "Pale", .swatch_colors = {0xFF8000, 0}});
    catalog.customization_options[50] = {option};
    install(catalog);
    // The race is matched by its file name, and the warning's last number tells how many choices
    // were left out. Setting playerSex to 3 asks for {1, 1}, which the catalog lacks, so the list
    // is empty and the warning changes with it.
    EXPECT_EQ(check(R"lua(
      local s = __SKV_WORLD_STATE
      s.playerRace, s.playerFaction, s.playerSex, s.playerClass = "Human", "Alliance", 2, "WARRIOR"
      local categories = C_BarberShop.GetAvailableCustomizations()
      eq(lastWarn(), "C_BarberShop.GetAvailableCustomizations() -> the install's choices, none of them current, 0 left out")
      local pale = categories[1].options[1].choices[1]
      eq(pale.swatchColor1:GenerateHexColor(), "ffff8000") eq(pale.swatchColor2, nil)
      -- A female character asks for the other model, which this install lacks.
      s.playerSex = 3 eq(#C_BarberShop.GetAvailableCustomizations(), 0)
      eq(lastWarn(), "C_BarberShop.GetAvailableCustomizations() -> no categories")
    )lua"),
              "ok");
}

TEST_F(ClientServices, BattlePetJournalReadsTheInstallsTables) {
    // Runs before anything is installed, so each warning names the table that is missing. The one
    // for GetAllStates is compared from its arrow on, since the call's table argument is written
    // in front of it.
    EXPECT_EQ(check(R"lua(
      eq(count(C_PetJournal.GetPetAbilityInfo(1)), 0)
      eq(lastWarn(), "C_PetJournal.GetPetAbilityInfo(1) -> nothing (the install's BattlePetAbility table isn't loaded)")
      eq(count(C_PetJournal.GetPetModelSceneInfoBySpeciesID(1)), 0)
      eq(lastWarn(), "C_PetJournal.GetPetModelSceneInfoBySpeciesID(1) -> nothing (the install's BattlePetSpecies " ..
        "table isn't loaded)")
      eq(count(C_PetBattles.GetAllStates({})), 0)
      eq(lastWarn():find("-> nothing (no BattlePetState rows: no install, or none in it)", 1, true) ~= nil, true)
    )lua"),
              "ok");
    Db2GameCatalog catalog;
    catalog.battle_pet_model_scenes[39] = {12, 13};
    // The third field is the pet type counted from 0. Lua counts it from 1, which is why this 0
    // comes back as 1 in "Bite,5000,1".
    catalog.battle_pet_abilities[110] = BattlePetAbilityInfo{"Bite", 5000, 0};
    // Pairs of an ability and the level at which it is learned, in the order the list functions
    // have to keep.
    catalog.battle_pet_species_abilities[39] = {{110, 1}, {111, 2}, {112, 4}, {113, 10}, {114, 15}, {115, 20}};
    catalog.battle_pet_states[18] = "Stat_Power";
    install(catalog);
    // Tables passed to GetPetAbilityList are refilled and returned themselves, so a caller can
    // reuse them. The seven old entries of mine shrink to six, since a leftover seventh would look
    // like a further ability. If just the first table is given, the levels come in a new one.
    // GetAllStates writes into the table it gets and returns nothing; the state named Stat_Power
    // becomes STATE_Stat_Power = 18.
    EXPECT_EQ(check(R"lua(
      eq(joined(C_PetJournal.GetPetModelSceneInfoBySpeciesID(39)), "12,13")
      eq(joined(C_PetJournal.GetPetAbilityInfo(110)), "Bite,5000,1") eq(count(C_PetJournal.GetPetAbilityInfo(999)), 0)
      local before = warnCount()
      -- IDs the catalog can't hold are unknown pets, not errors.
      for _, bad in ipairs({ -1, 1.5, "39", 2 ^ 40 }) do
        eq(count(C_PetJournal.GetPetModelSceneInfoBySpeciesID(bad)), 0) eq(count(C_PetJournal.GetPetAbilityInfo(bad)), 0)
      end
      eq(warnCount(), before)
      local abilities, levels = C_PetJournal.GetPetAbilityList(39)
      eq(table.concat(abilities, " "), "110 111 112 113 114 115") eq(table.concat(levels, " "), "1 2 4 10 15 20")
      local mine, mineLevels = { 7, 7, 7, 7, 7, 7, 7 }, { 9 }
      local a, l = C_PetJournal.GetPetAbilityList(39, mine, mineLevels)
      eq(a, mine) eq(l, mineLevels) eq(#mine, 6) eq(mineLevels[6], 20)
      local onlyAbilities = { 1 }
      a, l = C_PetJournal.GetPetAbilityList(39, onlyAbilities)
      eq(a, onlyAbilities) eq(#l, 6)
      -- Old values are cleared even when the species has no abilities.
      local stale, staleLevels = { 1, 2 }, { 3 }
      eq(count(C_PetJournal.GetPetAbilityList(40, stale, staleLevels)), 0) eq(#stale, 0) eq(#staleLevels, 0)
      local list = C_PetJournal.GetPetAbilityListTable(39)
      eq(#list, 6) eq(list[4].abilityID, 113) eq(list[4].level, 10)
      eq(count(C_PetJournal.GetPetAbilityListTable(40)), 0)
      local env = {}
      eq(count(C_PetBattles.GetAllStates(env)), 0) eq(env.STATE_Stat_Power, 18)
    )lua"),
              "ok");
}

// The same inventory slot can belong to two rows: the two shoulder rows both carry 4, which is
// slot 3 plus one. The lookup by inventory slot has to choose the primary one, slot 3, and not 13.
TEST_F(ClientServices, TransmogSlotsAndModelScenesFromTheInstall) {
    Db2GameCatalog catalog;
    // ID, slot, column, collection type, name, inventory slot + 1, flags, linked row.
    catalog.transmog_slots = {TransmogSlotInfo{1, 3, 0, 2, "SHOULDERSLOT", 4, 0x2, 2},
                              TransmogSlotInfo{2, 13, 0, 2, "SHOULDERSLOT", 4, 0x4, 1},
                              TransmogSlotInfo{3, 5, 0, 4, "CHESTSLOT", 6, 0, 0}};
    // The scene names its camera 30 and its actor 40 by ID, and the rows for them are stored
    // apart. Camera 31 belongs to no scene and is there for its type 4, which has no known name.
    catalog.model_scenes[7] = ModelSceneInfo{2, 1, {30}, {40}};
    catalog.model_scene_actors[40] = ModelSceneActorInfo{"pet", {1, 2, 3}, 0, 0, 0, 0, 0x10, 0};
    catalog.model_scene_cameras[30] = ModelSceneCameraInfo{"main", 0};
    catalog.model_scene_cameras[31] = ModelSceneCameraInfo{"odd", 4};
    install(catalog);
    // Linked slots point at each other's row ID, so asking for 3 or for 13 gives the same pair,
    // with 13 as the secondary. Actor flags are spelled out from the enum: 0x10 is 16, so
    // addDropShadowAtM2Feet is true and the flag for 32 is false, and the raw mask does not stay
    // in the answer. The final count of 1 shows that an unknown scene is silent once the table has
    // rows; the one warning is camera 31's.
    EXPECT_EQ(check(R"lua(
      eq(C_TransmogOutfitInfo.GetTransmogOutfitSlotFromInventorySlot(3), 3)
      eq(C_TransmogOutfitInfo.GetTransmogOutfitSlotFromInventorySlot(5), 5)
      eq(C_TransmogOutfitInfo.GetTransmogOutfitSlotFromInventorySlot(9), nil)
      for _, slot in ipairs({ 3, 13 }) do
        local linked = C_TransmogOutfitInfo.GetLinkedSlotInfo(slot)
        eq(linked.primarySlotInfo.slot, 3) eq(linked.secondarySlotInfo.slot, 13)
        eq(linked.secondarySlotInfo.isSecondary, true) eq(linked.primarySlotInfo.isSecondary, false)
      end
      eq(C_TransmogOutfitInfo.GetLinkedSlotInfo(5), nil)
      local appearances, illusions = C_TransmogOutfitInfo.GetAllSlotLocationInfo()
      eq(#appearances, 3) eq(#illusions, 1) eq(illusions[1].type, 1)
      local sceneType, cameras, actors = C_ModelInfo.GetModelSceneInfoByID(7)
      eq(sceneType, 2) eq(cameras[1], 30) eq(actors[1], 40)
      Enum.UIModelSceneActorFlag = { Deprecated1 = 1, AddDropShadowAtM2Feet = 16, ShowFloatingProjectedTextures = 32 }
      local actor = C_ModelInfo.GetModelSceneActorInfoByID(40)
      eq(joined(actor.position.x, actor.position.y, actor.position.z), "1,2,3")
      eq(actor.addDropShadowAtM2Feet, true) eq(actor.showFloatingProjectedTextures, false) eq(actor.__flags, nil)
      eq(C_ModelInfo.GetModelSceneCameraInfoByID(30).cameraType, "OrbitCamera") eq(warnCount(), 0)
      eq(C_ModelInfo.GetModelSceneCameraInfoByID(31).cameraType, "")
      eq(lastWarn(), "C_ModelInfo.GetModelSceneCameraInfoByID(31) -> camera type 4 has no known name")
      eq(count(C_ModelInfo.GetModelSceneInfoByID(8)), 0) eq(count(C_ModelInfo.GetModelSceneInfoByID(-3)), 0)
      eq(warnCount(), 1)
    )lua"),
              "ok");
}

// A call finds what the mounted client has, and a default is the docs' only
// where they document it. 12.0 moved the player's specialization into
// C_SpecializationInfo; an 11.0.5 install documents neither namespace
// function, and the stand-in's PlayerUtil calls the globals, as that
// client's own does. The global answers nothing, under its own name.
TEST_F(ClientServices, SpecializationAnswersFollowTheMountedClient) {
    // Without documentation the namespace function exists and answers 0 with a warning that writes
    // out all the values. The old global answers nil in silence, and PlayerUtil, which asks it,
    // has to turn that into nil as well.
    EXPECT_EQ(check(R"lua(
      eq(type(rawget(C_SpecializationInfo, "GetSpecializationInfo")), "function")
      eq(PlayerUtil.GetCurrentSpecID(), nil) eq(PlayerUtil.GetSpecName(), nil)
      local warned = warnCount()
      eq(GetSpecializationInfo(1), nil) eq(warnCount(), warned)
      eq(C_SpecializationInfo.GetSpecializationInfo(2), 0)
      eq(lastWarn(), "C_SpecializationInfo.GetSpecializationInfo(2, nil, nil, nil, nil, nil, nil) -> no " ..
        "specialization (0, nil, nil, nil, " ..
        "nil, nil, 0, nil, 0, true) (the companion addon records the class's specializations)")
    )lua"),
              "ok");
    // A list that names another function of the namespace takes GetSpecializationInfo away.
    // PlayerUtil must then still answer nil and not raise: the snippet checks pcall's first value,
    // with the error text as the message if it is false, and then that the result is nil.
    world.install_api_documentation(
        {DocumentedFunction{"GetNumSpecializationsForClassID", {"0"}, std::string("C_SpecializationInfo")}});
    EXPECT_EQ(check(R"lua(
      eq(rawget(C_SpecializationInfo, "GetSpecializationInfo"), nil)
      local ok, message = pcall(PlayerUtil.GetCurrentSpecID)
      eq(ok, true, message) eq(message, nil)
      eq(select(2, pcall(PlayerUtil.GetSpecName)), nil)
    )lua"),
              "ok");
    // Now the documentation lists the function with a default of its own. The value is 0 as
    // before, so the warning's text is what shows that it came from the documentation this time.
    world.install_api_documentation(
        {DocumentedFunction{"GetSpecializationInfo", {"0"}, std::string("C_SpecializationInfo")}});
    EXPECT_EQ(check(R"lua(
      eq(C_SpecializationInfo.GetSpecializationInfo(1), 0)
      eq(lastWarn(), "C_SpecializationInfo.GetSpecializationInfo(1, nil, nil, nil, nil, nil, nil) -> the docs' " ..
        "default (the companion addon " ..
        "records the class's specializations)")
    )lua"),
              "ok");
}

// A model scene answer tells why it has nothing: no install, or an install
// without the UiModelScene table.
TEST_F(ClientServices, ModelScenesWithoutTheirTableSayWhy) {
    // The catalog is there but has no scene rows, so the lookup for 7 warns. Once the table has
    // rows, an unknown scene ID is an ordinary miss and stays silent.
    install(Db2GameCatalog{});
    EXPECT_EQ(check(R"lua(
      eq(count(C_ModelInfo.GetModelSceneInfoByID(7)), 0)
      eq(lastWarn(), "C_ModelInfo.GetModelSceneInfoByID(7) -> nothing (no UiModelScene rows: no install, or " ..
        "none in it)")
    )lua"),
              "ok");
}

// Schools are bit masks. 4 is fire alone, and 20 is 16 + 4, which has a name of its own in the
// enum. 34 is 32 + 2, shadow and holy, and has none, so its text is looked up under the names of
// its parts joined together.
TEST_F(ClientServices, SchoolStringsAndCountsFromTheInstallsGlobals) {
    // The joined name is tried in both orders: SHADOWHOLY answers first, and after it is cleared
    // HOLYSHADOW does. 35 adds the physical bit, no text fits, and the answer is empty with a
    // warning. Pet sources are counted up to the first gap: 1, 2 and 4 are set, so the answer is
    // 2. All of these globals are read at the call, which lets the snippet change them between two
    // lines.
    EXPECT_EQ(check(R"lua(
      Enum.Damageclass = { Physical = 0, MaskPhysical = 1, MaskHoly = 2, MaskFire = 4, MaskShadow = 32,
        MaskFrostfire = 20 }
      STRING_SCHOOL_FIRE, STRING_SCHOOL_FROSTFIRE = "Fire", "Frostfire"
      eq(C_Spell.GetSchoolString(4), "Fire") eq(C_Spell.GetSchoolString(20), "Frostfire")
      STRING_SCHOOL_SHADOWHOLY = "Twilight"
      eq(C_Spell.GetSchoolString(34), "Twilight") eq(warnCount(), 0)
      STRING_SCHOOL_SHADOWHOLY, STRING_SCHOOL_HOLYSHADOW = nil, "Twilight"
      eq(C_Spell.GetSchoolString(34), "Twilight") eq(warnCount(), 0)
      eq(C_Spell.GetSchoolString(35), "") eq(lastWarn(), 'C_Spell.GetSchoolString(35) -> "" (no school string in the install)')
      BATTLE_PET_SOURCE_1, BATTLE_PET_SOURCE_2, BATTLE_PET_SOURCE_4 = "Drop", "Quest", "Vendor"
      eq(C_PetJournal.GetNumPetSources(), 2) eq(C_PetJournal.GetNumPetTypes(), 0)
      TRANSMOG_SOURCE_1 = "Boss" eq(C_TransmogCollection.GetNumTransmogSources(), 1)
    )lua"),
              "ok");
}

// The first half runs without a character's record and the second half with one. Without a record
// an unknown title is simply false; with a record that does not list the titles, the same false
// may be wrong and warns.
TEST_F(ClientServices, JournalAnswersWarnOnlyWhereARecordCouldSay) {
    // The fanfare goes the other way: a recorded count of 0 proves that no mount waits, so the
    // warning seen before the record falls away. In the same manner a recorded false for
    // HasAvailableSets makes the empty list of sets certain. Faction "x" is no number and selects
    // 0. The slot filter starts at the enum's NoFilter, 15, and ResetSlotFilter returns to it,
    // whereas 0 is a real filter, Head, and not "none".
    EXPECT_EQ(check(R"lua(
      eq(IsTitleKnown(5), false) eq(C_TransmogSets.HasAvailableSets(), false) eq(#C_TransmogSets.GetAvailableSets(), 0)
      eq(warnCount(), 0)
      eq(C_MountJournal.NeedsFanfare(6), false)
      eq(lastWarn(), "C_MountJournal.NeedsFanfare(6) -> false (which mounts wait for their fanfare is character data)")
      local s = __SKV_WORLD_STATE
      s.characterCalls = { ["C_MountJournal.GetNumMountsNeedingFanfare"] = { [""] = { n = 1, 0 } },
        ["C_TransmogSets.HasAvailableSets"] = { [""] = { n = 1, false } } }
      WARNS = {}
      eq(C_MountJournal.NeedsFanfare(6), false) eq(#C_TransmogSets.GetAvailableSets(), 0) eq(warnCount(), 0)
      eq(IsTitleKnown(5), false)
      eq(lastWarn(), "IsTitleKnown(5) -> false (the loaded character's record doesn't list its titles)")
      eq(C_TransmogSets.HasAvailableSets(), false)
      eq(lastWarn(), "C_TransmogSets.HasAvailableSets() -> false (the loaded character's record doesn't say)")
      C_Reputation.SetSelectedFaction(4) eq(C_Reputation.GetSelectedFaction(), 4)
      C_Reputation.SetSelectedFaction("x") eq(C_Reputation.GetSelectedFaction(), 0)
      Enum.ItemSlotFilterType = { Head = 0, NoFilter = 15 }
      eq(C_EncounterJournal.GetSlotFilter(), 15) C_EncounterJournal.SetSlotFilter(0) eq(C_EncounterJournal.GetSlotFilter(), 0)
      C_EncounterJournal.ResetSlotFilter() eq(C_EncounterJournal.GetSlotFilter(), 15)
      local a = C_SpellBook.GetSpellBookItemCooldown(1) a.duration = 5
      eq(C_SpellBook.GetSpellBookItemCooldown(1).duration, 0) eq(count(C_SpellBook.HasPetSpells()), 0)
      -- The carried Constants table answers; without it the answer warns.
      local warned = warnCount()
      eq(C_TransmogSets.GetLatestSource(), 0) eq(warnCount(), warned)
      Constants.Transmog = nil
      eq(C_TransmogSets.GetLatestSource(), 0)
      eq(lastWarn(), "C_TransmogSets.GetLatestSource() -> 0 (no Constants.Transmog.NoTransmogID without docs)")
    )lua"),
              "ok");
}

// Rows as a recorded character saw them: a collapsed header was recorded
// without its skills.
constexpr const char* kRecordedSkills = R"lua(
  local recorded = {
    { skillName = "Class Skills", skillID = 100, isHeader = true, isCollapsed = false },
    { skillName = "Swords", skillID = 43 },
    { skillName = "Axes", skillID = 44 },
    { skillName = "Professions", skillID = 200, isHeader = true, isCollapsed = true },
    { skillName = "Secondary Skills", skillID = 300, isHeader = true, isCollapsed = false },
    { skillName = "Cooking", skillID = 185 },
  }
  local infos = {}
  for i, row in ipairs(recorded) do infos[tostring(i)] = { n = 1, row } end
  __SKV_WORLD_STATE.characterCalls = { ["C_SkillInfo.GetNumSkillLines"] = { [""] = { n = 1, #recorded } },
    ["C_SkillInfo.GetSkillLineInfo"] = infos }
  __SKV_InstallCharacterCalls()
  function names()
    local list = {}
    for i = 1, C_SkillInfo.GetNumSkillLines() do list[i] = C_SkillInfo.GetSkillLineInfo(i).skillName end
    return table.concat(list, ",")
  end
)lua";

// Collapsing works on top of the recorded rows and does not change them, so a header can be opened
// again with its skills. Indexes are those of the visible rows and shift whenever a header above
// them is opened or closed.
TEST_F(ClientServices, SkillHeadersCollapseAndExpandOverTheRecord) {
    EXPECT_EQ(check(R"lua(
      eq(C_SkillInfo.GetNumSkillLines(), nil)
      eq(lastWarn():find("C_SkillInfo.GetNumSkillLines() -> ", 1, true), 1)
      eq(__SKV_SkillHeadersChanged(), false)
    )lua"),
              "ok");
    // Loaded after the check above, which needs the state without a record. It is an ASSERT
    // because the next snippet calls names(), which this chunk defines.
    ASSERT_EQ(check(kRecordedSkills), "ok");
    // Collapsing row 1 hides Swords and Axes, up to the next header, which leaves four rows, so
    // row 5 is nil. Opened again, Secondary Skills is row 5, and collapsing it hides Cooking. Row
    // 2 is then Swords, no header, so the call warns and fires nothing. Professions, row 4, was
    // recorded closed: it can be marked as open, but there are no skills to show, and the warning
    // says so. The returned row is a copy, as changing its name does not change the next answer.
    EXPECT_EQ(check(R"lua(
      WARNS = {}
      eq(names(), "Class Skills,Swords,Axes,Professions,Secondary Skills,Cooking")
      C_SkillInfo.CollapseSkillHeader(1)
      eq(lastEvent(), "SKILL_LINES_CHANGED") eq(__SKV_SkillHeadersChanged(), true)
      eq(names(), "Class Skills,Professions,Secondary Skills,Cooking") eq(C_SkillInfo.GetSkillLineInfo(1).isCollapsed, true)
      eq(C_SkillInfo.GetSkillLineInfo(5), nil)
      C_SkillInfo.ExpandSkillHeader(1) eq(names(), "Class Skills,Swords,Axes,Professions,Secondary Skills,Cooking")
      eq(warnCount(), 0)
      C_SkillInfo.CollapseSkillHeader(5) eq(names(), "Class Skills,Swords,Axes,Professions,Secondary Skills")
      local events = eventCount()
      C_SkillInfo.CollapseSkillHeader(2) eq(eventCount(), events)
      eq(lastWarn(), "C_SkillInfo.CollapseSkillHeader(2) -> nothing (not a header)")
      C_SkillInfo.ExpandSkillHeader(4) eq(C_SkillInfo.GetSkillLineInfo(4).isCollapsed, false)
      eq(lastWarn(), "C_SkillInfo.ExpandSkillHeader(4) -> expanded with no skills (the record has the header " ..
        "collapsed, so its skills weren't recorded)")
      local row = C_SkillInfo.GetSkillLineInfo(2)
      row.skillName = "changed" eq(C_SkillInfo.GetSkillLineInfo(2).skillName, "Swords")
    )lua"),
              "ok");
}

TEST_F(ClientServices, ItemBindingSampleLinksAndProtectedCancel) {
    Db2GameCatalog catalog;
    // This item is known through the catalog alone, while items 1 to 4 of the snippet are written
    // into the world state, so the links and the bag slots draw on two different sources.
    ItemInfo cloak;
    cloak.name = "Cloak";
    cloak.quality = 3;
    catalog.items[900] = cloak;
    install(catalog);
    // Bind type 9 is the account binding asked about and answers true, and 1 surely is not. Type 2
    // answers false with a warning, as an equip-bound item may carry a further flag. Slot 4 holds
    // an item without a bind type and slot 9 holds nothing; both warn that the item is not known.
    // The sample link is exact when the key has no level, suffix or pet, and warns at level 400.
    // The protected cancel returns nothing and fires ADDON_ACTION_FORBIDDEN.
    EXPECT_EQ(check(R"lua(
      Enum.ItemBind = { None = 0, OnAcquire = 1, OnEquip = 2, ToBnetAccountUntilEquipped = 9 }
      local s = __SKV_WORLD_STATE
      s.bagSizes = { [0] = 16 }
      s.items = { [1] = { name = "A", bindType = 9 }, [2] = { name = "B", bindType = 2 }, [3] = { name = "C", bindType = 1 },
        [4] = { name = "D" } }
      s.bags = { [0] = { { itemID = 1 }, { itemID = 2 }, { itemID = 3 }, { itemID = 4 } } }
      local function at(slot) return C_Item.IsBoundToAccountUntilEquip({ bagID = 0, slotIndex = slot }) end
      eq(at(1), true) eq(at(3), false) eq(warnCount(), 0)
      eq(at(2), false) eq(lastWarn():find("-> false (its account flag isn't read)", 1, true) ~= nil, true)
      for _, slot in ipairs({ 4, 9 }) do
        WARNS = {} eq(at(slot), false) eq(lastWarn():find("-> false (SKV doesn't know this item)", 1, true) ~= nil, true)
      end
      WARNS = {}
      local link = select(2, C_Item.GetItemInfo(900))
      eq(C_AuctionHouse.GetItemKeySampleLink({ itemID = 900, itemLevel = 0, itemSuffix = 0, battlePetSpeciesID = 0 }), link)
      eq(warnCount(), 0)
      eq(C_AuctionHouse.GetItemKeySampleLink({ itemID = 900, itemLevel = 400 }), link)
      eq(lastWarn():find("-> the item's plain link (the key's level, suffix, or pet isn't in it)", 1, true) ~= nil, true)
      eq(C_AuctionHouse.GetItemKeySampleLink({ itemID = 901 }), nil) eq(C_AuctionHouse.GetItemKeySampleLink(900), nil)
      EVENTS = {}
      eq(count(C_Spell.CancelItemTempEnchantment(1)), 0)
      eq(lastEvent():find("ADDON_ACTION_FORBIDDEN", 1, true), 1)
    )lua"),
              "ok");
}

// A unit without auras surely has no tank aura, so false is certain and silent. As soon as a unit
// has one, false is a guess and warns.
TEST_F(ClientServices, TankAuraWarnsOnlyWhereAurasAreListed) {
    // Without an argument the unit is the player, which the last warning shows by naming it. The
    // target's aura must not cause a warning when the player or the absent focus is asked about.
    EXPECT_EQ(check(R"lua(
      local s = __SKV_WORLD_STATE
      s.targetName, s.playerAuras, s.targetAuras = "Dummy", {}, { { spellId = 71 } }
      eq(UnitHasEffectivelyTankAura(), false) eq(UnitHasEffectivelyTankAura("focus"), false) eq(warnCount(), 0)
      eq(UnitHasEffectivelyTankAura("target"), false)
      eq(lastWarn(), "UnitHasEffectivelyTankAura(target) -> false (which auras make a tank isn't in the install)")
      s.playerAuras = { { spellId = 1 } }
      eq(UnitHasEffectivelyTankAura(), false)
      eq(lastWarn(), "UnitHasEffectivelyTankAura(player) -> false (which auras make a tank isn't in the install)")
    )lua"),
              "ok");
}

TEST_F(ClientServices, CustomBindingTypeOfTheCommandAtARow) {
    world.set_binding_commands({{"JUMP", "Movement"}, {"TOGGLEMUSIC", "Other"}});
    // The type is given per command by its name and turned into a number through
    // Enum.CustomBindingType when Lua asks, so the snippet has to define that enum first.
    world.set_custom_binding_types({{"TOGGLEMUSIC", "VoicePushToTalk"}});
    // The function takes a row number, and the snippet finds the rows through GetBinding, so it
    // does not depend on where the commands stand in the list. JUMP has no custom type and answers
    // nil, as do a row past the end and a text.
    EXPECT_EQ(check(R"lua(
      Enum.CustomBindingType = { VoicePushToTalk = 1 }
      local rows = {}
      for i = 1, GetNumBindings() do rows[GetBinding(i)] = i end
      eq(C_KeyBindings.GetCustomBindingType(rows.TOGGLEMUSIC), 1)
      eq(C_KeyBindings.GetCustomBindingType(rows.JUMP), nil)
      eq(C_KeyBindings.GetCustomBindingType(999), nil) eq(C_KeyBindings.GetCustomBindingType("x"), nil)
    )lua"),
              "ok");
}

// The submenu opens and closes after a delay that lies between 0.2 and 0.4 seconds: one tick of
// 0.2 changes nothing, and the second one does. Both halves matter, as a menu without the delay
// would flicker when the pointer merely crosses a row.
TEST_F(ClientServices, HoveringASubmenuParentOpensItAfterTheDelay) {
    // The snippet moves the cursor and also calls OnEnter and OnLeave itself, because the delay's
    // end looks at where the pointer is by then. That is why entering row 2 while the cursor still
    // rests on row 1 opens nothing. A disabled row does not open its submenu either.
    // SKVContextMenu2 is nil until a submenu is first opened, hence the check in submenuShown.
    EXPECT_EQ(check(R"lua(
      local owner = CreateFrame("Frame")
      local disabled
      local root = MenuUtil.CreateContextMenu(owner, function(_, d)
        d:CreateButton("Plain")
        local parent = d:CreateButton("More") parent:CreateButton("Inner")
        disabled = d:CreateButton("Off") disabled:CreateButton("Hidden") disabled:SetEnabled(false)
      end)
      local rows = root.rows
      local function pointAt(frame)
        local l, b, w, h = frame:GetRect()
        __SKV_CURSOR_X, __SKV_CURSOR_Y = l + w / 2, b + h / 2
      end
      local function submenuShown() return SKVContextMenu2 ~= nil and SKVContextMenu2:IsShown() end
      pointAt(rows[2]) rows[2]:GetScript("OnEnter")(rows[2])
      __SKV_TickSimulation(0.2) eq(submenuShown(), false)
      __SKV_TickSimulation(0.2) eq(submenuShown(), true)
      -- Resting on another row leaves the open submenu to the next delay.
      pointAt(rows[1]) rows[2]:GetScript("OnLeave")(rows[2]) rows[1]:GetScript("OnEnter")(rows[1])
      __SKV_TickSimulation(0.2) eq(submenuShown(), true)
      __SKV_TickSimulation(0.2) eq(submenuShown(), false) eq(root:IsShown(), true)
      -- A row the pointer left before the delay ran out opens nothing.
      rows[2]:GetScript("OnEnter")(rows[2]) __SKV_TickSimulation(0.4) eq(submenuShown(), false)
      pointAt(rows[3]) rows[3]:GetScript("OnEnter")(rows[3]) __SKV_TickSimulation(0.4) eq(submenuShown(), false)
      -- Moving into the open submenu keeps it: its frame counts as over a menu.
      pointAt(rows[2]) rows[2]:GetScript("OnEnter")(rows[2]) __SKV_TickSimulation(0.4) eq(submenuShown(), true)
      rows[2]:GetScript("OnLeave")(rows[2]) pointAt(SKVContextMenu2.rows[1])
      SKVContextMenu2:GetScript("OnEnter")(SKVContextMenu2) __SKV_TickSimulation(0.4) eq(submenuShown(), true)
      -- Back over the root's border: still over a menu, so nothing closes;
      -- off every menu, the levels below the one kept open close.
      local l, b, w, h = root:GetRect()
      __SKV_CURSOR_X, __SKV_CURSOR_Y = l + 2, b + h - 3
      SKVContextMenu2:GetScript("OnLeave")(SKVContextMenu2) root:GetScript("OnEnter")(root)
      __SKV_TickSimulation(0.4) eq(submenuShown(), true)
      __SKV_CURSOR_X, __SKV_CURSOR_Y = l + w + 500, b
      root:GetScript("OnLeave")(root) __SKV_TickSimulation(0.4) eq(submenuShown(), false) eq(root:IsShown(), true)
    )lua"),
              "ok");
}

}  // namespace
}  // namespace skv::lua
