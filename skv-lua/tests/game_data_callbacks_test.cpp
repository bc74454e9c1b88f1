/*
 * Tests for the `__host_*` game data callbacks, run from Lua on a real VM. A typical test fills a
 * local `Db2GameCatalog`, hands a copy to the stores through `install`, then passes a block of Lua
 * assertions to `check`, which answers "ok" or the error text. The callbacks are registered once
 * in `SetUp`, before any data exists, so the tests also depend on them reading the stores at call
 * time. `MapCallbacks` adds one shared map catalog for three tests, and the last test repeats the
 * idea inside a full `World`, across a VM reload.
 */
#include "skv/lua/callbacks/game_data_callbacks.h"

#include <gtest/gtest.h>
#include <lua5.1/lua.hpp>

#include "skv/casc/game_catalog.h"
#include "skv/core/world_state.h"
#include "skv/lua/world/world.h"

namespace skv::lua {
namespace {

// Assertion helpers for the Lua cases.
constexpr const char* kPrelude = R"(
function eq(actual, expected, what)
  if actual ~= expected then
    error((what or "value") .. ": expected " .. tostring(expected) .. ", got " .. tostring(actual), 2)
  end
end
function fails(f, ...)
  local ok, message = pcall(f, ...)
  if ok then error("no error", 2) end
  return message
end
function count(...) return select("#", ...) end
function size(t) local n = 0 for _ in pairs(t) do n = n + 1 end return n end
)";

// GoogleTest builds a new fixture object for each test, so Lua globals, installed catalogs and
// replaced stores do not carry over from one test to the next.
class GameDataCallbacks : public ::testing::Test {
protected:
    void SetUp() override {
        // The VM must exist before the other two steps: registration needs its state, and `check`
        // runs the prelude on it.
        vm_ = LuaVm::create();
        // The stores are still empty here. Data put into `stores_` later is visible to Lua without
        // registering again, which is what lets a test call `install` more than once.
        register_game_data_callbacks(vm_->state(), stores_);
        // The prelude runs as an ordinary chunk, and its functions are globals, so later chunks in
        // the same VM can call `eq`, `fails`, `count` and `size`. A fatal failure in `SetUp` makes
        // GoogleTest skip the test body, so a broken prelude shows up here and not as odd failures
        // below.
        ASSERT_EQ(check(kPrelude), "ok");
    }
    // Runs Lua assertions; "ok" or the error.
    std::string check(const std::string& code) {
        lua_State* L = vm_->state();
        if (!load_text_chunk(L, code, "=t")) return "bad test";
        // No arguments and no results: a chunk passes by returning without an error. Since `eq`
        // and `fails` raise at level 2, the position in the message is that of the assertion and
        // not of the helper.
        auto result = protected_call(L, 0, 0);
        return result ? "ok" : result.error().text();
    }
    void install(const Db2GameCatalog& catalog) {
        // The catalog is copied into a new shared constant object. A test may therefore go on
        // changing its local catalog, but Lua sees the change only after another `install`.
        stores_.game_catalog.replace(std::make_shared<const Db2GameCatalog>(catalog));
    }
    // Owns the Lua state, so the raw pointer from `state()` is valid only while this object lives.
    std::unique_ptr<LuaVm> vm_;
    // Holds the catalog and also the separate stores for bindings, clicks and recorded
    // specialisations, which tests fill with `replace` directly.
    WorldStores stores_;
};

// ---- Conventions ----

TEST_F(GameDataCallbacks, ConvertsIdArgumentsByTheFixedRules) {
    Db2GameCatalog catalog;
    // The id is looked up as 19019.9 and as "19019" too, so a fraction is cut off, not rounded up
    // to 19020, and numeric strings are accepted.
    catalog.items[19019] = ItemInfo{.id = 19019, .name = "Thunderfury"};
    catalog.decor_categories[5] = DecorCategoryInfo{.order_index = 0, .name = "Chairs"};
    install(catalog);
    // Two argument rules meet here. The item id is read as a signed 64-bit value, so -1 and
    // 4294967296 convert and simply find nothing, while nil is an error. The decor category id is
    // an optional unsigned 32-bit value, so nil answers nil and the same two numbers raise an
    // out-of-range error.
    EXPECT_EQ(check(R"lua(
      eq(fails(__host_item_info),
         "bad argument #1: error converting Lua nil to i64 (expected number or string coercible to number)")
      eq(__host_item_info(19019.9).name, "Thunderfury")
      eq(__host_item_info("19019").name, "Thunderfury")
      eq(__host_item_info(-1), nil)
      eq(__host_item_info(4294967296), nil)
      assert(fails(__host_item_info, "abc"):find("^bad argument #1: error converting Lua string to i64"))
      assert(fails(__host_item_info, {}):find("^bad argument #1: error converting Lua table"))
      -- Unsigned 32-bit parameters reject what does not fit.
      eq(__host_decor_category(nil), nil)
      eq(__host_decor_category("5").name, "Chairs")
      eq(fails(__host_decor_category, -1), "bad argument #1: error converting Lua integer to u32 (out of range)")
      assert(fails(__host_decor_category, 4294967296):find("(out of range)", 1, true))
      -- Every call builds a new table.
      assert(__host_item_info(19019) ~= __host_item_info(19019))
    )lua"),
              "ok");
}

// Lua numbers are doubles, so a stored float arrives with its own rounding: 0.1f reads as
// 0.10000000149011612, not 0.1. Addons that compare or print such values would notice if the
// callback tidied them.
TEST_F(GameDataCallbacks, WidensSinglePrecisionValues) {
    Db2GameCatalog catalog;
    // The map key is the lower-case name while the record keeps its display spelling. The lookup
    // of "Ui-FRAME" succeeds because the argument is lowered first; a key with capitals would not
    // be found that way.
    catalog.atlases["ui-frame"] = AtlasInfo{.name = "UI-Frame", .file = 7, .width = 64, .height = 32,
                                            .left_tex_coord = 0.1f, .right_tex_coord = 1.0f,
                                            .tiles_vertically = true};
    install(catalog);
    // Seventeen significant digits are enough to tell any two doubles apart, so the format cannot
    // hide a value rounded to 0.1. The number 42 is accepted as the string "42" and finds nothing,
    // whereas nil cannot become a string and raises.
    EXPECT_EQ(check(R"lua(
      local a = __host_atlas_info("Ui-FRAME")
      eq(string.format("%.17g", a.leftTexCoord), "0.10000000149011612")
      eq(a.rightTexCoord, 1) eq(a.width, 64) eq(a.height, 32) eq(a.file, 7)
      eq(a.tilesHorizontally, false) eq(a.tilesVertically, true)
      eq(__host_atlas_info("ui-frame2"), nil)
      eq(__host_atlas_info(42), nil)
      assert(fails(__host_atlas_info, nil):find("^bad argument #1: error converting Lua nil to String"))
    )lua"),
              "ok");
}

// Before an install is applied every callback answers its not-loaded value,
// never an error.
TEST_F(GameDataCallbacks, AnswersNotLoadedFromAnEmptyCatalog) {
    // The not-loaded value differs by callback: nil, false, an empty table or a fixed number such
    // as binding set 1. Where it is false, it can differ from the answer for an unknown id in
    // loaded data; `__host_currency_info` gives false here and nil for id 9 once currencies exist.
    // `count` is used where the number of results matters, because `eq` alone cannot tell no value
    // from one nil.
    EXPECT_EQ(check(R"lua(
      eq(__host_item_info(1), nil)
      eq(__host_crafting_quality(1), nil)
      eq(__host_spell_name(1), nil)
      eq(__host_spell_info(1), nil)
      eq(__host_has_spell_names(), false)
      eq(__host_spell_flyout(-1), false)
      eq(__host_currency_info(1), false)
      local c, s = __host_item_class_names(2, 1) eq(c, nil) eq(s, nil)
      eq(size(__host_item_subclass_ids(2)), 0)
      local id, name = __host_race_base_language("Human", "Alliance") eq(id, nil) eq(name, nil)
      local cats, left = __host_barber_customizations("Human", "Alliance", 0, "WARRIOR") eq(cats, nil) eq(left, 0)
      eq(__host_chat_channel_shortcut(1), nil)
      eq(__host_battle_pet_states(), nil)
      local a, b = __host_battle_pet_model_scenes(1) eq(a, false) eq(b, nil)
      a, b = __host_battle_pet_species_abilities(1) eq(a, false) eq(b, nil)
      eq(count(__host_battle_pet_ability(1)), 1) eq(__host_battle_pet_ability(1), false)
      eq(__host_atlas_info("x"), nil)
      eq(size(__host_classes()), 0)
      eq(count(__host_class_color("WARRIOR")), 3) eq(__host_class_color("WARRIOR"), nil)
      eq(__host_specialization(62), nil)
      eq(__host_recorded_class_specs(8), nil)
      eq(__host_profession_skill_line(1), nil)
      eq(size(__host_inventory_slots()), 0)
      eq(size(__host_transmog_slots()), 0)
      eq(size(__host_global_colors()), 0)
      eq(size(__host_modified_clicks()), 0)
      eq(size(__host_binding_commands()), 0)
      eq(size(__host_binding_contexts()), 0)
      eq(__host_custom_binding_type("X"), nil)
      local rows, set = __host_player_bindings() eq(size(rows), 0) eq(set, 1)
      eq(size(__host_blizzard_binding_bodies()), 0)
      eq(size(__host_decor_ids(true)), 0)
      eq(__host_decor_category(1), nil)
      eq(__host_decor_subcategory(1), nil)
      eq(__host_max_house_level(), nil)
      eq(__host_ui_widget_set(1), nil)
      eq(__host_has_model_scenes(), false)
      eq(__host_model_scene(1), nil)
      eq(__host_model_scene_actor(1), nil)
      eq(__host_model_scene_actor_display(1), nil)
      eq(__host_model_scene_camera(1), nil)
      eq(__host_ui_map(1), nil)
      eq(size(__host_ui_map_children()), 0)
      eq(__host_ui_map_art(1), nil)
      eq(size(__host_ui_map_art_textures(1, 1)), 0)
      eq(__host_fallback_world_map(), nil)
      eq(__host_ui_map_group(1), nil)
      eq(__host_ui_map_group_members(1), nil)
      local pins, hidden = __host_ui_map_encounters(1) eq(size(pins), 0) eq(hidden, 0)
      local overlays, skipped = __host_map_overlays(1) eq(size(overlays), 0) eq(skipped, 0)
      local highlight, doubt = __host_map_highlight_at(1, 0.5, 0.5) eq(highlight, nil) eq(doubt, false)
      local entrances, unplaced = __host_dungeon_entrances(1) eq(size(entrances), 0) eq(unplaced, 0)
      local fog, conditional = __host_map_fog(1) eq(fog, nil) eq(conditional, false)
      eq(__host_map_fog_info(1), nil)
      local tiers, first = __host_ej_tiers() eq(size(tiers), 0) eq(first, 1)
      eq(__host_ej_instance(1), nil)
      eq(__host_ej_encounter(1), nil)
      eq(__host_ej_section(1), nil)
      eq(size(__host_ej_loot()), 0)
      eq(size(__host_ej_instances_for_map(1)), 0)
      local categories, guild, stats = __host_ach_categories()
      eq(size(categories), 0) eq(guild, nil) eq(stats, nil)
      eq(size(__host_ach_in_category(1)), 0)
      eq(__host_achievement(1), nil)
      eq(size(__host_ach_successors(0)), 0)
    )lua"),
              "ok");
}

// ---- Items, spells and currencies ----

TEST_F(GameDataCallbacks, AnswersItemsAndItemClasses) {
    Db2GameCatalog catalog;
    // The required level of -1 must come through signed. Quality 2 belongs to the record itself,
    // while the crafting quality 3 below comes from a table of its own keyed by item id.
    catalog.items[10] = ItemInfo{.id = 10, .name = "Ore", .quality = 2, .item_level = 40, .required_level = -1,
                                 .icon = 99, .class_id = 7, .subclass_id = 2, .inventory_type = 0,
                                 .stack_count = 200, .sell_price = 15, .bind_type = 0, .expansion_id = 9};
    // Item 11 has no crafting quality entry, which reads as nil and not 0, but it is in the
    // conduit set. Item 10 is the reverse, so a mix-up between the two lookups fails on one of
    // them.
    catalog.items[11] = ItemInfo{.id = 11, .name = "Plain"};
    catalog.item_crafting_qualities[10] = 3;
    catalog.conduit_items.insert(11);
    catalog.item_classes[2] = "Weapon";
    // Subclasses are entered as 10, 2, 0 and must be listed as 0, 2, 10. Subclass 0 is a real
    // entry and may not be dropped as empty.
    catalog.item_subclasses[{2, 10}] = "Staff";
    catalog.item_subclasses[{2, 2}] = "Bow";
    catalog.item_subclasses[{2, 0}] = "Axe";
    // Class 7 has a subclass here but gets no entry in `item_classes`, which sets up the case
    // where just the second of the two names is known.
    catalog.item_subclasses[{7, 1}] = "Parts";
    install(catalog);
    EXPECT_EQ(check(R"lua(
      local t = __host_item_info(10)
      eq(t.name, "Ore") eq(t.quality, 2) eq(t.itemLevel, 40) eq(t.requiredLevel, -1) eq(t.icon, 99)
      eq(t.classID, 7) eq(t.subclassID, 2) eq(t.stackCount, 200) eq(t.sellPrice, 15) eq(t.expansionID, 9)
      eq(t.reagentQuality, false) eq(t.craftingQuality, 3) eq(t.conduit, false) eq(t.azeriteEmpowered, false)
      local p = __host_item_info(11)
      eq(p.craftingQuality, nil) eq(p.conduit, true)
      local c, s = __host_item_class_names(2) eq(c, "Weapon") eq(s, nil)
      c, s = __host_item_class_names(2, 10) eq(c, "Weapon") eq(s, "Staff")
      c, s = __host_item_class_names(nil, 7) eq(c, nil) eq(s, nil)
      c, s = __host_item_class_names(4294967296, 1) eq(c, nil) eq(s, nil)
      -- A missing class name does not hide the subclass name.
      c, s = __host_item_class_names(7, 1) eq(c, nil) eq(s, "Parts")
      local ids = __host_item_subclass_ids(2)
      eq(#ids, 3) eq(ids[1], 0) eq(ids[2], 2) eq(ids[3], 10)
      eq(size(__host_item_subclass_ids(nil)), 0)
    )lua"),
              "ok");
}

// A spell's details are spread over several tables, and `__host_spell_info` joins them by index,
// starting from the name. Spell 100 has the full chain and spell 101 has a name alone.
TEST_F(GameDataCallbacks, AnswersSpellsAndFlyouts) {
    Db2GameCatalog catalog;
    catalog.spell_names[100] = "Charge";
    catalog.spell_names[101] = "Bare";
    // The two indexes lead to the next tables: cast time index 1 finds 1500 ms and range index 2
    // finds the range record. They are row ids in those tables, not values to hand to Lua.
    catalog.spell_misc[100] = SpellMiscInfo{.icon = 5, .cast_time_index = 1, .range_index = 2};
    catalog.spell_cast_times[1] = 1500;
    // The first pair is the enemy range and the second the friendly one, each as minimum and
    // maximum, so the test reads 8 to 25 and 0 to 0.1f.
    catalog.spell_ranges[2] = SpellRangeInfo{{8.0f, 25.0f}, {0.0f, 0.1f}};
    // The spell order 30, 10, 20 is the order of the flyout and must be kept; sorting the list
    // would break the check on the first and third entry.
    catalog.spell_flyouts[3] = SpellFlyoutInfo{"Portals", "Go", 12, {30, 10, 20}};
    // The small icon is left unset and is expected as an empty string, so a script may use the
    // field as a string without a nil check.
    catalog.crafting_qualities[4] = CraftingQualityInfo{.quality_tier = 2, .icon = "a", .icon_quest_objective = "q"};
    install(catalog);
    // Spell 101 must give a table with exactly two keys, name and spellID: fields without data are
    // left out, not filled with zeros. Flyout -1 answers nil now that flyouts are loaded, where
    // the empty catalog answered false.
    EXPECT_EQ(check(R"lua(
      eq(__host_spell_name(100), "Charge")
      eq(__host_has_spell_names(), true)
      local s = __host_spell_info(100)
      eq(s.name, "Charge") eq(s.spellID, 100) eq(s.icon, 5) eq(s.castTime, 1500)
      eq(s.enemyMinRange, 8) eq(s.enemyMaxRange, 25) eq(s.friendlyMinRange, 0)
      eq(string.format("%.17g", s.friendlyMaxRange), "0.10000000149011612")
      local bare = __host_spell_info(101)
      eq(size(bare), 2) eq(bare.name, "Bare") eq(bare.spellID, 101)
      local f = __host_spell_flyout(3)
      eq(f.name, "Portals") eq(f.description, "Go") eq(f.icon, 12)
      eq(#f.spells, 3) eq(f.spells[1], 30) eq(f.spells[3], 20)
      eq(__host_spell_flyout(4), nil) eq(__host_spell_flyout(-1), nil)
      local q = __host_crafting_quality(4)
      eq(q.quality, 2) eq(q.icon, "a") eq(q.iconSmall, "") eq(q.iconQuestObjective, "q")
    )lua"),
              "ok");
}

// Three currencies with different flag words show how stored amounts and flag bits turn into the
// fields Lua reads.
TEST_F(GameDataCallbacks, ScalesAndFlagsCurrencies) {
    Db2GameCatalog catalog;
    // This currency is stored in hundredths. The division is a whole-number one that drops the
    // rest, so 199 becomes 1 and 250 becomes 2. Quality -1 is passed on as it is.
    CurrencyTypeInfo scaled{.name = "Honor", .description = "d", .icon = 3, .max_quantity = 199,
                            .max_weekly_quantity = 250, .quality = -1, .flags = {0x8 | 0x1, 0x1}};
    // The same stored maximum of 199 stays 199 here, because this record lacks the flag bits that
    // mark the first one for scaling. It has no weekly maximum, and `canEarnPerWeek` is expected
    // to be false. The percentage 0.5 is exact as a float, so it can be compared directly.
    CurrencyTypeInfo plain{.name = "Marks", .max_quantity = 199, .flags = {0x1000000, 0x80},
                           .recharging_amount_per_cycle = 4, .recharging_cycle_duration_ms = 60000,
                           .transfer_percentage = 0.5f};
    // One bit in the first flag word and nothing else but a name: that bit alone must be enough to
    // make `_serverMaximum` true.
    CurrencyTypeInfo capped{.name = "Capped", .flags = {0x40000, 0}};
    catalog.currencies[1] = scaled;
    catalog.currencies[2] = plain;
    catalog.currencies[3] = capped;
    install(catalog);
    EXPECT_EQ(check(R"lua(
      local c = __host_currency_info(1)
      eq(c.maxQuantity, 1) eq(c.maxWeeklyQuantity, 2) eq(c.canEarnPerWeek, true) eq(c.isTradeable, true)
      eq(c.quality, -1) eq(c.useTotalEarnedForMaxQty, true) eq(c.isAccountWide, false) eq(c.currencyID, 1)
      eq(c.iconFileID, 3) eq(c.isAccountTransferable, false) eq(c.transferPercentage, nil)
      eq(c._serverMaximum, false)
      local m = __host_currency_info(2)
      eq(m.maxQuantity, 199) eq(m.canEarnPerWeek, false) eq(m.isAccountWide, true)
      eq(m.isAccountTransferable, true) eq(m.transferPercentage, 0.5)
      eq(m.rechargingAmountPerCycle, 4) eq(m.rechargingCycleDurationMS, 60000) eq(m._serverMaximum, true)
      eq(__host_currency_info(3)._serverMaximum, true)
      eq(__host_currency_info(9), nil)
    )lua"),
              "ok");
}

// ---- Character customisation, battle pets, chat channels ----

TEST_F(GameDataCallbacks, FindsRaceLanguagesByTheFactionRule) {
    Db2GameCatalog catalog;
    // One file name can stand for two races that differ by side. With two Pandaren rows the
    // faction decides, and "Horde" selects side 1, language 1. Human has one row and is answered
    // even for an empty faction.
    catalog.race_languages = {{.race_id = 25, .file = "Pandaren", .side = 0, .base_language = 7},
                              {.race_id = 26, .file = "Pandaren", .side = 1, .base_language = 1},
                              {.race_id = 1, .file = "Human", .side = 0, .base_language = 7}};
    catalog.language_names = {{7, "Common"}, {1, "Orcish"}};
    install(catalog);
    // The race name is matched without regard to case, but the faction is not: "horde" selects
    // neither Pandaren row, and both results are nil.
    EXPECT_EQ(check(R"lua(
      local id, name = __host_race_base_language("pandaren", "Horde") eq(id, 1) eq(name, "Orcish")
      id, name = __host_race_base_language("Pandaren", "horde") eq(id, nil) eq(name, nil)
      id, name = __host_race_base_language("HUMAN", "") eq(id, 7) eq(name, "Common")
    )lua"),
              "ok");
}

// The callback follows a chain: race file to race id, race id and sex to a model, model to its
// options, option to its category. A break in the chain, such as Orc without a race row or Human
// with sex 1 without a model, answers nil and 0 and not an error.
TEST_F(GameDataCallbacks, BuildsBarberShopCategories) {
    Db2GameCatalog catalog;
    catalog.race_languages = {{.race_id = 1, .file = "Human", .side = 0, .base_language = 7}};
    // The key is race id and sex. Model 50 must also be the key in `customization_options` below,
    // or no options are found.
    catalog.race_models[{1, 0}] = 50;
    catalog.customization_categories[9] = CustomizationCategoryInfo{.id = 9, .name = "Face", .icon = "face",
                                                                    .camera_distance_offset = 0.1f};
    // The category number 9 ties the option to the "Face" category, under which Lua finds it as
    // the first entry of `options`.
    CustomizationOptionInfo option{.id = 4, .name = "Skin", .model = 50, .category = 9, .order_index = 2,
                                   .option_type = 1};
    // The swatch is packed as red, green, blue in one number: 0xFF8000 gives 255/255 = 1, 128/255
    // = 0.502 and 0. The second colour of 0 means no colour and reads as nil, so it is not shown
    // as black.
    option.choices.push_back(CustomizationChoiceInfo{.id = 40, .name = "Pale", .swatch_colors = {0xFF8000, 0}});
    // This choice has a sound and no swatch, the other a swatch and no sound, so each absent value
    // is checked as nil. The option itself is expected to report `isSound`.
    option.choices.push_back(CustomizationChoiceInfo{.id = 41, .name = "Loud", .sound_kit = 12});
    catalog.customization_options[50] = {option};
    install(catalog);
    // The class "NOCLASS" matches no class record and must not hide anything: one category comes
    // back and the second result stays 0. The sex argument is a narrow unsigned type, so 256 is
    // refused as out of range and does not wrap round to 0.
    EXPECT_EQ(check(R"lua(
      local cats, left = __host_barber_customizations("human", "Alliance", 0, "NOCLASS")
      eq(left, 0) eq(#cats, 1)
      local c = cats[1]
      eq(c.id, 9) eq(c.name, "Face") eq(c.icon, "face") eq(c.selectedIcon, "") eq(c.spellShapeshiftFormID, nil)
      eq(string.format("%.17g", c.cameraDistanceOffset), "0.10000000149011612")
      eq(c.hasNewChoices, false) eq(c.needsNativeFormCategory, false)
      local o = c.options[1]
      eq(o.id, 4) eq(o.orderIndex, 2) eq(o.optionType, 1) eq(o.isSound, true) eq(#o.choices, 2)
      local pale, loud = o.choices[1], o.choices[2]
      eq(pale.swatchColor1.r, 1) eq(string.format("%.3f", pale.swatchColor1.g), "0.502") eq(pale.swatchColor1.b, 0)
      eq(pale.swatchColor2, nil) eq(pale.soundKit, nil) eq(loud.soundKit, 12) eq(loud.swatchColor1, nil)
      eq(loud.isLocked, false) eq(loud.ineligibleChoice, false)
      local none, zero = __host_barber_customizations("Orc", "Horde", 0, "") eq(none, nil) eq(zero, 0)
      none, zero = __host_barber_customizations("Human", "Alliance", 1, "") eq(none, nil) eq(zero, 0)
      assert(fails(__host_barber_customizations, "Human", "Alliance", 256, ""):find("(out of range)", 1, true))
    )lua"),
              "ok");
}

// Covers the callbacks with several results, where the number of values returned carries meaning
// besides the values.
TEST_F(GameDataCallbacks, AnswersBattlePetsAndChannelShortcuts) {
    Db2GameCatalog catalog;
    // Stored by id, but Lua gets the table the other way round, with the state name as key and the
    // id as value.
    catalog.battle_pet_states[1] = "Stat_Power";
    catalog.battle_pet_model_scenes[39] = {100, 200};
    // The pairs of ability and level are split into two lists of equal length, so index 3 gives
    // ability 112 in the first and level 4 in the second.
    catalog.battle_pet_species_abilities[39] = {{110, 1}, {111, 2}, {112, 4}};
    // The stored pet type counts from 0 and the Lua one from 1, so 0 is expected as 1.
    catalog.battle_pet_abilities[110] = BattlePetAbilityInfo{"Bite", 66, 0};
    catalog.chat_channel_shortcuts[2] = "Trade";
    install(catalog);
    // With abilities loaded, an unknown or negative id returns no values at all, while the empty
    // catalog returned a single false. A nil species gives nil and nil, also different from the
    // not-loaded false.
    EXPECT_EQ(check(R"lua(
      eq(__host_battle_pet_states().Stat_Power, 1)
      local card, loadout = __host_battle_pet_model_scenes(39) eq(card, 100) eq(loadout, 200)
      card, loadout = __host_battle_pet_model_scenes(nil) eq(card, nil) eq(loadout, nil)
      local abilities, levels = __host_battle_pet_species_abilities(39)
      eq(#abilities, 3) eq(abilities[2], 111) eq(levels[3], 4)
      local name, icon, petType = __host_battle_pet_ability(110) eq(name, "Bite") eq(icon, 66) eq(petType, 1)
      eq(count(__host_battle_pet_ability(5)), 0)
      eq(count(__host_battle_pet_ability(-5)), 0)
      assert(fails(__host_battle_pet_ability, "x"):find("^bad argument #1"))
      eq(__host_chat_channel_shortcut(2), "Trade") eq(__host_chat_channel_shortcut(nil), nil)
    )lua"),
              "ok");
}

// ---- Classes, specialisations, professions, slots and colours ----

TEST_F(GameDataCallbacks, AnswersClassesSpecialisationsAndColours) {
    Db2GameCatalog catalog;
    // Class rows reach Lua as plain lists, so position matters: 1 is the id, 2 the file, 4 the
    // female name and 6 the display power. The second class has no female name and must still fill
    // position 4 with an empty string.
    catalog.classes = {ChrClassInfo{.id = 1, .file = "WARRIOR", .name = "Warrior", .name_female = "Kriegerin",
                                    .name_male = "Krieger", .color = {198, 155, 109}, .display_power = 1},
                       ChrClassInfo{.id = 13, .file = "EVOKER", .name = "Evoker", .color = {255, 0, 0}}};
    catalog.specializations = {ChrSpecInfo{.id = 71, .class_id = 1, .order_index = 0, .role = 2, .icon = 9,
                                           .name = "Arms", .description = "d", .mastery_spells = {76838}}};
    catalog.professions = {{.profession = 1, .skill_line = 0}, {.profession = 2, .skill_line = 171},
                           {.profession = 2, .skill_line = 999}};
    catalog.inventory_slots = {{.name = "HeadSlot", .slot = 1, .icon = 5}};
    // The eight fields are passed on in this order as a list. The trailing 0 must be written too,
    // or the length would be 7 and not 8.
    catalog.transmog_slots = {{.id = 3, .slot = 1, .transmog_type = 0, .collection_type = 4, .slot_name = "HEAD",
                               .inventory_slot_id = 1, .flags = 2, .other_slot = 0}};
    // Colours are packed with alpha in the top byte, followed by red, green and blue, but Lua gets
    // alpha last. 0xFF000000 gives 0, 0, 0, 1 and 0x80FF0000 gives red 1 and alpha 128/255.
    catalog.global_colors = {{"ITEM_POOR_COLOR", 0xFF000000u}, {"RED", 0x80FF0000u}};
    install(catalog);
    // Recorded specialisations have their own store, so `install` does not touch them. Class 13 is
    // known with an empty list and answers an empty table, while class 2 has no entry and answers
    // nil. Fields left unset, such as the primary stat of 71, also read as nil.
    stores_.recorded_class_specs.replace({{1, {RecordedSpecialization{.id = 71, .recommended = true},
                                              RecordedSpecialization{.id = 72, .allowed_for_boost = true,
                                                                     .primary_stat = 1, .background = "bg"}}},
                                          {13, {}}});
    // A class file is matched without regard to case but is not trimmed: "WARRIOR " with a space
    // finds nothing and still returns three nils. Skill lines take a signed 32-bit id, so
    // 2147483648, one past the largest, is refused.
    EXPECT_EQ(check(R"lua(
      local rows = __host_classes()
      eq(#rows, 2) eq(rows[1][1], 1) eq(rows[1][2], "WARRIOR") eq(rows[1][4], "Kriegerin") eq(rows[1][6], 1)
      eq(rows[2][4], "")
      local r, g, b = __host_class_color("warrior")
      eq(r, 198 / 255) eq(g, 155 / 255) eq(b, 109 / 255)
      eq(count(__host_class_color("WARRIOR ")), 3) eq(__host_class_color("WARRIOR "), nil)
      eq(__host_class_color(1), nil)
      assert(fails(__host_class_color):find("^bad argument #1: error converting Lua nil"))
      local s = __host_specialization(71)
      eq(s.id, 71) eq(s.classID, 1) eq(s.role, 2) eq(s.icon, 9) eq(s.name, "Arms") eq(s.nameFemale, "")
      eq(#s.masterySpells, 1) eq(s.masterySpells[1], 76838)
      eq(__host_specialization(-1), nil)
      assert(fails(__host_specialization):find("^bad argument #1"))
      local specs = __host_recorded_class_specs(1)
      eq(#specs, 2) eq(specs[1].recommended, true) eq(specs[1].primaryStat, nil) eq(specs[1].background, nil)
      eq(specs[2].allowedForBoost, true) eq(specs[2].primaryStat, 1) eq(specs[2].background, "bg")
      eq(size(__host_recorded_class_specs(13)), 0)
      eq(__host_recorded_class_specs(2), nil) eq(__host_recorded_class_specs(-1), nil)
      eq(__host_profession_skill_line(2), 171) eq(__host_profession_skill_line(1), 0)
      assert(fails(__host_profession_skill_line, 2147483648):find("(out of range)", 1, true))
      local slot = __host_inventory_slots()[1] eq(slot[1], "HeadSlot") eq(slot[2], 1) eq(slot[3], 5)
      local t = __host_transmog_slots()[1] eq(#t, 8) eq(t[4], 4) eq(t[5], "HEAD") eq(t[7], 2) eq(t[8], 0)
      local colors = __host_global_colors()
      eq(colors[1][1], "ITEM_POOR_COLOR") eq(colors[1][2], 0) eq(colors[1][4], 0) eq(colors[1][5], 1)
      eq(colors[2][2], 1) eq(colors[2][5], 128 / 255)
    )lua"),
              "ok");
}

// ---- Key bindings and modified clicks ----

TEST_F(GameDataCallbacks, CopiesTheBindingStores) {
    // These are lists whose order counts; Lua reads the second row back at index 2.
    stores_.modified_clicks.replace({{"SELFCAST", "ALT"}, {"DRESSUP", "CTRL-BUTTON1"}});
    stores_.binding_commands.replace({{"HEADER_MOVEMENT", "BINDING_CATEGORY"}, {"MOVEFORWARD", ""}});
    // The list becomes a table keyed by name, so a repeated name keeps its last value: HOUSING_A
    // ends as "Second".
    stores_.binding_contexts.replace({{"HOUSING_A", "First"}, {"HOUSING_A", "Second"}, {"HOUSING_B", "First"}});
    stores_.custom_binding_types.replace({{"TOGGLEMUSIC", "VoicePushToTalk"}});
    // The number after the rows is the binding set in use. It comes back as the second result, and
    // 2 is chosen so that it differs from the default of 1.
    stores_.player_bindings.replace(PlayerBindings{{{"W", "MOVEFORWARD"}, {"1", "ACTIONBUTTON1"}}, 2});
    stores_.blizzard_binding_bodies.replace({BlizzardBindingBody{"MOVEFORWARD", "MoveForwardStart()", 40,
                                                                 "Blizzard_FrameXML/Bindings_Standard.xml", true}});
    // An empty second field, as in MOVEFORWARD, must arrive as an empty string and not as nil. The
    // custom binding type is looked up by exact spelling, unlike class files and atlas names.
    EXPECT_EQ(check(R"lua(
      local clicks = __host_modified_clicks()
      eq(#clicks, 2) eq(clicks[2][1], "DRESSUP") eq(clicks[2][2], "CTRL-BUTTON1")
      local commands = __host_binding_commands()
      eq(commands[1][1], "HEADER_MOVEMENT") eq(commands[2][2], "")
      local contexts = __host_binding_contexts()
      eq(contexts.HOUSING_A, "Second") eq(contexts.HOUSING_B, "First")
      eq(__host_custom_binding_type("TOGGLEMUSIC"), "VoicePushToTalk")
      eq(__host_custom_binding_type("togglemusic"), nil)
      assert(fails(__host_custom_binding_type, {}):find("^bad argument #1"))
      local rows, set = __host_player_bindings()
      eq(#rows, 2) eq(rows[1][1], "W") eq(rows[2][2], "ACTIONBUTTON1") eq(set, 2)
      local body = __host_blizzard_binding_bodies()[1]
      eq(body.name, "MOVEFORWARD") eq(body.text, "MoveForwardStart()") eq(body.line, 40)
      eq(body.file, "Blizzard_FrameXML/Bindings_Standard.xml") eq(body.runOnUp, true)
    )lua"),
              "ok");
}

// ---- Model scenes, housing decor and widget sets ----

TEST_F(GameDataCallbacks, OrdersDecorAndBuildsSceneTables) {
    Db2GameCatalog catalog;
    // Categories are sorted by order index, with the id deciding ties: 9 comes first with -1, then
    // 3 and 7, which share index 2. Neither plain id order nor insertion order gives that result.
    catalog.decor_categories[7] = DecorCategoryInfo{.order_index = 2, .name = "Seven"};
    catalog.decor_categories[9] = DecorCategoryInfo{.order_index = -1, .name = "Nine", .atlas = "nine"};
    catalog.decor_categories[3] = DecorCategoryInfo{.order_index = 2, .name = "Three"};
    // Here the id order and the order index disagree, so 21 with index 1 must come before 20 with
    // index 5, both in the id list and inside the parent category.
    catalog.decor_subcategories[20] = DecorSubcategoryInfo{.category_id = 9, .order_index = 5, .name = "B"};
    catalog.decor_subcategories[21] = DecorSubcategoryInfo{.category_id = 9, .order_index = 1, .name = "A"};
    catalog.max_house_level = 8;
    // The first number is the layout direction and the second the vertical padding, which may be
    // negative.
    catalog.ui_widget_sets[1] = {1, -4};
    catalog.model_scenes[5] = ModelSceneInfo{.ui_system_type = 2, .flags = 1, .camera_ids = {3}, .actor_ids = {4, 6}};
    // The value 0x6 sets two bits, expected as centring on X and Y but not on Z, and the raw
    // number is also passed on as `__flags`. The scale aggressiveness is left unset and must read
    // as nil.
    catalog.model_scene_actors[4] = ModelSceneActorInfo{.script_tag = "pet", .position = {1.0f, 0.1f, -2.0f},
                                                        .yaw = 0.5f, .flags = 0x6, .display_id = 77};
    // An animation kit of 0 means none and reads as nil, whereas spell visual kit 5 is kept.
    catalog.model_scene_actor_displays[77] = ModelSceneActorDisplayInfo{.animation = 4, .anim_speed = 1.0f,
                                                                        .anim_kit = 0, .spell_visual_kit = 5,
                                                                        .alpha = 1.0f, .scale = 0.1f};
    // The zoomed target offset is not set, yet Lua must still get a list of three numbers, so
    // scripts can index it without a check.
    catalog.model_scene_cameras[3] = ModelSceneCameraInfo{.script_tag = "primary", .camera_type = 1,
                                                          .target = {0.0f, 0.0f, 1.5f}, .zoom_distance = 4.0f};
    install(catalog);
    // The argument of `__host_decor_ids` is read by Lua truth: false lists the categories and 1
    // counts as true and lists the subcategories.
    EXPECT_EQ(check(R"lua(
      local ids = __host_decor_ids(false)
      eq(#ids, 3) eq(ids[1], 9) eq(ids[2], 3) eq(ids[3], 7)
      local subs = __host_decor_ids(1) eq(subs[1], 21) eq(subs[2], 20)
      local nine = __host_decor_category(9)
      eq(nine.ID, 9) eq(nine.orderIndex, -1) eq(nine.icon, "nine") eq(nine.anyStoredEntries, false)
      eq(nine.subcategoryIDs[1], 21) eq(nine.subcategoryIDs[2], 20)
      local seven = __host_decor_category(7) eq(seven.icon, nil) eq(size(seven.subcategoryIDs), 0)
      local sub = __host_decor_subcategory(20) eq(sub.parentCategoryID, 9) eq(sub.name, "B")
      eq(__host_max_house_level(), 8)
      local w = __host_ui_widget_set(1) eq(w.layoutDirection, 1) eq(w.verticalPadding, -4)
      eq(__host_has_model_scenes(), true)
      local scene = __host_model_scene(5)
      eq(scene.modelSceneType, 2) eq(scene.modelActorsIDs[2], 6) eq(scene.modelCameraIDs[1], 3) eq(scene.flags, 1)
      local actor = __host_model_scene_actor(4)
      eq(actor.modelActorID, 4) eq(actor.position[3], -2) eq(actor.normalizeScaleAggressiveness, nil)
      eq(string.format("%.17g", actor.position[2]), "0.10000000149011612")
      eq(actor.useCenterForOriginX, true) eq(actor.useCenterForOriginY, true) eq(actor.useCenterForOriginZ, false)
      eq(actor.__flags, 6) eq(actor.modelActorDisplayID, 77)
      local display = __host_model_scene_actor_display(77)
      eq(display.animationKitID, nil) eq(display.spellVisualKitID, 5) eq(display.animation, 4)
      local camera = __host_model_scene_camera(3)
      eq(camera.modelSceneCameraID, 3) eq(camera.cameraType, 1) eq(camera.target[3], 1.5) eq(camera.zoomDistance, 4)
      eq(#camera.zoomedTargetOffset, 3)
    )lua"),
              "ok");
}

// ---- UI maps, pins, overlays, highlights and fog ----

class MapCallbacks : public GameDataCallbacks {
protected:
    void SetUp() override {
        // The base version has to run first, as it creates the VM and loads the prelude that the
        // test bodies need. Overriding `SetUp` replaces it, so it is not called unless this line
        // does so.
        GameDataCallbacks::SetUp();
        Db2GameCatalog catalog;
        // Arguments are id, parent and type. A parent of 0 means a top-level map.
        auto map = [&](std::uint32_t id, std::uint32_t parent, std::int32_t type) {
            catalog.ui_maps[id] = UiMapInfo{.id = id, .name = "M" + std::to_string(id), .map_type = type,
                                            .parent_id = parent};
        };
        map(1, 0, 1);   // the world
        map(2, 1, 2);   // a continent
        map(3, 2, 3);   // a zone under it
        map(4, 1, 3);   // a zone straight under the world
        map(5, 5, 3);   // names itself as its parent
        map(10, 11, 3); // 10 and 11 are each other's parent
        map(11, 10, 3);
        catalog.ui_maps[2].map_art_id = 20;
        catalog.ui_maps[2].background_atlas = "bg";
        catalog.ui_maps[2].help_text_position = -1;
        // Map 3 gets art 30, which holds a highlight but no layers. Map 4 gets no art at all,
        // which the art and highlight tests both rely on.
        catalog.ui_maps[3].map_art_id = 30;
        UiMapArtInfo art{.id = 20};
        art.layers = {UiMapArtLayer{.layer_width = 1002, .tile_width = 256, .min_scale = 0.1f, .max_scale = 1.0f,
                                    .additional_zoom_steps = -2}};
        // Each row is layer, row, column and file. Layers count from 0 here but from 1 in Lua, so
        // the files 100 and 101 belong to Lua layer 1 and 200 to layer 2.
        art.tiles = {{0, 0, 0, 100}, {0, 0, 1, 101}, {1, 0, 0, 200}};
        catalog.ui_map_arts[20] = art;
        catalog.ui_map_arts[30] = UiMapArtInfo{.id = 30, .highlight_file = 300};
        // Map 3 is listed first under group 0, which stands for no group. The lookup has to pass
        // over that row to reach group 8; stopping at the first match would answer 0.
        catalog.ui_map_groups = {{.group_id = 0, .map_id = 3}, {.group_id = 8, .map_id = 3, .name = "Floor 1"},
                                 {.group_id = 8, .map_id = 4, .relative_height_index = -1, .name = "Floor 2"}};
        // Overlays are keyed by art id, not map id: the call for map 2 goes through its art 20.
        // The second overlay depends on a player condition, so it is left out and counted as
        // skipped. Flag 0x2 reads as drawn on the top layer.
        catalog.world_map_overlays[20] = {WorldMapOverlayInfo{.texture_width = 64, .hit_left = -3, .flags = 0x2,
                                                              .file_data_ids = {7, 8}},
                                          WorldMapOverlayInfo{.player_condition = 5}};
        // The order of these links is part of the test, because the first usable one holding the
        // point decides. Link one is conditional, so it is passed over and only raises the doubt
        // flag. The last covers the whole map and leads to map 4, which has nothing to draw;
        // placed earlier, it would hide the links after it.
        catalog.ui_map_links = {
            UiMapLinkInfo{.parent_id = 1, .child_id = 4, .ui_min = {0.0f, 0.0f}, .ui_max = {0.2f, 0.2f},
                          .player_condition = 9, .override_file = 1},
            UiMapLinkInfo{.parent_id = 1, .child_id = 3, .ui_min = {0.1f, 0.1f}, .ui_max = {0.5f, 0.5f}},
            UiMapLinkInfo{.parent_id = 1, .child_id = 2, .ui_min = {0.6f, 0.6f}, .ui_max = {0.9f, 0.9f},
                          .override_atlas = "glow"},
            UiMapLinkInfo{.parent_id = 1, .child_id = 4, .ui_min = {0.0f, 0.0f}, .ui_max = {1.0f, 1.0f}},
        };
        // Encounter 12 is entered before 11, but pins must come out by id. Encounter 13 has a
        // display condition, so it is counted as hidden and gives no pin.
        catalog.journal_encounters[12] = JournalEncounterInfo{.id = 12, .ui_map_id = 3, .map_position = {0.5f, 0.25f}};
        catalog.journal_encounters[11] = JournalEncounterInfo{.id = 11, .ui_map_id = 3, .map_position = {0.1f, 0.2f}};
        catalog.journal_encounters[13] = JournalEncounterInfo{.id = 13, .ui_map_id = 3, .map_display_condition_id = 1};
        catalog.journal_instances[70] = JournalInstanceInfo{.id = 70, .name = "Keep", .description = "d",
                                                            .map_id = 600, .is_raid = true};
        // The first entrance finds its name and raid mark through instance 70. No instance 71
        // exists, so the second is still listed, with empty texts and `isRaid` false.
        catalog.dungeon_entrances[3] = {DungeonEntranceInfo{.journal_instance_id = 70, .position = {0.3f, 0.4f},
                                                            .faction = -1},
                                        DungeonEntranceInfo{.journal_instance_id = 71, .faction = 0}};
        // A count kept beside the list, returned as the second result. It is 2 while two entrances
        // are also placed, so the two figures are independent.
        catalog.dungeon_entrances_unplaced[3] = 2;
        // The fog of map 3 has a player condition, so the answer is nil with the conditional flag
        // set. Map 2 has a plain fog and answers its id.
        catalog.ui_map_fogs = {UiMapFogInfo{.id = 1, .ui_map_id = 3, .player_condition = 4},
                               UiMapFogInfo{.id = 2, .ui_map_id = 2, .background_atlas = "b", .mask_atlas = "m",
                                            .mask_scalar = 0.5f}};
        install(catalog);
    }
};

// The parent links contain a self-loop at 5 and a loop between 10 and 11, so a recursive walk has
// to remember where it has been or it would not end. The starting map is not part of its own
// result: 10 lists 11, and 5 lists nothing. With no argument, the search starts at parent 0 and
// finds map 1.
TEST_F(MapCallbacks, WalksChildrenOnceEvenThroughCycles) {
    EXPECT_EQ(check(R"lua(
      local function ids(list) local out = {} for i, m in ipairs(list) do out[i] = m.mapID end return table.concat(out, ",") end
      eq(ids(__host_ui_map_children()), "1")
      eq(ids(__host_ui_map_children(1)), "2,4")
      eq(ids(__host_ui_map_children(1, nil, true)), "2,3,4")
      -- A child of another type is still descended into.
      eq(ids(__host_ui_map_children(1, 3, true)), "3,4")
      eq(ids(__host_ui_map_children(5, nil, true)), "")
      eq(ids(__host_ui_map_children(10, nil, true)), "11")
      eq(ids(__host_ui_map_children(11, nil, true)), "10")
      local info = __host_ui_map(2)
      eq(info.mapID, 2) eq(info.name, "M2") eq(info.mapType, 2) eq(info.parentMapID, 1) eq(info.flags, 0)
      eq(__host_ui_map(nil), nil)
    )lua"),
              "ok");
}

// Separates a map without art, which answers a table with few fields, from an unknown map, which
// answers nil.
TEST_F(MapCallbacks, AnswersArtTexturesGroupsAndTheFallbackWorldMap) {
    // `ipairs` stops at the first nil, so the loop carries false in the list and turns it into nil
    // for the call. Layer nil, 0 and 1 must all give the first layer, and layer 3, which has no
    // tiles, gives an empty table.
    EXPECT_EQ(check(R"lua(
      local art = __host_ui_map_art(2)
      eq(art.background, "bg") eq(art.helpText, -1) eq(art.zoneText, 0) eq(art.artID, 20) eq(#art.layers, 1)
      eq(art.layers[1].layerWidth, 1002) eq(art.layers[1].additionalZoomSteps, -2)
      eq(string.format("%.17g", art.layers[1].minScale), "0.10000000149011612")
      local bare = __host_ui_map_art(4)
      eq(bare.background, nil) eq(bare.artID, nil) eq(bare.layers, nil) eq(bare.helpText, 0)
      eq(__host_ui_map_art(nil), nil)
      for _, layer in ipairs({0, 1, false}) do
        local files = __host_ui_map_art_textures(2, layer or nil)
        eq(#files, 2) eq(files[1], 100) eq(files[2], 101)
      end
      eq(__host_ui_map_art_textures(2, 2)[1], 200)
      eq(size(__host_ui_map_art_textures(2, 3)), 0)
      eq(__host_fallback_world_map(), 1)
      eq(__host_ui_map_group(3), 8) eq(__host_ui_map_group(2), nil)
      local members = __host_ui_map_group_members(8)
      eq(#members, 2) eq(members[2].mapID, 4) eq(members[2].relativeHeightIndex, -1) eq(members[1].name, "Floor 1")
      eq(__host_ui_map_group_members(99), nil)
    )lua"),
              "ok");
}

// Conditions cannot be decided by these callbacks, so data that depends on one is withheld and
// reported through a second result: a count for pins and overlays, a flag for highlights and fog.
TEST_F(MapCallbacks, AnswersPinsOverlaysHighlightsEntrancesAndFog) {
    // The highlight points lie on the link edges on purpose. As doubles, 0.1 is just below 0.1f
    // and 0.9 just above 0.9f, so both would fall outside their rectangles; the point has to be
    // compared at single precision, with edges included. The point 0.55 lies between the second
    // link, ending at 0.5, and the third, starting at 0.6, so the last link takes it.
    EXPECT_EQ(check(R"lua(
      local pins, hidden = __host_ui_map_encounters(3)
      eq(#pins, 2) eq(pins[1].encounterID, 11) eq(pins[2].mapY, 0.25) eq(hidden, 1)
      pins, hidden = __host_ui_map_encounters() eq(size(pins), 0) eq(hidden, 0)
      local overlays, skipped = __host_map_overlays(2)
      eq(#overlays, 1) eq(skipped, 1)
      local o = overlays[1]
      eq(o.textureWidth, 64) eq(o.isShownByMouseOver, false) eq(o.isDrawOnTopLayer, true)
      eq(o.fileDataIDs[2], 8) eq(o.hitRect.left, -3) eq(o.hitRect.top, 0)
      overlays, skipped = __host_map_overlays(4) eq(size(overlays), 0) eq(skipped, 0)
      -- The conditional link flags doubt; the second link decides with the child's art.
      local h, doubt = __host_map_highlight_at(1, 0.1, 0.1)
      eq(h.file, 300) eq(h.atlas, nil) eq(doubt, true)
      eq(string.format("%.17g", h.left), "0.10000000149011612")
      h, doubt = __host_map_highlight_at(1, 0.9, 0.9)
      eq(h.file, 0) eq(h.atlas, "glow")
      -- The first link holding the point has nothing to draw: no highlight.
      h, doubt = __host_map_highlight_at(1, 0.55, 0.55) eq(h, nil)
      h = __host_map_highlight_at(1) eq(h, nil)
      local entrances, unplaced = __host_dungeon_entrances(3)
      eq(#entrances, 2) eq(unplaced, 2)
      eq(entrances[1].name, "Keep") eq(entrances[1].isRaid, true) eq(entrances[1].faction, -1)
      eq(entrances[2].name, "") eq(entrances[2].description, "") eq(entrances[2].isRaid, false)
      local fog, conditional = __host_map_fog(3) eq(fog, nil) eq(conditional, true)
      fog, conditional = __host_map_fog(2) eq(fog, 2) eq(conditional, false)
      local info = __host_map_fog_info(2)
      eq(info.fogOfWarID, 2) eq(info.backgroundAtlas, "b") eq(info.maskAtlas, "m") eq(info.maskScalar, 0.5)
      eq(__host_map_fog_info(nil), nil)
    )lua"),
              "ok");
}

// ---- Encounter Journal ----

TEST_F(GameDataCallbacks, PicksTheJournalTierToOpenFirst) {
    Db2GameCatalog catalog;
    // Tiers keep their list order, and the second result of `__host_ej_tiers` is a position in
    // that list counted from 1, not a tier id or expansion number.
    catalog.journal_tiers = {JournalTierInfo{.id = 1, .name = "Classic", .expansion = 0, .instances = {70}},
                             JournalTierInfo{.id = 2, .name = "Burning", .expansion = 100},
                             JournalTierInfo{.id = 3, .name = "Wrath", .expansion = 200}};
    // "Patch 2.0" contains digits, so that name does not count, and with no EXPANSION_NAME2 the
    // walk ends there. The expected position is 2.
    catalog.global_strings = {{"EXPANSION_NAME0", "Classic"}, {"EXPANSION_NAME1", "Patch 2.0"}};
    install(catalog);
    EXPECT_EQ(check(R"lua(
      local tiers, first = __host_ej_tiers()
      eq(#tiers, 3) eq(tiers[1].name, "Classic") eq(tiers[1].instances[1], 70) eq(tiers[3].expansion, 200)
      eq(first, 2)
    )lua"),
              "ok");
    // A digit skips its name but the walk goes on; a missing name ends it.
    catalog.global_strings = {{"EXPANSION_NAME0", "Classic"}, {"EXPANSION_NAME1", "Patch 2.0"},
                              {"EXPANSION_NAME2", "Wrath"}, {"EXPANSION_NAME4", "Later"}};
    install(catalog);
    // EXPANSION_NAME3 does not exist, so the walk stops before it can reach EXPANSION_NAME4. The
    // newly added "Wrath" moves the answer from 2 to 3.
    EXPECT_EQ(check("local _, first = __host_ej_tiers() eq(first, 3)"), "ok");
    // With no names to walk and two tiers left, the answer is 2, unlike the 1 given by a catalog
    // without tiers.
    catalog.global_strings.clear();
    catalog.journal_tiers.pop_back();
    install(catalog);
    EXPECT_EQ(check("local _, first = __host_ej_tiers() eq(first, 2)"), "ok");
}

// Follows the journal ids from instance to encounter to section and loot, and checks that unset
// numbers read as 0 and unset texts as empty strings.
TEST_F(GameDataCallbacks, AnswersJournalRecords) {
    Db2GameCatalog catalog;
    // The encounter list is a display order, so 12 before 11 must be kept and not sorted.
    catalog.journal_instances[70] = JournalInstanceInfo{.id = 70, .name = "Keep", .map_id = 600, .lore = 4,
                                                        .is_raid = true, .difficulties = {14, 15},
                                                        .encounters = {12, 11}};
    // Shares map 600 with instance 70 and is entered after it, but the search by map must list 69
    // first. An instance without encounters or a name is still found.
    catalog.journal_instances[69] = JournalInstanceInfo{.id = 69, .map_id = 600};
    catalog.journal_encounters[12] = JournalEncounterInfo{
        .id = 12, .name = "Boss", .instance_id = 70, .first_section_id = 5, .dungeon_encounter_id = 2000,
        .creatures = {JournalCreatureInfo{.id = 1, .name = "Boss", .display_info = 9, .ui_model_scene_id = 3}}};
    catalog.journal_sections[5] = JournalSectionInfo{.id = 5, .encounter_id = 12, .header_type = -1,
                                                     .title = "Phase", .spell_id = 77};
    // Loot is keyed by encounter id. A faction mask of -1 has to stay negative in Lua, and the
    // second item alone has a world state, so the first must read 0.
    catalog.journal_loot[12] = {JournalLootInfo{.item_id = 500, .faction_mask = -1, .difficulties = {14}},
                                JournalLootInfo{.item_id = 501, .faction_mask = 2, .world_state_expression = 8}};
    install(catalog);
    // A nil or unknown id gives nil for single records but an empty table for lists, so a script
    // can loop over loot without checking it first. Map 0 matches no instance and also gives an
    // empty list.
    EXPECT_EQ(check(R"lua(
      local i = __host_ej_instance(70)
      eq(i.id, 70) eq(i.name, "Keep") eq(i.mapID, 600) eq(i.lore, 4) eq(i.isRaid, true)
      eq(i.difficulties[2], 15) eq(i.encounters[1], 12)
      eq(__host_ej_instance(nil), nil) eq(__host_ej_instance(1), nil)
      local e = __host_ej_encounter(12)
      eq(e.instanceID, 70) eq(e.firstSectionID, 5) eq(e.dungeonEncounterID, 2000) eq(size(e.difficulties), 0)
      eq(e.creatures[1].displayInfo, 9) eq(e.creatures[1].icon, 0) eq(e.creatures[1].uiModelSceneID, 3)
      local s = __host_ej_section(5)
      eq(s.parentID, 0) eq(s.headerType, -1) eq(s.title, "Phase") eq(s.spellID, 77) eq(s.body, "")
      local loot = __host_ej_loot(12)
      eq(#loot, 2) eq(loot[1].itemID, 500) eq(loot[1].factionMask, -1) eq(loot[1].difficulties[1], 14)
      eq(loot[1].worldState, 0) eq(loot[2].worldState, 8) eq(loot[2].season, 0)
      eq(size(__host_ej_loot()), 0) eq(size(__host_ej_loot(11)), 0)
      local ids = __host_ej_instances_for_map(600) eq(#ids, 2) eq(ids[1], 69) eq(ids[2], 70)
      eq(size(__host_ej_instances_for_map(0)), 0) eq(size(__host_ej_instances_for_map()), 0)
    )lua"),
              "ok");
}

// ---- Achievements ----

TEST_F(GameDataCallbacks, AnswersAchievementsAndTheirRoots) {
    Db2GameCatalog catalog;
    // The parent is signed because -1 marks a root. The last argument is the display order, by
    // which the categories are sorted, with ties going to the lower id: 4, 8, 9, then 2, 3, then
    // 1.
    auto category = [&](std::uint32_t id, std::int32_t parent, std::int32_t order) {
        catalog.achievement_categories[id] = AchievementCategoryInfo{id, parent, "C" + std::to_string(id), order};
    };
    category(1, -1, 5);   // general root
    category(2, -1, 1);   // guild root
    category(3, -1, 1);   // statistics root
    category(4, 2, 0);
    // This pair never leads to a root, so a climb from a category to its root has to be able to
    // give up.
    category(8, 9, 0);    // 8 and 9 name each other as parents
    category(9, 8, 0);
    // The arguments are id, category, flags, order and the superseded achievement, which is not
    // the field order of the record. Four of them are plain integers, so swapped values would
    // compile.
    auto achievement = [&](std::uint32_t id, std::uint32_t cat, std::uint32_t flags, std::int32_t order,
                           std::uint32_t supercedes) {
        catalog.achievements[id] = AchievementInfo{.id = id, .title = "A" + std::to_string(id), .flags = flags,
                                                   .faction = -1, .category = cat, .points = 10, .ui_order = order,
                                                   .supercedes = supercedes};
    };
    achievement(100, 1, 0, 2, 0);
    // 101 and 102 both follow 100, so one achievement can have two successors. They also share
    // display order 1, ahead of 100 with order 2, which makes category 1 read 101, 102, 100.
    achievement(101, 1, 0, 1, 100);
    achievement(102, 1, 0, 1, 100);
    // The flagged achievement sits in category 4, a child of 2, and the expected guild root is 2.
    // The root is thus found by climbing from the achievement's category, not by taking that
    // category itself.
    achievement(200, 4, 0x4000, 0, 0);
    // Marks category 3 as the statistics root in the same manner; being a root already, it needs
    // no climb.
    achievement(300, 3, 0x1, 0, 0);
    achievement(900, 8, 0, 0, 0);
    // The asset of 5000000000 does not fit in 32 bits and must reach Lua whole, which a double can
    // do for integers up to 2^53. The type of -2 checks that the sign survives.
    catalog.achievements[100].criteria = {AchievementCriterionInfo{.description = "Kill", .criteria_type = -2,
                                                                   .asset = 5000000000, .amount = 3, .flags = 2,
                                                                   .criteria_id = 77}};
    install(catalog);
    // Asking for the successors of 0 lists the achievements that supersede nothing: 100, 200, 300
    // and 900. Unlike most lookups here, the category listing does not accept nil and raises an
    // error.
    EXPECT_EQ(check(R"lua(
      local cats, guild, stats = __host_ach_categories()
      eq(#cats, 6) eq(guild, 2) eq(stats, 3)
      eq(cats[1].id, 4) eq(cats[4].id, 2) eq(cats[5].id, 3) eq(cats[6].id, 1) eq(cats[6].parent, -1)
      local ids = __host_ach_in_category(1)
      eq(#ids, 3) eq(ids[1], 101) eq(ids[2], 102) eq(ids[3], 100)
      assert(fails(__host_ach_in_category):find("^bad argument #1: error converting Lua nil"))
      local next = __host_ach_successors(100) eq(#next, 2) eq(next[1], 101)
      local roots = __host_ach_successors(0) eq(#roots, 4) eq(roots[1], 100) eq(roots[4], 900)
      local a = __host_achievement(100)
      eq(a.title, "A100") eq(a.points, 10) eq(a.faction, -1) eq(a.supercedes, 0) eq(a.category, 1)
      local c = a.criteria[1]
      eq(c.description, "Kill") eq(c.type, -2) eq(c.asset, 5000000000) eq(c.amount, 3) eq(c.criteriaID, 77)
      eq(size(__host_achievement(101).criteria), 0)
      eq(__host_achievement(nil), nil) eq(__host_achievement(5), nil)
    )lua"),
              "ok");
}

// ---- Registration in a World ----

std::string evaluate(World& world, const std::string& expression) {
    // The state is fetched from the world on each call, so no pointer from before a hot reload is
    // used after it.
    lua_State* L = world.state();
    // `tostring` makes a single string of the first value of the expression, so false and numbers
    // can be compared as text in C++. Further results are dropped unless the expression picks them
    // with `select`.
    if (!load_text_chunk(L, "return tostring(" + expression + ")", "=t")) return "bad test";
    auto result = protected_call(L, 0, 1);
    if (!result) return result.error().text();
    // The pointer from `lua_tostring` is guaranteed only while the value is on the stack, so the
    // text is copied before the pop.
    std::string text = lua_tostring(L, -1);
    lua_pop(L, 1);
    return text;
}

// Shows that the callbacks are present in a `World` without the test registering them, and that
// they are there again after the VM is replaced.
TEST(GameDataCallbacksInWorld, ReadTheCatalogCurrentAtEachCallAcrossReloads) {
    // The argument is Lua source that creates the two global tables.
    World world("__SKV_EVENT_CPU_MS, __SKV_EVENT_CPU_CALLS = {}, {}");
    // False is the not-loaded answer, so this confirms the world starts without a catalog before
    // one is set below.
    EXPECT_EQ(evaluate(world, "__host_currency_info(1)"), "false");
    Db2GameCatalog catalog;
    catalog.currencies[1] = CurrencyTypeInfo{.name = "Honor"};
    world.set_game_catalog(std::make_shared<const Db2GameCatalog>(catalog));
    EXPECT_EQ(evaluate(world, "__host_currency_info(1).name"), "Honor");
    // The catalog is not set again after the reload, so the next check passes only if the data
    // outlives the Lua VM and the callbacks are bound to it once more.
    world.hot_reload_vm(EngineWorldState{});
    EXPECT_EQ(evaluate(world, "__host_currency_info(1).name"), "Honor");
    // Replaced after the reload and without any further setup, so the new VM must read the world's
    // own stores and not a copy taken when it was built. The rows are empty, and `select` picks
    // out the set number 2.
    world.stores().player_bindings.replace(PlayerBindings{{}, 2});
    EXPECT_EQ(evaluate(world, "select(2, __host_player_bindings())"), "2");
}

}  // namespace
}  // namespace skv::lua
