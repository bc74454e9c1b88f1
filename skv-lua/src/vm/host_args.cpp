#include "skv/lua/vm/host_args.h"

#include <lua5.1/lua.hpp>

#include <cmath>

#include "skv/core/unicode_text.h"
#include "skv/lua/vm/lua_vm.h"

namespace skv::lua {

namespace {

constexpr const char* kNotNumber = "expected number or string coercible to number";
constexpr const char* kNotString = "expected string or number";

std::string conversion_error(int index, std::string_view from, std::string_view to, std::string_view reason) {
    std::string text = "bad argument #";
    text.append(std::to_string(index)).append(": error converting Lua ").append(from);
    text.append(" to ").append(to).append(" (").append(reason).append(")");
    return text;
}

std::string_view type_name_at(lua_State* L, int index) {
    if (lua_type(L, index) == LUA_TNONE) return "nil";
    if (lua_type(L, index) == LUA_TLIGHTUSERDATA) return "lightuserdata";
    return lua_typename(L, lua_type(L, index));
}

// The field t[key] pushed onto the stack by a protected call, so that an
// __index metamethod that raises cannot escape into native code.
int get_field_protected(lua_State* L) {
    lua_gettable(L, 1);
    return 1;
}

bool push_field(lua_State* L, int table_index, const char* key) {
    table_index = detail::absolute_index(L, table_index);
    lua_pushcfunction(L, get_field_protected);
    lua_pushvalue(L, table_index);
    lua_pushstring(L, key);
    if (lua_pcall(L, 2, 1, 0) != 0) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

}  // namespace

namespace detail {

ListEntry push_list_entry(lua_State* L, int table_index, int i) {
    lua_rawgeti(L, table_index, i);
    if (lua_isnil(L, -1)) return ListEntry::End;
    return lua_istable(L, -1) ? ListEntry::Table : ListEntry::Other;
}

void pop_one(lua_State* L) { lua_pop(L, 1); }

int absolute_index(lua_State* L, int index) {
    return (index > 0 || index <= LUA_REGISTRYINDEX) ? index : lua_gettop(L) + index + 1;
}

int top(lua_State* L) { return lua_gettop(L); }

}  // namespace detail

bool is_nil_or_none(lua_State* L, int index) { return lua_isnoneornil(L, index); }

ArgResult integer_arg(lua_State* L, int index, std::int64_t min, std::int64_t max, std::string_view kind) {
    int type = lua_type(L, index);
    if (type != LUA_TNUMBER && !(type == LUA_TSTRING && lua_isnumber(L, index))) {
        return unexpected(conversion_error(index, type_name_at(L, index), kind, kNotNumber));
    }
    double number = lua_tonumber(L, index);
    double truncated = std::trunc(number);
    bool exact = type == LUA_TNUMBER && truncated == number;
    // The range test runs on the double so that huge values never overflow the cast.
    if (std::isnan(truncated) || truncated < static_cast<double>(min) || truncated >= std::ldexp(1.0, 63) ||
        truncated > static_cast<double>(max)) {
        return unexpected(conversion_error(index, exact ? "integer" : type_name_at(L, index), kind, "out of range"));
    }
    return static_cast<std::int64_t>(truncated);
}

Result<std::string, std::string> raw_string_arg(lua_State* L, int index) {
    int type = lua_type(L, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) {
        return unexpected(conversion_error(index, type_name_at(L, index), "String", kNotString));
    }
    std::size_t length = 0;
    // Converting a number changes the stack slot in place; work on a copy.
    lua_pushvalue(L, index);
    const char* data = lua_tolstring(L, -1, &length);
    std::string text(data, length);
    lua_pop(L, 1);
    return text;
}

Result<std::string, std::string> string_arg(lua_State* L, int index) {
    auto text = raw_string_arg(L, index);
    if (text && !unicode::is_valid_utf8(*text)) {
        return unexpected(conversion_error(index, "string", "String", "invalid UTF-8"));
    }
    return text;
}

Result<std::string, std::string> text_arg(lua_State* L, int index) {
    auto text = raw_string_arg(L, index);
    if (text && !unicode::is_valid_utf8(*text)) return unicode::utf8_lossy(*text);
    return text;
}

Result<std::optional<std::string>, std::string> optional_raw_string_arg(lua_State* L, int index) {
    if (is_nil_or_none(L, index)) return std::optional<std::string>();
    auto text = raw_string_arg(L, index);
    if (!text) return unexpected(std::move(text).error());
    return std::optional<std::string>(std::move(*text));
}

Result<std::optional<std::string>, std::string> optional_text_arg(lua_State* L, int index) {
    if (is_nil_or_none(L, index)) return std::optional<std::string>();
    auto text = text_arg(L, index);
    if (!text) return unexpected(std::move(text).error());
    return std::optional<std::string>(std::move(*text));
}

Result<std::optional<std::string>, std::string> optional_string_arg(lua_State* L, int index) {
    if (is_nil_or_none(L, index)) return std::optional<std::string>();
    auto text = string_arg(L, index);
    if (!text) return unexpected(std::move(text).error());
    return std::optional<std::string>(std::move(*text));
}

Result<float, std::string> float_arg(lua_State* L, int index) {
    int type = lua_type(L, index);
    if (type != LUA_TNUMBER && !(type == LUA_TSTRING && lua_isnumber(L, index))) {
        return unexpected(conversion_error(index, type_name_at(L, index), "f32", kNotNumber));
    }
    return static_cast<float>(lua_tonumber(L, index));
}

std::optional<std::string> string_field(lua_State* L, int table_index, const char* key) {
    if (!push_field(L, table_index, key)) return std::nullopt;
    std::optional<std::string> text;
    int type = lua_type(L, -1);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        std::size_t length = 0;
        const char* data = lua_tolstring(L, -1, &length);
        std::string value(data, length);
        if (unicode::is_valid_utf8(value)) text = std::move(value);
    }
    lua_pop(L, 1);
    return text;
}

std::optional<float> float_field(lua_State* L, int table_index, const char* key) {
    if (!push_field(L, table_index, key)) return std::nullopt;
    std::optional<float> number;
    if (lua_isnumber(L, -1)) number = static_cast<float>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return number;
}

bool bool_field(lua_State* L, int table_index, const char* key) {
    if (!push_field(L, table_index, key)) return false;
    bool truth = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return truth;
}

}  // namespace skv::lua
