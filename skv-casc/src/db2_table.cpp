#include "skv/casc/db2_table.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "byte_order.h"
#include "skv/casc/casc_reader.h"
#include "skv/core/unicode_text.h"

namespace skv {

namespace {

using byte_order::le32;

constexpr std::size_t kHeaderSize = 68;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kFieldStorageInfoSize = 24;

CascError truncated_at(std::uint64_t offset) { return CascError::bad_db2_file(fmt::format("truncated at {}", offset)); }

struct SectionHeader {
    std::uint64_t tact_key_hash = 0;
    std::uint32_t file_offset = 0;
    std::uint32_t record_count = 0;
    std::uint32_t string_table_size = 0;
    std::uint32_t sparse_end = 0;
    std::uint32_t id_list_size = 0;
    std::uint32_t relationship_size = 0;
    std::uint32_t offset_map_count = 0;
    std::uint32_t copy_table_count = 0;
};

struct FieldStorage {
    std::uint16_t bit_offset = 0;
    std::uint16_t size_bits = 0;
    std::uint32_t additional_size = 0;
    std::uint32_t type = 0;
    std::uint32_t compression_a = 0;
    std::uint32_t compression_c = 0;
    std::uint64_t data_start = 0;  // in the pallet or common block
};

struct OffsetMapEntry {
    std::uint32_t offset = 0;
    std::uint16_t size = 0;
};

// Where each requested column comes from.
struct ColumnSource {
    const DbdField* field = nullptr;
    std::optional<std::size_t> inline_index;
};

// Everything the record decoders read, fixed once the file's blocks are known.
struct Db2Context {
    ByteView file;
    const Db2Header* header = nullptr;
    std::vector<FieldStorage> storage;
    std::vector<const DbdField*> inline_fields;
    std::uint64_t pallet_start = 0;
    std::uint64_t pallet_size = 0;
    std::vector<std::unordered_map<std::uint32_t, std::uint32_t>> common;  // per inline field
    std::string strings;  // the joined string tables of normal records
    // Whether `strings` is UTF-8 text throughout: then a text that starts on
    // a character is taken as it is, without checking it again for each of
    // the cells that may point into it.
    bool strings_valid = false;
    // The texts already made, by their start in `strings`: damaged files and
    // real ones alike point many cells at one text, which is then repaired
    // once and copied for the others.
    mutable std::unordered_map<std::uint64_t, std::string> texts_at;
    std::uint64_t total_records = 0;
};

// Checks that count values of `width` bytes fit from `offset` before room
// is taken for them; the error names the first value that does not fit.
Result<void, CascError> require_values(ByteView file, std::uint64_t offset, std::uint64_t count, std::uint64_t width) {
    if (count == 0) return {};
    if (offset > file.size()) return unexpected(truncated_at(offset));
    const std::uint64_t fitting = (file.size() - offset) / width;
    if (fitting < count) return unexpected(truncated_at(offset + fitting * width));
    return {};
}

Result<std::vector<std::uint32_t>, CascError> read_u32_values(ByteView file, std::uint64_t offset,
                                                              std::uint64_t count) {
    SKV_TRY(require_values(file, offset, count, 4));
    std::vector<std::uint32_t> values(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = le32(file.data() + offset + i * 4);
    return values;
}

// Up to 64 bits, little-endian, from a bit offset; bytes past the record's
// end read as zero.
std::uint64_t read_bits(ByteView record, std::uint64_t bit_offset, std::uint32_t bit_count) {
    bit_count = std::min<std::uint32_t>(bit_count, 64);
    if (bit_count == 0) return 0;
    std::uint64_t value = 0;
    std::uint64_t byte = bit_offset / 8;
    const std::uint32_t shift = static_cast<std::uint32_t>(bit_offset % 8);
    // Nine bytes cover any 64 bits that start inside a byte.
    unsigned __int128 window = 0;
    for (std::uint32_t i = 0; i < 9; ++i, ++byte) {
        const std::uint8_t b = byte < record.size() ? record[static_cast<std::size_t>(byte)] : 0;
        window |= static_cast<unsigned __int128>(b) << (8 * i);
    }
    value = static_cast<std::uint64_t>(window >> shift);
    if (bit_count < 64) value &= (std::uint64_t{1} << bit_count) - 1;
    return value;
}

std::int64_t sign_extend(std::uint64_t value, std::uint32_t bits) {
    if (bits == 0 || bits >= 64) return static_cast<std::int64_t>(value);
    const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
    value &= mask;
    if (value & (std::uint64_t{1} << (bits - 1))) value |= ~mask;
    return static_cast<std::int64_t>(value);
}

float float_of(std::uint64_t raw) {
    const auto bits = static_cast<std::uint32_t>(raw);
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::uint32_t element_width(const DbdField& field) {
    return field.type == DbdColumnType::Int && field.size_bits != 0 ? field.size_bits : 32;
}

Db2Value cell_of(const DbdField& field, std::vector<Db2Value>&& elements) {
    if (field.array_length <= 1) return elements.empty() ? Db2Value{std::int64_t{0}} : std::move(elements.front());
    if (!elements.empty() && std::holds_alternative<float>(elements.front())) {
        std::vector<float> list;
        list.reserve(elements.size());
        for (const Db2Value& e : elements) list.push_back(std::holds_alternative<float>(e) ? std::get<float>(e) : 0.0f);
        return list;
    }
    if (!elements.empty() && std::holds_alternative<std::string>(elements.front())) {
        std::vector<std::string> list;
        list.reserve(elements.size());
        for (Db2Value& e : elements)
            list.push_back(std::holds_alternative<std::string>(e) ? std::move(std::get<std::string>(e)) : std::string());
        return list;
    }
    std::vector<std::int64_t> list;
    list.reserve(elements.size());
    for (const Db2Value& e : elements)
        list.push_back(std::holds_alternative<std::int64_t>(e) ? std::get<std::int64_t>(e) : 0);
    return list;
}

// The text a string field's offset points at. The offset counts from the
// field's own place in the records to the text in the string block that
// follows them, so no sound offset points before the block: such an offset
// is damage and fails the table. One past the block reads as empty text.
Result<std::string, CascError> string_at(const Db2Context& context, std::uint64_t raw, std::uint64_t global_record,
                                         const FieldStorage& storage, std::uint64_t element) {
    if (raw == 0 || context.strings.empty()) return std::string();
    const std::uint64_t record_size = context.header->record_size;
    const __int128 start = static_cast<__int128>(raw) +
                           static_cast<__int128>(global_record * record_size + storage.bit_offset / 8 + element * 4) -
                           static_cast<__int128>(context.total_records) * record_size;
    if (start < 0) {
        return unexpected(CascError::bad_db2_file(
            fmt::format("string offset {} of record {} points before the string block", raw, global_record)));
    }
    if (start >= static_cast<__int128>(context.strings.size())) return std::string();
    const auto at = static_cast<std::uint64_t>(start);
    if (const auto made = context.texts_at.find(at); made != context.texts_at.end()) return made->second;
    const std::string_view block(context.strings);
    std::string_view text = block.substr(static_cast<std::size_t>(at));
    text = text.substr(0, text.find('\0'));
    std::string made =
        context.strings_valid && unicode::is_char_start(text, 0) ? std::string(text) : unicode::utf8_lossy(text);
    context.texts_at.emplace(at, made);
    return made;
}

// One inline field of a normal record. Most fields hold one value, and a
// table has a cell of each for every row: those are decoded without the
// lists that an array field needs.
Result<Db2Value, CascError> decode_inline(const Db2Context& context, std::size_t inline_index, ByteView record,
                                          std::uint32_t record_id, std::uint64_t global_record) {
    const FieldStorage& s = context.storage[inline_index];
    const DbdField& f = *context.inline_fields[inline_index];
    const std::uint32_t width = element_width(f);
    std::uint64_t count = 1;
    std::uint64_t single = 0;
    std::uint64_t pallet_index = 0;
    std::uint64_t pallet_n = 0;
    switch (s.type) {
        case 0: {
            count = std::max<std::uint64_t>(1, s.size_bits / width);
            // Elements that would start past the record's end are not made up:
            // a damaged size cannot multiply the cells of every row.
            const std::uint64_t record_bits = static_cast<std::uint64_t>(record.size()) * 8;
            const std::uint64_t room = record_bits > s.bit_offset ? (record_bits - s.bit_offset + width - 1) / width : 0;
            count = std::max<std::uint64_t>(1, std::min(count, room));
            break;
        }
        case 1:
        case 5: {
            single = read_bits(record, s.bit_offset, s.size_bits);
            if (s.type == 5 || (s.compression_c & 1)) single = static_cast<std::uint64_t>(sign_extend(single, s.size_bits));
            break;
        }
        case 2: {
            const auto& map = context.common[inline_index];
            const auto found = map.find(record_id);
            single = found != map.end() ? found->second : s.compression_a;
            break;
        }
        case 3:
        case 4: {
            pallet_index = read_bits(record, s.bit_offset, s.size_bits);
            pallet_n = s.type == 3 ? 1 : s.compression_c;
            // A pallet array never has more elements than the pallet holds
            // words, nor more than the definition's column has: only those
            // are kept, and a damaged count must not multiply the pallet by
            // the number of rows.
            count = std::min<std::uint64_t>(
                {pallet_n, context.pallet_size / 4 + 1, std::max<std::uint64_t>(1, f.array_length)});
            break;
        }
        default:
            return unexpected(CascError::bad_db2_file(fmt::format("unknown field storage type {}", s.type)));
    }

    const auto element = [&](std::uint64_t i, std::uint64_t value) -> Result<Db2Value, CascError> {
        switch (f.type) {
            case DbdColumnType::Int:
                if (s.type == 0)
                    return Db2Value{f.is_signed && width < 64 ? sign_extend(value, width) : static_cast<std::int64_t>(value)};
                if (s.type == 1 || s.type == 5) return Db2Value{static_cast<std::int64_t>(value)};
                {
                    const std::uint32_t cut = std::min<std::uint32_t>(width, 32);
                    const std::uint64_t low = value & ((std::uint64_t{1} << cut) - 1);
                    return Db2Value{f.is_signed ? sign_extend(low, cut) : static_cast<std::int64_t>(low)};
                }
            case DbdColumnType::Float:
                return Db2Value{float_of(value)};
            case DbdColumnType::String:
            case DbdColumnType::LocString:
                return Db2Value{SKV_TRY(string_at(context, value, global_record, s, i))};
        }
        return Db2Value{std::int64_t{0}};
    };
    const auto value_at = [&](std::uint64_t i) -> std::uint64_t {
        if (s.type == 0) return read_bits(record, s.bit_offset + i * width, width);
        if (s.type != 3 && s.type != 4) return single;
        const unsigned __int128 slot = static_cast<unsigned __int128>(pallet_index) * pallet_n + i;
        const unsigned __int128 position = s.data_start + slot * 4;
        if (position + 4 > context.pallet_size) return 0;
        return le32(context.file.data() + context.pallet_start + static_cast<std::uint64_t>(position));
    };
    if (f.array_length <= 1 && count == 1) return element(0, value_at(0));
    std::vector<Db2Value> elements;
    elements.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) elements.push_back(SKV_TRY(element(i, value_at(i))));
    return cell_of(f, std::move(elements));
}

// The requested columns of a sparse record, whose fields are stored one after
// another in whole bytes.
std::vector<Db2Value> decode_sparse(const Db2Context& context, ByteView record,
                                    const std::vector<std::optional<std::size_t>>& wanted_inline,
                                    std::size_t column_count) {
    std::vector<std::optional<Db2Value>> by_inline(context.inline_fields.size());
    std::vector<bool> wanted(context.inline_fields.size(), false);
    for (const auto& index : wanted_inline) {
        if (index) wanted[*index] = true;
    }
    std::size_t position = 0;
    for (std::size_t f_index = 0; f_index < context.inline_fields.size(); ++f_index) {
        const DbdField& f = *context.inline_fields[f_index];
        std::vector<Db2Value> elements;
        for (std::uint32_t e = 0; e < std::max<std::uint32_t>(1, f.array_length); ++e) {
            switch (f.type) {
                case DbdColumnType::Int: {
                    const std::uint32_t bits = f.size_bits == 0 ? 32 : f.size_bits;
                    const std::size_t bytes = bits / 8;
                    if (wanted[f_index]) {
                        std::uint64_t value = read_bits(record, static_cast<std::uint64_t>(position) * 8,
                                                        static_cast<std::uint32_t>(bytes * 8));
                        if (bits < 64) value &= (std::uint64_t{1} << bits) - 1;
                        elements.emplace_back(f.is_signed && bits < 64 ? sign_extend(value, bits)
                                                                       : static_cast<std::int64_t>(value));
                    }
                    position += bytes;
                    break;
                }
                case DbdColumnType::Float:
                    if (wanted[f_index])
                        elements.emplace_back(float_of(read_bits(record, static_cast<std::uint64_t>(position) * 8, 32)));
                    position += 4;
                    break;
                case DbdColumnType::String:
                case DbdColumnType::LocString: {
                    std::string_view rest;
                    if (position < record.size())
                        rest = std::string_view(reinterpret_cast<const char*>(record.data()) + position,
                                                record.size() - position);
                    const std::size_t end = rest.find('\0');
                    const std::string_view text = rest.substr(0, end);
                    if (wanted[f_index]) elements.emplace_back(unicode::utf8_lossy(text));
                    position += text.size() + 1;
                    break;
                }
            }
        }
        if (wanted[f_index]) by_inline[f_index] = cell_of(f, std::move(elements));
    }
    std::vector<Db2Value> row(column_count);
    for (std::size_t c = 0; c < column_count; ++c) {
        if (wanted_inline[c]) row[c] = *by_inline[*wanted_inline[c]];
    }
    return row;
}

std::uint32_t id_of_cell(const Db2Value& cell) {
    if (const auto* value = std::get_if<std::int64_t>(&cell)) return static_cast<std::uint32_t>(*value);
    if (const auto* list = std::get_if<std::vector<std::int64_t>>(&cell); list && !list->empty())
        return static_cast<std::uint32_t>(list->front());
    return 0;
}

bool has_non_zero_byte(ByteView bytes) {
    return std::any_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b != 0; });
}

}  // namespace

