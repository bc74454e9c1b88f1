/*
 * Defines plain data records and the one catalog that owns them; the only logic is a hash for
 * two-part keys and member-by-member equality. Records point at each other by numeric ID, not by
 * pointer, so a reference is followed by a look-up in the matching map or list of Db2GameCatalog,
 * and the reader must cope with an ID that has no entry. A new catalog starts with empty
 * containers, and build_game_catalog fills it section by section. The encoder and decoder in
 * catalog_encoding.h then carry the same members to and from bytes, so a new, removed or retyped
 * member changes the stored form as well.
 */
#pragma once
// The game catalog: the data taken out of the installed client's DB2 tables,
// gathered into one record that the emulated game API reads. A catalog is
// built (or read back from the game-data cache) once per mount and then
// shared read-only between threads as std::shared_ptr<const Db2GameCatalog>;
// a new mount replaces it whole.
//
// The order of the fields of every record below is also their order in the
// catalog encoding (catalog_encoding.h), so fields must not be reordered.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace skv {

// Hash of the two-part keys of the catalog's maps.
struct CatalogPairHash {
    // The standard library has no std::hash for std::pair, so an unordered map with a pair key
    // needs this passed as its hasher. Both halves must have a std::hash of their own, as the
    // integer keys used below do.
    template <class A, class B>
    std::size_t operator()(const std::pair<A, B>& key) const {
        // The two halves are mixed unevenly, so that swapped keys normally land apart. Where
        // integers hash to themselves in 64 bits, (1, 2) gives 1 ^ (2 + constant + 64 + 0), ending
        // in 7c56, while (2, 1) gives 2 ^ (1 + constant + 128 + 0), ending in 7c94. A plain XOR of
        // the halves would give 3 for both. Overflow of the sum is harmless because unsigned
        // arithmetic wraps.
        const std::size_t first = std::hash<A>{}(key.first);
        const std::size_t second = std::hash<B>{}(key.second);
        return first ^ (second + 0x9e3779b97f4a7c15ULL + (first << 6) + (first >> 2));
    }
};

// Look entries up with find: operator[] would insert a default record for an unknown ID, and it
// does not compile on the const catalog that readers share.
template <class V>
using CatalogIdMap = std::unordered_map<std::uint32_t, V>;
using CatalogIdSet = std::unordered_set<std::uint32_t>;

// ---- Atlases, items, spells and currencies ----

// One named region of a texture atlas; keyed by the atlas name in ASCII lower case.
struct AtlasInfo {
    // The map key has lost its letter case, so this is the only place to get the original spelling
    // from: key "ui-frame" may stand for "UI-Frame".
    std::string name;  // as the game writes it, letter case kept
    std::uint32_t file = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    float left_tex_coord = 0.0f;
    float right_tex_coord = 0.0f;
    float top_tex_coord = 0.0f;
    float bottom_tex_coord = 0.0f;
    bool tiles_horizontally = false;
    bool tiles_vertically = false;
    bool operator==(const AtlasInfo&) const = default;
};

// An item's texts for its class and subclass are not stored here but once per class in
// item_classes and item_subclasses.
struct ItemInfo {
    std::uint32_t id = 0;
    std::string name;
    // Holds 0 to 255; a wider cell value is cut to its low eight bits if it is assigned without a
    // range check.
    std::uint8_t quality = 0;
    std::uint32_t item_level = 0;
    // Signed, unlike item_level. db2_row_int_or_zero hands back unsigned 32 bits, so a cell of -1
    // arrives as 4294967295 and becomes -1 again only when stored in a signed field such as this.
    std::int32_t required_level = 0;
    std::uint32_t icon = 0;
    // Has the same signed type as the key of item_classes, so it can be looked up there without a
    // conversion.
    std::int32_t class_id = 0;
    std::int32_t subclass_id = 0;
    std::int32_t inventory_type = 0;
    std::int32_t stack_count = 0;
    std::uint32_t sell_price = 0;
    std::int32_t bind_type = 0;
    std::int32_t expansion_id = 0;
    bool operator==(const ItemInfo&) const = default;
};

struct SpellMiscInfo {
    std::uint32_t icon = 0;
    // Leads to an entry of spell_cast_times, as range_index does to one of spell_ranges. Both
    // widen to the 32-bit map keys without loss.
    std::uint16_t cast_time_index = 0;
    std::uint16_t range_index = 0;
    bool operator==(const SpellMiscInfo&) const = default;
};

