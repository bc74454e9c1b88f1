#pragma once
// The defaulting cell readers of the catalog's sections: a missing row, a
// missing column or a cell of an unexpected kind reads as 0 or the empty
// text, so that odd data never stops a section.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "skv/casc/db2_table.h"

namespace skv {

// Every row ID of the table, ascending.
std::vector<std::uint32_t> db2_sorted_row_ids(const Db2Table& table);

// The low 32 bits of the integer cell (an Int, or the first element of a
// non-empty IntArray); 0 in every other case.
std::uint32_t db2_row_int_or_zero(const Db2Table& table, std::uint32_t id, std::string_view column);

// A copy of the text cell (a String, or the first element of a non-empty
// StringArray); the empty text in every other case.
std::string db2_row_string_or_empty(const Db2Table& table, std::uint32_t id, std::string_view column);

}  // namespace skv
