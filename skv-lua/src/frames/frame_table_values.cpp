#include "frames/frame_table_values.h"

#include <cmath>
#include <cstring>

#include "skv/core/unicode_text.h"
#include "vm/string_format.h"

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
    if (lua_checkstack(L, kMaxKeys + 2)) {
        lua_createtable(L, 96, 0);
        table_ = lua_gettop(L);
        table_address_ = lua_topointer(L, table_);
        values_ = table_;
        lua_settop(L, values_ + kMaxKeys);
    }
    current_keys = this;
}

InternedKeys::~InternedKeys() { current_keys = previous_; }

bool InternedKeys::in_own_frame() const {
    // Lua code that runs inside the scope (a snapshot function, say) may
    // call a host function that reads frame tables in a stack frame of its
    // own, where the table's index means another slot.
    return table_ != 0 && lua_topointer(L_, table_) == table_address_;
}

InternedKeys::Slot* InternedKeys::find(const char* key) {
    const auto hash = reinterpret_cast<std::uintptr_t>(key) >> 3;
    for (std::size_t probe = 0; probe < kSlots; ++probe) {
        Slot& slot = slots_[(hash + probe) % kSlots];
        if (slot.key == key) return &slot;
        if (slot.key == nullptr) return nullptr;
    }
    return nullptr;
}

namespace {

std::size_t text_hash(const char* text) {
    const auto address = reinterpret_cast<std::uintptr_t>(text);
    return (address >> 4) ^ (address >> 12);
}

}  // namespace

InternedKeys::Slot* InternedKeys::find_text(const char* text) {
    const std::size_t hash = text_hash(text);
    for (std::size_t probe = 0; probe < kSlots; ++probe) {
        const std::uint16_t at = by_text_[(hash + probe) % kSlots];
        if (at == 0) return nullptr;
        if (slots_[at - 1].text == text) return &slots_[at - 1];
    }
    return nullptr;
}

bool InternedKeys::push(const char* key) {
    if (!in_own_frame()) return false;
    if (const Slot* known = find(key)) {
        lua_rawgeti(L_, table_, known->index);
        return true;
    }
    if (count_ >= kMaxKeys) return false;
    // Making a string may run a collection and with it Lua code that
    // changes the captured table.
    end_capture();
    lua_pushstring(L_, key);
    lua_rawseti(L_, table_, ++count_);
    lua_rawgeti(L_, table_, count_);
    const auto hash = reinterpret_cast<std::uintptr_t>(key) >> 3;
    std::size_t at = hash % kSlots;
    while (slots_[at].key != nullptr) at = (at + 1) % kSlots;
    slots_[at] = Slot{key, count_, lua_tostring(L_, -1)};
    std::size_t text_at = text_hash(slots_[at].text) % kSlots;
    while (by_text_[text_at] != 0) text_at = (text_at + 1) % kSlots;
    by_text_[text_at] = static_cast<std::uint16_t>(at + 1);
    return true;
}

// No Lua code runs while a capture lives (CapturedFields ends it before
// any call, and a new key ends it before making its string, the one thing
// here that may collect), so no other stack frame can ask, and the index
// alone names the captured table.
int InternedKeys::captured_index(int table, const char* key) {
    if (capture_table_ == 0 || table != capture_table_) return 0;
    // A key added since the walk ended the capture, so every key found
    // here was there to be seen.
    const Slot* slot = find(key);
    if (slot == nullptr) return 0;
    return captured_[slot->index] == capture_ ? values_ + slot->index : kAbsent;
}

void InternedKeys::begin_capture(int table) {
    end_capture();
    if (values_ == 0 || !in_own_frame() || !lua_checkstack(L_, 2)) return;
    ++capture_;
    lua_pushnil(L_);
    while (lua_next(L_, table) != 0) {
        // lua_tostring leaves a string key as it is, so next can go on.
        if (lua_type(L_, -2) == LUA_TSTRING) {
            if (const Slot* slot = find_text(lua_tostring(L_, -2))) {
                captured_[slot->index] = capture_;
                lua_replace(L_, values_ + slot->index);
                continue;
            }
        }
        lua_pop(L_, 1);
    }
    capture_table_ = table;
}

CapturedFields::CapturedFields(lua_State* L, int table) {
    InternedKeys* keys = current_keys;
    if (keys == nullptr || keys->state() != L) return;
    keys_ = keys;
    keys_->begin_capture(table);
}