struct SpellRangeInfo {
    // The braces set both floats to 0; a range left at (0, 0) looks the same as one that was read
    // as zero.
    std::pair<float, float> enemy_range{};     // (minimum, maximum)
    std::pair<float, float> friendly_range{};  // (minimum, maximum)
    bool operator==(const SpellRangeInfo&) const = default;
};

struct SpellFlyoutInfo {
    std::string name;
    std::string description;
    std::uint32_t icon = 0;
    std::vector<std::uint32_t> spells;
    bool operator==(const SpellFlyoutInfo&) const = default;
};

// Every text is an atlas name, or empty when there is none.
struct CraftingQualityInfo {
    std::int32_t quality_tier = 0;
    std::string icon;
    std::string icon_small;
    std::string icon_inventory;
    std::string icon_mixed;
    std::string icon_appear;
    std::string icon_dissolve;
    std::string bar_fill;
    std::string bar_background;
    std::string bar_background_cap;
    std::string bar_highlight;
    std::string icon_chat;
    std::string icon_quest_objective;
    bool operator==(const CraftingQualityInfo&) const = default;
};

struct CurrencyTypeInfo {
    std::string name;
    std::string description;
    std::uint32_t icon = 0;
    std::uint32_t max_quantity = 0;
    std::uint32_t max_weekly_quantity = 0;
    std::int32_t quality = 0;
    // Counting bits on through both words, bit 35 is bit 3 of the second word, so it is tested
    // with second & 8.
    std::pair<std::uint32_t, std::uint32_t> flags{};  // first word first
    std::uint32_t max_quantity_world_state = 0;
    std::uint32_t recharging_amount_per_cycle = 0;
    std::uint32_t recharging_cycle_duration_ms = 0;
    float transfer_percentage = 0.0f;
    bool operator==(const CurrencyTypeInfo&) const = default;
};

// ---- Adventure guide ----

struct EncounterInfo {
    // This ID and the journal one below are different numberings with the same C++ type, so the
    // compiler does not notice when they are swapped. Only the journal ID fits journal_encounters.
    std::uint32_t dungeon_encounter_id = 0;
    std::uint32_t journal_encounter_id = 0;
    std::string name;
    std::string instance_name;
    std::uint32_t order_index = 0;
    bool operator==(const EncounterInfo&) const = default;
};

struct JournalTierInfo {
    std::uint32_t id = 0;
    std::string name;
    std::int32_t expansion = 0;
    std::uint32_t player_condition_id = 0;
    // IDs to look up in journal_instances. Their order is part of the record: two tiers with the
    // same IDs in another order compare unequal.
    std::vector<std::uint32_t> instances;
    bool operator==(const JournalTierInfo&) const = default;
};

struct JournalInstanceInfo {
    std::uint32_t id = 0;
    std::string name;
    std::string description;
    std::uint32_t map_id = 0;  // a game Map row, not a UI map
    std::uint32_t background = 0;
    std::uint32_t button = 0;
    std::uint32_t button_small = 0;
    std::uint32_t lore = 0;
    std::uint32_t covenant_id = 0;
    bool is_raid = false;
    std::vector<std::uint32_t> difficulties;
    std::vector<std::uint32_t> encounters;
    bool operator==(const JournalInstanceInfo&) const = default;
};

struct JournalCreatureInfo {
    std::uint32_t id = 0;
    std::string name;
    std::string description;
    std::uint32_t display_info = 0;
    std::uint32_t icon = 0;
    std::uint32_t ui_model_scene_id = 0;
    bool operator==(const JournalCreatureInfo&) const = default;
};

struct JournalEncounterInfo {
    std::uint32_t id = 0;
    std::string name;
    std::string description;
    std::uint32_t instance_id = 0;
    // The way into the encounter's section tree: look it up in journal_sections and go on from
    // there by the links of each section.
    std::uint32_t first_section_id = 0;
    std::uint32_t dungeon_encounter_id = 0;
    std::uint32_t ui_map_id = 0;
    std::pair<float, float> map_position{};
    std::uint32_t map_display_condition_id = 0;
    std::vector<std::uint32_t> difficulties;
    // Creatures are stored inside the encounter, whereas its sections live in a map of their own.
    std::vector<JournalCreatureInfo> creatures;
    bool operator==(const JournalEncounterInfo&) const = default;
};

