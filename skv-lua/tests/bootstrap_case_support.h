#pragma once
// A real World with the bootstrap, and Lua assertion chunks run in it. The
// prelude records every noisy answer the game API reports, so a case can
// check both what a call answered and what it told the developer.

#include <gtest/gtest.h>
#include <lua5.1/lua.hpp>

#include <memory>
#include <string>

#include "bootstrap_test_support.h"
#include "skv/casc/game_catalog.h"

namespace skv::lua::testing {

inline constexpr const char* kCasePrelude = R"(
function eq(actual, expected, what)
  if actual ~= expected then
    error((what or "value") .. ": expected " .. tostring(expected) .. ", got " .. tostring(actual), 2)
  end
end
function joined(...)
  local parts = {}
  for i = 1, select("#", ...) do parts[i] = tostring((select(i, ...))) end
  return table.concat(parts, ",")
end
function count(...) return select("#", ...) end
WARNS = {}
local host = __host_unimplemented_api_warn
rawset(_G, "__host_unimplemented_api_warn", function(api, caller, args, answer)
  WARNS[#WARNS + 1] = api .. "(" .. args .. ") -> " .. answer
  return host(api, caller, args, answer)
end)
function lastWarn() return WARNS[#WARNS] end
function warnCount() return #WARNS end
)";

class BootstrapCases : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(check(kCasePrelude), "ok"); }
    // Runs a chunk of assertions; "ok" or the first failure.
    std::string check(const std::string& code) {
        lua_State* L = world.state();
        int top = lua_gettop(L);
        auto loaded = load_text_chunk(L, code, "=case");
        if (!loaded) return "compile error: " + loaded.error().text();
        auto ran = protected_call(L, 0, 0);
        lua_settop(L, top);
        return ran ? "ok" : ran.error().text();
    }
    void install(const Db2GameCatalog& catalog) {
        world.set_game_catalog(std::make_shared<const Db2GameCatalog>(catalog));
    }
    World world{std::string(bootstrap_source())};
};

}  // namespace skv::lua::testing
