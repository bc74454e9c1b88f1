#include "skv/lua/vm/cpu_samples.h"

#include <lua5.1/lua.hpp>

#include "skv/lua/vm/lua_vm.h"

namespace skv::lua {

namespace {

// Sets table[name] = value in the global table `table`, read and written raw
// so that no metamethod runs from host code.
void set_in_global_table(lua_State* L, const char* table, const std::string& name, double value) {
    lua_pushstring(L, table);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_istable(L, -1)) {
        lua_pushlstring(L, name.data(), name.size());
        lua_pushnumber(L, value);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

}  // namespace

void CpuSamples::record(lua_State* L, const std::string& name, double elapsed_ms, double mem_delta_kb) {
    CpuSample& sample = samples_[name];
    sample.name = name;
    ++sample.calls;
    sample.total_ms += elapsed_ms;
    if (elapsed_ms > sample.peak_ms) sample.peak_ms = elapsed_ms;
    sample.mem_delta_kb = mem_delta_kb;
    if (!L) return;
    set_in_global_table(L, "__SKV_EVENT_CPU_MS", name, sample.total_ms);
    set_in_global_table(L, "__SKV_EVENT_CPU_CALLS", name, static_cast<double>(sample.calls));
}

void CpuSamples::reset(lua_State* L) {
    samples_.clear();
    if (!L) return;
    if (load_text_chunk(L, "ResetCPUUsage()", "=ResetCPUUsage")) {
        if (LuaVm* vm = LuaVm::from_state(L)) {
            ScriptDeadline deadline(*vm);
            (void)protected_call(L, 0, 0);
        } else {
            (void)protected_call(L, 0, 0);
        }
    }
}

}  // namespace skv::lua
