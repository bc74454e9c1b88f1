#pragma once
// Column layouts of DB2 tables, read from WoWDBDefs definition files
// ("definitions/{Name}.dbd"). A DB2 file carries neither column names nor
// types; the layout whose hash matches the file's header supplies both.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "skv/casc/casc_error.h"
#include "skv/core/result.h"

namespace skv {

struct DefinitionSource;

enum class DbdColumnType { Int, Float, String, LocString };

struct DbdField {
    std::string name;
    DbdColumnType type = DbdColumnType::Int;
    std::uint32_t size_bits = 0;  // 0 when the layout line gives none
    bool is_signed = true;
    std::uint32_t array_length = 1;
    bool id = false;
    bool relation = false;
    bool noninline = false;  // not stored in the records
    bool operator==(const DbdField&) const = default;
};

// One LAYOUT block of a definition.
struct DbdLayout {
    std::vector<std::uint32_t> layout_hashes;
    std::vector<DbdField> fields;  // in record order
    bool operator==(const DbdLayout&) const = default;
};

// The layouts of a definition file, in file order.
Result<std::vector<DbdLayout>, CascError> parse_dbd_definition(std::string_view text);

// The layout of the table's definition that lists the hash. The definition is
// parsed once per source; a hash it does not list makes one fresh download of
// the definition per table name, in case the kept copy predates the build.
Result<DbdLayout, CascError> resolve_dbd_layout(DefinitionSource& source, std::string_view table_name,
                                                std::uint32_t layout_hash);

}  // namespace skv
