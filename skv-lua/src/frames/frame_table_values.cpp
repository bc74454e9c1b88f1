#include "frames/frame_table_values.h"

#include <cmath>
#include <cstdio>

#include "skv/core/unicode_text.h"

namespace skv::lua::table_values {

namespace {

// Integers must lie this close to their integer part.
const double kIntegerTolerance = std::ldexp(1.0, -52);

// Pops the value pushed by the caller and returns what `read` made of it.
template <class Read>
auto read_and_pop(lua_State* L, Read&& read) {
    auto value = read(L, -1);
    lua_pop(L, 1);
    return value;
}

std::optional<double> integral_at(lua_State* L, int index) {
    auto number = number_at(L, index);
    if (!number || !std::isfinite(*number)) return std::nullopt;
    double whole = std::trunc(*number);
    if (std::fabs(*number - whole) >= kIntegerTolerance) return std::nullopt;
    return whole;
}

int get_field(lua_State* L) {
    lua_gettable(L, 1);
    return 1;
}

}  // namespace

namespace {

// The innermost scope of this thread; the UI thread is the only one that
// reads frame tables, but a thread of its own keeps any other apart.
thread_local InternedKeys* current_keys = nullptr;

}  // namespace

InternedKeys::InternedKeys(lua_State* L) : L_(L), previous_(current_keys) {
    if (lua_checkstack(L, 1)) {
        lua_createtable(L, 96, 0);
        table_ = lua_gettop(L);
        table_address_ = lua_topointer(L, table_);
    }
    current_keys = this;
}

InternedKeys::~InternedKeys() { current_keys = previous_; }

bool InternedKeys::push(const char* key) {
    // Lua code that runs inside the scope (a snapshot function, say) may
    // call a host function that reads frame tables in a stack frame of its
    // own, where the table's index means another slot.
    if (table_ == 0 || lua_topointer(L_, table_) != table_address_) return false;
    const auto hash = reinterpret_cast<std::uintptr_t>(key) >> 3;
    for (std::size_t probe = 0; probe < kSlots; ++probe) {
        Slot& slot = slots_[(hash + probe) % kSlots];
        if (slot.key == key) {
            lua_rawgeti(L_, table_, slot.index);
            return true;
        }
        if (slot.key != nullptr) continue;
        // Kept below three quarters full, so probes stay short.
        if (static_cast<std::size_t>(count_) * 4 >= kSlots * 3) return false;
        lua_pushstring(L_, key);
        lua_rawseti(L_, table_, ++count_);
        lua_rawgeti(L_, table_, count_);
        slot = Slot{key, count_};
        return true;
    }
    return false;
}

void push_raw_field(lua_State* L, int table, const char* key) {
    InternedKeys* keys = current_keys;
    if (keys == nullptr || keys->state() != L || !keys->push(key)) lua_pushstring(L, key);
    lua_rawget(L, table);
}

std::optional<double> number_at(lua_State* L, int index) {
    int type = lua_type(L, index);
    if (type == LUA_TNUMBER) return lua_tonumber(L, index);
    // lua_tonumber converts a numeric string without touching the slot.
    if (type == LUA_TSTRING && lua_isnumber(L, index)) return lua_tonumber(L, index);
    return std::nullopt;
}

std::optional<float> float_at(lua_State* L, int index) {
    auto number = number_at(L, index);
    if (!number) return std::nullopt;
    return static_cast<float>(*number);
}

std::optional<std::int64_t> signed_at(lua_State* L, int index, std::int64_t min, std::int64_t max) {
    auto whole = integral_at(L, index);
    // The range test runs on the double so that a huge value never reaches the cast.
    if (!whole || *whole < static_cast<double>(min) || *whole >= std::ldexp(1.0, 63) ||
        *whole > static_cast<double>(max)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(*whole);
}

std::optional<std::uint64_t> unsigned_at(lua_State* L, int index, std::uint64_t max) {
    auto whole = integral_at(L, index);
    if (!whole || *whole < 0.0 || *whole >= std::ldexp(1.0, 64) || *whole > static_cast<double>(max)) {
        return std::nullopt;
    }
    auto value = static_cast<std::uint64_t>(*whole);
    if (value > max) return std::nullopt;
    return value;
}

std::optional<bool> boolean_at(lua_State* L, int index) {
    if (lua_isnoneornil(L, index)) return std::nullopt;
    return lua_toboolean(L, index) != 0;
}

std::optional<std::string> string_at(lua_State* L, int index) {
    int type = lua_type(L, index);
    if (type == LUA_TSTRING) {
        std::size_t length = 0;
        const char* data = lua_tolstring(L, index, &length);
        std::string text(data, length);
        if (!unicode::is_valid_utf8(text)) return std::nullopt;
        return text;
    }
    if (type == LUA_TNUMBER) {
        // Lua's own number format, written here so that no Lua string is made.
        char buffer[64];
        int length = std::snprintf(buffer, sizeof buffer, LUA_NUMBER_FMT, lua_tonumber(L, index));
        return std::string(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
    }
    return std::nullopt;
}

std::optional<float> float_field(lua_State* L, int table, const char* key) {
    push_raw_field(L, table, key);
    return read_and_pop(L, float_at);
}

std::optional<std::int64_t> signed_field(lua_State* L, int table, const char* key, std::int64_t min,
                                         std::int64_t max) {
    push_raw_field(L, table, key);
    return read_and_pop(L, [&](lua_State* s, int i) { return signed_at(s, i, min, max); });
}

std::optional<std::uint64_t> unsigned_field(lua_State* L, int table, const char* key, std::uint64_t max) {
    push_raw_field(L, table, key);
    return read_and_pop(L, [&](lua_State* s, int i) { return unsigned_at(s, i, max); });
}

std::optional<bool> boolean_field(lua_State* L, int table, const char* key) {
    push_raw_field(L, table, key);
    return read_and_pop(L, boolean_at);
}

std::optional<std::string> string_field(lua_State* L, int table, const char* key) {
    push_raw_field(L, table, key);
    return read_and_pop(L, string_at);
}

bool table_field(lua_State* L, int table, const char* key) {
    push_raw_field(L, table, key);
    return read_and_pop(L, [](lua_State* s, int i) { return lua_istable(s, i); });
}

std::optional<float> float_entry(lua_State* L, int table, int i) {
    lua_rawgeti(L, table, i);
    return read_and_pop(L, float_at);
}

std::optional<std::string> string_entry(lua_State* L, int table, int i) {
    lua_rawgeti(L, table, i);
    return read_and_pop(L, string_at);
}

Color colour_table_at(lua_State* L, int index) { return numbers_at<4>(L, index, 1.0f); }

bool push_field_protected(lua_State* L, int table, const char* key) {
    if (!lua_checkstack(L, 3)) return false;
    lua_pushcfunction(L, get_field);
    lua_pushvalue(L, table);
    lua_pushstring(L, key);
    if (lua_pcall(L, 2, 1, 0) != 0) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

}  // namespace skv::lua::table_values