// One node of an encounter's section tree, linked by IDs (0 for none).
struct JournalSectionInfo {
    std::uint32_t id = 0;
    std::uint32_t encounter_id = 0;
    std::uint32_t parent_id = 0;
    // To list a section's children, start here and then follow next_sibling_id from child to
    // child. If section 10 has first child 11, 11 has next sibling 12 and 12 has next sibling 0,
    // the children of 10 are 11 and 12. Stop as well when an ID is not in journal_sections.
    std::uint32_t first_child_id = 0;
    std::uint32_t next_sibling_id = 0;
    std::int32_t header_type = 0;
    std::uint32_t flags = 0;
    std::uint32_t icon_flags = 0;
    std::string title;
    std::string body;
    std::vector<std::uint32_t> difficulties;
    std::uint32_t icon_display_info = 0;
    std::uint32_t spell_id = 0;
    std::uint32_t icon = 0;
    std::uint32_t ui_model_scene_id = 0;
    bool operator==(const JournalSectionInfo&) const = default;
};

struct JournalLootInfo {
    std::uint32_t id = 0;
    // Repeats the key under which journal_loot files this record, so an entry still tells its
    // encounter when it is taken out of its list.
    std::uint32_t encounter_id = 0;
    std::uint32_t item_id = 0;
    std::int32_t faction_mask = 0;
    std::uint32_t flags = 0;
    std::vector<std::uint32_t> difficulties;
    std::uint32_t display_season = 0;
    std::uint32_t world_state_expression = 0;
    bool operator==(const JournalLootInfo&) const = default;
};

// ---- Achievements ----

struct AchievementCategoryInfo {
    std::uint32_t id = 0;
    // Test for a value above 0 before looking the parent up: achievement_categories has unsigned
    // keys, and -1 would be converted to 4294967295.
    std::int32_t parent = 0;  // as the game stores it; 0 or negative for none
    std::string name;
    std::int32_t ui_order = 0;
    bool operator==(const AchievementCategoryInfo&) const = default;
};

struct AchievementCriterionInfo {
    std::uint32_t tree_id = 0;
    std::string description;
    std::int32_t criteria_type = 0;
    // This and amount are 64 bits wide. db2_row_int_or_zero keeps only the low 32 bits and would
    // turn 5000000000 into 705032704, so larger values need db2_row_int.
    std::int64_t asset = 0;
    std::int64_t amount = 0;
    std::uint32_t flags = 0;
    std::uint32_t criteria_id = 0;
    bool operator==(const AchievementCriterionInfo&) const = default;
};

struct AchievementInfo {
    std::uint32_t id = 0;
    std::string title;
    std::string description;
    std::string reward;
    std::uint32_t flags = 0;
    std::int32_t faction = 0;
    std::uint32_t category = 0;
    std::int32_t points = 0;
    std::int32_t ui_order = 0;
    std::uint32_t icon = 0;
    std::uint32_t supercedes = 0;
    // The criteria are owned by the achievement and have no map of their own; finding one by
    // tree_id means searching this list.
    std::vector<AchievementCriterionInfo> criteria;
    bool operator==(const AchievementInfo&) const = default;
};

// ---- Maps ----

struct UiMapInfo {
    std::uint32_t id = 0;
    std::string name;
    std::int32_t map_type = 0;
    std::uint32_t parent_id = 0;  // 0 when the map has none
    std::uint32_t flags = 0;
    std::int32_t system = 0;
    // Getting from a map to its art takes two steps: this ID first, then ui_map_arts for layers
    // and tiles or world_map_overlays for the overlays. Check that it is set before using it; no
    // value means no art ID, which is not the same as a stored 0.
    std::optional<std::uint32_t> map_art_id;
    // An optional text tells "none" apart from an empty name, and the encoding keeps that
    // difference with a tag byte.
    std::optional<std::string> background_atlas;
    std::int32_t help_text_position = 0;
    std::int32_t zone_text_position = 0;
    bool operator==(const UiMapInfo&) const = default;
};

