/*
 * Runs Lua chunks that fail and checks the captured crash: its message, its stack frames and the
 * locals in each. run_debug_chunk returns the error, or nothing on success, and fills the
 * CapturedCrash it is given only when running code fails. A nil local is marked as the cause when
 * the error message names it. Each test calls keep_debug_library on its new VM before running a
 * chunk.
 */
#include "skv/lua/vm/debug_chunk.h"

#include <gtest/gtest.h>
#include <lua5.1/lua.hpp>

namespace skv::lua {
namespace {

constexpr const char* kSampleCrash = R"(local SampleDB = { rolls = {} }
local function ProcessRollWinner(rollID, winner, quality)
  local itemLink
  return itemLink.name
end
ProcessRollWinner(1, "Ana", 4)
)";

TEST(DebugChunk, CapturesTheStackAndMarksTheNilCause) {
    auto vm = LuaVm::create();
    keep_debug_library(vm->state());
    CapturedCrash crash;
    auto error = run_debug_chunk(*vm, crash, kSampleCrash, "SKV_SampleCrash.lua");
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("SKV_SampleCrash.lua:4"), std::string::npos) << *error;
    EXPECT_NE(error->find("itemLink"), std::string::npos) << *error;
    EXPECT_EQ(crash.error_message, *error);
    ASSERT_GE(crash.frames.size(), 2u);

    const CapturedFrame& inner = crash.frames[0];
    EXPECT_EQ(inner.index, 0u);
    EXPECT_EQ(inner.function_name, "ProcessRollWinner");
    EXPECT_EQ(inner.line, 4);
    // Parameters count as locals and come first, so the three of them put itemLink at index 3.
    ASSERT_EQ(inner.locals.size(), 4u);
    EXPECT_EQ(inner.locals[0].name, "rollID");
    EXPECT_EQ(inner.locals[3].name, "itemLink");
    EXPECT_TRUE(inner.locals[3].is_nil);
    EXPECT_EQ(inner.locals[3].value, "nil <-- Crash Cause (" + *error + ")");
    EXPECT_EQ(inner.locals[1].value, "Ana");

    const CapturedFrame& main = crash.frames[1];
    EXPECT_EQ(main.function_name, "main chunk");
    // Both locals of the main chunk are already in scope when the last line makes the call.
    ASSERT_EQ(main.locals.size(), 2u);
    EXPECT_EQ(main.locals[0].name, "SampleDB");
    EXPECT_EQ(main.locals[1].name, "ProcessRollWinner");
    EXPECT_EQ(main.context, "Captured live from C Lua 5.1 VM via debug.getlocal");
}

TEST(DebugChunk, LeavesTheLastCrashAloneOnSuccessOrSyntaxError) {
    auto vm = LuaVm::create();
    keep_debug_library(vm->state());
    CapturedCrash crash;
    ASSERT_TRUE(run_debug_chunk(*vm, crash, "error({})", "T.lua"));
    // An error value that is a table is turned into text the way tostring does it.
    EXPECT_EQ(crash.error_message->rfind("table: ", 0), 0u);
    auto before = crash.error_message;
    // Success gives no error, and a syntax error is returned but never ran, so there is no stack
    // to capture; both leave the earlier crash as it was.
    EXPECT_FALSE(run_debug_chunk(*vm, crash, "local x = 1", "Ok.lua"));
    auto syntax = run_debug_chunk(*vm, crash, "local = 1", "Bad.lua");
    ASSERT_TRUE(syntax);
    EXPECT_NE(syntax->find("Bad.lua:1"), std::string::npos);
    EXPECT_EQ(crash.error_message, before);
    EXPECT_EQ(lua_gettop(vm->state()), 0);
}

TEST(DebugChunk, NilLocalNotNamedInTheErrorIsNotMarked) {
    auto vm = LuaVm::create();
    keep_debug_library(vm->state());
    CapturedCrash crash;
    // The local is nil, but the message is only about 'boom', so it must show plain "nil" without
    // the crash mark.
    ASSERT_TRUE(run_debug_chunk(*vm, crash, "local unused\nerror('boom')", "N.lua"));
    ASSERT_FALSE(crash.frames.empty());
    // The test doesn't rely on which frame holds the local; found makes it fail if no frame does.
    bool found = false;
    for (const CapturedFrame& frame : crash.frames) {
        for (const CapturedVariable& local : frame.locals) {
            if (local.name == "unused") {
                found = true;
                EXPECT_EQ(local.value, "nil");
            }
        }
    }
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace skv::lua
