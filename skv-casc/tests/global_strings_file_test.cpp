/*
 * Checks that Lua string assignments are parsed into pairs of tag and text, that other code is
 * refused with the number of its line, and that the pairs survive being written as a DB2 table and
 * read back through the definition made with it. Escapes are checked but not decoded, so a text
 * keeps its backslashes all the way from the source line to the table row.
 */
#include "skv/casc/global_strings_file.h"

#include <gtest/gtest.h>

#include "skv/casc/db2_table.h"
#include "skv/casc/dbd_definition.h"

namespace skv {
namespace {

TEST(GlobalStringsFile, ReadsEachAssignmentAndNamesTheLineOfAnyOther) {
    struct Case {
        std::string line;
        std::string tag;   // empty: the line is refused
        std::string text;  // the text, or the error's sentence
    };
    // The raw literals keep backslashes as they are, so \065 is four characters in both input and
    // result, while \300 is refused because a byte ends at 255. The _G["..."] form allows tags
    // that a bare name cannot spell, such as "8.0_A - B"; a bare name may not start with a digit.
    // In "local X" the word local is itself taken for the tag, hence the complaint about '='.
    const Case cases[] = {
        {R"(_G["ACCEPT"] = "Accept";)", "ACCEPT", "Accept"},
        {R"(ACCEPT = "Accept";)", "ACCEPT", "Accept"},
        {R"(  ACCEPT="Accept"  )", "ACCEPT", "Accept"},
        {R"(_G["8.0_A - B"] = "x";)", "8.0_A - B", "x"},
        {"ACCEPT = \"Accept\";\r", "ACCEPT", "Accept"},
        {R"(Q = "Abandon \"%s\"?\n\\ \065";)", "Q", R"(Abandon \"%s\"?\n\\ \065)"},
        {"E = \"\xE2\x82\xAC%s\";", "E", "\xE2\x82\xAC%s"},
        {R"(print("hi"))", "", "Line 1 of the global strings file: '=' is missing after the tag 'print'."},
        {R"(os.exit())", "", "Line 1 of the global strings file: '=' is missing after the tag 'os'."},
        {R"(X = Y;)", "", "Line 1 of the global strings file: the text is not a double-quoted string."},
        {R"(X = "a" .. "b";)", "", "Line 1 of the global strings file: the line goes on after the text: '.. \"b\";'."},
        {R"(X = "open;)", "", "Line 1 of the global strings file: the text has no closing quote."},
        {R"(X = "a\qb";)", "", "Line 1 of the global strings file: the text has the unknown escape '\\q'."},
        {R"(X = "\300";)", "", "Line 1 of the global strings file: the text has the escape '\\300', which is past 255."},
        {R"(_G[X] = "a";)", "", "Line 1 of the global strings file: the tag is not a double-quoted string."},
        {R"(_G[""] = "a";)", "", "Line 1 of the global strings file: the tag is empty."},
        {R"(_G["X" = "a";)", "", "Line 1 of the global strings file: the tag's ']' is missing."},
        {R"(local X = "a";)", "", "Line 1 of the global strings file: '=' is missing after the tag 'local'."},
        {R"(1X = "a";)", "", "Line 1 of the global strings file: the line is not an assignment of the form TAG = "
                             "\"text\";."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto parsed = parse_global_strings_lua(c.line);
        if (c.tag.empty()) {
            ASSERT_FALSE(parsed);
            EXPECT_EQ(parsed.error().text(), c.text);
        } else {
            ASSERT_TRUE(parsed) << parsed.error().text();
            ASSERT_EQ(parsed->size(), 1u);
            EXPECT_EQ((*parsed)[0].tag, c.tag);
            EXPECT_EQ((*parsed)[0].text, c.text);
        }
    }
}

TEST(GlobalStringsFile, SkipsBlankAndCommentLinesAndRefusesATagSetTwice) {
    auto parsed = parse_global_strings_lua("\xEF\xBB\xBF-- strings\n\nA = \"1\";\n  \nB = \"2\";\n");
    ASSERT_TRUE(parsed) << parsed.error().text();
    ASSERT_EQ(parsed->size(), 2u);
    EXPECT_EQ((*parsed)[1].tag, "B");

    auto twice = parse_global_strings_lua("A = \"1\";\nB = \"2\";\n_G[\"A\"] = \"3\";\n");
    ASSERT_FALSE(twice);
    EXPECT_EQ(twice.error().text(), "Line 3 of the global strings file: the tag 'A' was already set on line 1.");
}

TEST(GlobalStringsFile, WritesATableItsDefinitionReads) {
    // After the C++ escapes, the second text is a, backslash, n, b. The table must return those
    // four characters and not a line break.
    auto parsed = parse_global_strings_lua("ACCEPT = \"Accept\";\n_G[\"Q\"] = \"a\\nb\";\n");
    ASSERT_TRUE(parsed);
    GlobalStringsTable table = write_global_strings_table(*parsed);
    auto layouts = parse_dbd_definition(table.definition);
    ASSERT_TRUE(layouts) << layouts.error().text();
    ASSERT_EQ(layouts->size(), 1u);
    auto header = parse_db2_header(table.db2);
    ASSERT_TRUE(header) << header.error().text();
    EXPECT_EQ((*layouts)[0].layout_hashes, std::vector<std::uint32_t>{header->layout_hash});
    // Columns are asked for by name, and the layout from the definition tells where each one lies
    // in the table.
    auto db2 = parse_db2(table.db2, (*layouts)[0], {"BaseTag", "TagText_lang", "Flags"});
    ASSERT_TRUE(db2) << db2.error().text();
    EXPECT_EQ(db2->rows.size(), 2u);
    EXPECT_EQ(db2_row_str(*db2, 2, "BaseTag"), "Q");
    EXPECT_EQ(db2_row_str(*db2, 2, "TagText_lang"), "a\\nb");
    // The Lua text has no flags; the writer supplies this value itself.
    EXPECT_EQ(db2_row_int(*db2, 1, "Flags"), 1);
}

}  // namespace
}  // namespace skv
