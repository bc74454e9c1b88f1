/*
 * Checks the catalog helpers that turn client strings, classes and colors into plain values: Lua
 * escape decoding, enum rows built from global string tags, and look-ups. The enum tests feed a
 * catalog holding nothing but strings through with_strings, and the order of those strings matters
 * because the first entry of a tag wins.
 */
#include "skv/casc/catalog_globals.h"

#include <gtest/gtest.h>

namespace skv {
namespace {

Db2GameCatalog with_strings(std::vector<GlobalStringEntry> strings) {
    Db2GameCatalog catalog;
    catalog.global_strings = std::move(strings);
    return catalog;
}

TEST(CatalogGlobals, UnescapesLuaEscapes) {
    const std::pair<std::string, std::string> cases[] = {
        {"line\\nbreak", "line\nbreak"},
        {"\\a\\b\\f\\r\\t\\v", "\a\b\f\r\t\v"},
        {"quote \\\" \\' \\\\", "quote \" ' \\"},
        {"A\\65B", "AAB"},
        {"\\0659", "A9"},          // at most three digits
        {"\\300", "\\300"},        // above 255: the digits stay text
        {"100\\%", "100\\%"},      // an unknown escape keeps its backslash
        {"ends\\", "ends\\"},
        {"\\233", "\xEF\xBF\xBD"},  // a lone byte above 127 is not UTF-8
        {"\\195\\169", "\xC3\xA9"},  // two bytes that form UTF-8 stay
    };
    for (const auto& [text, expected] : cases) {
        // Adds the input text to a failure message, since the loop shares one EXPECT line.
        SCOPED_TRACE(text);
        EXPECT_EQ(unescape_lua_string(text), expected);
    }
}

TEST(CatalogGlobals, ExpansionNamesBecomeUpperCaseWords) {
    const Db2GameCatalog catalog = with_strings({
        {"EXPANSION_NAME0", "Origins"},
        {"EXPANSION_NAME1", "The Second Tide"},
        {"EXPANSION_NAME1", "Ignored, the first entry of a tag wins"},
        {"EXPANSION_NAME2", "Season 2"},
        {"EXPANSION_NAME3", " -- "},
        {"EXPANSION_NAME4", "Caf\xC3\xA9 Wars"},
        {"EXPANSION_NAME5", "the end"},
        {"EXPANSION_NAME7", "After a gap"},
    });
    // A row's value is the tag's number, not its position, so Wars keeps 4 though 2 and 3 give no
    // row. A leading "the" is dropped in either case, and the missing tag 6 ends the scan before
    // 7.
    EXPECT_EQ(build_expansion_enum(catalog),
              (std::vector<EnumRow>{{"ORIGINS", 0}, {"SECOND_TIDE", 1}, {"CAF_WARS", 4}, {"END", 5}}));
    // Without tag 0 the scan stops at once.
    EXPECT_TRUE(build_expansion_enum(with_strings({{"EXPANSION_NAME1", "Later"}})).empty());
}

TEST(CatalogGlobals, UnitStatsNeedExactlyOneShortItemModName) {
    const Db2GameCatalog catalog = with_strings({
        {"SPELL_STAT1_NAME", "Strength"},
        {"SPELL_STAT2_NAME", "Agility"},
        {"SPELL_STAT3_NAME", "Crit"},
        {"ITEM_MOD_STRENGTH_SHORT", "Strength"},
        {"ITEM_MOD_AGILITY_SHORT", "Agility"},
        {"ITEM_MOD_AGI_SHORT", "Agility"},
        {"ITEM_MOD_CRIT_RATING_SHORT", "Crit"},
    });
    // Agility matches two short item mod tags and is left out. Crit matches just the CRIT_RATING
    // tag and gives no row either.
    EXPECT_EQ(build_unit_stat_enum(catalog), (std::vector<EnumRow>{{"STRENGTH", 1}}));
}

TEST(CatalogGlobals, ClassAndColorLookUps) {
    Db2GameCatalog catalog;
    catalog.classes = {ChrClassInfo{1, "WARRIOR"}, ChrClassInfo{8, "MAGE"}, ChrClassInfo{9, "MAGE"}};
    catalog.global_colors = {{"RED", 1}, {"RED", 2}};
    // Comparing addresses shows that the first of two MAGE entries is returned, as a pointer into
    // the catalog itself.
    EXPECT_EQ(find_class_info(catalog, "mAgE"), &catalog.classes[1]);
    EXPECT_EQ(find_class_info(catalog, "MAGES"), nullptr);
    EXPECT_EQ(find_class_info(catalog, ""), nullptr);
    EXPECT_EQ(find_global_color(catalog, "RED"), 1u);
    // Color names are matched by exact case, unlike class names.
    EXPECT_EQ(find_global_color(catalog, "Red"), std::nullopt);
}

}  // namespace
}  // namespace skv
