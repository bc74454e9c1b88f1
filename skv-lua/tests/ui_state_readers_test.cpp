/*
 * Runs small Lua chunks in a world to plant globals or stub functions, then calls the C++ readers
 * and compares the structs they return. The edit mode and binding tests replace the __SKV_
 * functions the readers depend on, so each test controls the exact table, nil or error that comes
 * back. The enum row test needs no world and passes a list of strings directly. The last test
 * checks which source wins when two supply the same global.
 */
#include "skv/lua/world/ui_state_readers.h"

#include <gtest/gtest.h>

#include "bootstrap_test_support.h"

namespace skv::lua {
namespace {

using testing::evaluate;
using testing::run_lua;

class UiStateReaders : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so globals set by one test never reach
    // another. Within a test they persist, and later steps build on earlier ones.
    World world{std::string(bootstrap_source())};
};

TEST_F(UiStateReaders, ReadsTheShowingTooltip) {
    EXPECT_EQ(read_tooltip_state(world), std::nullopt);
    // Both tooltips are shown, but GameTooltip has no lines, so ItemRefTooltip is picked. The
    // string entry is skipped, while the nil ends the list: A and B are read and D is not, giving
    // two lines.
    ASSERT_EQ(run_lua(world, "GameTooltip = { _shown = true, _ttLines = {} } "
                             "ItemRefTooltip = { _shown = true, _owner = { _dagId = '' }, "
                             "_ttLines = { { left = 'A' }, 'skip', { left = 'B', right = 'C', lr = 0.5 }, nil, { left = 'D' } }, "
                             "_ttPadding = { 4, 2 } }"),
              "nil");
    auto tooltip = read_tooltip_state(world);
    ASSERT_TRUE(tooltip);
    EXPECT_EQ(tooltip->name, "ItemRefTooltip");
    EXPECT_EQ(tooltip->anchor_type, "ANCHOR_RIGHT");
    EXPECT_FALSE(tooltip->owner);
    ASSERT_EQ(tooltip->lines.size(), 2u);
    EXPECT_EQ(tooltip->lines[0], (TooltipLine{"A", std::nullopt, {1.0f, 0.82f, 0.0f}, {1.0f, 1.0f, 1.0f}}));
    EXPECT_EQ(tooltip->lines[1].right, "C");
    EXPECT_EQ(tooltip->lines[1].left_color[0], 0.5f);
    EXPECT_EQ(tooltip->padding, (std::array<float, 4>{4, 2, 0, 0}));
    // ItemRefTooltip is still shown with its lines, so this also proves that GameTooltip comes
    // first once it has a line of its own.
    ASSERT_EQ(run_lua(world, "GameTooltip._ttLines = { { left = 'G' } } GameTooltip._owner = { _dagId = 'f1' } "
                             "GameTooltip._anchorType = 'ANCHOR_TOP'"),
              "nil");
    tooltip = read_tooltip_state(world);
    EXPECT_EQ(tooltip->name, "GameTooltip");
    EXPECT_EQ(tooltip->owner, "f1");
    EXPECT_EQ(tooltip->anchor_type, "ANCHOR_TOP");
    EXPECT_EQ(tooltip->padding, (std::array<float, 4>{0, 0, 0, 0}));
}

TEST_F(UiStateReaders, ReadsEditModeSystemsByTheRowRules) {
    ASSERT_EQ(run_lua(world, "function __SKV_EditModeSystems() return nil end"), "nil");
    EXPECT_FALSE(edit_mode_systems(world));
    // The row without a system is dropped, leaving two of three. A value of 1.5 is not whole and
    // reads as absent, and the option without a value is left out.
    ASSERT_EQ(run_lua(world, R"(function __SKV_EditModeSystems() return { systems = {
      { name = 'no system' },
      { system = 0, index = 1, name = 'Bar', frame = 'f', shown = 1, barEnabled = false,
        visibility = { setting = 3, label = 'Show', value = 1.5, options = { { value = 0, text = 'Always' }, { text = 'x' } } } },
      { system = 2, visibility = { options = {} } },
    } } end)"),
              "nil");
    auto systems = edit_mode_systems(world);
    ASSERT_TRUE(systems);
    EXPECT_EQ(systems->layout_name, "");
    ASSERT_EQ(systems->systems.size(), 2u);
    const EditModeSystemRow& bar = systems->systems[0];
    EXPECT_EQ(bar.bar_enabled, false);
    EXPECT_TRUE(bar.shown);
    ASSERT_TRUE(bar.visibility);
    EXPECT_EQ(bar.visibility->value, std::nullopt);
    EXPECT_EQ(bar.visibility->options, (std::vector<EditModeOption>{{0, "Always"}}));
    EXPECT_FALSE(systems->systems[1].visibility);
    EXPECT_FALSE(systems->systems[1].bar_enabled);
}