Result<Db2Header, CascError> parse_db2_header(ByteView file) {
    if (file.size() < 4 || file[0] != 'W' || file[1] != 'D' || file[2] != 'C' ||
        (file[3] != '3' && file[3] != '4' && file[3] != '5'))
        return unexpected(CascError::bad_db2_magic());
    Db2Header header;
    header.format = static_cast<std::uint8_t>(file[3] - '0');
    const std::size_t start = header.format == 5 ? 136 : 4;
    header.record_count = SKV_TRY(read_u32_le_at(file, start + 0));
    SKV_TRY(read_u32_le_at(file, start + 4));
    header.record_size = SKV_TRY(read_u32_le_at(file, start + 8));
    SKV_TRY(read_u32_le_at(file, start + 12));
    SKV_TRY(read_u32_le_at(file, start + 16));
    header.layout_hash = SKV_TRY(read_u32_le_at(file, start + 20));
    for (std::size_t offset = 24; offset < 36; offset += 4) SKV_TRY(read_u32_le_at(file, start + offset));
    header.flags = SKV_TRY(read_u16_le_at(file, start + 36));
    header.id_field_index = SKV_TRY(read_u16_le_at(file, start + 38));
    header.total_field_count = SKV_TRY(read_u32_le_at(file, start + 40));
    SKV_TRY(read_u32_le_at(file, start + 44));
    SKV_TRY(read_u32_le_at(file, start + 48));
    header.field_storage_info_size = SKV_TRY(read_u32_le_at(file, start + 52));
    header.common_data_size = SKV_TRY(read_u32_le_at(file, start + 56));
    header.pallet_data_size = SKV_TRY(read_u32_le_at(file, start + 60));
    header.section_count = SKV_TRY(read_u32_le_at(file, start + 64));
    header.end_offset = start + kHeaderSize;
    return header;
}

