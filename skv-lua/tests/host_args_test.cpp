#include "skv/lua/vm/host_args.h"

#include <gtest/gtest.h>

#include "lua_test_support.h"
#include <lua5.1/lua.hpp>

#include "skv/lua/vm/host_function.h"
#include "skv/lua/vm/lua_vm.h"

namespace skv::lua {
namespace {

using test::evaluate;

class HostArgs : public ::testing::Test {
protected:
    void SetUp() override {
        vm_ = LuaVm::create();
        lua_State* L = vm_->state();
        register_host_function(L, "id64", [](lua_State* L) -> HostResult {
            auto id = integer_arg<std::int64_t>(L, 1);
            if (!id) return unexpected(id.error());
            lua_pushnumber(L, static_cast<double>(*id));
            return 1;
        });
        register_host_function(L, "id32", [](lua_State* L) -> HostResult {
            auto id = integer_arg<std::uint32_t>(L, 1);
            if (!id) return unexpected(id.error());
            lua_pushnumber(L, *id);
            return 1;
        });
        register_host_function(L, "opt", [](lua_State* L) -> HostResult {
            auto id = optional_integer_arg<std::uint32_t>(L, 1);
            if (!id) return unexpected(id.error());
            if (*id) lua_pushnumber(L, **id);
            else lua_pushliteral(L, "absent");
            return 1;
        });
        register_host_function(L, "str", [](lua_State* L) -> HostResult {
            auto text = string_arg(L, 1);
            if (!text) return unexpected(text.error());
            lua_pushlstring(L, text->data(), text->size());
            return 1;
        });
        register_host_function(L, "text", [](lua_State* L) -> HostResult {
            auto text = text_arg(L, 1);
            if (!text) return unexpected(text.error());
            lua_pushlstring(L, text->data(), text->size());
            return 1;
        });
        register_host_function(L, "raw", [](lua_State* L) -> HostResult {
            auto text = optional_raw_string_arg(L, 1);
            if (!text) return unexpected(text.error());
            if (!*text) lua_pushliteral(L, "absent");
            else lua_pushlstring(L, (*text)->data(), (*text)->size());
            return 1;
        });
    }
    std::unique_ptr<LuaVm> vm_;
};

TEST_F(HostArgs, ConvertsArgumentsByFixedRules) {
    struct Case { const char* call; const char* result; };
    const Case cases[] = {
        {"id64(19019.9)", "19019"},
        {"id64('19019')", "19019"},
        {"id64(-0.5)", "0"},
        {"id64(-1)", "-1"},
        {"id32(4294967295)", "4294967295"},
        {"id64()", "bad argument #1: error converting Lua nil to i64 (expected number or string coercible to number)"},
        {"id32(-1)", "bad argument #1: error converting Lua integer to u32 (out of range)"},
        {"id32(4294967296)", "bad argument #1: error converting Lua integer to u32 (out of range)"},
        {"id32(-1.5)", "bad argument #1: error converting Lua number to u32 (out of range)"},
        {"id64('abc')", "bad argument #1: error converting Lua string to i64 (expected number or string coercible to number)"},
        {"id64(true)", "bad argument #1: error converting Lua boolean to i64 (expected number or string coercible to number)"},
        {"id64(1e300)", "bad argument #1: error converting Lua integer to i64 (out of range)"},
        {"opt(nil)", "absent"},
        {"opt('7')", "7"},
        {"str(42)", "42"},
        {"str({})", "bad argument #1: error converting Lua table to String (expected string or number)"},
        {"str('\\255')", "bad argument #1: error converting Lua string to String (invalid UTF-8)"},
        {"text('\\255 a\\226\\130')", "\xEF\xBF\xBD a\xEF\xBF\xBD"},
        {"text('\\226\\130\\172')", "\xE2\x82\xAC"},
        {"text(1.5)", "1.5"},
        {"text(nil)", "bad argument #1: error converting Lua nil to String (expected string or number)"},
        {"raw('a\\255') == 'a\\255'", "true"},
        {"raw(nil)", "absent"},
        {"raw(true)", "bad argument #1: error converting Lua boolean to String (expected string or number)"},
    };
    for (const Case& c : cases) EXPECT_EQ(evaluate(*vm_, c.call), c.result) << c.call;
}

TEST_F(HostArgs, ReadsListsOfTablesUpToTheFirstHole) {
    lua_State* L = vm_->state();
    ASSERT_TRUE(load_text_chunk(L,
                                "return { {key='A', command='JUMP'}, 'skip', setmetatable({}, {__index=function(t, k) "
                                "if k == 'key' then return 'B' end error('no ' .. k) end}), nil, {key='C'} }",
                                "=t"));
    ASSERT_TRUE(protected_call(L, 0, 1));
    std::vector<std::string> rows;
    for_each_table_entry(L, -1, [&](int row) {
        rows.push_back(string_field(L, row, "key").value_or("") + ":" + string_field(L, row, "command").value_or("") +
                       ":" + (bool_field(L, row, "override") ? "true" : "false"));
    });
    lua_pop(L, 1);
    EXPECT_EQ(rows, (std::vector<std::string>{"A:JUMP:false", "B::false"}));
    EXPECT_EQ(lua_gettop(L), 0);
}

}  // namespace
}  // namespace skv::lua
