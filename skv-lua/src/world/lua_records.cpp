/*
 * Classifies, reads, checks and pushes Lua stack values, and words the errors for those that do
 * not fit. kind_at makes the central decision: the error builders, the recursive walk and the
 * string reader all branch on its result before touching a value. The walk and the readers share a
 * ReadingSet, which holds the tables currently open so that a cycle is reported instead of
 * recursed into forever. Failures travel back as text inside a TableResult.
 */
#include "skv/lua/world/lua_records.h"

#include <lua5.1/lua.hpp>

#include <algorithm>
#include <cmath>

#include "skv/core/json_text_reader.h"
#include "skv/core/unicode_text.h"
#include "skv/lua/vm/host_args.h"

namespace skv::lua {

namespace table_io {

namespace {

// A Lua number counts as an integer when it lies in the 64-bit range and is
// within 2^-52 of its truncation.
bool is_integer_number(double value) {
    // Written as a negated range test so that NaN, which fails both comparisons, is rejected too.
    // The upper bound is exclusive because 2^63 itself does not fit in int64_t.
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) return false;
    // 3.0 and 1e-17 pass, the latter reading as 0. 0.9999999999999999 fails because it truncates
    // to 0, not 1.
    return std::fabs(value - std::trunc(value)) < 2.220446049250313e-16;
}

}  // namespace

// Goes by the actual Lua type, so the string "10" stays a String although Lua could convert it to
// a number.
Kind kind_at(lua_State* L, int index) {
    switch (lua_type(L, index)) {
        case LUA_TNONE:
        case LUA_TNIL: return Kind::Nil;
        case LUA_TBOOLEAN: return Kind::Boolean;
        case LUA_TNUMBER: return is_integer_number(lua_tonumber(L, index)) ? Kind::Integer : Kind::Number;
        case LUA_TSTRING: return Kind::String;
        case LUA_TTABLE: return Kind::Table;
        case LUA_TFUNCTION: return Kind::Function;
        case LUA_TTHREAD: return Kind::Thread;
        case LUA_TUSERDATA: return Kind::Userdata;
        case LUA_TLIGHTUSERDATA: return Kind::LightUserdata;
        default: return Kind::Other;
    }
}

const char* kind_word(Kind kind) {
    switch (kind) {
        case Kind::Nil: return "nil";
        case Kind::Boolean: return "boolean";
        case Kind::Integer: return "integer";
        case Kind::Number: return "number";
        case Kind::String: return "string";
        case Kind::Table: return "table";
        case Kind::Function: return "function";
        case Kind::Thread: return "thread";
        case Kind::Userdata: return "userdata";
        case Kind::LightUserdata: return "lightuserdata";
        case Kind::Other: return "other";
    }
    return "other";
}

bool unsupported(Kind kind) {
    return kind == Kind::Function || kind == Kind::Thread || kind == Kind::Userdata || kind == Kind::LightUserdata ||
           kind == Kind::Other;
}

// Needs a value that kind_at reports as Integer; casting a double outside the 64-bit range is
// undefined behaviour.
std::int64_t integer_at(lua_State* L, int index) { return static_cast<std::int64_t>(std::trunc(lua_tonumber(L, index))); }
double number_at(lua_State* L, int index) { return lua_tonumber(L, index); }
bool boolean_at(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }

// Check for Kind::String first, since lua_tolstring rewrites a number on the stack into a string.
// Copying by length keeps embedded zero bytes, and the copy outlives the stack slot.
std::string string_at(lua_State* L, int index) {
    std::size_t length = 0;
    const char* data = lua_tolstring(L, index, &length);
    return std::string(data, length);
}

std::string given_text(lua_State* L, int index) {
    switch (kind_at(L, index)) {
        case Kind::Boolean: return boolean_at(L, index) ? "boolean `true`" : "boolean `false`";
        case Kind::Integer: return "integer `" + std::to_string(integer_at(L, index)) + "`";
        case Kind::Number: return json_found_float(number_at(L, index));
        case Kind::String: return "string \"" + string_at(L, index) + "\"";
        // An empty table has raw length 0 and is therefore described as a map.
        case Kind::Table: return raw_length(L, index) > 0 ? "sequence" : "map";
        default: return kind_word(kind_at(L, index));
    }
}

// Fixes a relative index before pushes shift it: with five values on the stack, -1 becomes 5.
// Pseudo-indices such as the registry are returned unchanged.
int absolute(lua_State* L, int index) {
    return (index > 0 || index <= LUA_REGISTRYINDEX) ? index : lua_gettop(L) + index + 1;
}
int top(lua_State* L) { return lua_gettop(L); }
void set_top(lua_State* L, int index) { lua_settop(L, index); }
void pop(lua_State* L, int count) { lua_pop(L, count); }
std::size_t raw_length(lua_State* L, int index) { return lua_objlen(L, index); }
void raw_get_index(lua_State* L, int table, std::size_t i) { lua_rawgeti(L, table, static_cast<int>(i)); }
void push_nil(lua_State* L) { lua_pushnil(L); }
// Replaces the key on top with the next key and value; at the end it pops the key and pushes
// nothing.
bool next(lua_State* L, int table) { return lua_next(L, table) != 0; }

// Compares tables by identity, not by contents.
bool ReadingSet::contains(lua_State* L, int index) const {
    if (lua_type(L, index) != LUA_TTABLE) return false;
    const void* table = lua_topointer(L, index);
    return std::find(tables_.begin(), tables_.end(), table) != tables_.end();
}
void ReadingSet::enter(lua_State* L, int index) { tables_.push_back(lua_topointer(L, index)); }
// Drops the most recently entered table, so enter and leave must nest like a stack. A table that
// is merely referenced twice, but not inside itself, is thus no cycle.
void ReadingSet::leave() { tables_.pop_back(); }

// Recursively checks a value for unsupported types and cycles without storing anything. Scalars
// and nil succeed at once, and the stack height is the same on return as on entry.
TableResult walk_extra(lua_State* L, int index, ReadingSet& reading) {
    index = absolute(L, index);
    Kind kind = kind_at(L, index);
    if (unsupported(kind)) return unexpected("unsupported value type `" + std::string(kind_word(kind)) + "`");
    if (kind != Kind::Table) return {};
    if (reading.contains(L, index)) return unexpected(std::string("recursive table detected"));
    reading.enter(L, index);
    int base = top(L);
    std::size_t length = raw_length(L, index);
    // The length just selects the branch. A sequence is walked up to its first nil, so in {1, 2, x
    // = 3} the field x is not visited.
    if (length > 0) {
        for (std::size_t i = 1;; ++i) {
            raw_get_index(L, index, i);
            if (lua_isnil(L, -1)) break;
            auto result = walk_extra(L, top(L), reading);
            if (!result) {
                set_top(L, base);
                return result;
            }
            pop(L, 1);
        }
        // Removes the nil that ended the loop.
        set_top(L, base);
    } else {
        lua_pushnil(L);
        while (lua_next(L, index) != 0) {
            // Keys are checked as well as values, because a Lua key may itself be a table or
            // function.
            for (int at : {top(L) - 1, top(L)}) {
                if (reading.contains(L, at)) {
                    set_top(L, base);
                    return unexpected(std::string("recursive table detected"));
                }
                auto result = walk_extra(L, at, reading);
                if (!result) {
                    set_top(L, base);
                    return result;
                }
            }
            // Pops the value but leaves the key, which lua_next needs to find the following entry.
            pop(L, 1);
        }
    }
    reading.leave();
    return {};
}

// Lua 5.1 numbers are doubles here, so magnitudes above 2^53 may round: 9007199254740993 arrives
// as 9007199254740992.
void push_integer(lua_State* L, std::int64_t value) { lua_pushnumber(L, static_cast<double>(value)); }
void push_unsigned(lua_State* L, std::uint64_t value) { lua_pushnumber(L, static_cast<double>(value)); }
void push_number(lua_State* L, double value) { lua_pushnumber(L, value); }
void push_boolean(lua_State* L, bool value) { lua_pushboolean(L, value ? 1 : 0); }
void push_string(lua_State* L, const std::string& value) { lua_pushlstring(L, value.data(), value.size()); }
void new_table(lua_State* L, int array_size, int keyed_size) { lua_createtable(L, array_size, keyed_size); }
// Pops the value on top. A negative table index is resolved while that value is still there, so a
// table directly beneath it is -2.
void set_field(lua_State* L, int table, const char* key) { lua_setfield(L, table, key); }
void set_index(lua_State* L, int table, int i) { lua_rawseti(L, table, i); }

std::string not_a_table(lua_State* L, int index) {
    return "invalid type: " + std::string(kind_word(kind_at(L, index))) + ", expected table";
}

// Unsupported kinds get their own message whatever was expected; otherwise the offending value is
// quoted, as in "invalid type: integer `3`, expected a string".
std::string wrong_kind(lua_State* L, int index, std::string_view expected) {
    Kind kind = kind_at(L, index);
    if (unsupported(kind)) return "unsupported value type `" + std::string(kind_word(kind)) + "`";
    return "invalid type: " + given_text(L, index) + ", expected " + std::string(expected);
}

std::string out_of_range(std::int64_t value, std::string_view expected) {
    return "invalid value: integer `" + std::to_string(value) + "`, expected " + std::string(expected);
}

}  // namespace table_io

// Numbers are refused rather than converted, and out is assigned only after the UTF-8 check, so a
// failed read leaves it unchanged. The ReadingSet goes unused because a string cannot contain a
// table.
TableResult LuaKind<std::string>::read(lua_State* L, int index, std::string& out, table_io::ReadingSet&) {
    if (table_io::kind_at(L, index) != table_io::Kind::String) return unexpected(table_io::wrong_kind(L, index, "a string"));
    std::string text = table_io::string_at(L, index);
    if (!unicode::is_valid_utf8(text)) return unexpected(std::string("invalid value: byte array, expected a string"));
    out = std::move(text);
    return {};
}

}  // namespace skv::lua
