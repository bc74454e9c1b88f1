/*
 * Pins the byte format of the game catalog from both sides: what the writer emits for chosen
 * values, and what the reader accepts, refuses and reports. Small helpers put a CatalogWriter or
 * CatalogReader around one value, so integers, texts and records can be checked alone, while the
 * serialize and deserialize calls cover the whole stream. Several expected offsets rely on an
 * empty catalog spending one byte per field, so adding or moving a catalog field shifts the
 * numbers in the tests for the empty catalog, max_house_level and damage.
 */
#include "skv/casc/catalog_encoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace skv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The static type of the argument picks the encoding, which is why callers spell out
// std::uint32_t{250} or std::int32_t{1}: the same number 1 is written as 1 when unsigned but as 2
// when signed.
template <class T>
Bytes encode(const T& value) {
    CatalogWriter writer;
    encode_catalog_value(writer, value);
    return writer.bytes;
}

// Bytes of a little-endian float.
Bytes f32(float value) {
    CatalogWriter writer;
    writer.write_f32(value);
    return writer.bytes;
}

// An inner list such as {1} becomes a one-byte vector holding 1, not a vector of length 1, so raw
// bytes and f32 results can be mixed freely.
Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The bytes of `bytes` without its first `from` and last `drop` bytes.
Bytes slice(const Bytes& bytes, std::size_t from, std::size_t drop) {
    // `from` plus `drop` must not exceed the size, or the two iterators cross and the range is
    // invalid.
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end() - static_cast<std::ptrdiff_t>(drop));
}

// Returns the value, or the reader's error with its kind and offset. It does not check that the
// input was used up, so leftover bytes go unnoticed here; tests that care compare
// reader.position() themselves.
template <class T>
Result<T, CatalogDecodeError> decode(const Bytes& bytes) {
    CatalogReader reader(bytes);
    T value{};
    if (!decode_catalog_value(reader, value)) return unexpected(reader.error());
    return value;
}

