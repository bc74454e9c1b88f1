#pragma once
// A real World with the bootstrap for the game API's Lua cases: assertion
// helpers, a recorder of noisy-stub reports, and stand-ins for the services
// of neighbouring sections that a test needs when they are not built yet
// (each installed only while the global is nil).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bootstrap_test_support.h"
#include "skv/casc/game_catalog.h"

namespace skv::lua::testing {

constexpr const char* kGameApiPrelude = R"lua(
function eq(actual, expected, what)
  if actual ~= expected then
    error((what or "value") .. ": expected " .. tostring(expected) .. ", got " .. tostring(actual), 2)
  end
end
function count(...) return select("#", ...) end
function values(...)
  local parts = {}
  for i = 1, select("#", ...) do parts[i] = tostring((select(i, ...))) end
  return table.concat(parts, ",")
end
-- Every noisy-stub report, as "api|arguments|answer".
REPORTS = {}
local realWarn = __host_unimplemented_api_warn
__host_unimplemented_api_warn = function(api, caller, args, answer)
  REPORTS[#REPORTS + 1] = api .. "|" .. args .. "|" .. answer
  return realWarn(api, caller, args, answer)
end
function reports() local r = table.concat(REPORTS, "\n") REPORTS = {} return r end
-- Every fired event, as "EVENT:arg,arg".
FIRED = {}
local realFire = __SKV_FireEvent
__SKV_FireEvent = function(event, ...)
  FIRED[#FIRED + 1] = event .. ":" .. values(...)
  return realFire(event, ...)
end
function fired() local r = table.concat(FIRED, "\n") FIRED = {} return r end
function tick() __SKV_TickSimulation(0.016) end
if rawget(_G, "GetCVar") == nil then
  local cvars = {}
  function GetCVar(name) return cvars[string.lower(name)] end
  function SetCVar(name, value) cvars[string.lower(name)] = value ~= nil and tostring(value) or nil end
end
if rawget(_G, "__SKV_KnownItem") == nil then
  function __SKV_KnownItem(item)
    local id = tonumber(item) or tonumber(tostring(item or ""):match("item:(%d+)"))
    if not id then return nil end
    local info = __host_item_info(id)
    if not info then return nil end
    info.id = id
    info.link = "|cffffffff|Hitem:" .. id .. "|h[" .. info.name .. "]|h|r"
    return info
  end
end
if rawget(_G, "C_Item") == nil then
  C_Item = {}
  function C_Item.GetItemInfo(item)
    local info = __SKV_KnownItem(item)
    if not info then return nil end
    return info.name, info.link, info.quality, info.itemLevel, info.requiredLevel, "Class", "Subclass",
      info.stackCount, "", info.icon
  end
  function C_Item.GetItemInventorySlotInfo(inventoryType) return "Slot" .. inventoryType end
end
)lua";

class GameApiWorld : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(check(kGameApiPrelude), "ok"); }

    // Runs Lua assertions; "ok" or the error.
    std::string check(const std::string& code) {
        std::string result = run_lua(world, code + "\nreturn 'ok'");
        return result;
    }
    void install(const Db2GameCatalog& catalog) {
        world.stores().game_catalog.replace(std::make_shared<const Db2GameCatalog>(catalog));
    }

    World world{std::string(bootstrap_source())};
};

}  // namespace skv::lua::testing
