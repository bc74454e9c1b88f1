#pragma once
// Per-name CPU samples of the host's timed calls into Lua. They belong to
// the World and survive reloads of its Lua state; each sample is mirrored
// into the bootstrap's __SKV_EVENT_CPU_MS / __SKV_EVENT_CPU_CALLS tables.

#include <chrono>
#include <cstdint>
#include <map>
#include <string>

#include "skv/lua/vm/lua_vm.h"

struct lua_State;

namespace skv::lua {

struct CpuSample {
    std::string name;
    std::uint64_t calls = 0;
    double total_ms = 0;
    double peak_ms = 0;
    // The heap change of the most recent sample only.
    double mem_delta_kb = 0;
};

class CpuSamples {
public:
    // Adds one sample and writes the name's running totals into the Lua
    // tables when they exist; a missing table is skipped without a word.
    void record(lua_State* L, const std::string& name, double elapsed_ms, double mem_delta_kb);
    // Empties the samples and calls the state's ResetCPUUsage; the call's
    // error, if any.
    LuaResult<void> reset(LuaVm& vm);

    const std::map<std::string, CpuSample>& samples() const { return samples_; }

private:
    std::map<std::string, CpuSample> samples_;
};

// Milliseconds of a monotonic duration, as every sample measures them.
inline double elapsed_ms(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

}  // namespace skv::lua
