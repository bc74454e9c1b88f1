#pragma once
// math.random and math.randomseed as Lua 5.1.5 gives them on 64-bit Linux,
// on every build. Lua's own draw from the C runtime's rand(): glibc's is an
// additive feedback generator with 2^31 values, Windows' a linear one with
// 32,768 (every math.random() a multiple of 1/32767, and another sequence
// for each seed), so a seeded test passed on one build and failed on the
// other. This is glibc's generator (the one srand and rand use, TYPE_3)
// written out, with Lua's own arithmetic over it, so a seed gives the
// sequence the Linux build always gave.
//
// Each Lua state has a generator of its own, seeded as glibc's starts (as if
// by srand(1)), where Lua's shares the process's: a state's draws never
// depend on what another state, or a reload before it, drew.

#include <array>
#include <cstdint>

struct lua_State;

namespace skv::lua {

// glibc's random_r state for rand(): 31 words and its two places in them.
class RandGenerator {
public:
    RandGenerator() { seed(1); }

    // srand(seed): 0 is taken as 1, as glibc takes it.
    void seed(std::uint32_t seed);

    // rand(): the next number from 0 to 2^31 - 1.
    std::int32_t next();

private:
    static constexpr int kDegree = 31;
    static constexpr int kSeparation = 3;
    std::array<std::int32_t, kDegree> words_{};
    int front_ = kSeparation;
    int rear_ = 0;
};

// Puts math.random and math.randomseed over this state's own generator.
// Call before any Lua code captures the originals (the bootstrap's random
// and fastrandom are math.random).
void install_random_functions(lua_State* L);

}  // namespace skv::lua
