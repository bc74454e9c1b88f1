/*
 * Checks how the emulated client tells addon code from Blizzard's: which calls it refuses, whose
 * error it reports, and what secure buttons and targeting do. The second argument of `lua` is the
 * chunk name, and it decides whose code runs: "=host.cpp:1:1" stands for the host, a path under a
 * Blizzard_ folder for Blizzard's code, and the default for an addon, reported as A/a.lua. Tests
 * often define a function under one name and call it under another to build a mixed call stack.
 * Results come back as returned strings, as entries in the Lua global `BLOCKED`, or as log lines.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "frame_world_support.h"

namespace skv::lua {
namespace {

using testing::Case;
using testing::FrameWorld;

// The listener and the secure button are made under the host's chunk name, so neither belongs to
// an addon. `BLOCKED` entries read event|caller|what.
class BootstrapProtection : public FrameWorld {
protected:
    void SetUp() override {
        lua(R"(
            BLOCKED = {}
            local listener = CreateFrame('Frame')
            listener:RegisterEvent('ADDON_ACTION_BLOCKED') listener:RegisterEvent('ADDON_ACTION_FORBIDDEN')
            listener:SetScript('OnEvent', function(self, event, caller, what) BLOCKED[#BLOCKED + 1] = event .. '|' .. caller .. '|' .. what end)
            SecBtn = CreateFrame('Button', 'SecBtn', UIParent, 'SecureActionButtonTemplate')
            SecBtn:Hide())",
            "=host.cpp:1:1");
        // Takes the messages logged during set-up, so that a test looks only at its own.
        messages();
    }
    // Writes the lockdown flag straight into the world state, as the host, so the switch itself is
    // not an addon's action.
    void combat(bool on) { lua(std::string("__SKV_WORLD_STATE.inCombatLockdown = ") + (on ? "true" : "false"), "=host.cpp:1:1"); }
};

// A refused call raises no Lua error: the script goes on, the button stays hidden, and the refusal
// shows up both as an event and as a log line.
TEST_F(BootstrapProtection, InCombatAddonCodeCannotShowASecureButton) {
    combat(true);
    EXPECT_EQ(lua("SecBtn:Show() return tostring(SecBtn:IsShown()) .. tostring(SecBtn:CanChangeProtectedState())"),
              "falsefalse");
    EXPECT_EQ(lua("return table.concat(BLOCKED, ';')"), "ADDON_ACTION_BLOCKED|A/a.lua:1|SecBtn:Show()");
    EXPECT_TRUE(contains(messages(), "[ADDON_ACTION_BLOCKED] A/a.lua:1 tried to call protected method 'SecBtn:Show()'"));
    // The listener looks up the global `BLOCKED` at each event, so assigning a new table restarts
    // the count. One `SetAllPoints` call leaves three entries, so entries don't match calls one to
    // one. A plain table is not protected and is allowed.
    expect_cases({
        {"SecBtn:SetFrameStrata('HIGH') return SecBtn:GetFrameStrata()", "HIGH"},
        {"return tostring(SecBtn:ClearAttribute('x'))", "false"},
        {"BLOCKED = {} SecBtn:SetAllPoints() return #BLOCKED", "3"},
        {"return tostring(C_RestrictedActions.CheckAllowProtectedFunctions(SecBtn, true)) .. tostring(C_RestrictedActions.CheckAllowProtectedFunctions({}))",
         "falsetrue"},
    });
    // The same addon call now works, which shows that the lockdown refused it and not the caller
    // alone.
    combat(false);
    EXPECT_EQ(lua("SecBtn:Show() return tostring(SecBtn:IsShown()) .. tostring(SecBtn:CanChangeProtectedState())"), "truetrue");
}

// The host calls a function defined in Blizzard's chunk, so no addon is on the stack. "true0"
// means the button is shown and nothing was blocked.
TEST_F(BootstrapProtection, BlizzardCodeMayChangeProtectedFramesInCombat) {
    combat(true);
    lua("function BlizzShow(f) f:Show() end", "@Blizzard_UI/x.lua");
    EXPECT_EQ(lua("BlizzShow(SecBtn) return tostring(SecBtn:IsShown()) .. #BLOCKED", "=host.cpp:1:1"), "true0");
}

// Combat is never switched on here: these functions are refused to addons at any time, and with
// the FORBIDDEN event instead of the BLOCKED one. From Blizzard's code the call raises no such
// event, but it is only logged, not simulated.
TEST_F(BootstrapProtection, ProtectedFunctionsAreForbiddenToAddons) {
    EXPECT_EQ(lua("local r = CastSpellByName('Fireball') return tostring(r) .. ' ' .. table.concat(BLOCKED, ';')"),
              "nil ADDON_ACTION_FORBIDDEN|A/a.lua:1|CastSpellByName()");
    EXPECT_TRUE(contains(messages(), "[ADDON_ACTION_FORBIDDEN] A/a.lua:1 tried to call protected function 'CastSpellByName()'"));
    lua("function BlizzCast() CastSpellByName('Fireball') end", "@Blizzard_UI/x.lua");
    EXPECT_EQ(lua("BLOCKED = {} BlizzCast() return #BLOCKED", "=host.cpp:1:1"), "0");
    EXPECT_TRUE(contains(messages(), "CastSpellByName(\"Fireball\") -> returned nothing (a secure call SKV doesn't simulate)"));
}

// Blizzard's secure handlers check each header and frame reference with
// C_Widget before they run a snippet.
TEST_F(BootstrapProtection, WidgetKindsAnswerForFramesRegionsAndAnimations) {
    // `HANDLE` is a plain table that shares nothing with the frame but the value at index 0. It
    // must still count as a frame, so the checks can't rely on the table being the frame itself.
    lua(R"(
        H = CreateFrame('Frame', 'ReproH', UIParent)
        T = H:CreateTexture()
        A = H:CreateAnimationGroup()
        HANDLE = { [0] = H[0] })");
    const char* kinds = "local w = C_Widget return tostring(w.IsFrameWidget(%s)) .. tostring(w.IsRenderableWidget(%s)) "
                        ".. tostring(w.IsWidget(%s))";
    // Puts the value into all three placeholders. Each search starts again from the beginning, so
    // a value must not contain "%s" itself, or the loop would never end.
    auto ask = [&](const std::string& value) {
        std::string code = kinds;
        for (std::size_t at; (at = code.find("%s")) != std::string::npos;) code.replace(at, 2, value);
        return lua(code);
    };
    struct WidgetCase { const char* value; const char* answers; };
    // The kinds nest: a frame is all three, a texture is renderable but no frame, and an animation
    // group is only a widget. A frame's name as a string is no widget, even though a frame of that
    // name exists.
    for (const WidgetCase& c : {WidgetCase{"H", "truetruetrue"}, WidgetCase{"UIParent", "truetruetrue"},
                                WidgetCase{"HANDLE", "truetruetrue"}, WidgetCase{"T", "falsetruetrue"},
                                WidgetCase{"A", "falsefalsetrue"}, WidgetCase{"{}", "falsefalsefalse"},
                                WidgetCase{"nil", "falsefalsefalse"}, WidgetCase{"'ReproH'", "falsefalsefalse"}}) {
        EXPECT_EQ(ask(c.value), c.answers) << c.value;
    }
}

// A hook on a handler that Blizzard's code set leaves that handler secure;
// the hook itself runs as the addon's code.
TEST_F(BootstrapProtection, HookScriptKeepsTheOriginalHandlerSecure) {
    // Three chunk names matter here: Blizzard's chunk defines the handler, the host installs it,
    // and the addon adds the hook. The addon also triggers both with `SetAttribute`, yet the
    // original handler still sees itself as secure.
    lua("function BlizzSetUp(f) f:SetScript('OnAttributeChanged', function() ORIGINAL = issecure() end) end",
        "@Blizzard_UI/x.lua");
    lua("ReproHook = CreateFrame('Frame', 'ReproHook', UIParent) BlizzSetUp(ReproHook)", "=host.cpp:1:1");
    lua("ReproHook:HookScript('OnAttributeChanged', function() HOOK = issecure() end)");
    EXPECT_EQ(lua("ReproHook:SetAttribute('state-page', '3') return tostring(ORIGINAL) .. tostring(HOOK)"),
              "truefalse");
}

// An error raised in Blizzard's code is the addon's when the addon's own
// call started that code, and Blizzard's only when no addon code is on the
// stack.
TEST_F(BootstrapProtection, ErrorsInBlizzardCodeAnAddonCalledAreTheAddons) {
    // Both handlers fail through the same `BlizzFail`, so the place of the error can't tell them
    // apart. Only the code that created the handler differs.
    lua("function BlizzFail(what) error(what) end\n"
        "function BlizzListen(f) f:SetScript('OnEvent', function() BlizzFail('from its own handler') end) end",
        "@Interface/AddOns/Blizzard_Foo/Foo.lua");
    lua("local f = CreateFrame('Frame') f:RegisterEvent('BAG_UPDATE') BlizzListen(f)", "=host.cpp:1:1");
    lua("local f = CreateFrame('Frame') f:RegisterEvent('BAG_UPDATE') f:SetScript('OnEvent', function() BlizzFail('from the addon') end)");
    messages();
    lua("__SKV_FireEvent('BAG_UPDATE')", "=host.cpp:1:1");
    std::string own, addons;
    for (const std::string& line : messages()) {
        if (line.find("from its own handler") != std::string::npos) own = line;
        if (line.find("from the addon") != std::string::npos) addons = line;
    }
    EXPECT_TRUE(own.starts_with("[Blizzard UI] ")) << own;
    // A missing message would leave `addons` empty and pass the next check unnoticed, so its
    // presence is checked first.
    EXPECT_FALSE(addons.empty());
    EXPECT_FALSE(addons.starts_with("[Blizzard UI] ")) << addons;
}

// What a test asks of C_SKV (a tick, an event, an addon message) the game's
// engine runs with no addon on the stack: an error Blizzard's handlers raise
// there is Blizzard's, though the test's file called C_SKV. The addon's own
// handlers, and Blizzard's code they call, raise the addon's errors in the
// same run.
TEST_F(BootstrapProtection, ErrorsBlizzardsHandlersRaiseUnderCSkvAreBlizzards) {
    // Each Blizzard handler is reached by a different route: a frame update, an event, a hook, a
    // timer and an addon message. Each has its own error text, so the log lines can be told apart.
    lua("function BlizzFail(what) error(what) end\n"
        "local ticker = CreateFrame('Frame') ticker:SetScript('OnUpdate', function() BlizzFail('its OnUpdate') end)\n"
        "local listener = CreateFrame('Frame') listener:RegisterEvent('BAG_UPDATE')\n"
        "listener:SetScript('OnEvent', function() BlizzFail('its OnEvent') end)\n"
        "local hooked = CreateFrame('Frame') hooked:RegisterEvent('BAG_UPDATE') hooked:SetScript('OnEvent', function() end)\n"
        "hooked:HookScript('OnEvent', function() BlizzFail('its hook') end)\n"
        "C_Timer.After(0, function() BlizzFail('its timer') end)\n"
        "C_ChatInfo.RegisterAddonMessagePrefix('P') local chat = CreateFrame('Frame') chat:RegisterEvent('CHAT_MSG_ADDON')\n"
        "chat:SetScript('OnEvent', function() BlizzFail('its addon message') end)\n",
        "@Interface/AddOns/Blizzard_Foo/Foo.lua");
    // The frame hides itself before it raises the error, because nothing after `error` would run.
    // Hidden frames get no `OnUpdate`, so it doesn't fail again on later updates.
    lua("local f = CreateFrame('Frame') f:RegisterEvent('BAG_UPDATE')\n"
        "f:SetScript('OnEvent', function() BlizzFail('the addon called it') end)\n"
        "local g = CreateFrame('Frame') g:SetScript('OnUpdate', function(self) self:Hide() error('the addon raised it') end)\n");
    messages();
    // `AdvanceTime` drives the updates and the timer, and the other two calls drive the events.
    // `securecall` runs Blizzard's function directly from the addon, so that error remains the
    // addon's.
    lua("C_SKV.AdvanceTime(0.1) C_SKV.FireEvent('BAG_UPDATE') C_SKV.ReceiveAddonMessage('P', 'x', 'PARTY', 'Other')\n"
        "securecall(BlizzFail, 'the addon securecalled it')");
    const std::vector<std::string> lines = messages();
    struct Attribution { const char* message; bool blizzards; };
    for (const Attribution& c : {Attribution{"its OnUpdate", true}, Attribution{"its OnEvent", true},
                                 Attribution{"its hook", true}, Attribution{"its timer", true},
                                 Attribution{"its addon message", true}, Attribution{"the addon called it", false},
                                 Attribution{"the addon raised it", false},
                                 Attribution{"the addon securecalled it", false}}) {
        const auto found = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(c.message) != std::string::npos;
        });
        // Going on to the next case reports every missing message in one run, and keeps the end
        // iterator from being dereferenced below.
        if (found == lines.end()) {
            ADD_FAILURE() << "not logged: " << c.message;
            continue;
        }
        EXPECT_EQ(found->starts_with("[Blizzard UI] "), c.blizzards) << *found;
    }
}

// The mark is the world's verdict, never the message's: an addon's error
// whose text begins with it goes out as the addon's, and Blizzard's own
// errors as Blizzard's, each with its verdict beside the text.
TEST_F(BootstrapProtection, WhoseErrorItIsGoesBesideTheText) {
    // Level 0 keeps Lua from putting the file and line before the text. Without it the message
    // would not begin with the mark, and the test would prove nothing.
    lua("function BlizzFail(what) error(what, 0) end\n"
        "C_Timer.After(0, function() BlizzFail('[Blizzard UI] theirs') end)\n",
        "@Interface/AddOns/Blizzard_Foo/Foo.lua");
    lua("local f = CreateFrame('Frame')\n"
        "f:SetScript('OnUpdate', function(self)\n"
        "  self:SetScript('OnUpdate', nil) error('[Blizzard UI] from its OnUpdate', 0)\n"
        "end)\n"
        "C_Timer.After(0, function() error('[Blizzard UI] from its timer', 0) end)\n");
    messages();
    lua("C_SKV.AdvanceTime(0.1)");
    struct Verdict { const char* message; bool blizzards; };
    // The whole records are taken, since the verdict is a field of its own and not part of the
    // message.
    const std::vector<VmLogRecord> records = world.take_pending_log_records();
    for (const Verdict& c : {Verdict{"from its OnUpdate", false}, Verdict{"from its timer", false},
                             Verdict{"theirs", true}}) {
        const auto found = std::find_if(records.begin(), records.end(), [&](const VmLogRecord& record) {
            return record.message.find(c.message) != std::string::npos;
        });
        if (found == records.end()) {
            ADD_FAILURE() << "not logged: " << c.message;
            continue;
        }
        // Compares with an engaged optional, so a record without a verdict fails even where false
        // is expected.
        EXPECT_EQ(found->blizzard, std::optional<bool>(c.blizzards)) << found->message;
    }
}

// The `OnClick` script is called directly, with shift faked as held. The "*" in `*type1` stands
// for any modifier: shift with button 1 finds it and gives "a", while ctrl with button 2 falls
// back to plain `type` and gives "b". An unknown button's suffix is a dash and its name, and nil
// gives an empty one. A unit suffix goes before the number, so raid1 with pet becomes raidpet1.
TEST_F(BootstrapProtection, SecureActionButtonsLogWhatTheyWouldDo) {
    lua("IsShiftKeyDown = function() return true end", "=host.cpp:1:1");
    lua(R"(
        SecBtn:SetAttribute('*type1', 'spell') SecBtn:SetAttribute('spell', 'Fireball')
        SecBtn:GetScript('OnClick')(SecBtn, 'LeftButton', false)
        local plain = CreateFrame('Button', 'NoType', UIParent, 'SecureActionButtonTemplate')
        plain:GetScript('OnClick')(plain, 'RightButton', false))",
        "=host.cpp:1:1");
    auto lines = messages();
    EXPECT_TRUE(contains(lines, "[SecureAction] SecBtn (shift-LeftButton) -> cast spell Fireball"));
    EXPECT_TRUE(contains(lines, "[SecureAction] NoType (shift-RightButton) has no 'type' attribute; nothing happens"));
    expect_cases({
        {"local f = CreateFrame('Frame') f:SetAttribute('*type1', 'a') f:SetAttribute('type', 'b')"
         " return f:GetAttribute('shift-', 'type', '1') .. f:GetAttribute('ctrl-', 'type', '2')",
         "ab"},
        {"return SecureButton_GetButtonSuffix('LeftButton') .. SecureButton_GetButtonSuffix('Foo') .. SecureButton_GetButtonSuffix(nil)",
         "1-Foo"},
        {"local f = CreateFrame('Frame') f:SetAttribute('unit', 'raid1') f:SetAttribute('unitsuffix', 'pet') return SecureButton_GetUnit(f)",
         "raidpet1"},
    });
}

// In "false1true2", clearing a missing attribute answers false without running the handler, and
// setting `k` makes `n` 1. The concatenation reads that 1 before it clears `k`, which runs the
// handler again and makes `n` 2. Draw sublevel 12 is cut to 7, and an error in
// `OnAttributeChanged` reaches the caller of `SetAttribute`.
TEST_F(BootstrapProtection, SwitchesAndAttributes) {
    expect_cases({
        {"local f = CreateFrame('Frame') f:SetMovable(1) f:StartMoving() return tostring(f:IsMovable()) .. tostring(f._moving)",
         "falsefalse"},
        {"local f = CreateFrame('Frame') f:EnableMouse(true) f:SetMouseClickEnabled(false)"
         " return tostring(f:IsMouseClickEnabled()) .. tostring(f:IsMouseMotionEnabled())",
         "falsetrue"},
        {"local f = CreateFrame('Frame') f:EnableGamePadButton() return tostring(f:IsGamePadButtonEnabled())", "true"},
        {"local t = UIParent:CreateTexture() t:SetDrawLayer('overlay', 12) return table.concat({ t:GetDrawLayer() }, ',')",
         "OVERLAY,7"},
        {"local f = CreateFrame('Frame') local n = 0 f:SetScript('OnAttributeChanged', function() n = n + 1 end)"
         " local r = f:ClearAttribute('missing') f:SetAttribute('k', 1) return tostring(r) .. n .. tostring(f:ClearAttribute('k')) .. n",
         "false1true2"},
        {"return CreateFrame('Frame'):GetRolesetNames()[1]", "roleless"},
        {"local f = CreateFrame('Frame') f:SetScript('OnAttributeChanged', function() error('attr boom', 0) end)"
         " return select(2, pcall(f.SetAttribute, f, 'k', 1))",
         "attr boom"},
    });
    messages();
    EXPECT_EQ(lua("local f = CreateFrame('Frame') return tostring(f:GetRoundLayoutToNearestPixel()) .. tostring(f:GetRoundLayoutToNearestPixel())"),
              "falsefalse");
    // The answer for a value that was never set is logged at every call, not just the first, so
    // two calls leave two lines.
    EXPECT_EQ(count(messages(), "Frame:GetRoundLayoutToNearestPixel() -> returned false (never set"), 2u);
}

// The replaced functions know just the units this test needs. Targeting 'player' fires the event
// once and sets the target name to Me. Targeting 'Me' by name then finds the same target, so the
// count stays at 1.
TEST_F(BootstrapProtection, TargetingFromTheGamesOwnCode) {
    lua(R"(
        __SKV_WORLD_STATE.playerName = 'Me'
        UnitName = function(unit) if unit == 'target' then return __SKV_WORLD_STATE.targetName end end
        __SKV_UnitKind = function(unit) if unit == 'player' then return 'player' end end
        TARGETS = 0
        local f = CreateFrame('Frame') f:RegisterEvent('PLAYER_TARGET_CHANGED') f:SetScript('OnEvent', function() TARGETS = TARGETS + 1 end))",
        "=host.cpp:1:1");
    lua("function BlizzTarget(u) TargetUnit(u) end", "@Blizzard_UI/x.lua");
    EXPECT_EQ(lua("BlizzTarget('player') return TARGETS .. __SKV_TARGET_REQUEST.kind .. __SKV_WORLD_STATE.targetName", "=host.cpp:1:1"),
              "1playerMe");
    EXPECT_EQ(lua("BlizzTarget('Me') return TARGETS", "=host.cpp:1:1"), "1");
}

}  // namespace
}  // namespace skv::lua
