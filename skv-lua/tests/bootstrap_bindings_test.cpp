/*
 * Drives the key binding functions that Lua scripts see, from setting and reading a key to
 * pressing it, and checks the answers as strings. A listener installed before each test counts
 * binding updates and records blocked calls in Lua globals. The cases of one list run in order
 * against the same world, so a binding made in one case is there for the next. Tests that need
 * other commands or player bindings put them into the world first and then reload the VM.
 */
#include <gtest/gtest.h>

#include "frame_world_support.h"
#include "skv/core/world_state.h"

namespace skv::lua {
namespace {

using testing::Case;
using testing::FrameWorld;

// The listener sorts on the event name: UPDATE_BINDINGS adds one to UPDATES, and a blocked call is
// stored as caller|what, for example A/a.lua:1|SetBinding().
class BootstrapBindings : public FrameWorld {
protected:
    void SetUp() override {
        lua(R"(
            UPDATES, BLOCKED = 0, {}
            local f = CreateFrame('Frame')
            f:RegisterEvent('UPDATE_BINDINGS') f:RegisterEvent('ADDON_ACTION_BLOCKED')
            f:SetScript('OnEvent', function(self, event, caller, what)
              if event == 'UPDATE_BINDINGS' then UPDATES = UPDATES + 1 else BLOCKED[#BLOCKED + 1] = caller .. '|' .. what end
            end))",
            "=host.cpp:1:1");
        messages();
    }
};

TEST_F(BootstrapBindings, SettingAndReadingBindings) {
    // Keys are kept in upper case, so ctrl-a reads back as CTRL-A. Setting the same binding again
    // still raises an update, hence 1 and then 2. SetBinding without a command unbinds the key:
    // after B is cleared, JUMP is left with CTRL-A.
    expect_cases({
        {"local r = SetBinding('ctrl-a', 'JUMP') return tostring(r) .. GetBindingAction('CTRL-A') .. UPDATES", "trueJUMP1"},
        {"SetBinding('ctrl-a', 'JUMP') return UPDATES", "2"},
        {"SetBinding('B', 'JUMP') return table.concat({ GetBindingKey('JUMP') }, ',')", "CTRL-A,B"},
        {"return tostring(SetBinding('', 'X')) .. GetBindingAction('nothing')", "false"},
        {"SetBindingClick('F1', 'MyButton') return GetBindingAction('F1')", "CLICK MyButton:LeftButton"},
        {"SetBinding('B') return GetBindingAction('B') .. '|' .. table.concat({ GetBindingKey('JUMP') }, ',')", "|CTRL-A"},
        {"KEY_BUTTON3 = 'Middle Mouse' SHIFT_KEY_TEXT_ABBR = 's' return GetBindingText('BUTTON3') .. '/' .. GetBindingText('SHIFT-1', 1)"
         " .. '/' .. GetBindingText('SHIFT--')",
         "Middle Mouse/s-1/SHIFT--"},
        {"return tostring(IsBindingForGamePad('PADDUP')) .. tostring(IsBindingForGamePad('NUMPAD1'))", "truefalse"},
        {"return GetCurrentBindingSet()", "1"},
    });
}

TEST_F(BootstrapBindings, InCombatChangesAreBlockedForEveryone) {
    lua("__SKV_WORLD_STATE.inCombatLockdown = true", "=host.cpp:1:1");
    EXPECT_EQ(lua("return tostring(SetBinding('X', 'JUMP')) .. GetBindingAction('X') .. UPDATES"), "false0");
    lua("function BlizzBind() return SetBinding('Y', 'JUMP') end", "@Blizzard_UI/b.lua");
    EXPECT_EQ(lua("return tostring(BlizzBind())", "=host.cpp:1:1"), "false");
    // The first record is the addon's own call on X, named by A/a.lua, the chunk name that lua()
    // uses when given none.
    EXPECT_EQ(lua("return BLOCKED[1]"), "A/a.lua:1|SetBinding()");
    EXPECT_TRUE(contains(messages(), "[ADDON_ACTION_BLOCKED] A/a.lua:1 tried to call protected function 'SetBinding()'"));
}

TEST_F(BootstrapBindings, OverridesResolveByPriority) {
    lua(R"(
        SetBinding('K', 'NORMAL')
        SetOverrideBinding(UIParent, false, 'K', 'OVERRIDE')
        SetOverrideBinding(WorldFrame, true, 'k', 'PRIORITY'))");
    // GetBindingAction with the key alone still reads the plain binding, NORMAL, while the
    // resolver answers PRIORITY. The list has one row for K, though three layers hold it. Clearing
    // WorldFrame's overrides uncovers UIParent's.
    expect_cases({
        {"return __SKV_ResolveBinding('K') .. GetBindingAction('K')", "PRIORITYNORMAL"},
        {"local rows = __SKV_ListBindings() return #rows .. rows[1].key .. rows[1].command .. tostring(rows[1].override)",
         "1KPRIORITYtrue"},
        {"ClearOverrideBindings(WorldFrame) return (__SKV_ResolveBinding('K'))", "OVERRIDE"},
    });
}

TEST_F(BootstrapBindings, AddonBindingBodiesAndKeyPresses) {
    ASSERT_EQ(load_xml(R"(<Bindings>
  <Binding name="MY_TOGGLE" header="MYADDON" category="Addons">RAN = (RAN or '') .. keystate .. ','</Binding>
  <Binding name="MY_HIDDEN" hidden="true" runOnUp="true">RAN = (RAN or '') .. 'hidden:' .. keystate .. ','</Binding>
  <Binding name="MY_BROKEN">this is not lua</Binding>
  <Binding name="MY_CONTEXT" bindingContext="HOUSING"/>
  <Other/>
</Bindings>)",
                       "A/Bindings.xml"),
              "");
    auto lines = messages();
    EXPECT_TRUE(contains(lines, "A/Bindings.xml:6: <Other> in <Bindings> isn't read by SKV"));
    EXPECT_TRUE(contains(lines, "A/Bindings.xml:5: <Binding name=\"MY_CONTEXT\"> sets bindingContext"));
    // F9 is bound to the name MyButton before such a button exists; the name is looked up at the
    // press.
    lua(R"(
        SetBinding('F5', 'MY_TOGGLE') SetBinding('F6', 'MY_HIDDEN') SetBinding('F7', 'MY_BROKEN')
        SetBinding('F8', 'NOBODY') SetBindingClick('F9', 'MyButton', 'RightButton')
        MyButton = CreateFrame('Button', 'MyButton')
        MyButton:SetScript('OnClick', function(self, button, down) RAN = (RAN or '') .. 'click:' .. button .. tostring(down) .. ',' end))");
    // MY_TOGGLE has no runOnUp and runs on the down press alone; MY_HIDDEN runs on both. The count
    // of 4 is the header row plus the three bindings that aren't hidden, so MY_TOGGLE has index 2.
    expect_cases({
        {"__SKV_PressKey('f5') __SKV_PressKey('F6') __SKV_PressKey('F9') return RAN", "down,hidden:down,hidden:up,click:RightButtonfalse,"},
        {"return GetNumBindings() .. ' ' .. table.concat({ GetBinding(1) }, ',') .. ' ' .. table.concat({ GetBinding(2) }, ',')",
         "4 HEADER_MYADDON,Addons MY_TOGGLE,Addons,F5"},
        {"return tostring(__SKV_PressKey('F12'))", "nil"},
    });
    messages();
    lua("__SKV_PressKey('F7') __SKV_PressKey('F7') __SKV_PressKey('F8')");
    lines = messages();
    EXPECT_EQ(count(lines, "A/Bindings.xml:4:"), 1u) << "a body that doesn't compile is reported once";
    EXPECT_TRUE(contains(lines, "[SecureAction] Key F8 -> binding command NOBODY: no bindings file defines it"));
}

TEST_F(BootstrapBindings, NumbersTheAddonsRowsAfterTheInstalls) {
    world.set_binding_commands({{"JUMP", "Movement"}, {"SIT", "Movement"}});
    // The install's commands are in place before the reload and the addon's file loads after it,
    // which gives JUMP 1, SIT 2 and MY_TOGGLE 3.
    world.hot_reload_vm(EngineWorldState{});
    ASSERT_EQ(load_xml(R"(<Bindings>
  <Binding name="MY_TOGGLE" category="Addons"/>
</Bindings>)",
                       "A/Bindings.xml"),
              "");
    // An index may be a numeric string, but 0, one past the end, a fraction and NaN (0/0) answer
    // nil rather than raise.
    expect_cases({
        {"return GetNumBindings()", "3"},
        {"return (GetBinding(2)) .. ' ' .. (GetBinding(3)) .. ' ' .. (GetBinding('3'))", "SIT MY_TOGGLE MY_TOGGLE"},
        {"return tostring(GetBinding(0)) .. tostring(GetBinding(4)) .. tostring(GetBinding(2.5)) .. tostring(GetBinding(0/0))",
         "nilnilnilnil"},
        {"return C_KeyBindings.GetBindingIndex('JUMP') .. C_KeyBindings.GetBindingIndex('MY_TOGGLE') .. "
         "tostring(C_KeyBindings.GetBindingIndex('NOPE'))",
         "13nil"},
    });
}

