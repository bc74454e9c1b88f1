#pragma once
// Writes small DB2 files (WDC3, WDC4, WDC5) for the tests and the benchmark:
// the header, section headers, field storage, pallet and common blocks, then
// each section's records, strings, ID list, copy table, offset map and
// relationship data where the reader expects them.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "skv/casc/bytes.h"

namespace skv::test {

struct Db2StorageSpec {
    std::uint16_t bit_offset = 0;
    std::uint16_t size_bits = 32;
    std::uint32_t additional_size = 0;
    std::uint32_t type = 0;
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::uint32_t c = 0;
};

struct Db2SectionSpec {
    std::uint64_t tact_key_hash = 0;
    std::vector<Bytes> records;  // normal: record_size bytes each; sparse: any size
    Bytes strings;
    std::vector<std::uint32_t> ids;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> copies;  // new ID, source ID
    std::vector<std::uint32_t> offset_map_ids;                   // sparse
    std::vector<std::pair<std::uint32_t, std::uint32_t>> relations;  // foreign ID, record index
};

struct Db2FileSpec {
    char format = '4';
    std::uint32_t record_size = 4;
    std::uint32_t layout_hash = 0x12345678;
    std::uint16_t flags = 0;
    std::uint16_t id_field_index = 0;
    std::vector<Db2StorageSpec> fields;
    Bytes pallet;
    Bytes common;
    std::vector<Db2SectionSpec> sections;
};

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

inline Bytes write_db2(const Db2FileSpec& spec) {
    const bool sparse = spec.flags & 0x1;
    Bytes out = {'W', 'D', 'C', static_cast<std::uint8_t>(spec.format)};
    if (spec.format == '5') {
        put_u32(out, 5);
        out.resize(out.size() + 128, 0);
    }
    std::uint32_t total_records = 0;
    for (const auto& s : spec.sections) total_records += static_cast<std::uint32_t>(s.records.size());
    put_u32(out, total_records);
    put_u32(out, static_cast<std::uint32_t>(spec.fields.size()));
    put_u32(out, spec.record_size);
    put_u32(out, 0);  // string table size
    put_u32(out, 0xABCD);  // table hash
    put_u32(out, spec.layout_hash);
    put_u32(out, 0);
    put_u32(out, 0);
    put_u32(out, 0);
    put_u16(out, spec.flags);
    put_u16(out, spec.id_field_index);
    put_u32(out, static_cast<std::uint32_t>(spec.fields.size()));
    put_u32(out, 0);
    put_u32(out, 0);
    put_u32(out, static_cast<std::uint32_t>(spec.fields.size() * 24));
    put_u32(out, static_cast<std::uint32_t>(spec.common.size()));
    put_u32(out, static_cast<std::uint32_t>(spec.pallet.size()));
    put_u32(out, static_cast<std::uint32_t>(spec.sections.size()));
    const std::size_t section_headers = out.size();
    out.resize(out.size() + spec.sections.size() * 40, 0);
    for (std::size_t i = 0; i < spec.fields.size(); ++i) put_u32(out, 0);
    for (const auto& f : spec.fields) {
        put_u16(out, f.bit_offset);
        put_u16(out, f.size_bits);
        put_u32(out, f.additional_size);
        put_u32(out, f.type);
        put_u32(out, f.a);
        put_u32(out, f.b);
        put_u32(out, f.c);
    }
    out.insert(out.end(), spec.pallet.begin(), spec.pallet.end());
    out.insert(out.end(), spec.common.begin(), spec.common.end());

    for (std::size_t si = 0; si < spec.sections.size(); ++si) {
        const auto& s = spec.sections[si];
        const std::size_t header = section_headers + si * 40;
        const auto offset = static_cast<std::uint32_t>(out.size());
        std::vector<std::pair<std::uint32_t, std::uint16_t>> offset_map;
        for (const Bytes& record : s.records) {
            if (sparse) offset_map.emplace_back(static_cast<std::uint32_t>(out.size()), static_cast<std::uint16_t>(record.size()));
            out.insert(out.end(), record.begin(), record.end());
        }
        const auto sparse_end = static_cast<std::uint32_t>(out.size());
        if (!sparse) out.insert(out.end(), s.strings.begin(), s.strings.end());
        for (std::uint32_t id : s.ids) put_u32(out, id);
        for (const auto& [n, src] : s.copies) {
            put_u32(out, n);
            put_u32(out, src);
        }
        for (const auto& [o, size] : offset_map) {
            put_u32(out, o);
            put_u16(out, size);
        }
        const bool ids_first = (spec.flags & 0x2) && spec.format != '3';
        if (ids_first)
            for (std::uint32_t id : s.offset_map_ids) put_u32(out, id);
        std::uint32_t relationship_size = 0;
        if (!s.relations.empty()) {
            relationship_size = static_cast<std::uint32_t>(12 + s.relations.size() * 8);
            put_u32(out, static_cast<std::uint32_t>(s.relations.size()));
            put_u32(out, 0);
            put_u32(out, 0);
            for (const auto& [foreign, index] : s.relations) {
                put_u32(out, foreign);
                put_u32(out, index);
            }
        }
        if (!ids_first)
            for (std::uint32_t id : s.offset_map_ids) put_u32(out, id);

        for (int i = 0; i < 4; ++i) out[header + i] = static_cast<std::uint8_t>(s.tact_key_hash >> (8 * i));
        for (int i = 0; i < 4; ++i) out[header + 4 + i] = static_cast<std::uint8_t>(s.tact_key_hash >> (32 + 8 * i));
        set_u32(out, header + 8, offset);
        set_u32(out, header + 12, static_cast<std::uint32_t>(s.records.size()));
        set_u32(out, header + 16, sparse ? 0 : static_cast<std::uint32_t>(s.strings.size()));
        set_u32(out, header + 20, sparse ? sparse_end : 0);
        set_u32(out, header + 24, static_cast<std::uint32_t>(s.ids.size() * 4));
        set_u32(out, header + 28, relationship_size);
        set_u32(out, header + 32, static_cast<std::uint32_t>(offset_map.size()));
        set_u32(out, header + 36, static_cast<std::uint32_t>(s.copies.size()));
    }
    return out;
}

inline Bytes u32_record(std::initializer_list<std::uint32_t> values) {
    Bytes out;
    for (std::uint32_t v : values) put_u32(out, v);
    return out;
}

}  // namespace skv::test
