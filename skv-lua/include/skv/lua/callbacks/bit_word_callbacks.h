#pragma once
// The folds of the game's bit library (band, bor, bxor) on unsigned 32-bit
// words, natively. Written in Lua they walk the words a bit at a time with a
// call per bit; the combat log's flag tests of addons, Blizzard's unit
// frames and the bootstrap's own object-type checks ask them thousands of
// times a second.

struct lua_State;

namespace skv::lua {

// Registers __host_bit_band, __host_bit_bor and __host_bit_bxor. Each reads
// its arguments as the game's library does (a number, or a string that
// converts to one, floored and taken modulo 2^32; anything else is 0) and
// answers the words of all of them folded together; none of them raises.
void register_bit_word_callbacks(lua_State* L);

}  // namespace skv::lua