TEST_F(BootstrapBindings, StartsFromThePlayersBindingsWithTheirContexts) {
    world.stores().player_bindings.replace(PlayerBindings{{{"ctrl-h", "HOUSING_ROTATE"}, {"SPACE", "JUMP"}}, 2});
    world.set_binding_contexts({{"HOUSING_ROTATE", "Housing"}});
    world.set_binding_commands({{"JUMP", "Movement"}, {"HOUSING_ROTATE", "Housing"}});
    world.hot_reload_vm(EngineWorldState{});
    // A key whose command belongs to a context reads as empty until that context is asked for.
    // CTRL-H222 is the key, then set 2, two bindings and index 2. In the enum case Housing gives
    // 7, a command without a context 0 and an unknown one nil.
    expect_cases({
        {"return GetBindingAction('SPACE') .. '|' .. GetBindingAction('CTRL-H') .. '|' .. GetBindingAction('CTRL-H', false, 'Housing')",
         "JUMP||HOUSING_ROTATE"},
        {"return GetBindingKey('HOUSING_ROTATE') .. GetCurrentBindingSet() .. GetNumBindings() .. C_KeyBindings.GetBindingIndex('HOUSING_ROTATE')",
         "CTRL-H222"},
        {"Enum.BindingContext = { None = 0, Housing = 7 } return C_KeyBindings.GetBindingContextForAction('HOUSING_ROTATE')"
         " .. C_KeyBindings.GetBindingContextForAction('JUMP') .. tostring(C_KeyBindings.GetBindingContextForAction('NOPE'))",
         "70nil"},
        {"return C_KeyBindings.GetBindingByKey('F11') .. C_KeyBindings.GetBindingByKey('space')", "NONEJUMP"},
        {"SetBinding('CTRL-J', 'HOUSING_ROTATE') return GetBindingAction('CTRL-J', nil, 'Housing') .. '|' .. GetBindingAction('CTRL-J')",
         "HOUSING_ROTATE|"},
    });
    world.install_api_documentation({DocumentedFunction{"GetBindingByKey", {"\"\""}, std::string("C_KeyBindings")}});
    EXPECT_EQ(lua("return type(C_KeyBindings.GetBindingByKey) .. tostring(C_KeyBindings.GetBindingContextForAction)"),
              "functionnil");
}

}  // namespace
}  // namespace skv::lua