TEST_F(UiStateReaders, EditModeSwitchesAndBindingsFailQuietly) {
    ASSERT_EQ(run_lua(world, "function __SKV_EditModeActive() return 1 end"), "nil");
    EXPECT_TRUE(is_edit_mode_active(world));
    ASSERT_EQ(run_lua(world, "function __SKV_EditModeActive() end function __SKV_ToggleEditMode() error('x') end "
                             "function __SKV_ListBindings() error('x') end"),
              "nil");
    EXPECT_FALSE(is_edit_mode_active(world));
    EXPECT_FALSE(toggle_edit_mode(world));
    EXPECT_TRUE(list_bindings(world).empty());
    // Lua counts every value except nil and false as true, so the string 'no' turns override on.
    ASSERT_EQ(run_lua(world, "function __SKV_ListBindings() return { { key = 'A', command = 'JUMP', override = 'no' }, "
                             "{ key = 'B' } } end"),
              "nil");
    EXPECT_EQ(list_bindings(world), (std::vector<BindingRow>{{"A", "JUMP", true}, {"B", "", false}}));
}

TEST(EnumRows, DeriveStatsAndExpansionsFromGlobalStrings) {
    std::vector<GlobalStringEntry> strings = {
        {"SPELL_STAT1_NAME", "Strength"},    {"ITEM_MOD_STRENGTH_SHORT", "Strength"},
        {"SPELL_STAT2_NAME", "Agility"},     {"ITEM_MOD_AGILITY_SHORT", "Agility"},
        {"ITEM_MOD_AGI_SHORT", "Agility"},   {"SPELL_STAT3_NAME", "Stamina"},
        {"SPELL_STAT5_NAME", "Intellect"},   {"ITEM_MOD_INTELLECT_SHORT", "Intellect"},
        {"EXPANSION_NAME0", "Classic"},      {"EXPANSION_NAME1", "The Burning Crusade"},
        {"EXPANSION_NAME2", "Season 2"},     {"EXPANSION_NAME3", "The"},
        {"EXPANSION_NAME5", "Mists"}};
    // Strength pairs with exactly one ITEM_MOD name. Agility matches two and Stamina none, so
    // neither gives a row. Intellect has one match but sits past the missing stat 4 and is not
    // expected either.
    EXPECT_EQ(unit_stat_rows(strings), (std::vector<std::pair<std::string, std::int64_t>>{{"STRENGTH", 1}}));
    // Season 2 gives no row, yet index 3 is still read. A leading "The" is dropped only when words
    // follow it, so index 3 stays THE. Index 5 lies beyond the gap at 4 and is absent.
    EXPECT_EQ(expansion_rows(strings), (std::vector<std::pair<std::string, std::int64_t>>{
                                           {"CLASSIC", 0}, {"BURNING_CRUSADE", 1}, {"THE", 3}}));
}

TEST_F(UiStateReaders, FillsCatalogGlobalsThenRecordedOnesLeftNil) {
    auto catalog = std::make_shared<Db2GameCatalog>();
    catalog->global_strings = {{"OKAY", "Okay"}, {"EXPANSION_NAME0", "Classic"}};
    world.stores().recorded_global_strings.replace({{"OKAY", "recorded"}, {"ONLY_RECORDED", "r"}});
    world.set_game_catalog(catalog);
    // OKAY exists in both sources and keeps the catalog text; the recorded string only fills a
    // name the catalog lacks.
    EXPECT_EQ(evaluate(world, "OKAY"), "Okay");
    EXPECT_EQ(evaluate(world, "ONLY_RECORDED"), "r");
    EXPECT_EQ(evaluate(world, "LE_EXPANSION_CLASSIC"), "0");
}

}  // namespace
}  // namespace skv::lua