CapturedFields::~CapturedFields() {
    if (keys_ != nullptr) keys_->end_capture();
}

namespace {

// Where t[key] can be read without a look-up: its value's slot in the
// current capture, or InternedKeys::kAbsent when the capture found no such
// key; zero when there is no capture to answer.
int captured_index(lua_State* L, int table, const char* key) {
    InternedKeys* keys = current_keys;
    if (keys == nullptr || keys->state() != L) return 0;
    return keys->captured_index(table, key);
}

// Pushes the Lua string of a field name. The names are the program's own
// constants, so each state's registry keeps their strings under the
// names' addresses: a frame's geometry asked for outside a sync (GetWidth
// in a login handler, say) reads a dozen fields, and making each name's
// string again meant measuring, hashing and finding it in the state's
// string table at every read. The kept text is compared with the name, so
// a name at an address that once held another is still read right.
void push_field_name(lua_State* L, const char* key) {
    lua_pushlightuserdata(L, const_cast<char*>(key));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_type(L, -1) == LUA_TSTRING && std::strcmp(lua_tostring(L, -1), key) == 0) return;
    lua_pop(L, 1);
    lua_pushstring(L, key);
    lua_pushlightuserdata(L, const_cast<char*>(key));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Pushes t[key] read raw where no capture answers for it.
void push_looked_up_field(lua_State* L, int table, const char* key) {
    InternedKeys* keys = current_keys;
    if (keys != nullptr && keys->state() == L) {
        if (keys->push(key)) {
            lua_rawget(L, table);
            return;
        }
    }
    push_field_name(L, key);
    lua_rawget(L, table);
}

// `read` of t[key], read raw. Every reader makes nothing (an empty optional,
// false) of nil, so an absent key needs no Lua call at all.
template <class Read>
auto read_field(lua_State* L, int table, const char* key, Read&& read) {
    using Value = decltype(read(L, 0));
    if (const int at = captured_index(L, table, key)) return at == InternedKeys::kAbsent ? Value{} : read(L, at);
    push_looked_up_field(L, table, key);
    return read_and_pop(L, read);
}

}  // namespace

void push_raw_field(lua_State* L, int table, const char* key) {
    if (const int at = captured_index(L, table, key)) {
        if (at == InternedKeys::kAbsent) lua_pushnil(L);
        else lua_pushvalue(L, at);
        return;
    }
    push_looked_up_field(L, table, key);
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
        // Lua's own number text, written here so that no Lua string is made.
        return lua_number_to_text(lua_tonumber(L, index));
    }
    return std::nullopt;
}

std::optional<std::string> drawn_text_at(lua_State* L, int index) {
    if (lua_type(L, index) == LUA_TSTRING) {
        std::size_t length = 0;
        const char* data = lua_tolstring(L, index, &length);
        return unicode::utf8_lossy(std::string_view(data, length));
    }
    return string_at(L, index);
}

std::optional<float> float_field(lua_State* L, int table, const char* key) {
    return read_field(L, table, key, float_at);
}

std::optional<std::int64_t> signed_field(lua_State* L, int table, const char* key, std::int64_t min,
                                         std::int64_t max) {
    return read_field(L, table, key, [&](lua_State* s, int i) { return signed_at(s, i, min, max); });
}

std::optional<std::uint64_t> unsigned_field(lua_State* L, int table, const char* key, std::uint64_t max) {
    return read_field(L, table, key, [&](lua_State* s, int i) { return unsigned_at(s, i, max); });
}

std::optional<bool> boolean_field(lua_State* L, int table, const char* key) {
    return read_field(L, table, key, boolean_at);
}

std::optional<std::string> string_field(lua_State* L, int table, const char* key) {
    return read_field(L, table, key, string_at);
}

std::optional<std::string> drawn_text_field(lua_State* L, int table, const char* key) {
    return read_field(L, table, key, drawn_text_at);
}

bool table_field(lua_State* L, int table, const char* key) {
    return read_field(L, table, key, [](lua_State* s, int i) { return lua_istable(s, i); });
}

bool present_field(lua_State* L, int table, const char* key) {
    return read_field(L, table, key, [](lua_State* s, int i) { return !lua_isnil(s, i); });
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
