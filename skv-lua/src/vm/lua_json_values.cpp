#include "skv/lua/vm/lua_json_values.h"

#include <lua5.1/lua.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "skv/core/unicode_text.h"

namespace skv::lua {

namespace {

const double kTwoTo63 = std::ldexp(1.0, 63);

bool fits_int64(double number) { return number == std::trunc(number) && number >= -kTwoTo63 && number < kTwoTo63; }

JsonValue number_to_json(double number) {
    if (!std::isfinite(number)) return JsonValue();
    if (fits_int64(number)) return JsonValue(static_cast<std::int64_t>(number));
    return JsonValue(number);
}

std::string string_at(lua_State* L, int index) {
    std::size_t length = 0;
    const char* data = lua_tolstring(L, index, &length);
    return unicode::utf8_lossy(std::string_view(data, length));
}

// A number key as object key text: integers by their digits, other numbers
// in their shortest decimal form without exponent.
std::string number_key_text(double number) {
    if (fits_int64(number)) return std::to_string(static_cast<std::int64_t>(number));
    char buffer[512];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed);
    if (error != std::errc()) return std::string();
    return std::string(buffer, end);
}

// One conversion to JSON: the tables on the current path (a repeat among
// them is a cycle) and the count of values made so far.
class ToJson {
public:
    explicit ToJson(lua_State* L) : L_(L) {}

    JsonValue convert(int index, int depth, bool under_calls) {
        if (++made_ > kMaxLuaJsonValues) return JsonValue();
        switch (lua_type(L_, index)) {
            case LUA_TBOOLEAN: return JsonValue(lua_toboolean(L_, index) != 0);
            case LUA_TNUMBER: return number_to_json(lua_tonumber(L_, index));
            case LUA_TSTRING: return JsonValue(string_at(L_, index));
            case LUA_TTABLE: return table(index, depth, under_calls);
            default: return JsonValue();
        }
    }

private:
    JsonValue table(int index, int depth, bool under_calls) {
        if (depth >= kMaxLuaJsonDepth || !lua_checkstack(L_, 4)) return JsonValue();
        const void* identity = lua_topointer(L_, index);
        if (std::find(path_.begin(), path_.end(), identity) != path_.end()) return JsonValue();
        path_.push_back(identity);
        JsonValue value = table_contents(index, depth, under_calls);
        path_.pop_back();
        return value;
    }

