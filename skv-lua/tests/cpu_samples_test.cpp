/*
 * Records timed calls under a label and checks that the host's totals and their mirror in Lua
 * tables agree. The Lua tables may not exist yet when the first sample arrives, and a reset has to
 * clear both sides. One VM and one CpuSamples go through these stages in order, so each check
 * depends on the steps before it.
 */
#include "skv/lua/vm/cpu_samples.h"

#include <gtest/gtest.h>
#include <lua5.1/lua.hpp>

#include "skv/lua/vm/lua_vm.h"

namespace skv::lua {
namespace {

// Evaluates an expression and pops its result to keep the stack level. lua_tonumber gives 0 for
// nil, so an absent entry reads as 0.
double lua_number(lua_State* L, const std::string& expression) {
    EXPECT_TRUE(load_text_chunk(L, "return " + expression, "=t"));
    EXPECT_TRUE(protected_call(L, 0, 1));
    double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

TEST(CpuSamples, AccumulatesAndMirrorsIntoLua) {
    auto vm = LuaVm::create();
    lua_State* L = vm->state();
    CpuSamples samples;
    samples.record(L, "Event: X", 1, 0);  // before the tables exist: kept by the host only
    ASSERT_TRUE(load_text_chunk(L,
                                "__SKV_EVENT_CPU_MS = {} __SKV_EVENT_CPU_CALLS = {} function ResetCPUUsage() "
                                "for k in pairs(__SKV_EVENT_CPU_MS) do __SKV_EVENT_CPU_MS[k] = 0 "
                                "__SKV_EVENT_CPU_CALLS[k] = 0 end end",
                                "=boot"));
    ASSERT_TRUE(protected_call(L, 0, 0));
    // Totals add up to 2 + 5 + 3 = 10 and the peak is 5, but memory keeps the latest figure: 4, 4,
    // -1 leaves -1, not the sum 7.
    for (double ms : {2.0, 5.0, 3.0}) samples.record(L, "Event: PLAYER_LOGIN", ms, ms == 3.0 ? -1 : 4);
    const CpuSample& sample = samples.samples().at("Event: PLAYER_LOGIN");
    EXPECT_EQ(sample.calls, 3u);
    EXPECT_DOUBLE_EQ(sample.total_ms, 10);
    EXPECT_DOUBLE_EQ(sample.peak_ms, 5);
    EXPECT_DOUBLE_EQ(sample.mem_delta_kb, -1);
    EXPECT_DOUBLE_EQ(lua_number(L, "__SKV_EVENT_CPU_MS['Event: PLAYER_LOGIN']"), 10);
    EXPECT_DOUBLE_EQ(lua_number(L, "__SKV_EVENT_CPU_CALLS['Event: PLAYER_LOGIN']"), 3);

    ASSERT_TRUE(samples.reset(*vm));
    EXPECT_TRUE(samples.samples().empty());
    EXPECT_DOUBLE_EQ(lua_number(L, "__SKV_EVENT_CPU_MS['Event: PLAYER_LOGIN']"), 0);
    // Recording goes on after a reset and counts from 1 again.
    samples.record(L, "Event: PLAYER_LOGIN", 1, 0);
    EXPECT_EQ(samples.samples().at("Event: PLAYER_LOGIN").calls, 1u);
}

}  // namespace
}  // namespace skv::lua