struct UiMapArtLayer {
    std::uint32_t layer_index = 0;
    std::uint32_t layer_width = 0;
    std::uint32_t layer_height = 0;
    // The tile size gives the size of the grid, rounded up: a layer 1002 wide with tiles 256 wide
    // needs (1002 + 255) / 256 = 4 columns. The default is 0, so check the value before dividing
    // by it.
    std::uint32_t tile_width = 0;
    std::uint32_t tile_height = 0;
    float min_scale = 0.0f;
    float max_scale = 0.0f;
    std::int32_t additional_zoom_steps = 0;
    bool operator==(const UiMapArtLayer&) const = default;
};

// (layer index, row index, column index, FileDataID)
using UiMapArtTile = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>;

struct UiMapArtInfo {
    std::uint32_t id = 0;
    std::uint32_t style_id = 0;
    std::vector<UiMapArtLayer> layers;
    // Match a tile to its layer by comparing its first element with layer_index; the position of a
    // layer in the list above need not equal its index. All four elements have one type, so a
    // mixed-up std::get index still compiles.
    std::vector<UiMapArtTile> tiles;
    std::uint32_t highlight_file = 0;
    std::optional<std::string> highlight_atlas;
    bool operator==(const UiMapArtInfo&) const = default;
};

struct UiMapGroupMemberInfo {
    // Groups have no record of their own. The members of one group are the entries of
    // ui_map_groups that share this number, and the group of a map is found by searching for its
    // map_id first.
    std::uint32_t group_id = 0;
    std::uint32_t map_id = 0;
    std::int32_t floor_index = 0;
    std::int32_t relative_height_index = 0;
    std::string name;
    bool operator==(const UiMapGroupMemberInfo&) const = default;
};

struct WorldMapOverlayInfo {
    std::uint32_t id = 0;
    std::int32_t texture_width = 0;
    std::int32_t texture_height = 0;
    std::int32_t offset_x = 0;
    std::int32_t offset_y = 0;
    std::int32_t hit_top = 0;
    std::int32_t hit_bottom = 0;
    std::int32_t hit_left = 0;
    std::int32_t hit_right = 0;
    std::int32_t player_condition = 0;
    std::uint32_t flags = 0;
    std::vector<std::uint32_t> file_data_ids;
    bool operator==(const WorldMapOverlayInfo&) const = default;
};

struct UiMapLinkInfo {
    std::uint32_t id = 0;
    // Both ends of the link are UI map IDs; the rectangle below belongs to the link, so one child
    // can have several.
    std::uint32_t parent_id = 0;
    std::uint32_t child_id = 0;
    std::int32_t order = 0;
    std::pair<float, float> ui_min{};  // (x, y)
    std::pair<float, float> ui_max{};  // (x, y)
    std::int32_t player_condition = 0;
    std::uint32_t override_file = 0;
    std::optional<std::string> override_atlas;
    bool operator==(const UiMapLinkInfo&) const = default;
};

// The UI map is not named in the record: it is only the key in dungeon_entrances, so code that
// copies an entrance out must keep that key beside it.
struct DungeonEntranceInfo {
    std::uint32_t id = 0;
    std::uint32_t journal_instance_id = 0;
    std::pair<float, float> position{};
    std::int32_t faction = 0;  // -1 for both factions
    bool operator==(const DungeonEntranceInfo&) const = default;
};

struct UiMapFogInfo {
    std::uint32_t id = 0;
    std::uint32_t ui_map_id = 0;
    std::int32_t player_condition = 0;
    // A plain text, not an optional one, so a missing atlas and an empty name cannot be told apart
    // here.
    std::string background_atlas;
    std::string mask_atlas;
    float mask_scalar = 0.0f;
    bool operator==(const UiMapFogInfo&) const = default;
};

// ---- Characters ----

struct ChrClassInfo {
    std::uint32_t id = 0;
    // find_class_info ignores ASCII case, but a direct comparison must use the upper-case form.
    std::string file;  // ASCII upper case
    std::string name;
    std::string name_female;
    std::string name_male;
    std::tuple<std::uint8_t, std::uint8_t, std::uint8_t> color{};  // (red, green, blue)
    std::uint32_t display_power = 0;
    std::uint32_t default_spec = 0;
    bool operator==(const ChrClassInfo&) const = default;
};

