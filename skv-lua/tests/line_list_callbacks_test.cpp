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

// The carried surface's lists answer as the searches of their texts did when
// each Lua state held them: each list's first and last lines, nothing across
// a list's end or a line break, widget types without case, and one set a
// list for whole names.
TEST(LineListCallbacks, CarriedSurfaceListsAnswerTheirOwnLinesOnly) {
    auto vm = LuaVm::create();
    register_line_list_callbacks(vm->state());
    EXPECT_EQ(test::run_lua(*vm, R"lua(
        local line = __host_carried_surface_line
        local cases = {
          { "functions", "AbandonSkill", "AbandonSkill" },
          { "functions", "C_Map.GetMapInfo", "C_Map.GetMapInfo" },
          { "functions", "[widgets]", nil },
          { "functions", "AbandonSkill\nAccept", nil },
          { "widgets", "gametooltip:", "^GameTooltip:" },
          { "widgets", "GameTooltip:", nil },
          { "widgets", "abandonskill", nil },
          { "cvars", "autolootdefault\t", "^autolootdefault\tautoLootDefault\t" },
          { "events", "ADDON_LOADED", "ADDON_LOADED" },
          { "events", "[enums]", nil },
          { "answers", "IsPublicTestClient\t", "IsPublicTestClient\tfalse" },
          { "answers", "AbandonSkill", nil },
        }
        for _, case in ipairs(cases) do
          local kind, prefix, expected = case[1], case[2], case[3]
          local got = line(kind, prefix)
          local matches = expected == nil and got == nil or got ~= nil and expected ~= nil and
            (expected:sub(1, 1) == "^" and got:find(expected) ~= nil or got == expected)
          assert(matches, ("%s %q: %s"):format(kind, prefix, tostring(got)))
        end
        local functions = __host_carried_surface_set("functions")
        assert(__host_carried_surface_set("functions") == functions, "one set a list")
        assert(__host_line_listed(functions, "AbandonSkill") and __host_line_listed(functions, "IsPublicTestClient"))
        assert(not __host_line_listed(functions, "Abandon") and not __host_line_listed(functions, "ADDON_LOADED"))
        assert(__host_line_listed(__host_carried_surface_set("events"), "ADDON_LOADED"))
        for _, call in ipairs({ function() return line("nonsense", "x") end,
                                function() return __host_carried_surface_set(nil) end }) do
          local ok, message = pcall(call)
          assert(not ok and tostring(message):find("takes the name of a carried list: functions widgets", 1, true),
            tostring(message))
        end
    )lua"),
              "ok");
}

}  // namespace
}  // namespace skv::lua
