#include "vm/lua_random.h"

#include <lua5.1/lua.hpp>

#include <cmath>
#include <new>

// Written as Lua's own library is, not through the host-function
// trampolines: nothing here has a destructor, so an argument error may jump
// over it.

namespace skv::lua {

namespace {

// glibc's RAND_MAX, which Lua's arithmetic divides by.
constexpr std::int32_t kRandMax = 2147483647;

RandGenerator& generator_of(lua_State* L) {
    return *static_cast<RandGenerator*>(lua_touserdata(L, lua_upvalueindex(1)));
}

// Lua 5.1.5's math_random, over the state's generator.
int draw_random(lua_State* L) {
    // The % keeps r below 1 (rand() may answer RAND_MAX itself).
    const lua_Number r = static_cast<lua_Number>(generator_of(L).next() % kRandMax) / static_cast<lua_Number>(kRandMax);
    switch (lua_gettop(L)) {
        case 0:
            lua_pushnumber(L, r);
            break;
        case 1: {
            const int upper = luaL_checkint(L, 1);
            luaL_argcheck(L, 1 <= upper, 1, "interval is empty");
            lua_pushnumber(L, std::floor(r * upper) + 1);
            break;
        }
        case 2: {
            const int lower = luaL_checkint(L, 1);
            const int upper = luaL_checkint(L, 2);
            luaL_argcheck(L, lower <= upper, 2, "interval is empty");
            // Lua computes the interval's size in int, which wraps on x86-64
            // for an interval wider than int holds; spelled out here, so it
            // wraps the same on every compiler.
            const auto size = static_cast<int>(static_cast<unsigned>(upper) - static_cast<unsigned>(lower) + 1u);
            lua_pushnumber(L, std::floor(r * size) + lower);
            break;
        }
        default:
            return luaL_error(L, "wrong number of arguments");
    }
    return 1;
}

// Lua 5.1.5's math_randomseed: srand((unsigned) the number as an int).
int seed_random(lua_State* L) {
    generator_of(L).seed(static_cast<std::uint32_t>(luaL_checkint(L, 1)));
    return 0;
}

}  // namespace

void RandGenerator::seed(std::uint32_t seed) {
    if (seed == 0) seed = 1;
    // glibc's srandom_r: the words of a linear generator (16807 * x mod
    // 2^31 - 1, by Schrage's method so that nothing overflows), from the
    // seed read as a signed word.
    std::int32_t word = static_cast<std::int32_t>(seed);
    words_[0] = word;
    for (int i = 1; i < kDegree; ++i) {
        const std::int64_t high = word / 127773;
        const std::int64_t low = word % 127773;
        std::int64_t next = 16807 * low - 2836 * high;
        if (next < 0) next += 2147483647;
        word = static_cast<std::int32_t>(next);
        words_[i] = word;
    }
    front_ = kSeparation;
    rear_ = 0;
    // glibc throws away the first ten rounds of the table.
    for (int i = 0; i < kDegree * 10; ++i) next();
}

std::int32_t RandGenerator::next() {
    const std::uint32_t sum =
        static_cast<std::uint32_t>(words_[front_]) + static_cast<std::uint32_t>(words_[rear_]);
    words_[front_] = static_cast<std::int32_t>(sum);
    // The lowest bit is the least random: glibc drops it.
    const auto result = static_cast<std::int32_t>(sum >> 1);
    if (++front_ >= kDegree) {
        front_ = 0;
        ++rear_;
    } else if (++rear_ >= kDegree) {
        rear_ = 0;
    }
    return result;
}

void install_random_functions(lua_State* L) {
    lua_getfield(L, LUA_GLOBALSINDEX, "math");
    if (lua_istable(L, -1)) {
        // A full userdata holds the generator: the collector frees it with
        // the last of the two functions, and it needs no finaliser.
        new (lua_newuserdata(L, sizeof(RandGenerator))) RandGenerator();
        lua_pushvalue(L, -1);
        lua_pushcclosure(L, draw_random, 1);
        lua_setfield(L, -3, "random");
        lua_pushcclosure(L, seed_random, 1);
        lua_setfield(L, -2, "randomseed");
    }
    lua_pop(L, 1);
}

}  // namespace skv::lua
