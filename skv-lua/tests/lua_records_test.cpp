#include "skv/lua/world/lua_records.h"

#include <gtest/gtest.h>
#include <lua5.1/lua.hpp>

#include "skv/core/chat_settings_json.h"
#include "skv/core/edit_mode.h"
#include "skv/core/edit_mode_json.h"
#include "skv/lua/vm/lua_vm.h"

namespace skv::lua {
namespace {

struct Window {
    std::uint32_t id = 0;
    std::array<std::uint8_t, 4> color{};
    std::vector<std::string> messages;
    std::optional<float> alpha;
};

}  // namespace
}  // namespace skv::lua

namespace skv {

template <>
struct JsonFields<lua::Window> {
    static constexpr std::string_view kName = "Window";
    static auto fields() {
        using W = lua::Window;
        return std::tuple{json_required("id", &W::id), json_required("color", &W::color),
                          json_required("messages", &W::messages), json_defaulted("alpha", &W::alpha)};
    }
};

}  // namespace skv

namespace skv::lua {
namespace {

// Evaluates `expression` and reads the value it gives as R.
template <class R>
Result<R, std::string> read_from(LuaVm& vm, const std::string& expression) {
    lua_State* L = vm.state();
    EXPECT_TRUE(load_text_chunk(L, "return " + expression, "=t"));
    EXPECT_TRUE(protected_call(L, 0, 1));
    auto result = read_record_table<R>(L, -1);
    lua_pop(L, 1);
    EXPECT_EQ(lua_gettop(L), 0);
    return result;
}

TEST(LuaRecords, ReadsTablesWithTheirErrors) {
    auto vm = LuaVm::create();
    struct Case { const char* table; const char* error; };
    const Case cases[] = {
        {"{id = 1, color = {1, 2, 3, 4}, messages = {}}", ""},
        {"{id = 12.0, color = {1, 2, 3, 4}, messages = {'SAY', nil, 'YELL'}}", ""},
        {"{id = 12.5, color = {1, 2, 3, 4}, messages = {}}", "invalid type: floating point `12.5`, expected u32"},
        {"{id = -1, color = {1, 2, 3, 4}, messages = {}}", "invalid value: integer `-1`, expected u32"},
        {"{id = 1, color = {255, 0, 0}, messages = {}}", "invalid length 3, expected an array of length 4"},
        {"{id = 1, color = {1, 2, 3, 4, 5}, messages = {}}", "invalid length 5, expected fewer elements in the table"},
        {"{id = 1, color = {256, 0, 0, 0}, messages = {}}", "invalid value: integer `256`, expected u8"},
        {"{id = 1, color = {1, 2, 3, 4}, messages = {'SAY', 5}}", "invalid type: integer `5`, expected a string"},
        {"{id = 1, color = {1, 2, 3, 4}, messages = {'\\255'}}", "invalid value: byte array, expected a string"},
        {"{id = 1, color = {1, 2, 3, 4}}", "missing field `messages`"},
        {"{id = 1, color = {1, 2, 3, 4}, messages = {}, [1] = true}",
         "invalid type: integer `1`, expected field identifier"},
        {"{id = 1, color = {1, 2, 3, 4}, messages = {}, extra = print}", "unsupported value type `function`"},
        {"{id = 1, color = {1, 2, 3, 4}, messages = {}, extra = {a = {b = 1}}}", ""},
        {"(function() local t = {id = 1, color = {1, 2, 3, 4}, messages = {}} t.extra = t return t end)()",
         "recursive table detected"},
        {"nil", "invalid type: nil, expected table"},
        {"'x'", "invalid type: string, expected table"},
    };
    for (const Case& c : cases) {
        auto result = read_from<Window>(*vm, c.table);
        EXPECT_EQ(result ? "" : result.error(), c.error) << c.table;
    }
    auto window = read_from<Window>(*vm, "{id = 12.0, color = {1, 2, 3, 4}, messages = {'SAY', nil, 'YELL'}, alpha = 0.1}");
    ASSERT_TRUE(window);
    EXPECT_EQ(window->id, 12u);
    EXPECT_EQ(window->messages, std::vector<std::string>{"SAY"});
    EXPECT_EQ(window->alpha, 0.1f);
}

TEST(LuaRecords, EditModeStateRoundTripsThroughLua) {
    auto vm = LuaVm::create();
    lua_State* L = vm->state();
    EditModeState state;
    state.account_settings = {1, -2};
    EditModeLayout layout;
    layout.name = "Raid";
    layout.interface_style = -1;
    EditModeSystemInfo system;
    system.system = 3;
    system.anchor = EditModeAnchor{4, "UIParent", 4, 0.0, -340.5};
    system.settings = {EditModeSetting{0, 1}};
    layout.systems = {system};
    state.account_layouts = {layout};
    state.active_layouts = {1};

    push_record_table(L, state);
    lua_setglobal(L, "S");
    ASSERT_TRUE(load_text_chunk(L,
                                "local l = S.account_layouts[1] local s = l.systems[1] "
                                "assert(#S.character_layouts == 0 and S.preset_layouts == 2) "
                                "assert(l.interface_style == -1 and s.system_index == nil and s.anchor2 == nil) "
                                "assert(s.anchor.offset_y == -340.5 and getmetatable(S) == nil)",
                                "=check"));
    auto checked = protected_call(L, 0, 0);
    EXPECT_TRUE(checked) << (checked ? "" : checked.error().text());

    auto back = read_from<EditModeState>(*vm, "S");
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, state);

    auto defaults = read_from<EditModeState>(*vm, "{account_settings = {}, account_layouts = {}, "
                                                  "character_layouts = {}, active_layouts = {}}");
    ASSERT_TRUE(defaults) << defaults.error();
    EXPECT_EQ(defaults->spec, 0u);
    EXPECT_EQ(defaults->preset_layouts, 2);
    EXPECT_EQ(read_from<EditModeState>(*vm, "{account_settings = {}, account_layouts = {{systems = {}}}, "
                                            "character_layouts = {}, active_layouts = {}}")
                  .error(),
              "missing field `name`");
}

}  // namespace
}  // namespace skv::lua
