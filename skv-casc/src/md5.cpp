/*
 * Computes the MD5 digest of a byte view in one call: whole 64-byte blocks are hashed in place,
 * then the remainder is padded in a local buffer and hashed, with the four state words carried
 * from block to block.
 */
#include "skv/casc/md5.h"

#include <array>
#include <cmath>
#include <cstring>

namespace skv {

namespace {

constexpr std::array<int, 64> kShift = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                        5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                        4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                        6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// The sine-derived constants, floor(|sin(i + 1)| * 2^32); doubles give them
// exactly.
const std::array<std::uint32_t, 64>& sine_table() {
    static const std::array<std::uint32_t, 64> table = [] {
        std::array<std::uint32_t, 64> t{};
        for (int i = 0; i < 64; ++i)
            t[i] = static_cast<std::uint32_t>(std::floor(std::fabs(std::sin(double(i + 1))) * 4294967296.0));
        return t;
    }();
    return table;
}

// k must lie between 1 and 31, as a shift by 32 is undefined; kShift stays within 4 to 23.
constexpr std::uint32_t rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

void md5_block(std::array<std::uint32_t, 4>& state, const std::uint8_t* block) {
    const auto& k = sine_table();
    std::uint32_t m[16];
    // Words are assembled byte by byte as little-endian, so the host's byte order and the block's
    // alignment don't matter.
    for (int i = 0; i < 16; ++i)
        m[i] = std::uint32_t(block[i * 4]) | std::uint32_t(block[i * 4 + 1]) << 8 |
               std::uint32_t(block[i * 4 + 2]) << 16 | std::uint32_t(block[i * 4 + 3]) << 24;
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        std::uint32_t f;
        int g;
        if (i < 16) { f = (b & c) | (~b & d); g = i; }
        else if (i < 32) { f = (d & b) | (~d & c); g = (5 * i + 1) % 16; }
        else if (i < 48) { f = b ^ c ^ d; g = (3 * i + 5) % 16; }
        else { f = c ^ (b | ~d); g = (7 * i) % 16; }
        f += a + k[i] + m[g];
        a = d;
        d = c;
        c = b;
        b += rotl(f, kShift[i]);
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

}  // namespace

Key16 md5(ByteView bytes) {
    std::array<std::uint32_t, 4> state = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
    const std::size_t full = bytes.size() / 64;
    for (std::size_t i = 0; i < full; ++i) md5_block(state, bytes.data() + i * 64);

    std::uint8_t tail[128] = {};
    const std::size_t rest = bytes.size() - full * 64;
    // An empty view may have a null pointer, which memcpy must not get.
    if (rest > 0) std::memcpy(tail, bytes.data() + full * 64, rest);
    tail[rest] = 0x80;
    // The 0x80 byte and the 8-byte length must fit after the rest: 55 + 1 + 8 fills 64 exactly,
    // while 56 needs a second block.
    const std::size_t tail_size = rest < 56 ? 64 : 128;
    const std::uint64_t bit_length = std::uint64_t(bytes.size()) * 8;
    for (int i = 0; i < 8; ++i) tail[tail_size - 8 + i] = std::uint8_t(bit_length >> (8 * i));
    md5_block(state, tail);
    if (tail_size == 128) md5_block(state, tail + 64);

    Key16 digest;
    // The digest takes each state word lowest byte first.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) digest[i * 4 + j] = std::uint8_t(state[i] >> (8 * j));
    return digest;
}

}  // namespace skv
