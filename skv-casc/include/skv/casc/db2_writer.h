#pragma once
// Writes DB2 files (WDC3, WDC4, WDC5): the header, section headers, field
// storage, pallet and common blocks, then each section's records, strings,
// ID list, copy table, offset map and relationship data where the reader
// expects them. The tests and the install builder make their tables with
// it; the program itself never writes DB2.

#include <cstdint>
#include <utility>
#include <vector>

#include "skv/casc/bytes.h"

namespace skv {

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

Bytes write_db2(const Db2FileSpec& spec);

}  // namespace skv