// A catalog with something in every kind of container and record.
Db2GameCatalog sample_catalog() {
    // The statements below fill 60 fields, as many as the empty catalog has bytes.
    // customization_reqs is the 23rd and max_house_level the 28th, which agrees with the offsets
    // 22 and 27 used further down. A new catalog field needs an entry here too, or the round trip
    // only sees it empty. The records are filled by position, so reordering members of a struct
    // changes what these values mean.
    Db2GameCatalog catalog;
    catalog.atlases["foo-bar"] = AtlasInfo{"Foo-Bar", 12, 64, 64, 0.0f, 0.25f, 0.25f, 0.75f, false, true};
    catalog.items[25] = ItemInfo{25, "Worn Shortsword", 1, 2, 1, 135, 2, 7, 13, 1, 7, 0, 0};
    catalog.spell_names[100] = "Charge";
    catalog.spell_misc[100] = SpellMiscInfo{132337, 1, 4};
    catalog.spell_cast_times[1] = -1;
    catalog.spell_ranges[4] = SpellRangeInfo{{8.0f, 25.0f}, {0.0f, 25.0f}};
    catalog.item_classes[2] = "Weapon";
    catalog.item_subclasses[{2, 7}] = "One-Handed Swords";
    catalog.encounters.push_back(EncounterInfo{1, 2, "Boss", "Dungeon", 3});
    catalog.achievement_categories[92] = AchievementCategoryInfo{92, -1, "General", 1};
    // The amount of 5,000,000,000 does not fit in 32 bits, so a narrowed field would fail the
    // round trip.
    catalog.achievements[6] = AchievementInfo{6, "Level 10", "Reach level 10", "", 0, -1, 92, 10, 1, 5, 0,
                                              {AchievementCriterionInfo{1, "Level", 5, 10, 5'000'000'000LL, 2, 3}}};
    catalog.journal_tiers.push_back(JournalTierInfo{1, "Classic", 0, 0, {63}});
    catalog.journal_instances[63] = JournalInstanceInfo{63, "Deadmines", "Pirates", 36, 1, 2, 3, 4, 0, false, {1, 2}, {89}};
    catalog.journal_encounters[89] = JournalEncounterInfo{89, "Glubtok", "Ogre", 63, 100, 1064, 291, {0.5f, 0.25f}, 0,
                                                          {1}, {JournalCreatureInfo{1, "Glubtok", "", 7, 8, 9}}};
    catalog.journal_sections[100] = JournalSectionInfo{100, 89, 0, 101, 0, 1, 0, 0, "Overview", "Body", {}, 0, 0, 0, 0};
    catalog.global_colors.emplace_back("RED_FONT_COLOR", 0xFFFF2020u);
    catalog.classes.push_back(ChrClassInfo{1, "WARRIOR", "Warrior", "Warrior", "Warrior", {198, 155, 109}, 1, 71});
    catalog.global_strings.emplace_back("OKAY", "Okay");
    catalog.ui_maps[947] = UiMapInfo{947, "Azeroth", 1, 946, 0, 0, 5, "A", 0, 0};
    catalog.ui_map_arts[5] = UiMapArtInfo{5, 2, {UiMapArtLayer{0, 1002, 668, 256, 256, 1.0f, 1.0f, 0}},
                                          {{0, 0, 0, 770}}, 0, std::nullopt};
    catalog.customization_categories[1] =
        CustomizationCategoryInfo{1, "Face", std::nullopt, "sel", 2, 3, -1.5f, true, false, 0};
    catalog.customization_options[1] = {CustomizationOptionInfo{
        10, "Hair", 1, 1, 0, 0, 0, {CustomizationChoiceInfo{11, "Short", 0, false, {0xFF0000u, 0x00FF00u}, 0}}}};
    catalog.customization_reqs[3] = CustomizationReqInfo{true, 4, {1, -1}, false};
    catalog.race_bits[1] = 0;
    // The key is a pair, as in item_subclasses, so both halves have to survive.
    catalog.race_models[{1, 0}] = 1;
    catalog.decor_categories[1] = DecorCategoryInfo{3, "B", std::nullopt};
    catalog.decor_subcategories[2] = DecorSubcategoryInfo{1, 0, "Sub", "atlas"};
    // A present value of -1, which must stay distinct from an absent one.
    catalog.max_house_level = -1;
    catalog.ui_widget_sets[1] = {1, -2};
    catalog.currencies[1] = CurrencyTypeInfo{"Gold", "", 1, 2, 3, 4, {0, 1}, 5, 6, 7, 0.5f};
    catalog.spell_flyouts[1] = SpellFlyoutInfo{"Portals", "", 3, {10059, 11416}};
    catalog.item_crafting_qualities[191] = 1;
    catalog.crafting_qualities[1] = CraftingQualityInfo{1, "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"};
    catalog.reagent_quality_items = {191, 192};
    catalog.azerite_empowered_items = {158075};
    catalog.conduit_items = {180000};
    catalog.model_scenes[1] = ModelSceneInfo{2, -1, {1}, {2}};
    // 4,294,967,296 is 2^32, whose low 32 bits are all zero: cut to 32 bits it would come back as
    // 0.
    catalog.model_scene_actors[2] = ModelSceneActorInfo{"pet", {1.0f, 2.0f, 3.0f}, 0.1f, 0.2f, 0.3f, 1.0f, 4'294'967'296LL, 3};
    catalog.model_scene_actor_displays[3] = ModelSceneActorDisplayInfo{-1, 0, 1.0f, 0, 0, 1.0f, 1.0f};
    catalog.model_scene_cameras[1] = ModelSceneCameraInfo{"primary", 1, {0.0f, 0.0f, 1.0f}, 0.0f, 0.0f, 0.0f, 4.0f,
                                                          2.0f, 8.0f, {0.0f, 0.0f, 0.5f}, 0.0f, 0.0f, 0.0f, 0};
    catalog.ui_map_groups.push_back(UiMapGroupMemberInfo{7, 100, 0, 0, "Floor"});
    catalog.world_map_overlays[5] = {WorldMapOverlayInfo{1, 256, 256, 10, 20, 0, 256, 0, 256, 0, 0, {8, 9, 7}}};
    catalog.ui_map_links.push_back(UiMapLinkInfo{10, 947, 12, 1, {0.1f, 0.2f}, {0.3f, 0.4f}, 0, 0, "hl"});
    catalog.dungeon_entrances[12] = {DungeonEntranceInfo{1, 63, {0.5f, 0.5f}, -1}};
    catalog.dungeon_entrances_unplaced[12] = 2;
    catalog.ui_map_fogs.push_back(UiMapFogInfo{1, 12, 0, "bg", "", 0.5f});
    catalog.journal_loot[89] = {JournalLootInfo{1, 89, 5191, -1, 0, {1, 2}, 0, 0}};
    catalog.inventory_slots.push_back(InventorySlotInfo{"HeadSlot", 1, 136516});
    catalog.transmog_slots.push_back(TransmogSlotInfo{1, 1, 0, 0, "", 1, 0, 0});
    catalog.professions.push_back(ProfessionInfo{-1, 164});
    catalog.specializations.push_back(ChrSpecInfo{71, 1, 0, 0, 0, 0, 1, "Arms", "", "", 1, {}});
    catalog.race_languages.push_back(RaceLanguageInfo{1, "Human", 0, 7});
    catalog.language_names[7] = "Common";
    catalog.chat_channel_shortcuts[1] = "General";
    catalog.battle_pet_states[1] = "Stat_Power";
    catalog.battle_pet_model_scenes[39] = {1, 2};
    catalog.battle_pet_abilities[110] = BattlePetAbilityInfo{"Bite", 1, 7};
    catalog.battle_pet_species_abilities[39] = {{110, 1}, {111, 10}};
    catalog.problems.push_back("items: something went wrong");
    catalog.encrypted_sections = 3;
    return catalog;
}

TEST(CatalogEncoding, EmptyCatalogIsSixtyZeroBytes) {
    const Bytes bytes = serialize_db2_game_catalog(Db2GameCatalog{});
    // Parentheses matter: Bytes(60, 0) is sixty zeros, while braces would make the two bytes 60
    // and 0. Each empty container contributes a zero count and the absent max_house_level a zero
    // tag.
    EXPECT_EQ(bytes, Bytes(60, 0));
    CatalogReader reader(bytes);
    const auto decoded = deserialize_db2_game_catalog(reader);
    ASSERT_TRUE(decoded.has_value()) << decoded.error().text();
    EXPECT_EQ(*decoded, Db2GameCatalog{});
    EXPECT_EQ(reader.position(), 60u);
}

TEST(CatalogEncoding, FullCatalogRoundTripsAndStopsAtItsEnd) {
    const Db2GameCatalog catalog = sample_catalog();
    Bytes bytes = serialize_db2_game_catalog(catalog);
    // Taken before the extra byte is added, so it marks where the reader has to stop. 0xEE is 238,
    // a valid one-byte integer, so a reader that went one field too far would consume it without
    // an error and only the position would show it.
    const std::size_t size = bytes.size();
    // Other data may follow the catalog in the stream.
    bytes.push_back(0xEE);
    CatalogReader reader(bytes);
    const auto decoded = deserialize_db2_game_catalog(reader);
    ASSERT_TRUE(decoded.has_value()) << decoded.error().text();
    EXPECT_EQ(*decoded, catalog);
    EXPECT_EQ(reader.position(), size);
}

// Tries each proper prefix, from no bytes up to one byte short. The full size is left out because
// it decodes. Wherever the cut falls, inside an integer, a text or a list, the kind must be
// Truncated, and no partly filled catalog may come back.
TEST(CatalogEncoding, EveryShortenedCatalogFailsWhole) {
    const Bytes bytes = serialize_db2_game_catalog(sample_catalog());
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        CatalogReader reader(std::span<const std::uint8_t>(bytes.data(), size));
        const auto decoded = deserialize_db2_game_catalog(reader);
        ASSERT_FALSE(decoded.has_value()) << "size " << size;
        EXPECT_EQ(decoded.error().kind, CatalogDecodeError::Kind::Truncated) << "size " << size;
    }
}

// Values up to 250 take one byte. Above that a tag gives the width of the little-endian number
// after it: 251 for two bytes, 252 for four, 253 for eight. So 300 is 251, 44, 1, since 44 + 1 *
// 256 = 300. Signed values are first folded to unsigned, n to 2n and negative n to -2n - 1, so -1
// becomes 1, 1 becomes 2, and the 32-bit minimum becomes 0xFFFFFFFF.
TEST(CatalogEncoding, IntegersTakeTheirShortestForm) {
    struct Case {
        const char* what;
        Bytes actual;
        Bytes expected;
    };
    const Case cases[] = {
        {"u32 250", encode(std::uint32_t{250}), {250}},
        {"u32 251", encode(std::uint32_t{251}), {251, 251, 0}},
        {"u32 300", encode(std::uint32_t{300}), {251, 44, 1}},
        {"u32 65535", encode(std::uint32_t{65535}), {251, 255, 255}},
        {"u32 65536", encode(std::uint32_t{65536}), {252, 0, 0, 1, 0}},
        {"u64 2^32", encode(std::uint64_t{1} << 32), {253, 0, 0, 0, 0, 1, 0, 0, 0}},
        {"i32 -1", encode(std::int32_t{-1}), {1}},
        {"i32 1", encode(std::int32_t{1}), {2}},
        {"i64 0", encode(std::int64_t{0}), {0}},
        {"i32 min", encode(std::numeric_limits<std::int32_t>::min()), {252, 255, 255, 255, 255}},
        {"string", encode(std::string("AB")), {2, 65, 66}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
}

// Each case fixes field order, width or signedness for one record. Folding shows which fields are
// signed: expansion 10 is written as 20 and decor order 3 as 6, while the 164 of a profession
// stays 164. The amount 5,000,000,000 doubles to 10,000,000,000, which is 0x2540BE400 and gives
// the bytes 0, E4, 0B, 54, 02 after tag 253. A class colour of 255 takes one plain byte, where a
// wider integer would need tag 251.
TEST(CatalogEncoding, RecordsFollowTheirDeclaredLayout) {
    struct Case {
        const char* what;
        Bytes actual;
        Bytes expected;
    };
    // Only the two optional fields are set. With six one-byte fields before them and two after,
    // slice(6, 2) leaves tag 1 and art 5, then tag 1, length 1 and the letter A.
    UiMapInfo map_with_art;
    map_with_art.map_art_id = 5;
    map_with_art.background_atlas = "A";
    AchievementCriterionInfo big_amount;
    big_amount.amount = 5'000'000'000LL;
    ModelSceneActorInfo actor{"t", {1.0f, 2.0f, 3.0f}, 4.0f, 5.0f, 6.0f, 7.0f, 4'294'967'296LL, 9};

    const Case cases[] = {
        {"max_house_level some(-1)",
         [] {
             Db2GameCatalog catalog;
             catalog.max_house_level = -1;
             // The catalog is 61 bytes here: 60 when empty, plus one for the value after its
             // presence tag. Dropping 27 in front and 32 behind leaves the tag 1 and the folded
             // -1, also 1.
             return slice(serialize_db2_game_catalog(catalog), 27, 32);
         }(),
         {1, 1}},
        {"atlas flags after four floats",
         encode(AtlasInfo{"", 0, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f, false, true}),
         join({{0, 0, 0, 0}, f32(0.0f), f32(0.0f), f32(0.0f), f32(0.0f), {0, 1}})},
        {"item quality is one byte", encode(ItemInfo{1, "A", 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
         {1, 1, 65, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"currency flags pair", encode(CurrencyTypeInfo{"", "", 0, 0, 0, 0, {0, 1}, 0, 0, 0, 0.0f}),
         join({{0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}, f32(0.0f)})},
        {"flyout without spells", encode(SpellFlyoutInfo{}), {0, 0, 0, 0}},
        {"journal encounter ends with two empty lists",
         encode(JournalEncounterInfo{}), join({{0, 0, 0, 0, 0, 0, 0}, f32(0.0f), f32(0.0f), {0, 0, 0}})},
        {"journal tier expansion 10", encode(JournalTierInfo{0, "", 10, 0, {}}), {0, 0, 20, 0, 0}},
        {"achievement amount is 64-bit", slice(encode(big_amount), 4, 2),
         {253, 0, 0xE4, 0x0B, 0x54, 0x02, 0, 0, 0}},
        {"category parent -1", encode(AchievementCategoryInfo{0, -1, "", 0}), {0, 1, 0, 0}},
        {"map art and atlas present", slice(encode(map_with_art), 6, 2),
         {1, 5, 1, 1, 65}},
        {"map without art", encode(UiMapInfo{}), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"entrance faction -1", encode(DungeonEntranceInfo{0, 0, {0.0f, 0.0f}, -1}),
         join({{0, 0}, f32(0.0f), f32(0.0f), {1}})},
        {"class colour is three bytes",
         slice(encode(ChrClassInfo{0, "", "", "", "", {255, 128, 0}, 0, 0}), 5, 2),
         {255, 128, 0}},
        {"race mask high word -1", encode(CustomizationReqInfo{false, 0, {0, -1}, false}), {0, 0, 0, 1, 0}},
        {"category without icons", encode(CustomizationCategoryInfo{}),
         join({{0, 0, 0, 0, 0, 0}, f32(0.0f), {0, 0, 0}})},
        {"spec without mastery", slice(encode(ChrSpecInfo{}), 11, 0), {0}},
        {"scene flags -1 and no cameras", encode(ModelSceneInfo{0, -1, {}, {}}), {0, 1, 0, 0}},
        {"actor layout", encode(actor),
         join({{1, 't'}, f32(1.0f), f32(2.0f), f32(3.0f), f32(4.0f), f32(5.0f), f32(6.0f), f32(7.0f),
               {253, 0, 0, 0, 0, 2, 0, 0, 0}, {9}})},
        {"decor category order first", encode(DecorCategoryInfo{3, "B", std::nullopt}), {6, 1, 66, 0}},
        {"profession -1", encode(ProfessionInfo{-1, 164}), {1, 164}},
        {"transmog empty slot name", encode(TransmogSlotInfo{}), {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // EXPECT rather than ASSERT, so one changed record does not hide the others.
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
}

// The shortest form is a rule for the writer only. The reader takes 5 in eight bytes, and unfolds
// a two-byte 1 to -1.
TEST(CatalogEncoding, ReaderAcceptsLongerFormsOfSmallValues) {
    const auto five = decode<std::uint32_t>({253, 5, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(five.has_value());
    EXPECT_EQ(*five, 5u);
    const auto minus_one = decode<std::int32_t>({251, 1, 0});
    ASSERT_TRUE(minus_one.has_value());
    EXPECT_EQ(*minus_one, -1);
}

// Offsets point at the start of the item refused, not at the place where reading stopped. An
// integer or a list count is reported at its tag; a text is reported just after its length byte.
// For the list with a count of 2^56 and a single element, that means offset 0 instead of 10, the
// end of the data.
TEST(CatalogEncoding, RefusesMalformedValues) {
    using Kind = CatalogDecodeError::Kind;
    struct Case {
        const char* what;
        Result<bool, CatalogDecodeError> outcome;
        Kind kind;
        std::size_t offset;
    };
    // Drops the decoded value and keeps the error, so results of different types fit in one table.
    auto as_bool = [](auto result) -> Result<bool, CatalogDecodeError> {
        if (!result.has_value()) return unexpected(result.error());
        return true;
    };
    const Case cases[] = {
        {"u32 above 32 bits", as_bool(decode<std::uint32_t>({253, 0, 0, 0, 0, 1, 0, 0, 0})), Kind::ValueTooLarge, 0},
        {"u16 above 16 bits", as_bool(decode<SpellMiscInfo>({0, 252, 0, 0, 1, 0, 0})), Kind::ValueTooLarge, 1},
        {"i32 above 32 bits", as_bool(decode<std::int32_t>({253, 0, 0, 0, 0, 1, 0, 0, 0})), Kind::ValueTooLarge, 0},
        {"tag 254", as_bool(decode<std::uint64_t>({254})), Kind::BadIntegerTag, 0},
        {"tag 255", as_bool(decode<std::uint32_t>({255})), Kind::BadIntegerTag, 0},
        {"bool 2", as_bool(decode<CustomizationReqInfo>({2, 0, 0, 0, 0})), Kind::BadBool, 0},
        {"optional tag 2", as_bool(decode<DecorCategoryInfo>({0, 0, 2})), Kind::BadOptionalTag, 2},
        {"lone 0xFF", as_bool(decode<std::string>({1, 0xFF})), Kind::BadUtf8, 1},
        {"overlong slash", as_bool(decode<std::string>({2, 0xC0, 0xAF})), Kind::BadUtf8, 1},
        {"surrogate", as_bool(decode<std::string>({3, 0xED, 0xA0, 0x80})), Kind::BadUtf8, 1},
        {"above U+10FFFF", as_bool(decode<std::string>({4, 0xF4, 0x90, 0x80, 0x80})), Kind::BadUtf8, 1},
        {"cut sequence", as_bool(decode<std::string>({1, 0xE2})), Kind::BadUtf8, 1},
        {"string longer than data", as_bool(decode<std::string>({5, 65})), Kind::Truncated, 1},
        {"huge list count", as_bool(decode<std::vector<std::uint32_t>>({253, 0, 0, 0, 0, 0, 0, 0, 1, 7})),
         Kind::Truncated, 0},
        {"huge map count",
         as_bool(decode<CatalogIdMap<JournalEncounterInfo>>({253, 255, 255, 255, 255, 255, 255, 255, 127})),
         Kind::Truncated, 0},
    };
    for (const Case& c : cases) {
        // ASSERT is needed here, because the lines below read error(), which a successful result
        // does not have.
        ASSERT_FALSE(c.outcome.has_value()) << c.what;
        EXPECT_EQ(c.outcome.error().kind, c.kind) << c.what;
        EXPECT_EQ(c.outcome.error().offset, c.offset) << c.what;
    }
}

TEST(CatalogEncoding, ValidUtf8TextsDecode) {
    // The literal is split after \x9F because a hex escape takes as many hex digits as follow, and
    // the next letter, e, is one. The text holds sequences of two, three and four bytes.
    const std::string text = "Stra\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x90\x89";
    const auto decoded = decode<std::string>(encode(text));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, text);
}

TEST(CatalogEncoding, RepeatedKeysKeepTheLaterValueAndOneCopy) {
    // A count of 2, then key 7 twice, with the one-letter texts a and b. Duplicates are not an
    // error, so the decoded size can be smaller than the stored count.
    const auto map = decode<CatalogIdMap<std::string>>({2, 7, 1, 'a', 7, 1, 'b'});
    ASSERT_TRUE(map.has_value());
    EXPECT_EQ(*map, (CatalogIdMap<std::string>{{7, "b"}}));
    const auto set = decode<CatalogIdSet>({3, 4, 4, 5});
    ASSERT_TRUE(set.has_value());
    EXPECT_EQ(*set, (CatalogIdSet{4, 5}));
}

TEST(CatalogEncoding, DamageAnywhereInsideFailsTheWholeCatalog) {
    Db2GameCatalog catalog;
    catalog.max_house_level = 4;
    catalog.customization_reqs[3] = CustomizationReqInfo{true, 4, {1, 2}, false};
    Bytes bytes = serialize_db2_game_catalog(catalog);
    // The requirement's first byte (its bool) sits after the map's count and key.
    const std::size_t bool_at = 22 + 2;
    // Confirms the offset before the byte is overwritten; if the layout shifts, the test stops
    // here instead of damaging some other field.
    ASSERT_EQ(bytes[bool_at], 1);
    bytes[bool_at] = 2;
    CatalogReader reader(bytes);
    const auto decoded = deserialize_db2_game_catalog(reader);
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(decoded.error().kind, CatalogDecodeError::Kind::BadBool);
    EXPECT_EQ(decoded.error().text(),
              "The stored game catalog does not decode at byte 24: a true-or-false byte is neither 0 nor 1.");
}

}  // namespace
}  // namespace skv
