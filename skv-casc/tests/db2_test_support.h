#pragma once
// The DB2 writer's names where the tests use them, and the byte helpers the
// tests build records with.

#include <cstdint>
#include <initializer_list>

#include "skv/casc/db2_writer.h"

namespace skv::test {

using skv::Db2FileSpec;
using skv::Db2SectionSpec;
using skv::Db2StorageSpec;
using skv::write_db2;

inline void put_u16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put_u32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void set_u32(Bytes& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline Bytes u32_record(std::initializer_list<std::uint32_t> values) {
    Bytes out;
    for (std::uint32_t v : values) put_u32(out, v);
    return out;
}

}  // namespace skv::test
