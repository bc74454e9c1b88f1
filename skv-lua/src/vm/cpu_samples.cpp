/*
 * Keeps CPU time and call counts per name on the host side and mirrors the running totals into two
 * global Lua tables, where scripts can read them.
 */
#include "skv/lua/vm/cpu_samples.h"

#include <lua5.1/lua.hpp>

#include "skv/lua/vm/lua_calls.h"
#include "skv/lua/vm/lua_vm.h"
#include "skv/lua/world/host_contract.h"

namespace skv::lua {

namespace {

// Sets table[name] = value in the global table `table`, read and written raw
// so that no metamethod runs from host code.
void set_in_global_table(lua_State* L, const char* table, const std::string& name, double value) {
    lua_pushstring(L, table);
    lua_rawget(L, LUA_GLOBALSINDEX);
    // When the global is missing or not a table, the value is dropped silently.
    if (lua_istable(L, -1)) {
        lua_pushlstring(L, name.data(), name.size());
        lua_pushnumber(L, value);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

LuaResult<void> as_void(LuaResult<std::vector<JsonValue>> result) {
    if (!result) return unexpected(std::move(result).error());
    return {};
}

}  // namespace

void CpuSamples::record(lua_State* L, const std::string& name, double elapsed_ms, double mem_delta_kb) {
    CpuSample& sample = samples_[name];
    sample.name = name;
    ++sample.calls;
    sample.total_ms += elapsed_ms;
    if (elapsed_ms > sample.peak_ms) sample.peak_ms = elapsed_ms;
    // Unlike the times, this is overwritten: it holds the change of the latest call, not a sum.
    sample.mem_delta_kb = mem_delta_kb;
    // Without a state, the sample is still counted and only the mirror is skipped.
    if (!L) return;
    set_in_global_table(L, bootstrap_global::kEventCpuMs, name, sample.total_ms);
    set_in_global_table(L, bootstrap_global::kEventCpuCalls, name, static_cast<double>(sample.calls));
}

// The host's samples are cleared first, so they are gone even when the Lua call fails and its
// error is returned.
LuaResult<void> CpuSamples::reset(LuaVm& vm) {
    samples_.clear();
    return as_void(call_global(vm, "ResetCPUUsage"));
}

}  // namespace skv::lua