namespace {

// Room is taken only for headers that the file can hold.
Result<std::vector<SectionHeader>, CascError> read_section_headers(ByteView file, const Db2Header& header) {
    std::vector<SectionHeader> sections;
    sections.reserve(std::min<std::size_t>(header.section_count, file.size() / kSectionHeaderSize));
    std::uint64_t position = header.end_offset;
    for (std::uint32_t s = 0; s < header.section_count; ++s, position += kSectionHeaderSize) {
        if (position > file.size() || file.size() - position < 8)
            return unexpected(CascError::bad_db2_file("truncated section header"));
        SectionHeader section;
        section.tact_key_hash = std::uint64_t{le32(file.data() + position)} |
                                (std::uint64_t{le32(file.data() + position + 4)} << 32);
        section.file_offset = SKV_TRY(read_u32_le_at(file, position + 8));
        section.record_count = SKV_TRY(read_u32_le_at(file, position + 12));
        section.string_table_size = SKV_TRY(read_u32_le_at(file, position + 16));
        section.sparse_end = SKV_TRY(read_u32_le_at(file, position + 20));
        section.id_list_size = SKV_TRY(read_u32_le_at(file, position + 24));
        section.relationship_size = SKV_TRY(read_u32_le_at(file, position + 28));
        section.offset_map_count = SKV_TRY(read_u32_le_at(file, position + 32));
        section.copy_table_count = SKV_TRY(read_u32_le_at(file, position + 36));
        sections.push_back(section);
    }
    return sections;
}

// Reads the field storage records that follow the section headers and the
// skipped field table, and finds the pallet and common blocks after them.
// Answers where the common block starts.
Result<std::uint64_t, CascError> read_field_storage(Db2Context& context) {
    const ByteView file = context.file;
    const Db2Header& header = *context.header;
    std::uint64_t position = header.end_offset + std::uint64_t{header.section_count} * kSectionHeaderSize +
                             std::uint64_t{header.total_field_count} * 4;
    const std::uint64_t storage_count = header.field_storage_info_size / kFieldStorageInfoSize;
    SKV_TRY(require_values(file, position, storage_count, kFieldStorageInfoSize));
    context.storage.reserve(static_cast<std::size_t>(storage_count));
    std::uint64_t pallet_cursor = 0;
    std::uint64_t common_cursor = 0;
    for (std::uint64_t i = 0; i < storage_count; ++i) {
        const std::uint64_t at = position + i * kFieldStorageInfoSize;
        FieldStorage s;
        s.bit_offset = SKV_TRY(read_u16_le_at(file, at));
        s.size_bits = SKV_TRY(read_u16_le_at(file, at + 2));
        s.additional_size = SKV_TRY(read_u32_le_at(file, at + 4));
        s.type = SKV_TRY(read_u32_le_at(file, at + 8));
        s.compression_a = SKV_TRY(read_u32_le_at(file, at + 12));
        s.compression_c = SKV_TRY(read_u32_le_at(file, at + 20));
        if (s.type == 3 || s.type == 4) {
            s.data_start = pallet_cursor;
            pallet_cursor += s.additional_size;
        } else if (s.type == 2) {
            s.data_start = common_cursor;
            common_cursor += s.additional_size;
        }
        context.storage.push_back(s);
    }
    position += header.field_storage_info_size;
    if (position > file.size() || file.size() - position < header.pallet_data_size)
        return unexpected(truncated_pallet_data());
    context.pallet_start = position;
    context.pallet_size = header.pallet_data_size;
    position += header.pallet_data_size;
    if (file.size() - position < header.common_data_size) return unexpected(truncated_common_data());
    return position;
}

// How the requested columns of a row are found.
struct RowColumns {
    std::vector<ColumnSource> sources;
    // The inline field of each requested column, if it has one.
    std::vector<std::optional<std::size_t>> wanted_inline;
    // The inline field that holds the record's ID, when the file has no ID list.
    std::optional<std::size_t> id_column;
};

Result<RowColumns, CascError> find_row_columns(const Db2Context& context, const DbdLayout& layout,
                                               const std::vector<std::string>& requested_columns) {
    RowColumns columns;
    for (const std::string& name : requested_columns) {
        ColumnSource source;
        std::size_t inline_index = 0;
        for (const DbdField& field : layout.fields) {
            if (field.name == name) {
                source.field = &field;
                if (!field.noninline) source.inline_index = inline_index;
                break;
            }
            if (!field.noninline) ++inline_index;
        }
        if (!source.field) return unexpected(CascError::db2_definition(fmt::format("no column '{}' in this layout", name)));
        columns.sources.push_back(source);
        columns.wanted_inline.push_back(source.inline_index);
    }

    const Db2Header& header = *context.header;
    for (std::size_t i = 0; i < context.inline_fields.size(); ++i) {
        if (context.inline_fields[i]->id) {
            columns.id_column = i;
            break;
        }
    }
    if (!columns.id_column && !(header.flags & kDb2IdsNotInline) &&
        header.id_field_index < context.inline_fields.size())
        columns.id_column = header.id_field_index;
    return columns;
}

void read_common_values(Db2Context& context, std::uint64_t common_start) {
    const ByteView file = context.file;
    context.common.resize(context.storage.size());
    for (std::size_t i = 0; i < context.storage.size(); ++i) {
        const FieldStorage& s = context.storage[i];
        if (s.type != 2) continue;
        for (std::uint64_t e = 0; e < s.additional_size / 8; ++e) {
            const std::uint64_t at = common_start + s.data_start + e * 8;
            // Entries beyond the file are left out, which also bounds the loop
            // by the file's size.
            if (at > file.size() || file.size() - at < 8) break;
            context.common[i].insert_or_assign(le32(file.data() + at), le32(file.data() + at + 4));
        }
    }
}

void join_string_tables(Db2Context& context, const std::vector<SectionHeader>& sections) {
    const ByteView file = context.file;
    for (const SectionHeader& s : sections) {
        const std::uint64_t start = s.file_offset + std::uint64_t{s.record_count} * context.header->record_size;
        if (start > file.size() || file.size() - start < s.string_table_size) continue;
        context.strings.append(reinterpret_cast<const char*>(file.data() + start), s.string_table_size);
    }
}

// The tables that follow one section's records.
struct SectionTables {
    std::vector<std::uint32_t> ids;
    std::vector<OffsetMapEntry> offset_map;
    std::vector<std::uint32_t> offset_map_ids;
    std::unordered_map<std::uint32_t, std::uint32_t> foreign_ids;  // record index -> foreign ID
};

// Reads the section's ID list, copy table (into `copies`, new ID -> source
// ID), offset map and relationship table.
Result<SectionTables, CascError> read_section_tables(const Db2Context& context, const SectionHeader& s,
                                                     std::map<std::uint32_t, std::uint32_t>& copies) {
    const ByteView file = context.file;
    const Db2Header& header = *context.header;
    const bool sparse = (header.flags & kDb2SparseRecords) != 0;
    SectionTables tables;
    std::uint64_t at = sparse ? std::uint64_t{s.sparse_end}
                              : s.file_offset + std::uint64_t{s.record_count} * header.record_size +
                                    s.string_table_size;
    tables.ids = SKV_TRY(read_u32_values(file, at, s.id_list_size / 4));
    at += s.id_list_size / 4 * 4;
    SKV_TRY(require_values(file, at, s.copy_table_count, 8));
    for (std::uint64_t c = 0; c < s.copy_table_count; ++c, at += 8)
        copies.insert_or_assign(le32(file.data() + at), le32(file.data() + at + 4));
    SKV_TRY(require_values(file, at, s.offset_map_count, 6));
    tables.offset_map.resize(s.offset_map_count);
    for (OffsetMapEntry& entry : tables.offset_map) {
        entry.offset = le32(file.data() + at);
        entry.size = static_cast<std::uint16_t>(file[at + 4] | (file[at + 5] << 8));
        at += 6;
    }
    const bool map_ids_first = (header.flags & kDb2SectionLayoutFlag) && header.format >= 4;
    if (map_ids_first) {
        tables.offset_map_ids = SKV_TRY(read_u32_values(file, at, s.offset_map_count));
        at += std::uint64_t{s.offset_map_count} * 4;
    }
    if (s.relationship_size > 0) {
        const std::uint32_t count = SKV_TRY(read_u32_le_at(file, at));
        SKV_TRY(read_u32_le_at(file, at + 4));
        SKV_TRY(read_u32_le_at(file, at + 8));
        SKV_TRY(require_values(file, at + 12, count, 8));
        for (std::uint64_t e = 0; e < count; ++e) {
            const std::uint64_t entry = at + 12 + e * 8;
            tables.foreign_ids.insert_or_assign(le32(file.data() + entry + 4), le32(file.data() + entry));
        }
        at += s.relationship_size;
    }
    if (!map_ids_first) tables.offset_map_ids = SKV_TRY(read_u32_values(file, at, s.offset_map_count));
    return tables;
}

// Encrypted sections whose keys the client lacks are stored as zeros, so a
// section whose first record has no byte set is one of them.
bool is_withheld_encrypted_section(const Db2Context& context, const SectionHeader& s, const SectionTables& tables) {
    if (s.tact_key_hash == 0) return false;
    const ByteView file = context.file;
    std::uint64_t first_offset = s.file_offset;
    std::uint64_t first_size = context.header->record_size;
    if ((context.header->flags & kDb2SparseRecords) != 0) {
        first_size = 0;
        if (!tables.offset_map.empty()) {
            first_offset = tables.offset_map.front().offset;
            first_size = tables.offset_map.front().size;
        }
    }
    const bool inside = first_size > 0 && first_offset <= file.size() && file.size() - first_offset >= first_size;
    return !inside || !has_non_zero_byte(file.subspan(static_cast<std::size_t>(first_offset),
                                                      static_cast<std::size_t>(first_size)));
}

// Many cells can copy the same bytes: string offsets that all point at one
// long run of text, sparse records that overlap, copy-table entries of one
// big row. Real tables repeat short names and small arrays, far below this
// many list elements and text bytes per byte of the file; a file whose cells
// would copy more is damaged, and is refused before its copies fill memory.
constexpr std::uint64_t kCellBytesPerFileByte = 256;

// What the rows may still hold, in list elements and text bytes.
struct CellBudget {
    std::uint64_t left = 0;
};

Result<void, CascError> spend_cells(const std::vector<Db2Value>& row, CellBudget& budget) {
    std::uint64_t used = 0;
    for (const Db2Value& cell : row) {
        if (const auto* text = std::get_if<std::string>(&cell)) {
            used += text->size();
        } else if (const auto* texts = std::get_if<std::vector<std::string>>(&cell)) {
            used += texts->size();
            for (const std::string& t : *texts) used += t.size();
        } else if (const auto* ints = std::get_if<std::vector<std::int64_t>>(&cell)) {
            used += ints->size();
        } else if (const auto* floats = std::get_if<std::vector<float>>(&cell)) {
            used += floats->size();
        }
    }
    if (used > budget.left) {
        return unexpected(CascError::bad_db2_file(
            fmt::format("its cells copy more than {} times the file's size in text and list elements",
                        kCellBytesPerFileByte)));
    }
    budget.left -= used;
    return {};
}

// Decodes the record at `index` of its section into a row of the table;
// `records_before` counts the records of the sections before it.
Result<void, CascError> store_row(const Db2Context& context, const RowColumns& columns, const SectionTables& tables,
                                  std::uint64_t records_before, std::uint32_t index, ByteView record,
                                  CellBudget& budget, Db2Table& table) {
    const bool sparse = (context.header->flags & kDb2SparseRecords) != 0;
    const std::vector<ColumnSource>& sources = columns.sources;
    std::uint32_t id = 0;
    if (index < tables.ids.size()) {
        id = tables.ids[index];
    } else if (sparse && index < tables.offset_map_ids.size()) {
        id = tables.offset_map_ids[index];
    } else if (columns.id_column) {
        id = id_of_cell(SKV_TRY(decode_inline(context, *columns.id_column, record, 0, records_before + index)));
    } else {
        return unexpected(CascError::bad_db2_file("table has no ID column or ID list"));
    }
    std::vector<Db2Value> row;
    if (sparse) {
        row = decode_sparse(context, record, columns.wanted_inline, sources.size());
    } else {
        row.resize(sources.size());
        for (std::size_t c = 0; c < sources.size(); ++c) {
            if (sources[c].inline_index)
                row[c] = SKV_TRY(decode_inline(context, *sources[c].inline_index, record, id, records_before + index));
        }
    }
    for (std::size_t c = 0; c < sources.size(); ++c) {
        if (sources[c].inline_index) continue;
        if (sources[c].field->id) {
            row[c] = std::int64_t{id};
        } else {
            const auto found = tables.foreign_ids.find(index);
            row[c] = std::int64_t{found != tables.foreign_ids.end() ? found->second : 0};
        }
    }
    SKV_TRY(spend_cells(row, budget));
    table.rows.insert_or_assign(table.rows.end(), id, std::move(row));
    return {};
}

Result<void, CascError> store_section_rows(const Db2Context& context, const RowColumns& columns,
                                           const SectionHeader& s, const SectionTables& tables,
                                           std::uint64_t records_before, CellBudget& budget, Db2Table& table) {
    const ByteView file = context.file;
    const Db2Header& header = *context.header;
    if ((header.flags & kDb2SparseRecords) != 0) {
        for (std::uint32_t i = 0; i < tables.offset_map.size(); ++i) {
            const OffsetMapEntry& entry = tables.offset_map[i];
            if (entry.size == 0) continue;
            if (entry.offset > file.size() || file.size() - entry.offset < entry.size)
                return unexpected(sparse_record_out_of_range());
            SKV_TRY(store_row(context, columns, tables, records_before, i, file.subspan(entry.offset, entry.size),
                              budget, table));
        }
        return {};
    }
    // A record of no bytes would let a damaged count spin for billions of
    // identical rows; such a section is refused.
    if (s.record_count > 0 && header.record_size == 0) return unexpected(record_out_of_range());
    for (std::uint32_t i = 0; i < s.record_count; ++i) {
        const std::uint64_t offset = s.file_offset + std::uint64_t{i} * header.record_size;
        if (offset > file.size() || file.size() - offset < header.record_size) return unexpected(record_out_of_range());
        SKV_TRY(store_row(context, columns, tables, records_before, i,
                          file.subspan(static_cast<std::size_t>(offset), header.record_size), budget, table));
    }
    return {};
}

// Adds the rows of the copy table: each a copy of its source row under the
// new ID, in every ID column too.
Result<void, CascError> add_copied_rows(const RowColumns& columns,
                                        const std::map<std::uint32_t, std::uint32_t>& copies, CellBudget& budget,
                                        Db2Table& table) {
    std::vector<std::size_t> id_columns;
    for (std::size_t c = 0; c < columns.sources.size(); ++c) {
        if (columns.sources[c].field->id) id_columns.push_back(c);
    }
    for (const auto& [new_id, source_id] : copies) {
        const auto source = table.rows.find(source_id);
        if (source == table.rows.end()) continue;
        SKV_TRY(spend_cells(source->second, budget));
        std::vector<Db2Value> copy = source->second;
        for (std::size_t c : id_columns) copy[c] = std::int64_t{new_id};
        table.rows.insert_or_assign(new_id, std::move(copy));
    }
    return {};
}

}  // namespace

