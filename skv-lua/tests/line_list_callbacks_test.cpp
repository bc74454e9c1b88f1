#include "skv/lua/callbacks/line_list_callbacks.h"

#include <gtest/gtest.h>

#include "lua_test_support.h"
#include <lua5.1/lua.hpp>

#include "skv/lua/vm/lua_vm.h"

namespace skv::lua {
namespace {

// The host's line sets answer every name as the search of the list's text
// for "\n" .. name .. "\n" does: at the list's ends, for near misses, for
// an empty name, and for names that span lines or hold a NUL.
TEST(LineListCallbacks, AnswerAsTheSearchOfTheListsText) {
    auto vm = LuaVm::create();
    register_line_list_callbacks(vm->state());
    EXPECT_EQ(test::run_lua(*vm, R"lua(
        local lists = {
          "\nfirst\nC_Map.GetMapInfo\nmiddle\na\0b\nlast\n",
          "head\nfirst\n\nsecond\nlast",
          "\n",
          "",
          -- Sorted as the carried lists come, and with a line twice.
          "\n\nC_Map.GetMapInfo\na\0b\nfirst\nfirst\nhead\nlast\n",
        }
        local names = { "first", "C_Map.GetMapInfo", "C_Map", "GetMapInfo", "middle", "last", "a\0b", "a",
                        "", "head", "second", "first\nC_Map.GetMapInfo", "first\nsecond", "\n", "firs", "lastx" }
        for l, list in ipairs(lists) do
          local set = __host_line_list(list)
          assert(__host_line_list(list) == set, "one set a text")
          for _, name in ipairs(names) do
            local searched = string.find(list, "\n" .. name .. "\n", 1, true) ~= nil
            assert(__host_line_listed(set, name) == searched, ("list %d, name %q"):format(l, name))
          end
        end
        assert(__host_line_list(lists[1]) ~= __host_line_list(lists[2]))
    )lua"),
              "ok");
}

}  // namespace
}  // namespace skv::lua
