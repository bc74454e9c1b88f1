/*
 * Checks how single cells and row ids are read out of a Db2Table. One test runs the integer and
 * string readers over the same cells, so a wrong type, an empty list or a missing cell must give
 * zero or empty text; the other checks the order of row ids.
 */
#include "skv/casc/catalog_cells.h"

#include <gtest/gtest.h>

namespace skv {
namespace {

// Cells match columns by position, so both lists must keep the same order and length.
Db2Table one_row_table() {
    Db2Table table;
    table.columns = {"Int", "Negative", "Ints", "NoInts", "Float", "Text", "Texts", "NoTexts"};
    table.rows[4] = {std::int64_t{12},
                     std::int64_t{-1},
                     std::vector<std::int64_t>{7, 8},
                     std::vector<std::int64_t>{},
                     1.5f,
                     std::string("name"),
                     std::vector<std::string>{"a", "b"},
                     std::vector<std::string>{}};
    return table;
}

TEST(CatalogCells, ReadersGiveTheCellOrTheirDefault) {
    const Db2Table table = one_row_table();
    struct Case {
        std::uint32_t row;
        std::string_view column;
        std::uint32_t integer;
        std::string text;
    };
    // Lists yield their first element, -1 keeps its bits as 0xFFFFFFFF, and 1.5 gives 0 rather
    // than 1. Column names are case-sensitive.
    const Case cases[] = {
        {4, "Int", 12, ""},           {4, "Negative", 0xFFFFFFFFu, ""}, {4, "Ints", 7, ""},
        {4, "NoInts", 0, ""},         {4, "Float", 0, ""},              {4, "Text", 0, "name"},
        {4, "Texts", 0, "a"},         {4, "NoTexts", 0, ""},            {4, "int", 0, ""},
        {4, "Missing", 0, ""},        {5, "Int", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " of row " + std::to_string(c.row));
        EXPECT_EQ(db2_row_int_or_zero(table, c.row, c.column), c.integer);
        EXPECT_EQ(db2_row_string_or_empty(table, c.row, c.column), c.text);
    }
}

TEST(CatalogCells, SortedRowIdsAscend) {
    Db2Table table;
    EXPECT_TRUE(db2_sorted_row_ids(table).empty());
    table.columns = {"ID"};
    // Inserted out of order; a signed comparison would put 0xFFFFFFFF first, as -1.
    for (std::uint32_t id : {9u, 0xFFFFFFFFu, 1u}) table.rows[id] = {std::int64_t{id}};
    EXPECT_EQ(db2_sorted_row_ids(table), (std::vector<std::uint32_t>{1, 9, 0xFFFFFFFFu}));
}

}  // namespace
}  // namespace skv
