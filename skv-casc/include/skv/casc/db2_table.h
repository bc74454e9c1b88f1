#pragma once
// DB2 tables (WDC3, WDC4 and WDC5) decoded with a WoWDBDefs layout. Only the
// columns a caller asks for are decoded; rows are kept by ascending ID.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "skv/casc/bytes.h"
#include "skv/casc/casc_error.h"
#include "skv/casc/dbd_definition.h"
#include "skv/core/result.h"

namespace skv {

// One cell. A field whose layout gives an array length above 1 always gives
// one of the list forms (an empty array is a list of integers).
using Db2Value = std::variant<std::int64_t,               // Int
                              float,                      // Float
                              std::string,                // String (UTF-8)
                              std::vector<std::int64_t>,  // IntArray
                              std::vector<float>,         // FloatArray
                              std::vector<std::string>>;  // StringArray

struct Db2Table {
    std::vector<std::string> columns;  // as requested, in that order
    std::map<std::uint32_t, std::vector<Db2Value>> rows;  // one cell per column
    std::uint32_t skipped_encrypted_sections = 0;
    std::uint32_t layout_hash = 0;
};

// The header fields the reader uses.
struct Db2Header {
    std::uint8_t format = 4;  // 3, 4 or 5: the digit of the magic
    std::uint32_t record_count = 0;
    std::uint32_t record_size = 0;
    std::uint32_t layout_hash = 0;
    std::uint16_t flags = 0;
    std::uint16_t id_field_index = 0;
    std::uint32_t total_field_count = 0;
    std::uint32_t field_storage_info_size = 0;
    std::uint32_t common_data_size = 0;
    std::uint32_t pallet_data_size = 0;
    std::uint32_t section_count = 0;
    std::size_t end_offset = 0;  // where the section headers start
};

inline constexpr std::uint16_t kDb2SparseRecords = 0x1;
inline constexpr std::uint16_t kDb2SectionLayoutFlag = 0x2;
inline constexpr std::uint16_t kDb2IdsNotInline = 0x4;

Result<Db2Header, CascError> parse_db2_header(ByteView file);

Result<Db2Table, CascError> parse_db2(ByteView file, const DbdLayout& layout,
                                      const std::vector<std::string>& requested_columns);

// Cell getters: none for a missing row or column. The column is the first
// requested name equal byte for byte.
std::optional<std::int64_t> db2_row_int(const Db2Table& table, std::uint32_t id, std::string_view column);
std::optional<std::string_view> db2_row_str(const Db2Table& table, std::uint32_t id, std::string_view column);
const Db2Value* db2_row_value(const Db2Table& table, std::uint32_t id, std::string_view column);

}  // namespace skv
