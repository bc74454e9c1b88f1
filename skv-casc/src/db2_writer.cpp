/*
 * Serialises a table spec into one WDC byte buffer, front to back: file header, section headers,
 * field data, pallet and common bytes, then the body of each section. Section headers precede the
 * bodies they describe, so their space is reserved as zeros and patched once each body has been
 * written. The put helpers append little-endian values and the set helper overwrites bytes already
 * there. Bit 0x1 of the flags selects sparse sections, which changes both the body and the header
 * values.
 */
#include "skv/casc/db2_writer.h"

namespace skv {

namespace {

void db2_writer_put_u16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void db2_writer_put_u32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Overwrites four bytes in place and never grows the buffer, so at + 4 must not exceed out.size().
void db2_writer_set_u32(Bytes& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

Bytes write_db2(const Db2FileSpec& spec) {
    const bool sparse = spec.flags & 0x1;
    // The format is the character that ends the magic, such as '3' or '5', not a number; the later
    // comparisons rely on that.
    Bytes out = {'W', 'D', 'C', static_cast<std::uint8_t>(spec.format)};
    if (spec.format == '5') {
        // Format '5' carries 132 extra bytes here, a version number and 128 zero bytes, so its
        // section headers start at byte 204 instead of 72.
        db2_writer_put_u32(out, 5);
        out.resize(out.size() + 128, 0);
    }
    std::uint32_t total_records = 0;
    for (const auto& s : spec.sections) total_records += static_cast<std::uint32_t>(s.records.size());
    db2_writer_put_u32(out, total_records);
    db2_writer_put_u32(out, static_cast<std::uint32_t>(spec.fields.size()));
    db2_writer_put_u32(out, spec.record_size);
    db2_writer_put_u32(out, 0);  // string table size
    db2_writer_put_u32(out, 0xABCD);  // table hash
    db2_writer_put_u32(out, spec.layout_hash);
    db2_writer_put_u32(out, 0);
    db2_writer_put_u32(out, 0);
    db2_writer_put_u32(out, 0);
    db2_writer_put_u16(out, spec.flags);
    db2_writer_put_u16(out, spec.id_field_index);
    db2_writer_put_u32(out, static_cast<std::uint32_t>(spec.fields.size()));
    db2_writer_put_u32(out, 0);
    db2_writer_put_u32(out, 0);
    // Each field takes 24 bytes in the loop below: two 16-bit and five 32-bit values. Three fields
    // give 72; a change to that loop must change this factor too.
    db2_writer_put_u32(out, static_cast<std::uint32_t>(spec.fields.size() * 24));
    db2_writer_put_u32(out, static_cast<std::uint32_t>(spec.common.size()));
    db2_writer_put_u32(out, static_cast<std::uint32_t>(spec.pallet.size()));
    db2_writer_put_u32(out, static_cast<std::uint32_t>(spec.sections.size()));
    // Remembered so that the header of section i can be found at section_headers + i * 40 after
    // the bodies have been appended.
    const std::size_t section_headers = out.size();
    out.resize(out.size() + spec.sections.size() * 40, 0);
    for (std::size_t i = 0; i < spec.fields.size(); ++i) db2_writer_put_u32(out, 0);
    for (const auto& f : spec.fields) {
        db2_writer_put_u16(out, f.bit_offset);
        db2_writer_put_u16(out, f.size_bits);
        db2_writer_put_u32(out, f.additional_size);
        db2_writer_put_u32(out, f.type);
        db2_writer_put_u32(out, f.a);
        db2_writer_put_u32(out, f.b);
        db2_writer_put_u32(out, f.c);
    }
    out.insert(out.end(), spec.pallet.begin(), spec.pallet.end());
    out.insert(out.end(), spec.common.begin(), spec.common.end());

    for (std::size_t si = 0; si < spec.sections.size(); ++si) {
        const auto& s = spec.sections[si];
        const std::size_t header = section_headers + si * 40;
        // Offsets count from the start of the whole file, not from the section.
        const auto offset = static_cast<std::uint32_t>(out.size());
        std::vector<std::pair<std::uint32_t, std::uint16_t>> offset_map;
        for (const Bytes& record : s.records) {
            // The position must be taken before the record is appended. The size is stored in 16
            // bits, so a sparse record has to stay below 65,536 bytes.
            if (sparse) offset_map.emplace_back(static_cast<std::uint32_t>(out.size()), static_cast<std::uint16_t>(record.size()));
            out.insert(out.end(), record.begin(), record.end());
        }
        // Marks the end of the record data, so it must be read before the ids are appended.
        const auto sparse_end = static_cast<std::uint32_t>(out.size());
        if (!sparse) out.insert(out.end(), s.strings.begin(), s.strings.end());
        for (std::uint32_t id : s.ids) db2_writer_put_u32(out, id);
        for (const auto& [n, src] : s.copies) {
            db2_writer_put_u32(out, n);
            db2_writer_put_u32(out, src);
        }
        for (const auto& [o, size] : offset_map) {
            db2_writer_put_u32(out, o);
            db2_writer_put_u16(out, size);
        }
        // The offset map ids come before the relations only when flag 0x2 is set and the format is
        // not '3'; otherwise they follow them.
        const bool ids_first = (spec.flags & 0x2) && spec.format != '3';
        if (ids_first)
            for (std::uint32_t id : s.offset_map_ids) db2_writer_put_u32(out, id);
        std::uint32_t relationship_size = 0;
        if (!s.relations.empty()) {
            // Three 32-bit values lead the block and each relation adds 8 bytes, so 3 relations
            // give 36. With no relations the block is left out and its size stays 0.
            relationship_size = static_cast<std::uint32_t>(12 + s.relations.size() * 8);
            db2_writer_put_u32(out, static_cast<std::uint32_t>(s.relations.size()));
            db2_writer_put_u32(out, 0);
            db2_writer_put_u32(out, 0);
            for (const auto& [foreign, index] : s.relations) {
                db2_writer_put_u32(out, foreign);
                db2_writer_put_u32(out, index);
            }
        }
        if (!ids_first)
            for (std::uint32_t id : s.offset_map_ids) db2_writer_put_u32(out, id);

        // The 64-bit key hash is split over two loops, low half first, because the set helper
        // takes only 32 bits.
        for (int i = 0; i < 4; ++i) out[header + i] = static_cast<std::uint8_t>(s.tact_key_hash >> (8 * i));
        for (int i = 0; i < 4; ++i) out[header + 4 + i] = static_cast<std::uint8_t>(s.tact_key_hash >> (32 + 8 * i));
        db2_writer_set_u32(out, header + 8, offset);
        db2_writer_set_u32(out, header + 12, static_cast<std::uint32_t>(s.records.size()));
        db2_writer_set_u32(out, header + 16, sparse ? 0 : static_cast<std::uint32_t>(s.strings.size()));
        db2_writer_set_u32(out, header + 20, sparse ? sparse_end : 0);
        // This is a size in bytes, while the record, offset map and copy values in this header
        // count entries.
        db2_writer_set_u32(out, header + 24, static_cast<std::uint32_t>(s.ids.size() * 4));
        db2_writer_set_u32(out, header + 28, relationship_size);
        db2_writer_set_u32(out, header + 32, static_cast<std::uint32_t>(offset_map.size()));
        db2_writer_set_u32(out, header + 36, static_cast<std::uint32_t>(s.copies.size()));
    }
    return out;
}

}  // namespace skv
