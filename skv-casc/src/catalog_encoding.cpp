/*
 * Turns the game catalog and related records into a compact byte stream and back. One field list
 * per record drives both directions: put walks it to write and take walks it to read. The stream
 * holds the values back to back without field names or type marks, so the order and kind of the
 * fields are themselves the format. CatalogReader keeps its first error with the byte offset and
 * refuses further reads, so one bad value ends the whole decode. Other code can use the two
 * whole-catalog functions or the value templates instantiated at the end.
 */
#include "skv/casc/catalog_encoding.h"

#include <algorithm>
#include <concepts>
#include <map>
#include <cstring>
#include <limits>
#include <optional>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "skv/casc/api_documentation_records.h"
#include "skv/casc/game_data_cache.h"
#include "skv/core/unicode_text.h"

namespace skv {

namespace {

// Decoding reserves room ahead for at most this many bytes of elements of
// one container, so a damaged count cannot claim memory the data never fills.
constexpr std::size_t kReserveBudget = 1024 * 1024;

// The fields of each record, in declaration order: the order of the encoding.
#define SKV_CATALOG_FIELDS(Type, ...)                                  \
    template <class R>                                                 \
        requires std::same_as<std::remove_const_t<R>, Type>            \
    auto catalog_fields(R& r) {                                        \
        return std::tie(__VA_ARGS__);                                  \
    }

// Each line defines an overload of catalog_fields that ties references to the members. The type
// parameter R accepts the const and the plain record, so the same list serves writing and reading.
// Moving, adding or removing an entry changes the bytes, and data written before then no longer
// reads back correctly. A member missing from its list is not stored and keeps its default value
// after decoding. The assertion below the lists counts the entries of Db2GameCatalog, so its
// number has to change along with that list.
SKV_CATALOG_FIELDS(AtlasInfo, r.name, r.file, r.width, r.height, r.left_tex_coord, r.right_tex_coord,
                   r.top_tex_coord, r.bottom_tex_coord, r.tiles_horizontally, r.tiles_vertically)
SKV_CATALOG_FIELDS(ItemInfo, r.id, r.name, r.quality, r.item_level, r.required_level, r.icon, r.class_id,
                   r.subclass_id, r.inventory_type, r.stack_count, r.sell_price, r.bind_type, r.expansion_id)
SKV_CATALOG_FIELDS(SpellMiscInfo, r.icon, r.cast_time_index, r.range_index)
SKV_CATALOG_FIELDS(SpellRangeInfo, r.enemy_range, r.friendly_range)
SKV_CATALOG_FIELDS(SpellFlyoutInfo, r.name, r.description, r.icon, r.spells)
SKV_CATALOG_FIELDS(CraftingQualityInfo, r.quality_tier, r.icon, r.icon_small, r.icon_inventory, r.icon_mixed,
                   r.icon_appear, r.icon_dissolve, r.bar_fill, r.bar_background, r.bar_background_cap,
                   r.bar_highlight, r.icon_chat, r.icon_quest_objective)
SKV_CATALOG_FIELDS(CurrencyTypeInfo, r.name, r.description, r.icon, r.max_quantity, r.max_weekly_quantity,
                   r.quality, r.flags, r.max_quantity_world_state, r.recharging_amount_per_cycle,
                   r.recharging_cycle_duration_ms, r.transfer_percentage)
SKV_CATALOG_FIELDS(EncounterInfo, r.dungeon_encounter_id, r.journal_encounter_id, r.name, r.instance_name,
                   r.order_index)
SKV_CATALOG_FIELDS(JournalTierInfo, r.id, r.name, r.expansion, r.player_condition_id, r.instances)
SKV_CATALOG_FIELDS(JournalInstanceInfo, r.id, r.name, r.description, r.map_id, r.background, r.button,
                   r.button_small, r.lore, r.covenant_id, r.is_raid, r.difficulties, r.encounters)
SKV_CATALOG_FIELDS(JournalCreatureInfo, r.id, r.name, r.description, r.display_info, r.icon, r.ui_model_scene_id)
SKV_CATALOG_FIELDS(JournalEncounterInfo, r.id, r.name, r.description, r.instance_id, r.first_section_id,
                   r.dungeon_encounter_id, r.ui_map_id, r.map_position, r.map_display_condition_id,
                   r.difficulties, r.creatures)
SKV_CATALOG_FIELDS(JournalSectionInfo, r.id, r.encounter_id, r.parent_id, r.first_child_id, r.next_sibling_id,
                   r.header_type, r.flags, r.icon_flags, r.title, r.body, r.difficulties, r.icon_display_info,
                   r.spell_id, r.icon, r.ui_model_scene_id)
SKV_CATALOG_FIELDS(JournalLootInfo, r.id, r.encounter_id, r.item_id, r.faction_mask, r.flags, r.difficulties,
                   r.display_season, r.world_state_expression)
SKV_CATALOG_FIELDS(AchievementCategoryInfo, r.id, r.parent, r.name, r.ui_order)
SKV_CATALOG_FIELDS(AchievementCriterionInfo, r.tree_id, r.description, r.criteria_type, r.asset, r.amount,
                   r.flags, r.criteria_id)
SKV_CATALOG_FIELDS(AchievementInfo, r.id, r.title, r.description, r.reward, r.flags, r.faction, r.category,
                   r.points, r.ui_order, r.icon, r.supercedes, r.criteria)
SKV_CATALOG_FIELDS(UiMapInfo, r.id, r.name, r.map_type, r.parent_id, r.flags, r.system, r.map_art_id,
                   r.background_atlas, r.help_text_position, r.zone_text_position)
SKV_CATALOG_FIELDS(UiMapArtLayer, r.layer_index, r.layer_width, r.layer_height, r.tile_width, r.tile_height,
                   r.min_scale, r.max_scale, r.additional_zoom_steps)
SKV_CATALOG_FIELDS(UiMapArtInfo, r.id, r.style_id, r.layers, r.tiles, r.highlight_file, r.highlight_atlas)
SKV_CATALOG_FIELDS(UiMapGroupMemberInfo, r.group_id, r.map_id, r.floor_index, r.relative_height_index, r.name)
SKV_CATALOG_FIELDS(WorldMapOverlayInfo, r.id, r.texture_width, r.texture_height, r.offset_x, r.offset_y, r.hit_top,
                   r.hit_bottom, r.hit_left, r.hit_right, r.player_condition, r.flags, r.file_data_ids)
SKV_CATALOG_FIELDS(UiMapLinkInfo, r.id, r.parent_id, r.child_id, r.order, r.ui_min, r.ui_max, r.player_condition,
                   r.override_file, r.override_atlas)
SKV_CATALOG_FIELDS(DungeonEntranceInfo, r.id, r.journal_instance_id, r.position, r.faction)
SKV_CATALOG_FIELDS(UiMapFogInfo, r.id, r.ui_map_id, r.player_condition, r.background_atlas, r.mask_atlas,
                   r.mask_scalar)
SKV_CATALOG_FIELDS(ChrClassInfo, r.id, r.file, r.name, r.name_female, r.name_male, r.color, r.display_power,
                   r.default_spec)
SKV_CATALOG_FIELDS(ChrSpecInfo, r.id, r.class_id, r.order_index, r.pet_talent_type, r.role, r.flags, r.icon, r.name,
                   r.name_female, r.description, r.primary_stat_priority, r.mastery_spells)
SKV_CATALOG_FIELDS(RaceLanguageInfo, r.race_id, r.file, r.side, r.base_language)
SKV_CATALOG_FIELDS(CustomizationCategoryInfo, r.id, r.name, r.icon, r.selected_icon, r.order_index,
                   r.camera_zoom_level, r.camera_distance_offset, r.undress_model, r.subcategory,
                   r.spell_shapeshift_form_id)
SKV_CATALOG_FIELDS(CustomizationOptionInfo, r.id, r.name, r.model, r.category, r.order_index, r.option_type,
                   r.requirement, r.choices)
SKV_CATALOG_FIELDS(CustomizationChoiceInfo, r.id, r.name, r.requirement, r.has_visibility_requirement,
                   r.swatch_colors, r.sound_kit)
SKV_CATALOG_FIELDS(CustomizationReqInfo, r.req_type_bit0, r.class_mask, r.race_masks, r.has_other_conditions)
SKV_CATALOG_FIELDS(ModelSceneInfo, r.ui_system_type, r.flags, r.camera_ids, r.actor_ids)
SKV_CATALOG_FIELDS(ModelSceneActorInfo, r.script_tag, r.position, r.yaw, r.pitch, r.roll, r.normalized_scale,
                   r.flags, r.display_id)
SKV_CATALOG_FIELDS(ModelSceneActorDisplayInfo, r.animation, r.sequence_variation, r.anim_speed, r.anim_kit,
                   r.spell_visual_kit, r.alpha, r.scale)
SKV_CATALOG_FIELDS(ModelSceneCameraInfo, r.script_tag, r.camera_type, r.target, r.yaw, r.pitch, r.roll,
                   r.zoom_distance, r.min_zoom_distance, r.max_zoom_distance, r.zoomed_target_offset,
                   r.zoomed_yaw_offset, r.zoomed_pitch_offset, r.zoomed_roll_offset, r.flags)
SKV_CATALOG_FIELDS(DecorCategoryInfo, r.order_index, r.name, r.atlas)
SKV_CATALOG_FIELDS(DecorSubcategoryInfo, r.category_id, r.order_index, r.name, r.atlas)
SKV_CATALOG_FIELDS(InventorySlotInfo, r.name, r.slot, r.icon)
SKV_CATALOG_FIELDS(TransmogSlotInfo, r.id, r.slot, r.transmog_type, r.collection_type, r.slot_name,
                   r.inventory_slot_id, r.flags, r.other_slot)
SKV_CATALOG_FIELDS(ProfessionInfo, r.profession, r.skill_line)
SKV_CATALOG_FIELDS(BattlePetAbilityInfo, r.name, r.icon, r.pet_type)
SKV_CATALOG_FIELDS(DocumentedApiSignature, r.namespace_name, r.function_name, r.return_defaults)
SKV_CATALOG_FIELDS(DocumentedConstant, r.table, r.name, r.value_type, r.value)
SKV_CATALOG_FIELDS(ApiDocumentationLoad, r.signatures, r.widget_methods, r.global_functions, r.enums, r.constants,
                   r.events, r.undefined_types, r.files_read, r.failures)
SKV_CATALOG_FIELDS(CacheKey, r.format, r.target, r.version, r.build_key)
SKV_CATALOG_FIELDS(Db2GameCatalog, r.atlases, r.items, r.spell_names, r.spell_misc, r.spell_cast_times,
                   r.spell_ranges, r.item_classes, r.item_subclasses, r.encounters, r.achievement_categories,
                   r.achievements, r.journal_tiers, r.journal_instances, r.journal_encounters, r.journal_sections,
                   r.global_colors, r.classes, r.global_strings, r.ui_maps, r.ui_map_arts,
                   r.customization_categories, r.customization_options, r.customization_reqs, r.race_bits,
                   r.race_models, r.decor_categories, r.decor_subcategories, r.max_house_level, r.ui_widget_sets,
                   r.currencies, r.spell_flyouts, r.item_crafting_qualities, r.crafting_qualities,
                   r.reagent_quality_items, r.azerite_empowered_items, r.conduit_items, r.model_scenes,
                   r.model_scene_actors, r.model_scene_actor_displays, r.model_scene_cameras, r.ui_map_groups,
                   r.world_map_overlays, r.ui_map_links, r.dungeon_entrances, r.dungeon_entrances_unplaced,
                   r.ui_map_fogs, r.journal_loot, r.inventory_slots, r.transmog_slots, r.professions,
                   r.specializations, r.race_languages, r.language_names, r.chat_channel_shortcuts,
                   r.battle_pet_states, r.battle_pet_model_scenes, r.battle_pet_abilities,
                   r.battle_pet_species_abilities, r.problems, r.encrypted_sections)

#undef SKV_CATALOG_FIELDS

static_assert(std::tuple_size_v<decltype(catalog_fields(std::declval<Db2GameCatalog&>()))> == 60);

// These traits let put and take choose a branch at compile time by the shape of a type.
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsList : std::false_type {};
template <class T>
struct IsList<std::vector<T>> : std::true_type {};

// The hash type is left open so that sets with a hash of their own match too.
template <class T>
struct IsSet : std::false_type {};
template <class K, class H>
struct IsSet<std::unordered_set<K, H>> : std::true_type {};

// Hash maps may bring their own hash; ordered maps match with the default comparison.
template <class T>
struct IsMap : std::false_type {};
template <class K, class V, class H>
struct IsMap<std::unordered_map<K, V, H>> : std::true_type {};
// Ordered maps are written in ascending key order.
template <class K, class V>
struct IsMap<std::map<K, V>> : std::true_type {};

// Holds for std::pair, std::tuple and std::array. Plain record structs have no tuple_size, so they
// fall through to their field list.
template <class T>
concept TupleLike = requires { std::tuple_size<T>::value; };

// Satisfied when a field list exists for the type; the assertions in put and take use it to give a
// readable compile error.
template <class T>
concept CatalogRecord = requires(T& record) { catalog_fields(record); };

// An integer type that is written as a variable-length integer or zigzag.
template <class T>
concept WideInteger = std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, std::uint8_t>;

// Writes one value by recursing through its parts until it reaches numbers and texts. The order of
// the branches matters: bool and uint8_t take one raw byte and have to be caught before the
// general integers. As a raw byte 255 costs one byte, while as a variable-length integer it would
// cost three.
template <class T>
void put(CatalogWriter& writer, const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        writer.write_u8(value ? 1 : 0);
    } else if constexpr (std::is_same_v<T, std::uint8_t>) {
        writer.write_u8(value);
    } else if constexpr (WideInteger<T> && std::is_unsigned_v<T>) {
        writer.write_varint(value);
    } else if constexpr (WideInteger<T>) {
        writer.write_zigzag(value);
    } else if constexpr (std::is_same_v<T, float>) {
        writer.write_f32(value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        writer.write_string(value);
    } else if constexpr (IsOptional<T>::value) {
        // A tag byte of 1 comes before a present value; an absent one is the single byte 0.
        writer.write_u8(value ? 1 : 0);
        if (value) put(writer, *value);
    } else if constexpr (IsList<T>::value || IsSet<T>::value) {
        // The count goes first, since the reader has no end mark to look for. Elements follow in
        // the container's own iteration order, which for a hash set is unspecified, so equal sets
        // may give different bytes.
        writer.write_varint(value.size());
        for (const auto& element : value) put(writer, element);
    } else if constexpr (IsMap<T>::value) {
        writer.write_varint(value.size());
        for (const auto& [key, mapped] : value) {
            put(writer, key);
            put(writer, mapped);
        }
    } else if constexpr (TupleLike<T>) {
        // No count is written, because the number of elements is fixed by the type.
        std::apply([&](const auto&... element) { (put(writer, element), ...); }, value);
    } else {
        static_assert(CatalogRecord<const T>, "not a catalog value");
        // The comma fold writes the fields strictly from left to right, in the order of the field
        // list.
        std::apply([&](const auto&... field) { (put(writer, field), ...); }, catalog_fields(value));
    }
}

template <class T>
bool take(CatalogReader& reader, T& value);

// Caps the room reserved ahead, not the number of elements read. For 4-byte elements the cap is
// 262144: a count of 1000000 reserves that many, and the container grows by itself as further
// elements really arrive.
template <class Element>
std::size_t reservation(std::size_t count) {
    return std::min(count, kReserveBudget / sizeof(Element));
}

// The limits of the target type go to the reader, so a number that does not fit is an error and is
// not cut short. Reading 4294967296 into a uint32_t fails where a bare cast would give 0.
template <class T>
bool take_integer(CatalogReader& reader, T& value) {
    if constexpr (std::is_unsigned_v<T>) {
        std::uint64_t raw = 0;
        if (!reader.read_varint(raw, std::numeric_limits<T>::max())) return false;
        value = static_cast<T>(raw);
    } else {
        std::int64_t raw = 0;
        if (!reader.read_zigzag(raw, std::numeric_limits<T>::min(), std::numeric_limits<T>::max())) return false;
        value = static_cast<T>(raw);
    }
    return true;
}

// Mirrors put branch by branch; a change to one needs the same change in the other. It returns
// false at the first value that fails, and the reader then holds the reason. A container or record
// may be partly filled by then, so the value must not be used after a false.
template <class T>
bool take(CatalogReader& reader, T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        return reader.read_bool(value);
    } else if constexpr (std::is_same_v<T, std::uint8_t>) {
        return reader.read_u8(value);
    } else if constexpr (WideInteger<T>) {
        return take_integer(reader, value);
    } else if constexpr (std::is_same_v<T, float>) {
        return reader.read_f32(value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return reader.read_string(value);
    } else if constexpr (IsOptional<T>::value) {
        bool present = false;
        if (!reader.read_option_tag(present)) return false;
        if (!present) {
            value.reset();
            return true;
        }
        // Decoded into a separate object first, so the optional is assigned after its content has
        // been read in full.
        typename T::value_type inner{};
        if (!take(reader, inner)) return false;
        value = std::move(inner);
        return true;
    } else if constexpr (IsList<T>::value) {
        std::size_t count = 0;
        if (!reader.read_count(count)) return false;
        value.clear();
        value.reserve(reservation<typename T::value_type>(count));
        for (std::size_t i = 0; i < count; ++i) {
            typename T::value_type element{};
            if (!take(reader, element)) return false;
            value.push_back(std::move(element));
        }
        return true;
    } else if constexpr (IsSet<T>::value) {
        std::size_t count = 0;
        if (!reader.read_count(count)) return false;
        value.clear();
        value.reserve(reservation<typename T::value_type>(count));
        for (std::size_t i = 0; i < count; ++i) {
            typename T::value_type element{};
            if (!take(reader, element)) return false;
            // A repeated element is dropped by the set, so the result can hold fewer elements than
            // the count says.
            value.insert(std::move(element));
        }
        return true;
    } else if constexpr (IsMap<T>::value) {
        std::size_t count = 0;
        if (!reader.read_count(count)) return false;
        value.clear();
        // std::map has no reserve, so the call is compiled in just for the map types that offer
        // it.
        if constexpr (requires { value.reserve(count); }) value.reserve(reservation<typename T::value_type>(count));
        for (std::size_t i = 0; i < count; ++i) {
            typename T::key_type key{};
            typename T::mapped_type mapped{};
            if (!take(reader, key) || !take(reader, mapped)) return false;
            // A repeated key keeps the later value.
            value.insert_or_assign(std::move(key), std::move(mapped));
        }
        return true;
    } else if constexpr (TupleLike<T>) {
        // The && fold reads from left to right and stops at the first failure, which matches the
        // order in which put wrote the elements.
        return std::apply([&](auto&... element) { return (take(reader, element) && ...); }, value);
    } else {
        static_assert(CatalogRecord<T>, "not a catalog value");
        return std::apply([&](auto&... field) { return (take(reader, field) && ...); }, catalog_fields(value));
    }
}

}  // namespace

// Gives the full sentence with the offset at which the reader gave up. detail cuts this text by
// length, so its opening words and the final full stop have to match what detail expects.
std::string CatalogDecodeError::text() const {
    std::string_view what;
    switch (kind) {
        case Kind::Truncated: what = "the data ends inside a value"; break;
        case Kind::BadIntegerTag: what = "an integer starts with a byte that no integer starts with"; break;
        case Kind::ValueTooLarge: what = "a number is too large for its field"; break;
        case Kind::BadBool: what = "a true-or-false byte is neither 0 nor 1"; break;
        case Kind::BadOptionalTag: what = "an optional value's tag is neither 0 nor 1"; break;
        case Kind::BadUtf8: what = "a text is not valid UTF-8"; break;
    }
    return fmt::format("The stored game catalog does not decode at byte {}: {}.", offset, what);
}

// For a truncation at byte 12 this gives "at byte 12: the data ends inside a value". The length of
// kSubject is what gets cut off, so it has to equal the start of the sentence in text, including
// the trailing space.
std::string CatalogDecodeError::detail() const {
    const std::string sentence = text();
    // The sentence without its subject and full stop, for reasons that
    // already name the file.
    constexpr std::string_view kSubject = "The stored game catalog does not decode ";
    return sentence.substr(kSubject.size(), sentence.size() - kSubject.size() - 1);
}

// Values up to 250 are a single byte. Larger ones get a tag of 251, 252 or 253, followed by 2, 4
// or 8 bytes, lowest byte first. So 250 is one byte, 300 becomes 251, 44, 1, and 70000 becomes
// 252, 112, 17, 1, 0.
void CatalogWriter::write_varint(std::uint64_t value) {
    if (value <= 250) {
        bytes.push_back(static_cast<std::uint8_t>(value));
        return;
    }
    std::size_t width = 8;
    std::uint8_t tag = 253;
    if (value <= 0xFFFF) {
        width = 2;
        tag = 251;
    } else if (value <= 0xFFFFFFFFULL) {
        width = 4;
        tag = 252;
    }
    bytes.push_back(tag);
    // Shifting, not copying memory, keeps the byte order the same on every platform.
    for (std::size_t i = 0; i < width; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Interleaves negative and positive numbers so that small ones of either sign stay short: 0, -1,
// 1, -2 become 0, 1, 2, 3. Values from -125 to 125 thus fit in one byte, while -126 maps to 251
// and takes three.
void CatalogWriter::write_zigzag(std::int64_t value) {
    const auto bits = static_cast<std::uint64_t>(value);
    write_varint((bits << 1) ^ (value < 0 ? ~std::uint64_t{0} : 0));
}

// Stores the bit pattern, lowest byte first, with no rounding, so -0.0 keeps its sign; 1.0 is
// written as 0, 0, 128, 63.
void CatalogWriter::write_f32(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

// The length counts bytes, not characters, and no terminator follows. The text is not checked
// here, but read_string refuses invalid UTF-8, so such a text can be written and not read back.
void CatalogWriter::write_string(std::string_view text) {
    write_varint(text.size());
    bytes.insert(bytes.end(), text.begin(), text.end());
}

// Keeps the first error and its offset; later calls change nothing. It returns false so that a
// reading method can report and leave in one statement. The offset is the current position, which
// is why callers step back before calling it.
bool CatalogReader::fail(CatalogDecodeError::Kind kind) {
    if (!failed_) {
        failed_ = true;
        error_ = CatalogDecodeError{kind, position_};
    }
    return false;
}

// The test of failed_ makes an error final: the other readers pass through here or make the same
// test before they consume anything.
bool CatalogReader::read_u8(std::uint8_t& value) {
    if (failed_) return false;
    if (remaining() < 1) return fail(CatalogDecodeError::Kind::Truncated);
    value = bytes_[position_++];
    return true;
}

bool CatalogReader::read_bool(bool& value) {
    std::uint8_t byte = 0;
    if (!read_u8(byte)) return false;
    if (byte > 1) {
        // Steps back so that the reported offset is that of the bad byte itself and not of the one
        // after it.
        --position_;
        return fail(CatalogDecodeError::Kind::BadBool);
    }
    value = byte == 1;
    return true;
}

bool CatalogReader::read_option_tag(bool& present) {
    std::uint8_t byte = 0;
    if (!read_u8(byte)) return false;
    if (byte > 1) {
        --position_;
        return fail(CatalogDecodeError::Kind::BadOptionalTag);
    }
    present = byte == 1;
    return true;
}

// Reverses write_varint and refuses results above the limit. A number in a wider form than it
// needs is accepted: 251, 5, 0 reads as 5. The value may already have been overwritten when this
// returns false for a number that is too large.
bool CatalogReader::read_varint(std::uint64_t& value, std::uint64_t limit) {
    const std::size_t start = position_;
    std::uint8_t tag = 0;
    if (!read_u8(tag)) return false;
    std::size_t width = 0;
    if (tag <= 250) {
        value = tag;
    } else if (tag == 251) {
        width = 2;
    } else if (tag == 252) {
        width = 4;
    } else if (tag == 253) {
        width = 8;
    } else {
        // The tags 254 and 255 have no meaning in this encoding.
        position_ = start;
        return fail(CatalogDecodeError::Kind::BadIntegerTag);
    }
    if (width > 0) {
        // All the bytes of the number are checked for at once, so the loop below cannot run past
        // the end.
        if (remaining() < width) return fail(CatalogDecodeError::Kind::Truncated);
        value = 0;
        for (std::size_t i = 0; i < width; ++i) value |= std::uint64_t{bytes_[position_ + i]} << (8 * i);
        position_ += width;
    }
    if (value > limit) {
        // Goes back to the tag, so the error points at the start of the number.
        position_ = start;
        return fail(CatalogDecodeError::Kind::ValueTooLarge);
    }
    return true;
}

// Undoes write_zigzag and then checks the range of the target type. The unsigned number is read
// without a narrower limit, since the bounds apply to the signed value.
bool CatalogReader::read_zigzag(std::int64_t& value, std::int64_t minimum, std::int64_t maximum) {
    const std::size_t start = position_;
    std::uint64_t raw = 0;
    if (!read_varint(raw)) return false;
    // The lowest bit carries the sign: 4 gives 2 ^ 0, which is 2, and 3 gives 1 ^ -1, which is -2.
    value = static_cast<std::int64_t>(raw >> 1) ^ -static_cast<std::int64_t>(raw & 1);
    if (value < minimum || value > maximum) {
        position_ = start;
        return fail(CatalogDecodeError::Kind::ValueTooLarge);
    }
    return true;
}

bool CatalogReader::read_f32(float& value) {
    if (failed_) return false;
    if (remaining() < 4) return fail(CatalogDecodeError::Kind::Truncated);
    std::uint32_t bits = 0;
    // Puts the bytes together lowest first, as write_f32 stored them; memcpy then takes the bits
    // over without converting the number.
    for (std::size_t i = 0; i < 4; ++i) bits |= std::uint32_t{bytes_[position_ + i]} << (8 * i);
    position_ += 4;
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

// Leaves the output text untouched unless the whole text is present and valid. The position moves
// past the length at once but past the text just on success, so an encoding error is reported at
// the first byte of the text.
bool CatalogReader::read_string(std::string& text) {
    std::uint64_t length = 0;
    if (!read_varint(length)) return false;
    // The length is checked against the budget before any room is taken.
    if (length > remaining()) return fail(CatalogDecodeError::Kind::Truncated);
    const std::uint8_t* start = bytes_.data() + position_;
    const std::string_view read(reinterpret_cast<const char*>(start), static_cast<std::size_t>(length));
    if (!unicode::is_valid_utf8(read)) return fail(CatalogDecodeError::Kind::BadUtf8);
    text.assign(read);
    position_ += static_cast<std::size_t>(length);
    return true;
}

// Used for the element counts of lists, sets and maps. Even an empty text costs one byte for its
// length, which is why the remaining bytes bound the count.
bool CatalogReader::read_count(std::size_t& count) {
    const std::size_t start = position_;
    std::uint64_t raw = 0;
    // The limit matters where size_t is narrower than 64 bits; there it keeps the cast below from
    // losing the upper part.
    if (!read_varint(raw, std::numeric_limits<std::size_t>::max())) return false;
    // Every element takes at least one byte, so a count above the bytes that
    // remain is damage; it is refused before any room is taken for it.
    if (raw > remaining()) {
        position_ = start;
        return fail(CatalogDecodeError::Kind::Truncated);
    }
    count = static_cast<std::size_t>(raw);
    return true;
}

// Gives other source files access to put, which is local to this one. It works for the types
// instantiated at the end of the file.
template <class T>
void encode_catalog_value(CatalogWriter& writer, const T& value) {
    put(writer, value);
}

// On false the reader holds the error, and the value may be partly filled.
template <class T>
bool decode_catalog_value(CatalogReader& reader, T& value) {
    return take(reader, value);
}

std::vector<std::uint8_t> serialize_db2_game_catalog(const Db2GameCatalog& catalog) {
    CatalogWriter writer;
    put(writer, catalog);
    // The bytes are a member of a local object, so without the explicit move they would be copied.
    return std::move(writer.bytes);
}

// Reads a catalog from the reader's current position. Bytes that follow it are left unread, so the
// caller can go on with the same reader or check that nothing remains. A partly filled catalog is
// discarded on failure.
Result<Db2GameCatalog, CatalogDecodeError> deserialize_db2_game_catalog(CatalogReader& reader) {
    Db2GameCatalog catalog;
    if (!take(reader, catalog)) {
        // Makes sure that error() has a reason to return even if a read gave up without recording
        // one.
        if (!reader.failed()) reader.fail(CatalogDecodeError::Kind::Truncated);
        return unexpected(reader.error());
    }
    return catalog;
}

// The templates are defined in this source file, so other files can link just against the types
// listed here; a new type needs its own line. The macro takes a single argument, so a type with a
// comma between its template arguments has to be passed through an alias.
#define SKV_CATALOG_VALUE(Type)                                                    \
    template void encode_catalog_value<Type>(CatalogWriter&, const Type&);         \
    template bool decode_catalog_value<Type>(CatalogReader&, Type&);

SKV_CATALOG_VALUE(Db2GameCatalog)
SKV_CATALOG_VALUE(ApiDocumentationLoad)
SKV_CATALOG_VALUE(DocumentedApiSignature)
SKV_CATALOG_VALUE(DocumentedConstant)
SKV_CATALOG_VALUE(CacheKey)
SKV_CATALOG_VALUE(GameFileMap)
SKV_CATALOG_VALUE(std::optional<std::uint64_t>)
SKV_CATALOG_VALUE(AtlasInfo)
SKV_CATALOG_VALUE(ItemInfo)
SKV_CATALOG_VALUE(SpellMiscInfo)
SKV_CATALOG_VALUE(SpellRangeInfo)
SKV_CATALOG_VALUE(SpellFlyoutInfo)
SKV_CATALOG_VALUE(CraftingQualityInfo)
SKV_CATALOG_VALUE(CurrencyTypeInfo)
SKV_CATALOG_VALUE(EncounterInfo)
SKV_CATALOG_VALUE(JournalTierInfo)
SKV_CATALOG_VALUE(JournalInstanceInfo)
SKV_CATALOG_VALUE(JournalEncounterInfo)
SKV_CATALOG_VALUE(JournalCreatureInfo)
SKV_CATALOG_VALUE(JournalSectionInfo)
SKV_CATALOG_VALUE(JournalLootInfo)
SKV_CATALOG_VALUE(AchievementCategoryInfo)
SKV_CATALOG_VALUE(AchievementInfo)
SKV_CATALOG_VALUE(AchievementCriterionInfo)
SKV_CATALOG_VALUE(UiMapInfo)
SKV_CATALOG_VALUE(UiMapArtInfo)
SKV_CATALOG_VALUE(UiMapArtLayer)
SKV_CATALOG_VALUE(UiMapGroupMemberInfo)
SKV_CATALOG_VALUE(WorldMapOverlayInfo)
SKV_CATALOG_VALUE(UiMapLinkInfo)
SKV_CATALOG_VALUE(DungeonEntranceInfo)
SKV_CATALOG_VALUE(UiMapFogInfo)
SKV_CATALOG_VALUE(ChrClassInfo)
SKV_CATALOG_VALUE(ChrSpecInfo)
SKV_CATALOG_VALUE(RaceLanguageInfo)
SKV_CATALOG_VALUE(CustomizationCategoryInfo)
SKV_CATALOG_VALUE(CustomizationOptionInfo)
SKV_CATALOG_VALUE(CustomizationChoiceInfo)
SKV_CATALOG_VALUE(CustomizationReqInfo)
SKV_CATALOG_VALUE(ModelSceneInfo)
SKV_CATALOG_VALUE(ModelSceneActorInfo)
SKV_CATALOG_VALUE(ModelSceneActorDisplayInfo)
SKV_CATALOG_VALUE(ModelSceneCameraInfo)
SKV_CATALOG_VALUE(DecorCategoryInfo)
SKV_CATALOG_VALUE(DecorSubcategoryInfo)
SKV_CATALOG_VALUE(InventorySlotInfo)
SKV_CATALOG_VALUE(TransmogSlotInfo)
SKV_CATALOG_VALUE(ProfessionInfo)
SKV_CATALOG_VALUE(BattlePetAbilityInfo)
SKV_CATALOG_VALUE(std::uint32_t)
SKV_CATALOG_VALUE(std::int32_t)
SKV_CATALOG_VALUE(std::int64_t)
SKV_CATALOG_VALUE(std::uint64_t)
SKV_CATALOG_VALUE(std::string)
SKV_CATALOG_VALUE(std::vector<std::uint32_t>)
SKV_CATALOG_VALUE(CatalogIdSet)
SKV_CATALOG_VALUE(CatalogIdMap<std::string>)
SKV_CATALOG_VALUE(CatalogIdMap<JournalEncounterInfo>)

#undef SKV_CATALOG_VALUE

}  // namespace skv
