/*
 * Checks the way from Lua colour constants to a DB2 table. parse_global_colors_lua turns each
 * assignment into a name and a packed colour, or refuses the text with an error that names the
 * line, and write_global_color_table turns the parsed list into table bytes and a matching
 * definition. The writer is tested by reading its output back, definition first, because parse_db2
 * needs the layout found there.
 */
#include "skv/casc/global_colors_file.h"

#include <gtest/gtest.h>

#include "skv/casc/db2_table.h"
#include "skv/casc/dbd_definition.h"

namespace skv {
namespace {

TEST(GlobalColorsFile, ReadsEachColourAndNamesTheLineOfAnyOther) {
    struct Case {
        std::string line;
        std::string name;         // empty: the line is refused
        // Alpha is the top byte, then red, green and blue, and a missing alpha gives FF. Each
        // value is scaled by 255 and rounded: 0.749 * 255 = 190.995 becomes 191, or BF, and 0.5 *
        // 255 = 127.5 becomes 128, or 80.
        std::uint32_t color = 0;  // the packed colour
        std::string error;
    };
    // A value may be a plain number or a quotient such as 102.0 / 255.0, and the result must not
    // be past 1: 255 / 2 is 127.5 and is refused. A minus sign is not accepted as part of a
    // number. The error sentences are compared whole, so a change of wording in the parser has to
    // be made here too.
    const Case cases[] = {
        {"NORMAL_FONT_COLOR\t\t\t= CreateColor(1.0, 0.82, 0.0);", "NORMAL_FONT_COLOR", 0xFFFFD100u, ""},
        {"BLUE = CreateColor(0, 0.749, 0.953)", "BLUE", 0xFF00BFF3u, ""},
        {"HALF=CreateColor(.5,1,0,0.5);", "HALF", 0x8080FF00u, ""},
        {"WARN = CreateColor(1.0, 0.28125, 0); -- 72 / 256 = 0.28125", "WARN", 0xFFFF4800u, ""},
        {"SEE_THROUGH = CreateColor(0, 0, 0, 0);\r", "SEE_THROUGH", 0x00000000u, ""},
        {"LINK = CreateColor(102.0 / 255.0, 187.0/255.0, 255.0 / 255.0); -- Light blue", "LINK", 0xFF66BBFFu, ""},
        {"X_CODE = \"|cffffd200\";", "", 0, "Line 1 of the global colors file: the value of 'X_CODE' is not a call of CreateColor."},
        {"Q = HIGHLIGHT_FONT_COLOR;", "", 0, "Line 1 of the global colors file: the value of 'Q' is not a call of CreateColor."},
        {"FACTION_BAR_COLORS = {", "", 0, "Line 1 of the global colors file: the value of 'FACTION_BAR_COLORS' is not a call of CreateColor."},
        {"[1] = FACTION_RED_COLOR,", "", 0, "Line 1 of the global colors file: the line is not an assignment of the form NAME = CreateColor(r, g, b);."},
        {"os.exit()", "", 0, "Line 1 of the global colors file: '=' is missing after the name 'os'."},
        {"A = CreateColor(1, 0.5);", "", 0, "Line 1 of the global colors file: CreateColor of 'A' has no blue value."},
        {"A = CreateColor(1, x, 0);", "", 0, "Line 1 of the global colors file: the green value is not a number."},
        {"A = CreateColor(1, -0.5, 0);", "", 0, "Line 1 of the global colors file: the green value is not a number."},
        {"A = CreateColor(1.5, 0, 0);", "", 0, "Line 1 of the global colors file: the red value 1.5 is past 1."},
        {"A = CreateColor(1, 0, 255 / 2);", "", 0, "Line 1 of the global colors file: the blue value 255 / 2 is past 1."},
        {"A = CreateColor(1 / 0, 0, 0);", "", 0, "Line 1 of the global colors file: the red value's divisor is not a number above 0."},
        {"A = CreateColor(1 / x, 0, 0);", "", 0, "Line 1 of the global colors file: the red value's divisor is not a number above 0."},
        {"A = CreateColor(1, 0, 0, 1, 1);", "", 0, "Line 1 of the global colors file: CreateColor of 'A' has no closing ')'."},
        {"A = CreateColor(1, 0, 0) .. B", "", 0, "Line 1 of the global colors file: the line goes on after the colour: '.. B'."},
        {"A = CreateColor(1, 0, 0); print(1)", "", 0, "Line 1 of the global colors file: the line goes on after the colour: 'print(1)'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto parsed = parse_global_colors_lua(c.line);
        if (c.name.empty()) {
            // ASSERT ends the test at once, so error() is not called on a result that holds
            // colours.
            ASSERT_FALSE(parsed);
            EXPECT_EQ(parsed.error().text(), c.error);
        } else {
            ASSERT_TRUE(parsed) << parsed.error().text();
            ASSERT_EQ(parsed->size(), 1u);
            EXPECT_EQ((*parsed)[0].name, c.name);
            EXPECT_EQ((*parsed)[0].color, c.color);
        }
    }
}

TEST(GlobalColorsFile, SkipsBlankAndCommentLinesAndRefusesANameGivenTwice) {
    // The byte-order mark, the comment, the empty line and the line of two blanks yield no entry,
    // and the colours keep the order of the text.
    auto parsed = parse_global_colors_lua("\xEF\xBB\xBF-- colours\n\nA = CreateColor(1, 1, 1);\n  \nB = CreateColor(0, 0, 0);\n");
    ASSERT_TRUE(parsed) << parsed.error().text();
    ASSERT_EQ(parsed->size(), 2u);
    EXPECT_EQ((*parsed)[1].name, "B");

    // A repeated name is an error that gives both lines; the later value does not replace the
    // earlier one.
    auto twice = parse_global_colors_lua("A = CreateColor(1, 1, 1);\nB = CreateColor(0, 0, 0);\nA = CreateColor(0, 0, 0);\n");
    ASSERT_FALSE(twice);
    EXPECT_EQ(twice.error().text(), "Line 3 of the global colors file: the name 'A' was already given on line 1.");
}

TEST(GlobalColorsFile, WritesATableItsDefinitionReads) {
    auto parsed = parse_global_colors_lua("DIM_RED_FONT_COLOR = CreateColor(0.8, 0.1, 0.1);\nCLEAR = CreateColor(0, 0, 1, 0);\n");
    ASSERT_TRUE(parsed);
    GlobalColorTable table = write_global_color_table(*parsed);
    auto layouts = parse_dbd_definition(table.definition);
    ASSERT_TRUE(layouts) << layouts.error().text();
    ASSERT_EQ(layouts->size(), 1u);
    auto header = parse_db2_header(table.db2);
    ASSERT_TRUE(header) << header.error().text();
    // The hash ties the two outputs together: the definition must list exactly the one that the
    // table's header carries.
    EXPECT_EQ((*layouts)[0].layout_hashes, std::vector<std::uint32_t>{header->layout_hash});
    auto db2 = parse_db2(table.db2, (*layouts)[0], {"LuaConstantName", "Color"});
    ASSERT_TRUE(db2) << db2.error().text();
    EXPECT_EQ(db2->rows.size(), 2u);
    // Row ids start at 1 and follow the order of the parsed list.
    EXPECT_EQ(db2_row_str(*db2, 1, "LuaConstantName"), "DIM_RED_FONT_COLOR");
    // The cast keeps the low 32 bits, so the comparison holds even if the column is read as
    // signed, where a top byte of FF would make it negative. 0.8 * 255 = 204 gives CC, and 0.1 *
    // 255 = 25.5 rounds up to 1A.
    EXPECT_EQ(static_cast<std::uint32_t>(db2_row_int(*db2, 1, "Color").value_or(0)), 0xFFCC1A1Au);
    EXPECT_EQ(db2_row_str(*db2, 2, "LuaConstantName"), "CLEAR");
    // Blue stays FF although alpha is 0: a fully transparent colour keeps its other channels.
    EXPECT_EQ(static_cast<std::uint32_t>(db2_row_int(*db2, 2, "Color").value_or(0)), 0x000000FFu);
}

}  // namespace
}  // namespace skv