struct ChrSpecInfo {
    std::uint32_t id = 0;
    std::uint32_t class_id = 0;
    std::int32_t order_index = 0;
    std::int32_t pet_talent_type = 0;
    std::int32_t role = 0;
    std::uint32_t flags = 0;
    std::uint32_t icon = 0;
    std::string name;
    std::string name_female;
    std::string description;
    std::int32_t primary_stat_priority = 0;
    std::vector<std::uint32_t> mastery_spells;
    bool operator==(const ChrSpecInfo&) const = default;
};

struct RaceLanguageInfo {
    std::uint32_t race_id = 0;
    std::string file;  // the race token, matched ignoring ASCII case
    std::int32_t side = 0;  // 0 Alliance, 1 Horde, as the game stores it
    // An ID, not a text; the name to show comes from language_names.
    std::uint32_t base_language = 0;
    bool operator==(const RaceLanguageInfo&) const = default;
};

struct CustomizationCategoryInfo {
    std::uint32_t id = 0;
    std::string name;
    std::optional<std::string> icon;
    std::optional<std::string> selected_icon;
    std::int32_t order_index = 0;
    std::int32_t camera_zoom_level = 0;
    float camera_distance_offset = 0.0f;
    bool undress_model = false;
    bool subcategory = false;
    std::uint32_t spell_shapeshift_form_id = 0;
    bool operator==(const CustomizationCategoryInfo&) const = default;
};

struct CustomizationChoiceInfo {
    std::uint32_t id = 0;
    std::string name;
    // The ID of an entry in customization_reqs. Test for 0 first, since 0 means that there is
    // nothing to look up.
    std::uint32_t requirement = 0;  // 0 for none
    bool has_visibility_requirement = false;
    std::pair<std::uint32_t, std::uint32_t> swatch_colors{};
    std::uint32_t sound_kit = 0;
    bool operator==(const CustomizationChoiceInfo&) const = default;
};

struct CustomizationOptionInfo {
    std::uint32_t id = 0;
    std::string name;
    // Options are already grouped by this model ID in customization_options; the copy here must
    // agree with the key.
    std::uint32_t model = 0;
    std::uint32_t category = 0;
    std::int32_t order_index = 0;
    std::int32_t option_type = 0;
    std::uint32_t requirement = 0;  // 0 for none
    std::vector<CustomizationChoiceInfo> choices;
    bool operator==(const CustomizationOptionInfo&) const = default;
};

struct CustomizationReqInfo {
    bool req_type_bit0 = false;
    // A signed word used as a bit set: with bit 31 set it is negative, so test it with & and
    // compare the result with 0 by !=, not by >.
    std::int32_t class_mask = 0;
    // A race bit of 32 or more belongs to the second word, less 32: bit 34 is tested there with 1
    // << 2. Shifting a 32-bit value by 34 would be undefined behaviour.
    std::pair<std::int32_t, std::int32_t> race_masks{};  // (low 32 bits, high 32 bits)
    bool has_other_conditions = false;
    bool operator==(const CustomizationReqInfo&) const = default;
};

// ---- Model scenes ----

using CatalogVector3 = std::array<float, 3>;

struct ModelSceneInfo {
    std::int32_t ui_system_type = 0;
    std::int64_t flags = 0;
    // A scene holds only IDs. Cameras are found in model_scene_cameras and actors in
    // model_scene_actors, and an actor's display_id leads on to model_scene_actor_displays.
    std::vector<std::uint32_t> camera_ids;
    std::vector<std::uint32_t> actor_ids;
    bool operator==(const ModelSceneInfo&) const = default;
};

struct ModelSceneActorInfo {
    std::string script_tag;
    // The braces matter: a std::array of floats without an initialiser holds indeterminate values
    // in a default-initialised record.
    CatalogVector3 position{};
    float yaw = 0.0f;
    float pitch = 0.0f;
    float roll = 0.0f;
    float normalized_scale = 0.0f;
    std::int64_t flags = 0;
    std::uint32_t display_id = 0;
    bool operator==(const ModelSceneActorInfo&) const = default;
};

struct ModelSceneActorDisplayInfo {
    std::int64_t animation = 0;
    std::int64_t sequence_variation = 0;
    float anim_speed = 0.0f;
    std::int64_t anim_kit = 0;
    std::int64_t spell_visual_kit = 0;
    // Opacity and scale start at 0, not 1, so code that makes a display record by hand must set
    // both.
    float alpha = 0.0f;
    float scale = 0.0f;
    bool operator==(const ModelSceneActorDisplayInfo&) const = default;
};

