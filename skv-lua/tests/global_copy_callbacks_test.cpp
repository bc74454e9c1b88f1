#include "skv/lua/callbacks/global_copy_callbacks.h"

#include <gtest/gtest.h>

#include <lua5.1/lua.hpp>
#include "lua_test_support.h"

#include "skv/lua/vm/lua_vm.h"

namespace skv::lua {
namespace {

// The copy holds the globals as they were, read raw past a metatable, and
// giving it back returns each changed or removed one to its own value while
// a global made since stays, as the Lua loops over pairs(_G) did.
TEST(GlobalCopyCallbacks, GiveBackWhatTheGlobalsHeldAndKeepWhatCameSince) {
    auto vm = LuaVm::create();
    register_global_copy_callbacks(vm->state());
    EXPECT_EQ(test::run_lua(*vm, R"lua(
        local kept, changed, removed = {}, function() end, "gone"
        Kept, Changed, Removed, Nan = kept, changed, removed, 0 / 0
        setmetatable(_G, { __index = function(_, name) return "looked up " .. name end })
        local copy = __host_copy_globals()
        assert(rawget(copy, "Kept") == kept and rawget(copy, "Removed") == "gone")
        assert(rawget(copy, "Absent") == nil, "the look-up is not read")
        Changed = function() end
        rawset(_G, "Removed", nil)
        Kept = {}
        Made = 1
        __host_restore_globals(copy)
        assert(rawget(_G, "Kept") == kept and rawget(_G, "Changed") == changed)
        assert(rawget(_G, "Removed") == "gone" and rawget(_G, "Made") == 1)
        assert(rawget(_G, "Nan") ~= rawget(_G, "Nan"))
        assert(not pcall(__host_restore_globals, "not a copy"))
    )lua"),
              "ok");
}

}  // namespace
}  // namespace skv::lua
