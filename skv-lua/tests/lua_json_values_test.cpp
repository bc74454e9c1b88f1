#include "skv/lua/vm/lua_json_values.h"

#include <gtest/gtest.h>
#include <lua5.1/lua.hpp>

#include <ctime>

#include "skv/core/json_text_reader.h"
#include "skv/core/json_writer.h"

namespace skv::lua {
namespace {

class LuaJsonValues : public ::testing::Test {
protected:
    void SetUp() override { vm_ = LuaVm::create(); }
    lua_State* L() { return vm_->state(); }

    // The JSON text of what the Lua expression converts to.
    std::string to_json(const std::string& expression) {
        EXPECT_TRUE(load_text_chunk(L(), "return " + expression, "=t"));
        EXPECT_TRUE(protected_call(L(), 0, 1));
        JsonValue value = lua_value_to_json(L(), -1);
        lua_pop(L(), 1);
        return compact(value);
    }

    static std::string compact(const JsonValue& value);

    std::unique_ptr<LuaVm> vm_;
};

std::string LuaJsonValues::compact(const JsonValue& value) {
    switch (value.kind()) {
        case JsonValue::Kind::Null: return "null";
        case JsonValue::Kind::Bool: return value.as_bool() ? "true" : "false";
        case JsonValue::Kind::Unsigned: return std::to_string(value.as_unsigned());
        case JsonValue::Kind::Signed: return std::to_string(value.as_signed());
        case JsonValue::Kind::Float: return format_json_float(value.as_float());
        case JsonValue::Kind::String: {
            std::string text(1, '"');
            text.append(value.as_string()).push_back('"');
            return text;
        }
        case JsonValue::Kind::Array: {
            std::string text(1, '[');
            for (const JsonValue& item : value.as_array()) {
                if (text.size() > 1) text.push_back(',');
                text.append(compact(item));
            }
            text.push_back(']');
            return text;
        }
        case JsonValue::Kind::Object: {
            std::string text(1, '{');
            for (const JsonMember& member : value.as_object()) {
                if (text.size() > 1) text.push_back(',');
                text.append(compact(JsonValue(member.key))).push_back(':');
                text.append(compact(member.value));
            }
            text.push_back('}');
            return text;
        }
    }
    return "?";
}

TEST_F(LuaJsonValues, ConvertsLuaValues) {
    const std::pair<const char*, const char*> cases[] = {
        {"{10, 20, 30}", "[10,20,30]"},
        {"{[1] = 10, [3] = 30}", "{\"1\":10,\"3\":30}"},
        {"{}", "null"},
        {"{calls = {}, x = {calls = 1, y = {z = {}}}}", "{\"calls\":{},\"x\":{\"calls\":1,\"y\":{\"z\":null}}}"},
        {"{calls = {a = {}}}", "{\"calls\":{\"a\":{}}}"},
        {"{[true] = 1, [print] = 2}", "{}"},
        {"1/0", "null"},
        {"{1, math.huge, 3}", "[1,null,3]"},
        {"{[1.5] = 'a', [-2] = 'b', s = 'c'}", "{\"-2\":\"b\",\"1.5\":\"a\",\"s\":\"c\"}"},
        {"2.5", "2.5"},
        {"-3", "-3"},
        {"'a\\255b'", "\"a\xEF\xBF\xBD" "b\""},
        {"print", "null"},
        {"{[1] = 'one', ['1'] = 'text'}", "{\"1\":\"text\"}"},
    };
    for (const auto& [lua, json] : cases) EXPECT_EQ(to_json(lua), json) << lua;
}

TEST_F(LuaJsonValues, CutsNestingAt32Levels) {
    std::string json = to_json("(function() local t = {} local top = t for i = 1, 40 do t.n = {} t = t.n end"
                               " t.leaf = 1 return top end)()");
    // Objects down to depth 31, null at depth 32.
    std::string expected;
    for (int i = 0; i < 32; ++i) expected += "{\"n\":";
    expected += "null";
    for (int i = 0; i < 32; ++i) expected += "}";
    EXPECT_EQ(json, expected);
}

TEST_F(LuaJsonValues, RefusesCyclesAndSharedExplosions) {
    EXPECT_EQ(to_json("(function() local t = {a = 1} t.self = t return t end)()"), "{\"a\":1,\"self\":null}");
    // Sixty levels of a table shared twice would be 2^32 copies; the value
    // budget ends it quickly. The bound is on processor time, which a busy
    // machine doesn't stretch as it stretches the wall clock.
    const std::clock_t start = std::clock();
    std::string json = to_json("(function() local t = {x = 1} for i = 1, 60 do t = {a = t, b = t} end return t end)()");
    EXPECT_LT(static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC, 20.0);
    EXPECT_FALSE(json.empty());
}

TEST_F(LuaJsonValues, ReadsGlobals) {
    ASSERT_TRUE(load_text_chunk(L(), "DB = {x = {1, 2}}", "=t"));
    ASSERT_TRUE(protected_call(L(), 0, 0));
    auto db = read_global_as_json(L(), "DB");
    ASSERT_TRUE(db);
    EXPECT_EQ(compact(*db), "{\"x\":[1,2]}");
    EXPECT_FALSE(read_global_as_json(L(), "Missing"));
}

TEST_F(LuaJsonValues, BuildsLuaValuesFromJson) {
    auto value = parse_json_text(R"({"-3": true, "+4": false, "x": 1, "007": "seven", "+": 0, "": 1,
        "99999999999999999999": 2, "big": 18446744073709551615, "list": [1, null, 3], "-0": 8,
        "9223372036854775808": 5, "-9223372036854775808": 6, "1.5": 9, "1 ": 10})");
    ASSERT_TRUE(value);
    ASSERT_TRUE(json_to_lua_value(L(), *value));
    lua_setglobal(L(), "V");
    ASSERT_TRUE(load_text_chunk(L(), R"(
assert(V[-3] == true and V[4] == false and V.x == 1 and V[7] == "seven")
assert(V["+"] == 0 and V[""] == 1 and V["99999999999999999999"] == 2)
assert(V.big == 2^64)
assert(V.list[1] == 1 and V.list[2] == nil and V.list[3] == 3)
assert(V[0] == 8 and V["9223372036854775808"] == 5 and V[-2^63] == 6 and V["1.5"] == 9 and V["1 "] == 10)
)",
                                "=t"));
    auto checked = protected_call(L(), 0, 0);
    EXPECT_TRUE(checked) << checked.error().text();
}