struct ModelSceneCameraInfo {
    std::string script_tag;
    std::int32_t camera_type = 0;
    CatalogVector3 target{};
    float yaw = 0.0f;
    float pitch = 0.0f;
    float roll = 0.0f;
    float zoom_distance = 0.0f;
    float min_zoom_distance = 0.0f;
    float max_zoom_distance = 0.0f;
    CatalogVector3 zoomed_target_offset{};
    float zoomed_yaw_offset = 0.0f;
    float zoomed_pitch_offset = 0.0f;
    float zoomed_roll_offset = 0.0f;
    std::int64_t flags = 0;
    bool operator==(const ModelSceneCameraInfo&) const = default;
};

// ---- Housing, equipment slots, professions and battle pets ----

struct DecorCategoryInfo {
    // Category and subcategory records do not carry their own ID; it exists only as the key of
    // their map.
    std::int32_t order_index = 0;
    std::string name;
    std::optional<std::string> atlas;
    bool operator==(const DecorCategoryInfo&) const = default;
};

struct DecorSubcategoryInfo {
    // The key of the parent in decor_categories.
    std::uint32_t category_id = 0;
    std::int32_t order_index = 0;
    std::string name;
    std::optional<std::string> atlas;
    bool operator==(const DecorSubcategoryInfo&) const = default;
};

struct InventorySlotInfo {
    std::string name;
    std::int32_t slot = 0;
    std::uint32_t icon = 0;
    bool operator==(const InventorySlotInfo&) const = default;
};

struct TransmogSlotInfo {
    std::uint32_t id = 0;
    std::int32_t slot = 0;
    std::int32_t transmog_type = 0;
    std::int32_t collection_type = 0;
    std::string slot_name;
    std::int32_t inventory_slot_id = 0;
    std::uint32_t flags = 0;
    std::uint32_t other_slot = 0;
    bool operator==(const TransmogSlotInfo&) const = default;
};

struct ProfessionInfo {
    // The one number in these records that does not start at 0. db2_row_int_or_zero cannot tell a
    // missing cell from a stored 0, so filling this field correctly takes db2_row_int, which
    // returns none for a missing row or column.
    std::int32_t profession = -1;  // -1 when the table gives none
    std::uint32_t skill_line = 0;
    bool operator==(const ProfessionInfo&) const = default;
};

struct BattlePetAbilityInfo {
    std::string name;
    std::uint32_t icon = 0;
    std::uint32_t pet_type = 0;
    bool operator==(const BattlePetAbilityInfo&) const = default;
};

// (constant name, packed colour value)
using GlobalColorEntry = std::pair<std::string, std::uint32_t>;
// (tag, text)
using GlobalStringEntry = std::pair<std::string, std::string>;

// ---- The catalog ----

