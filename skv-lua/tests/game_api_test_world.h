/*
 * Gives each test a World with the full bootstrap and Lua helpers that record stub reports and
 * fired events. SetUp loads the helpers, then a test passes Lua assertions to check and compares
 * the answer with "ok".
 */
#pragma once
// A real World with the bootstrap for the game API's Lua cases: assertion
// helpers and recorders of noisy-stub reports and fired events.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bootstrap_test_support.h"
#include "skv/casc/game_catalog.h"

namespace skv::lua::testing {

// The helpers are globals because each check runs as its own chunk. Both wrappers record a call
// and then pass it on to the original, and reports() and fired() empty their record when read, so
// a later check sees only what is new.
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
)lua";

class GameApiWorld : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(check(kGameApiPrelude), "ok"); }

    // Runs Lua assertions; "ok" or the error.
    std::string check(const std::string& code) {
        // The newline keeps a trailing Lua comment in the code from swallowing the return.
        std::string result = run_lua(world, code + "\nreturn 'ok'");
        return result;
    }
    void install(const Db2GameCatalog& catalog) {
        // The store gets its own copy, so the caller's catalog may go away afterwards.
        world.stores().game_catalog.replace(std::make_shared<const Db2GameCatalog>(catalog));
    }

    World world{std::string(bootstrap_source())};
};

}  // namespace skv::lua::testing
