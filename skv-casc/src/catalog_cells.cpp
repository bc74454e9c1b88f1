/*
 * Small readers over a parsed table that replace a missing cell with zero or empty text.
 */
#include "skv/casc/catalog_cells.h"

namespace skv {

// Nothing is sorted here: the order is the one in which table.rows iterates.
std::vector<std::uint32_t> db2_sorted_row_ids(const Db2Table& table) {
    std::vector<std::uint32_t> ids;
    ids.reserve(table.rows.size());
    for (const auto& [id, row] : table.rows) ids.push_back(id);
    return ids;
}

// Keeps the low 32 bits, so a stored -1 comes back as 4294967295.
std::uint32_t db2_row_int_or_zero(const Db2Table& table, std::uint32_t id, std::string_view column) {
    return static_cast<std::uint32_t>(db2_row_int(table, id, column).value_or(0));
}

std::string db2_row_string_or_empty(const Db2Table& table, std::uint32_t id, std::string_view column) {
    return std::string(db2_row_str(table, id, column).value_or(std::string_view()));
}

}  // namespace skv