struct Db2GameCatalog {
    // Lower-case the name in ASCII before the look-up; a key with a capital letter finds nothing.
    std::unordered_map<std::string, AtlasInfo> atlases;  // key: atlas name in ASCII lower case
    CatalogIdMap<ItemInfo> items;
    CatalogIdMap<std::string> spell_names;
    CatalogIdMap<SpellMiscInfo> spell_misc;
    CatalogIdMap<std::int32_t> spell_cast_times;
    CatalogIdMap<SpellRangeInfo> spell_ranges;
    std::unordered_map<std::int32_t, std::string> item_classes;
    std::unordered_map<std::pair<std::int32_t, std::int32_t>, std::string, CatalogPairHash> item_subclasses;
    std::vector<EncounterInfo> encounters;
    CatalogIdMap<AchievementCategoryInfo> achievement_categories;
    CatalogIdMap<AchievementInfo> achievements;
    std::vector<JournalTierInfo> journal_tiers;
    CatalogIdMap<JournalInstanceInfo> journal_instances;
    CatalogIdMap<JournalEncounterInfo> journal_encounters;
    CatalogIdMap<JournalSectionInfo> journal_sections;
    // A list and not a map, so a name may occur twice; find_global_color takes the first match,
    // which makes the order significant.
    std::vector<GlobalColorEntry> global_colors;
    std::vector<ChrClassInfo> classes;
    // build_expansion_enum and build_unit_stat_enum number their rows from these texts and stop at
    // the first gap: if number 3 is missing, 4 is not reached even when its text is there.
    std::vector<GlobalStringEntry> global_strings;
    CatalogIdMap<UiMapInfo> ui_maps;
    CatalogIdMap<UiMapArtInfo> ui_map_arts;
    CatalogIdMap<CustomizationCategoryInfo> customization_categories;
    CatalogIdMap<std::vector<CustomizationOptionInfo>> customization_options;  // by character model ID
    CatalogIdMap<CustomizationReqInfo> customization_reqs;
    CatalogIdMap<std::uint32_t> race_bits;
    // The first step to a character's options: race and sex give a model ID here, and
    // customization_options has the list for that model.
    std::unordered_map<std::pair<std::uint32_t, std::uint8_t>, std::uint32_t, CatalogPairHash> race_models;  // (race, sex)
    CatalogIdMap<DecorCategoryInfo> decor_categories;
    CatalogIdMap<DecorSubcategoryInfo> decor_subcategories;
    std::optional<std::int32_t> max_house_level;
    CatalogIdMap<std::pair<std::int32_t, std::int32_t>> ui_widget_sets;  // (layout direction, vertical padding)
    CatalogIdMap<CurrencyTypeInfo> currencies;
    CatalogIdMap<SpellFlyoutInfo> spell_flyouts;
    CatalogIdMap<std::uint32_t> item_crafting_qualities;
    CatalogIdMap<CraftingQualityInfo> crafting_qualities;
    // In this set and the two after it, being present is the whole information. An ID that is
    // absent may also mean that the table could not be opened, which only problems reveals.
    CatalogIdSet reagent_quality_items;
    CatalogIdSet azerite_empowered_items;
    CatalogIdSet conduit_items;
    CatalogIdMap<ModelSceneInfo> model_scenes;
    CatalogIdMap<ModelSceneActorInfo> model_scene_actors;
    CatalogIdMap<ModelSceneActorDisplayInfo> model_scene_actor_displays;
    CatalogIdMap<ModelSceneCameraInfo> model_scene_cameras;
    std::vector<UiMapGroupMemberInfo> ui_map_groups;
    CatalogIdMap<std::vector<WorldMapOverlayInfo>> world_map_overlays;  // by map art ID
    std::vector<UiMapLinkInfo> ui_map_links;
    CatalogIdMap<std::vector<DungeonEntranceInfo>> dungeon_entrances;  // by UI map ID
    CatalogIdMap<std::uint32_t> dungeon_entrances_unplaced;
    std::vector<UiMapFogInfo> ui_map_fogs;
    CatalogIdMap<std::vector<JournalLootInfo>> journal_loot;  // by journal encounter ID
    std::vector<InventorySlotInfo> inventory_slots;
    std::vector<TransmogSlotInfo> transmog_slots;
    std::vector<ProfessionInfo> professions;
    std::vector<ChrSpecInfo> specializations;
    std::vector<RaceLanguageInfo> race_languages;
    CatalogIdMap<std::string> language_names;
    CatalogIdMap<std::string> chat_channel_shortcuts;
    CatalogIdMap<std::string> battle_pet_states;
    CatalogIdMap<std::pair<std::uint32_t, std::uint32_t>> battle_pet_model_scenes;  // (card, loadout)
    CatalogIdMap<BattlePetAbilityInfo> battle_pet_abilities;
    CatalogIdMap<std::vector<std::pair<std::uint32_t, std::uint32_t>>> battle_pet_species_abilities;  // (ability, level)
    // The form of each text matters: is_failed_download_problem expects the section's name, ": "
    // and the error's text. A catalog may be kept until the retry time only if each entry passes
    // that test, so a text in another form changes how long the catalog is kept.
    std::vector<std::string> problems;
    // Wide enough to add up the 32-bit counts of skipped sections that each Db2Table reports.
    std::uint64_t encrypted_sections = 0;

    // Unordered maps and sets compare by content whatever their internal order, while vectors must
    // match element by element. Floats compare by value, so a catalog that holds a NaN is not
    // equal even to itself.
    bool operator==(const Db2GameCatalog&) const = default;
};

}  // namespace skv
