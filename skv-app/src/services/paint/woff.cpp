/*
 * Converts a WOFF font held in memory into a plain sfnt font. A first pass over the table
 * directory checks each table's bounds and adds up the output size, so the buffer is allocated
 * once and only after the size limit holds. A second pass writes the sfnt directory and copies or
 * inflates each table into place. Either the whole font is returned or an error message.
 */
#include "paint/woff.h"

#include <algorithm>

#include <zlib.h>

namespace skv {

namespace {

constexpr std::size_t kHeaderSize = 44;
constexpr std::size_t kDirectoryEntrySize = 20;
constexpr std::uint64_t kMaxUnpackedSize = 64u << 20;

// Reads big-endian, as both formats store their numbers. There is no bounds check, so the caller
// must ensure four bytes exist at this offset.
std::uint32_t read_u32(std::span<const unsigned char> bytes, std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}

std::uint16_t read_u16(std::span<const unsigned char> bytes, std::size_t at) {
    return static_cast<std::uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}

void put_u32(std::vector<unsigned char>& out, std::size_t at, std::uint32_t value) {
    out[at] = static_cast<unsigned char>(value >> 24);
    out[at + 1] = static_cast<unsigned char>(value >> 16);
    out[at + 2] = static_cast<unsigned char>(value >> 8);
    out[at + 3] = static_cast<unsigned char>(value);
}

void put_u16(std::vector<unsigned char>& out, std::size_t at, std::uint16_t value) {
    out[at] = static_cast<unsigned char>(value >> 8);
    out[at + 1] = static_cast<unsigned char>(value);
}

struct TableEntry {
    std::uint32_t tag, offset, packed_length, length, checksum;
};

}  // namespace

bool is_woff(std::span<const unsigned char> bytes) {
    return bytes.size() >= 4 && bytes[0] == 'w' && bytes[1] == 'O' && bytes[2] == 'F' && bytes[3] == 'F';
}

Result<std::vector<unsigned char>, std::string> woff_to_sfnt(std::span<const unsigned char> bytes) {
    if (!is_woff(bytes) || bytes.size() < kHeaderSize) return unexpected(std::string("The font isn't a WOFF file."));
    const std::uint32_t flavor = read_u32(bytes, 4);
    const std::uint16_t table_count = read_u16(bytes, 12);
    // The directory has to fit before any entry is read: 10 tables need 44 + 10 * 20 = 244 bytes.
    if (table_count == 0 || kHeaderSize + std::size_t{table_count} * kDirectoryEntrySize > bytes.size()) {
        return unexpected(std::string("The WOFF file's table directory doesn't fit in the file."));
    }

    std::vector<TableEntry> tables(table_count);
    // Starts with the sfnt header of 12 bytes and a 16-byte record per table. The total is 64-bit
    // so that large stated lengths cannot wrap it.
    std::uint64_t unpacked = 12 + std::uint64_t{table_count} * 16;
    for (std::size_t i = 0; i < table_count; ++i) {
        const std::size_t at = kHeaderSize + i * kDirectoryEntrySize;
        TableEntry& t = tables[i];
        t = {read_u32(bytes, at), read_u32(bytes, at + 4), read_u32(bytes, at + 8), read_u32(bytes, at + 12),
             read_u32(bytes, at + 16)};
        // Widening to 64 bits keeps offset plus length from wrapping past the check. A packed
        // table may not be longer than its unpacked form.
        if (std::uint64_t{t.offset} + t.packed_length > bytes.size() || t.packed_length > t.length) {
            return unexpected(std::string("A WOFF table lies outside the file."));
        }
        // Each table takes up a multiple of four bytes, so a length of 13 reserves 16. The padding
        // stays zero from the buffer's initial fill.
        unpacked += (std::uint64_t{t.length} + 3) & ~std::uint64_t{3};
        if (unpacked > kMaxUnpackedSize) return unexpected(std::string("The WOFF file unpacks to more than 64 MiB."));
    }

    std::vector<unsigned char> out(static_cast<std::size_t>(unpacked), 0);
    put_u32(out, 0, flavor);
    put_u16(out, 4, table_count);
    // Finds the largest power of two not above the table count, for the header's binary search
    // fields. Ten tables give power 8 and log2 3, so the fields hold 128, 3 and 160 - 128 = 32.
    std::uint16_t power = 1, log2 = 0;
    while (power * 2 <= table_count) {
        power = static_cast<std::uint16_t>(power * 2);
        ++log2;
    }
    put_u16(out, 6, static_cast<std::uint16_t>(power * 16));
    put_u16(out, 8, log2);
    put_u16(out, 10, static_cast<std::uint16_t>(table_count * 16 - power * 16));

    std::size_t data_at = 12 + std::size_t{table_count} * 16;
    for (std::size_t i = 0; i < table_count; ++i) {
        const TableEntry& t = tables[i];
        const std::size_t record = 12 + i * 16;
        put_u32(out, record, t.tag);
        put_u32(out, record + 4, t.checksum);
        put_u32(out, record + 8, static_cast<std::uint32_t>(data_at));
        put_u32(out, record + 12, t.length);
        // Equal lengths mark a table that is stored without compression.
        if (t.packed_length == t.length) {
            std::copy_n(bytes.begin() + t.offset, t.length, out.begin() + static_cast<std::ptrdiff_t>(data_at));
        } else {
            // Passed in as the room available and returned as the bytes written, so zlib cannot
            // write past this table. A shorter result is rejected below as well.
            uLongf length = t.length;
            const int status = uncompress(out.data() + data_at, &length, bytes.data() + t.offset, t.packed_length);
            if (status != Z_OK || length != t.length) {
                return unexpected(std::string("A WOFF table doesn't inflate to its stated size."));
            }
        }
        // Must round exactly as the first pass did, or tables would run past the space reserved
        // for them.
        data_at += (std::size_t{t.length} + 3) & ~std::size_t{3};
    }
    return out;
}

}  // namespace skv
