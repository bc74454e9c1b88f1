#include <gtest/gtest.h>

#include "game_api_test_world.h"
#include "skv/core/world_state.h"

namespace skv::lua {
namespace {

using EditMode = testing::GameApiWorld;

TEST_F(EditMode, FallbackManagerTellsAddonsThroughEventRegistry) {
    // Entering while active and leaving while inactive announce nothing, so four calls leave only
    // "enter,exit". The fallback manager has no systems to offer: the listing is nil and both
    // setters return false. Once the manager global is removed, toggling fails and Edit Mode
    // counts as inactive instead of raising an error.
    EXPECT_EQ(check(R"lua(
      local heard = {}
      EventRegistry:RegisterCallback("EditMode.Enter", function() heard[#heard + 1] = "enter" end, "addon")
      EventRegistry:RegisterCallback("EditMode.Exit", function() heard[#heard + 1] = "exit" end, "addon2")
      eq(__SKV_EditModeActive(), false)
      eq(__SKV_ToggleEditMode(), true)
      eq(__SKV_EditModeActive(), true)
      eq(EditModeManagerFrame:IsEditModeActive(), true)
      EditModeManagerFrame:EnterEditMode()
      eq(__SKV_ToggleEditMode(), true)
      eq(__SKV_EditModeActive(), false)
      EditModeManagerFrame:ExitEditMode()
      eq(table.concat(heard, ","), "enter,exit")
      eq(__SKV_EditModeSystems(), nil)
      eq(__SKV_SetEditModeBarEnabled(1, true), false)
      eq(__SKV_SetEditModeSystemSetting(0, 1, 0, 1), false)
      EditModeManagerFrame = nil
      eq(__SKV_ToggleEditMode(), false)
      eq(__SKV_EditModeActive(), false)
    )lua"),
              "ok");
}

TEST_F(EditMode, BlizzardsUiBringsItsOwnRegistryAndManager) {
    world.set_blizzard_ui(true);
    // The Blizzard UI flag is set before this reload, so the rebuilt VM comes up without the
    // fallback registry and manager.
    world.hot_reload_vm(EngineWorldState{});
    // The reload discards the Lua globals, so the prelude has to run again before the next chunk.
    ASSERT_EQ(check(testing::kGameApiPrelude), "ok");
    // This manager has no EnterEditMode or ExitEditMode, so toggling has to go through ShowUIPanel
    // and HideUIPanel. The failing HideUIPanel shows that an error raised there reaches the error
    // handler once, while the toggle itself still returns true.
    EXPECT_EQ(check(R"lua(
      eq(rawget(_G, "EventRegistry"), nil)
      eq(rawget(_G, "EditModeManagerFrame"), nil)
      eq(__SKV_ToggleEditMode(), false)
      -- Blizzard's manager is a UI panel that enters Edit Mode when shown.
      local shown = false
      EditModeManagerFrame = {
        IsShown = function() return shown end,
        IsEditModeActive = function() return shown end,
      }
      ShowUIPanel = function(frame) shown = true end
      HideUIPanel = function(frame) error("panel broke") end
      local errors = {}
      seterrorhandler(function(message) errors[#errors + 1] = message end)
      eq(__SKV_ToggleEditMode(), true)
      eq(__SKV_EditModeActive(), true)
      eq(__SKV_ToggleEditMode(), true)
      eq(#errors, 1)
      assert(errors[1]:find("panel broke"))
    )lua"),
              "ok");
}

// A stand-in for Blizzard's initialised manager with two systems.
constexpr const char* kManager = R"lua(
  Enum.EditModeSystem = { ActionBar = 0, Minimap = 5 }
  Enum.EditModeMinimapSetting = { HeaderUnderneath = 0, Visibility = 3 }
  Enum.EditModeSettingDisplayType = { Dropdown = 0, Checkbox = 1 }
  Enum.EditModeLayoutType = { Preset = 0, Account = 1 }
  EditModeSettingDisplayInfoManager = {
    GetSystemSettingDisplayInfo = function(self, system)
      if system ~= 5 then return nil end
      return {
        { setting = 0, name = "Header", type = 1 },
        { setting = 3, name = "Visible", type = 0, options = { { value = 0, text = "Always" }, { value = 1, text = "In Combat" } } },
      }
    end,
  }
  SETTINGS = { PROXY_SHOW_ACTIONBAR_2 = { value = true } }
  Settings = {
    GetSetting = function(name)
      local s = SETTINGS[name]
      if s then return { GetValue = function() return s.value end } end
    end,
    SetValue = function(name, value) SETTINGS[name].value = value end,
  }
  local bar = { system = 0, systemIndex = 2, _dagId = "f1", IsVisible = function() return true end,
    GetSystemName = function() return "Action Bar 2" end }
  local minimap = { system = 5, _dagId = "f2", IsVisible = function() return false end,
    GetSettingValue = function(self, setting) return 1 end, ShouldShowSetting = function() return true end }
  ACTIVE, LAYOUT_TYPE, CHANGES = false, 1, {}
  EditModeManagerFrame = {
    registeredSystemFrames = { bar, minimap },
    IsInitialized = function() return true end,
    IsEditModeActive = function() return ACTIVE end,
    GetActiveLayoutInfo = function() return { layoutName = "Mine", layoutType = LAYOUT_TYPE } end,
    OnSystemSettingChange = function(self, frame, setting, value)
      CHANGES[#CHANGES + 1] = frame._dagId .. ":" .. setting .. "=" .. value
    end,
    SaveLayouts = function() CHANGES[#CHANGES + 1] = "saved" end,
  }
)lua";

TEST_F(EditMode, SystemsMenuListsEachRegisteredSystem) {
    ASSERT_EQ(check(kManager), "ok");
    // The bar's name comes from GetSystemName; the minimap has no such method and is named after
    // its key in Enum.EditModeSystem, where 5 is Minimap. A missing systemIndex is listed as 0.
    // barEnabled is read from PROXY_SHOW_ACTIONBAR_2 for the bar with index 2 and is nil for a
    // system that is not a bar. The minimap's visibility joins setting 3 of its display info,
    // labelled "Visible", with the current value 1 from GetSettingValue. Layout type 1 is Account,
    // hence preset is false.
    EXPECT_EQ(check(R"lua(
      local listing = __SKV_EditModeSystems()
      eq(listing.layoutName, "Mine") eq(listing.preset, false) eq(listing.editModeActive, false)
      eq(#listing.systems, 2)
      local bar, minimap = listing.systems[1], listing.systems[2]
      eq(values(bar.system, bar.index, bar.name, bar.frame, bar.shown, bar.barEnabled, bar.visibility),
        "0,2,Action Bar 2,f1,true,true,nil")
      eq(values(minimap.index, minimap.name, minimap.shown, minimap.barEnabled), "0,Minimap,false,nil")
      eq(values(minimap.visibility.setting, minimap.visibility.label, minimap.visibility.value), "3,Visible,1")
      eq(minimap.visibility.options[2].text, "In Combat")
      -- A failure while listing goes to the error handler.
      local errors = {}
      seterrorhandler(function(message) errors[#errors + 1] = message end)
      EditModeManagerFrame.GetActiveLayoutInfo = function() error("broken layout") end
      eq(__SKV_EditModeSystems(), nil)
      eq(#errors, 1)
    )lua"),
              "ok");
}

TEST_F(EditMode, SettingChangesNeedAClosedEditModeAndAnOwnLayout) {
    ASSERT_EQ(check(kManager), "ok");
    // One obstacle is tested at a time, with the earlier one cleared first: Edit Mode active, then
    // a preset layout (type 0), then index 1, which the minimap does not have. CHANGES staying
    // empty proves that a refusal neither changes nor saves anything. The accepted call must
    // change the setting before it saves, giving "f2:3=0,saved". Bar 4 is refused because no
    // PROXY_SHOW_ACTIONBAR_4 setting exists, whereas bar 2 has one and it turns false.
    EXPECT_EQ(check(R"lua(
      ACTIVE = true
      eq(__SKV_SetEditModeSystemSetting(5, nil, 3, 0), false)
      ACTIVE, LAYOUT_TYPE = false, 0
      eq(__SKV_SetEditModeSystemSetting(5, nil, 3, 0), false)
      LAYOUT_TYPE = 1
      eq(__SKV_SetEditModeSystemSetting(5, 1, 3, 0), false)
      eq(#CHANGES, 0)
      eq(__SKV_SetEditModeSystemSetting(5, nil, 3, 0), true)
      eq(table.concat(CHANGES, ","), "f2:3=0,saved")
      eq(__SKV_SetEditModeBarEnabled(4, true), false)
      eq(__SKV_SetEditModeBarEnabled(2, false), true)
      eq(SETTINGS.PROXY_SHOW_ACTIONBAR_2.value, false)
    )lua"),
              "ok");
}

}  // namespace
}  // namespace skv::lua
