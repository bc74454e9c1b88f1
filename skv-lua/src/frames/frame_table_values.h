#pragma once
// How the host reads values out of the Lua world's frame tables and the
// records Lua builds for it: one rule set for every key. A missing or
// mistyped value is absent (the caller picks the default); booleans go by
// Lua truthiness; numbers accept numeric strings; strings must be valid
// UTF-8 (numbers give their Lua text form); integers refuse fractional and
// out-of-range values.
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
// scope. It pushes one table, which the caller's stack reset removes; it
// must end before anything below it on the stack is popped, and scopes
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
    lua_State* state() const { return L_; }

private:
    static constexpr std::size_t kSlots = 256;
    struct Slot {
        const char* key = nullptr;
        int index = 0;
    };

    lua_State* L_;
    // Zero when the table could not be pushed: the scope then does nothing.
    int table_ = 0;
    const void* table_address_ = nullptr;
    int count_ = 0;
    Slot slots_[kSlots];
    InternedKeys* previous_;
};

std::optional<double> number_at(lua_State* L, int index);
std::optional<float> float_at(lua_State* L, int index);
// A number within 2^-52 of its integer part, and that integer in [min, max].
std::optional<std::int64_t> signed_at(lua_State* L, int index, std::int64_t min, std::int64_t max);
std::optional<std::uint64_t> unsigned_at(lua_State* L, int index, std::uint64_t max);
// Nil is absent; everything else by Lua truthiness.
std::optional<bool> boolean_at(lua_State* L, int index);
std::optional<std::string> string_at(lua_State* L, int index);

// The same, of t[key] read raw; `table` must be an absolute index.
std::optional<float> float_field(lua_State* L, int table, const char* key);
std::optional<std::int64_t> signed_field(lua_State* L, int table, const char* key, std::int64_t min,
                                         std::int64_t max);
std::optional<std::uint64_t> unsigned_field(lua_State* L, int table, const char* key, std::uint64_t max);
std::optional<bool> boolean_field(lua_State* L, int table, const char* key);
std::optional<std::string> string_field(lua_State* L, int table, const char* key);
bool table_field(lua_State* L, int table, const char* key);  // t[key] is a table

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