Result<Db2Table, CascError> parse_db2(ByteView file, const DbdLayout& layout,
                                      const std::vector<std::string>& requested_columns) {
    const Db2Header header = SKV_TRY(parse_db2_header(file));
    const std::vector<SectionHeader> sections = SKV_TRY(read_section_headers(file, header));
    Db2Context context;
    context.file = file;
    context.header = &header;
    const std::uint64_t common_start = SKV_TRY(read_field_storage(context));
    for (const DbdField& field : layout.fields) {
        if (!field.noninline) context.inline_fields.push_back(&field);
    }

    Db2Table table;
    table.columns = requested_columns;
    table.layout_hash = header.layout_hash;
    const bool no_records = std::all_of(sections.begin(), sections.end(),
                                        [](const SectionHeader& s) { return s.record_count == 0; });
    if (header.record_count == 0 && context.storage.empty() && no_records) return table;

    if (context.inline_fields.size() != context.storage.size()) {
        return unexpected(CascError::bad_db2_file(
            fmt::format("definition has {} inline columns but the file stores {} fields",
                        context.inline_fields.size(), context.storage.size())));
    }
    const RowColumns columns = SKV_TRY(find_row_columns(context, layout, requested_columns));
    read_common_values(context, common_start);
    for (const SectionHeader& s : sections) context.total_records += s.record_count;
    if ((header.flags & kDb2SparseRecords) == 0) join_string_tables(context, sections);
    context.strings_valid = unicode::is_valid_utf8(context.strings);

    std::map<std::uint32_t, std::uint32_t> copies;
    CellBudget budget{kCellBytesPerFileByte * file.size()};
    std::uint64_t records_before = 0;
    for (const SectionHeader& s : sections) {
        const SectionTables tables = SKV_TRY(read_section_tables(context, s, copies));
        if (is_withheld_encrypted_section(context, s, tables)) {
            ++table.skipped_encrypted_sections;
        } else {
            SKV_TRY(store_section_rows(context, columns, s, tables, records_before, budget, table));
        }
        records_before += s.record_count;
    }
    SKV_TRY(add_copied_rows(columns, copies, budget, table));
    return table;
}

