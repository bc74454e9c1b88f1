#include "skv/lua/callbacks/bit_word_callbacks.h"

#include <lua5.1/lua.hpp>

#include <cmath>
#include <cstdint>

namespace skv::lua {

namespace {

constexpr double kTwo32 = 4294967296.0;

// Lua's own modulo, which the library's words are made with.
double lua_modulo(double a, double b) { return a - std::floor(a / b) * b; }

// A whole number in [0, 2^32), or NaN for NaN and the infinities.
double word_at(lua_State* L, int index) { return lua_modulo(std::floor(lua_tonumber(L, index)), kTwo32); }

enum class Fold { Both, Either, Differ };

bool bit_kept(Fold fold, double x, double y) {
    switch (fold) {
        case Fold::Both:
            return x == 1 && y == 1;
        case Fold::Either:
            return x == 1 || y == 1;
        case Fold::Differ:
            return x != y;
    }
    return false;
}

// Two words folded a bit at a time, lowest first, as the library always
// did: a NaN word (an infinite or NaN argument) has no bit that is 1 and
// differs from every bit, so it must take this road.
double combine_bitwise(double a, double b, Fold fold) {
    double result = 0, place = 1;
    for (int bit = 0; bit < 32; ++bit) {
        if (a == 0 && b == 0) break;
        const double x = lua_modulo(a, 2), y = lua_modulo(b, 2);
        if (bit_kept(fold, x, y)) result = result + place;
        a = (a - x) / 2;
        b = (b - y) / 2;
        place = place * 2;
    }
    return result;
}

double combine(double a, double b, Fold fold) {
    if (std::isnan(a) || std::isnan(b)) return combine_bitwise(a, b, fold);
    const auto x = static_cast<std::uint32_t>(a), y = static_cast<std::uint32_t>(b);
    switch (fold) {
        case Fold::Both:
            return x & y;
        case Fold::Either:
            return x | y;
        case Fold::Differ:
            return x ^ y;
    }
    return 0;
}

// A plain C function rather than a host trampoline: it makes no C++ object
// and no call that can raise.
template <Fold fold>
int fold_words(lua_State* L) {
    const int count = lua_gettop(L);
    double result = word_at(L, 1);
    for (int index = 2; index <= count; ++index) result = combine(result, word_at(L, index), fold);
    lua_pushnumber(L, result);
    return 1;
}

}  // namespace

void register_bit_word_callbacks(lua_State* L) {
    lua_pushcfunction(L, fold_words<Fold::Both>);
    lua_setglobal(L, "__host_bit_band");
    lua_pushcfunction(L, fold_words<Fold::Either>);
    lua_setglobal(L, "__host_bit_bor");
    lua_pushcfunction(L, fold_words<Fold::Differ>);
    lua_setglobal(L, "__host_bit_bxor");
}

}  // namespace skv::lua