    JsonValue table_contents(int index, int depth, bool under_calls) {
        std::size_t pairs = 0;
        lua_pushnil(L_);
        while (lua_next(L_, index) != 0) {
            ++pairs;
            lua_pop(L_, 1);
        }
        if (pairs == 0) return under_calls ? JsonValue(JsonObject{}) : JsonValue();
        const std::size_t length = lua_objlen(L_, index);
        if (pairs == length) {
            JsonArray array;
            array.reserve(length);
            for (std::size_t i = 1; i <= length; ++i) {
                lua_rawgeti(L_, index, static_cast<int>(i));
                array.push_back(convert(lua_gettop(L_), depth + 1, under_calls));
                lua_pop(L_, 1);
            }
            return JsonValue(std::move(array));
        }
        std::vector<std::pair<std::string, JsonValue>> members;
        members.reserve(pairs);
        lua_pushnil(L_);
        while (lua_next(L_, index) != 0) {
            // Keys are read without lua_tolstring on numbers, which would
            // change the key in place and derail next.
            std::optional<std::string> key;
            if (lua_type(L_, -2) == LUA_TNUMBER) key = number_key_text(lua_tonumber(L_, -2));
            else if (lua_type(L_, -2) == LUA_TSTRING) key = string_at(L_, -2);
            if (key) {
                bool calls = under_calls || *key == "calls";
                JsonValue converted = convert(lua_gettop(L_), depth + 1, calls);
                members.emplace_back(std::move(*key), std::move(converted));
            }
            lua_pop(L_, 1);
        }
        // In key order, so that the object is built by appending; of equal
        // keys the one converted last is set last and wins.
        std::stable_sort(members.begin(), members.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        JsonObject object;
        for (auto& [key, value] : members) object.set(std::move(key), std::move(value));
        return JsonValue(std::move(object));
    }

    lua_State* L_;
    std::vector<const void*> path_;
    std::size_t made_ = 0;
};

// An object key that is a decimal integer (one optional sign, digits only,
// within the signed 64-bit range) becomes a number key.
std::optional<std::int64_t> integer_key(std::string_view key) {
    std::string_view digits = key;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::string_view parse = key.front() == '+' ? key.substr(1) : key;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(parse.data(), parse.data() + parse.size(), value);
    if (error != std::errc() || end != parse.data() + parse.size()) return std::nullopt;
    return value;
}

// Runs inside a protected call: a Lua error (out of memory) longjmps out of
// these frames, which is why they hold nothing that needs destroying.
void push_json(lua_State* L, const JsonValue& value, int depth) {
    switch (value.kind()) {
        case JsonValue::Kind::Null: lua_pushnil(L); return;
        case JsonValue::Kind::Bool: lua_pushboolean(L, value.as_bool() ? 1 : 0); return;
        case JsonValue::Kind::Unsigned:
        case JsonValue::Kind::Signed:
        case JsonValue::Kind::Float: lua_pushnumber(L, value.as_number()); return;
        case JsonValue::Kind::String: lua_pushlstring(L, value.as_string().data(), value.as_string().size()); return;
        case JsonValue::Kind::Array:
        case JsonValue::Kind::Object: break;
    }
    if (depth >= kMaxLuaJsonDepth) {
        lua_pushnil(L);
        return;
    }
    luaL_checkstack(L, 3, "JSON value nested too deeply");
    if (value.is_array()) {
        const JsonArray& array = value.as_array();
        lua_createtable(L, static_cast<int>(std::min<std::size_t>(array.size(), 1u << 30)), 0);
        for (std::size_t i = 0; i < array.size(); ++i) {
            push_json(L, array[i], depth + 1);
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
        return;
    }
    const JsonObject& object = value.as_object();
    lua_createtable(L, 0, static_cast<int>(std::min<std::size_t>(object.size(), 1u << 30)));
    for (const JsonMember& member : object) {
        if (auto number = integer_key(member.key)) lua_pushnumber(L, static_cast<double>(*number));
        else lua_pushlstring(L, member.key.data(), member.key.size());
        push_json(L, member.value, depth + 1);
        lua_rawset(L, -3);
    }
}

struct PushJob {
    const JsonValue* value;
    int depth;
};

int push_json_protected(lua_State* L) {
    const auto* job = static_cast<const PushJob*>(lua_touserdata(L, 1));
    lua_pop(L, 1);
    push_json(L, *job->value, job->depth);
    return 1;
}

}  // namespace

JsonValue lua_value_to_json(lua_State* L, int index, int depth, bool under_calls) {
    if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
    ToJson conversion(L);
    return conversion.convert(index, depth, under_calls);
}

std::optional<JsonValue> read_global_as_json(lua_State* L, std::string_view name) {
    if (!lua_checkstack(L, 2)) return std::nullopt;
    lua_pushlstring(L, name.data(), name.size());
    lua_rawget(L, LUA_GLOBALSINDEX);
    std::optional<JsonValue> value;
    if (!lua_isnil(L, -1)) value = lua_value_to_json(L, lua_gettop(L), 0, false);
    lua_pop(L, 1);
    return value;
}

LuaResult<void> json_to_lua_value(lua_State* L, const JsonValue& value, int depth) {
    if (!lua_checkstack(L, 3)) return unexpected(LuaError{"stack overflow"});
    PushJob job{&value, depth};
    lua_pushcfunction(L, push_json_protected);
    lua_pushlightuserdata(L, &job);
    return protected_call(L, 1, 1);
}

}  // namespace skv::lua
