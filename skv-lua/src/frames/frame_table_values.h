#pragma once
// How the host reads values out of the Lua world's frame tables and the
// records Lua builds for it: one rule set for every key. A missing or
// mistyped value is absent (the caller picks the default); booleans go by
// Lua truthiness; numbers accept numeric strings; strings must be valid
// UTF-8 (numbers give their Lua text form), except drawn texts, which are
// repaired; integers refuse fractional and out-of-range values.
//
// Every reader here reads raw (no metamethods) and cannot raise, so native
// bodies may use them freely. The value read is the one at a stack index.

#include <lua5.1/lua.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "skv/frame_engine/frame_record.h"

namespace skv::lua::table_values {

// Pushes t[key], read raw; `table` must be an absolute index.
void push_raw_field(lua_State* L, int table, const char* key);

// While one lives, push_raw_field on its Lua state takes each key from a
// table of key strings it keeps on the stack instead of hashing the key's
// text and finding it in Lua's string table again: a full sync reads some
// sixty keys of each of tens of thousands of frame tables, and the look-up
// of the key strings was the largest part of it. Keys are told apart by the
// address of their text, so they must be literals or otherwise outlive the
// scope. It pushes a table and a row of stack slots for the values
// of CapturedFields, which the caller's stack reset removes; it must end
// before anything below it on the stack is popped, and scopes
// nest on one thread like the calls that make them. Reads in another stack
// frame of the same state (a host function that Lua calls inside the
// scope) don't find the table at its index and look their keys up as usual.
class InternedKeys {
public:
    explicit InternedKeys(lua_State* L);
    ~InternedKeys();
    InternedKeys(const InternedKeys&) = delete;
    InternedKeys& operator=(const InternedKeys&) = delete;

    // Pushes the key string; false (nothing pushed) when the scope can't
    // take another key.
    bool push(const char* key);
    // The stack slot that holds t[key] as the current capture of `table`
    // found it, or kAbsent for a key it did not find; zero when the capture
    // can't answer for that table and key.
    static constexpr int kAbsent = -1;
    int captured_index(int table, const char* key);
    lua_State* state() const { return L_; }

private:
    friend class CapturedFields;
    static constexpr std::size_t kSlots = 256;
    // Kept below three quarters full, so probes stay short.
    static constexpr int kMaxKeys = static_cast<int>(kSlots * 3 / 4);
    struct Slot {
        const char* key = nullptr;
        int index = 0;
        // Lua's copy of the key's text: one per distinct string, since Lua
        // interns every string, so a table's key is this key exactly when
        // its text is at this address.
        const char* text = nullptr;
    };

    // The same frame of the Lua stack as the one that made the scope.
    bool in_own_frame() const;
    Slot* find(const char* key);
    Slot* find_text(const char* text);
    void begin_capture(int table);
    void end_capture() { capture_table_ = 0; }

    lua_State* L_;
    // Zero when the table could not be pushed: the scope then does nothing.
    int table_ = 0;
    const void* table_address_ = nullptr;
    // The slot before the kMaxKeys stack slots, one per key by its index,
    // where a capture puts the values of the keys it found; zero when there
    // are none.
    int values_ = 0;
    int count_ = 0;
    Slot slots_[kSlots];
    // Positions in slots_ plus one by the hash of the key's Lua text; zero
    // is empty.
    std::uint16_t by_text_[kSlots] = {};
    // The capture that found each key (by index), if the current one did.
    std::uint32_t captured_[kMaxKeys + 1] = {};
    std::uint32_t capture_ = 0;
    int capture_table_ = 0;
    InternedKeys* previous_;
};

// While one lives, reads of the table's fields through push_raw_field take
// their values from one walk of the table's keys instead of one look-up per
// field: a frame table holds a fraction of the sixty-odd fields a full sync
// asks for, and each look-up of an absent one cost as much as a present
// one. The table must not change while it lives (end it before calling
// Lua), and it needs an InternedKeys scope of the same stack frame;
// without one it does nothing. A key the scope meets for the first time
// is looked up as usual.
class CapturedFields {
public:
    CapturedFields(lua_State* L, int table);
    ~CapturedFields();
    CapturedFields(const CapturedFields&) = delete;
    CapturedFields& operator=(const CapturedFields&) = delete;

private:
    InternedKeys* keys_ = nullptr;
};

std::optional<double> number_at(lua_State* L, int index);
std::optional<float> float_at(lua_State* L, int index);
// A number within 2^-52 of its integer part, and that integer in [min, max].
std::optional<std::int64_t> signed_at(lua_State* L, int index, std::int64_t min, std::int64_t max);
std::optional<std::uint64_t> unsigned_at(lua_State* L, int index, std::uint64_t max);
// Nil is absent; everything else by Lua truthiness.
std::optional<bool> boolean_at(lua_State* L, int index);
std::optional<std::string> string_at(lua_State* L, int index);
// A string that is drawn (a font string's text, a widget's label): any
// bytes, as the game shows whatever an addon sets, with each invalid UTF-8
// sequence as U+FFFD; a number gives its Lua text form.
std::optional<std::string> drawn_text_at(lua_State* L, int index);

// The same, of t[key] read raw; `table` must be an absolute index.
std::optional<float> float_field(lua_State* L, int table, const char* key);
std::optional<std::int64_t> signed_field(lua_State* L, int table, const char* key, std::int64_t min,
                                         std::int64_t max);
std::optional<std::uint64_t> unsigned_field(lua_State* L, int table, const char* key, std::uint64_t max);
std::optional<bool> boolean_field(lua_State* L, int table, const char* key);
std::optional<std::string> string_field(lua_State* L, int table, const char* key);
std::optional<std::string> drawn_text_field(lua_State* L, int table, const char* key);
bool table_field(lua_State* L, int table, const char* key);  // t[key] is a table
bool present_field(lua_State* L, int table, const char* key);  // t[key] is not nil

// Entry i of a list, read raw.
std::optional<float> float_entry(lua_State* L, int table, int i);
std::optional<std::string> string_entry(lua_State* L, int table, int i);

// Entries [1]..[4] as red, green, blue, alpha, each 1 when absent.
Color colour_table_at(lua_State* L, int index);
// Entries [1]..[N], each `fallback` when absent.
template <std::size_t N>
std::array<float, N> numbers_at(lua_State* L, int index, float fallback) {
    std::array<float, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = float_entry(L, index, static_cast<int>(i + 1)).value_or(fallback);
    return out;
}

// Pushes t[key] read with normal indexing (metamethods honoured) inside a
// protected call; false (nothing pushed) when the read raised.
bool push_field_protected(lua_State* L, int table, const char* key);

}  // namespace skv::lua::table_values