namespace {

const Db2Value* cell_at(const Db2Table& table, std::uint32_t id, std::string_view column) {
    const auto row = table.rows.find(id);
    if (row == table.rows.end()) return nullptr;
    const auto named = std::find(table.columns.begin(), table.columns.end(), column);
    if (named == table.columns.end()) return nullptr;
    const auto index = static_cast<std::size_t>(named - table.columns.begin());
    return index < row->second.size() ? &row->second[index] : nullptr;
}

}  // namespace

std::optional<std::int64_t> db2_row_int(const Db2Table& table, std::uint32_t id, std::string_view column) {
    const Db2Value* cell = cell_at(table, id, column);
    if (!cell) return std::nullopt;
    if (const auto* value = std::get_if<std::int64_t>(cell)) return *value;
    if (const auto* list = std::get_if<std::vector<std::int64_t>>(cell); list && !list->empty()) return list->front();
    return std::nullopt;
}

std::optional<std::string_view> db2_row_str(const Db2Table& table, std::uint32_t id, std::string_view column) {
    const Db2Value* cell = cell_at(table, id, column);
    if (!cell) return std::nullopt;
    if (const auto* value = std::get_if<std::string>(cell)) return std::string_view(*value);
    if (const auto* list = std::get_if<std::vector<std::string>>(cell); list && !list->empty())
        return std::string_view(list->front());
    return std::nullopt;
}

const Db2Value* db2_row_value(const Db2Table& table, std::uint32_t id, std::string_view column) {
    return cell_at(table, id, column);
}

}  // namespace skv
