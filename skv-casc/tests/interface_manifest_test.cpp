/*
 * Covers both directions of the manifest code: pulling an addon folder out of a listed path, and
 * writing folder names as a DB2 table that must read back through the definition generated with
 * it.
 */
#include "skv/casc/interface_manifest.h"

#include <gtest/gtest.h>

#include "skv/casc/db2_table.h"
#include "skv/casc/dbd_definition.h"

namespace skv {
namespace {

TEST(InterfaceManifest, TakesTheAddonFolderOfEachListedPath) {
    // Letter case, either slash and a missing end slash make no difference; an absent folder,
    // "..", or a path outside AddOns gives nullopt.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"Interface\\AddOns\\Blizzard_ActionBar\\", "Blizzard_ActionBar"},
        {"interface/addons/Blizzard_ActionBar/Blizzard_ActionBar_Mainline.toc", "Blizzard_ActionBar"},
        {"INTERFACE\\ADDONS\\Blizzard_Calendar", "Blizzard_Calendar"},
        {"Interface\\AddOns\\", std::nullopt},
        {"Interface\\AddOns\\..\\", std::nullopt},
        {"Interface\\FrameXML\\FrameXML.toc", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [path, folder] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(interface_toc_folder(path), folder);
    }
}

TEST(InterfaceManifest, WritesATableItsDefinitionReads) {
    InterfaceTocTable table = write_interface_toc_table({"Blizzard_A", "Blizzard_B"});
    auto layouts = parse_dbd_definition(table.definition);
    ASSERT_TRUE(layouts) << layouts.error().text();
    ASSERT_EQ(layouts->size(), 1u);
    auto db2 = parse_db2(table.db2, (*layouts)[0], {"FilePath"});
    ASSERT_TRUE(db2) << db2.error().text();
    ASSERT_EQ(db2->rows.size(), 2u);
    // Row IDs count from 1 in the order given, so Blizzard_B is row 2.
    EXPECT_EQ(db2_row_str(*db2, 2, "FilePath"), "Interface\\AddOns\\Blizzard_B\\");
}

}  // namespace
}  // namespace skv