TEST_F(LuaJsonValues, IntegerKeyedTablesSurviveTheTrip) {
    ASSERT_TRUE(load_text_chunk(L(), "return {[2] = 'b', [5] = 'e'}", "=t"));
    ASSERT_TRUE(protected_call(L(), 0, 1));
    JsonValue json = lua_value_to_json(L(), -1);
    lua_pop(L(), 1);
    EXPECT_EQ(compact(json), "{\"2\":\"b\",\"5\":\"e\"}");
    ASSERT_TRUE(json_to_lua_value(L(), json));
    lua_rawgeti(L(), -1, 5);
    EXPECT_STREQ(lua_tostring(L(), -1), "e");
    lua_pop(L(), 2);
}

TEST_F(LuaJsonValues, DeepJsonIsCutAt32Levels) {
    JsonValue value = JsonValue(JsonArray{JsonValue(1)});
    for (int i = 0; i < 40; ++i) value = JsonValue(JsonArray{value});
    ASSERT_TRUE(json_to_lua_value(L(), value));
    int depth = 0;
    while (lua_istable(L(), -1)) {
        lua_rawgeti(L(), -1, 1);
        ++depth;
    }
    EXPECT_EQ(depth, 32);
    lua_settop(L(), 0);
}

}  // namespace
}  // namespace skv::lua
