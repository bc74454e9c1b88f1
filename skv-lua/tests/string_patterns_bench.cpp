// The string work addons do at load (find, match, gsub, gmatch on short
// texts) in the stock Lua library against the VM's bounded replacements,
// which also pay for the VM's counting allocator and watchdog hook.
#include <benchmark/benchmark.h>
#include <lua5.1/lua.hpp>

#include <chrono>
#include <cstdlib>

#include "skv/lua/vm/lua_vm.h"

namespace {

constexpr const char* kAddonStringWork = R"lua(
local s = "|cff00ff00Some Item Name|r x20 [Link] 12345 text with several words in it, and more"
local n = 0
for i = 1, 1000 do
  if s:find("|c%x%x%x%x%x%x%x%x") then n = n + 1 end
  local a, b = s:match("^(%S+)%s+(.-)$")
  local t = s:gsub("%s+", " ")
  t = s:gsub("|c%x%x%x%x%x%x%x%x(.-)|r", "%1")
  for w in s:gmatch("%a+") do n = n + 1 end
  if s:find("Link", 1, true) then n = n + 1 end
  t = s:gsub("(%w+)", function(w) return w end)
  local k, v = ("SomeKey = some value"):match("^%s*([%w_]+)%s*=%s*(.-)%s*$")
end
return n
)lua";

void run_work(benchmark::State& state, lua_State* L) {
    for (auto _ : state) {
        if (luaL_loadstring(L, kAddonStringWork) != 0 || lua_pcall(L, 0, 1, 0) != 0) std::abort();
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
}

void StockStringLibrary(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    run_work(state, L);
    lua_close(L);
}
BENCHMARK(StockStringLibrary)->Unit(benchmark::kMillisecond);

void BoundedStringLibrary(benchmark::State& state) {
    auto vm = skv::lua::LuaVm::create();
    skv::lua::ScriptDeadline deadline(*vm, std::chrono::hours(1));
    run_work(state, vm->state());
}
BENCHMARK(BoundedStringLibrary)->Unit(benchmark::kMillisecond);

}  // namespace
