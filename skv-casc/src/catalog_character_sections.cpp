// The catalog sections of characters: customization, equipment and
// transmog slots, professions, specializations, languages, chat channels and
// battle pets.

#include <algorithm>
#include <map>
#include <tuple>
#include <unordered_map>

#include "catalog_sections.h"

namespace skv::catalog {

namespace {

// A missing cell counts as a clear flag. The cell is cut to its low 32 bits before the test, so a
// negative cell works as a bit pattern: -1 has every flag set, and 3 has both 0x1 and 0x2.
bool flag_bit(const Db2Table& t, std::uint32_t id, std::string_view column, std::uint32_t bit) {
    const auto value = db2_row_int(t, id, column);
    return value && (static_cast<std::uint32_t>(*value) & bit) != 0;
}

// True when the cell exists and differs from the given value. A missing cell gives false, so an
// absent column is not mistaken for a condition that is set.
bool present_and_not(const Db2Table& t, std::uint32_t id, std::string_view column, std::int64_t value) {
    const auto cell = db2_row_int(t, id, column);
    return cell && *cell != value;
}

// Builds one choice from its row; the caller decides which option it belongs to and where it
// stands in the list.
CustomizationChoiceInfo read_choice(const Db2Table& choices, std::uint32_t id) {
    CustomizationChoiceInfo info;
    info.id = id;
    info.name = text(choices, id, "Name_lang");
    info.requirement = clamped(choices, id, "ChrCustomizationReqID");
    // The visibility requirement is kept as a yes or no; its ID is not stored.
    info.has_visibility_requirement = present_and_not(choices, id, "ChrCustomizationVisReqID", 0);
    info.swatch_colors = int_pair(choices, id, "SwatchColor");
    info.sound_kit = clamped(choices, id, "SoundKitID");
    return info;
}

// Fills the race models, categories, requirements and options of the catalog from tables that are
// already open. Nothing in here returns an error, so build_character_customization opens all the
// tables first and the old contents are replaced after that.
void load_character_customization(Db2GameCatalog& catalog, const Db2Table& race_models, const Db2Table& categories,
                                  const Db2Table& options, const Db2Table& choices, const Db2Table& reqs,
                                  const Db2Table& elements) {
    catalog.race_models.clear();
    for (std::uint32_t id : db2_sorted_row_ids(race_models)) {
        const std::int64_t sex = int64_or_zero(race_models, id, "Sex");
        // Clamping before the cast keeps odd values from wrapping into another valid one: 300
        // becomes 255 where a plain cast would give 44, and -1 becomes 0 and not 255.
        const auto sex_byte = static_cast<std::uint8_t>(std::clamp<std::int64_t>(sex, 0, 255));
        // try_emplace keeps the first model for a pair of race and sex, so when rows repeat a
        // pair, the one that comes first in the row order wins and later ones are ignored.
        catalog.race_models.try_emplace({clamped(race_models, id, "ChrRacesID"), sex_byte},
                                        clamped(race_models, id, "ChrModelID"));
    }

    // Built aside and then moved in, which replaces the former categories as a whole.
    CatalogIdMap<CustomizationCategoryInfo> category_map;
    for (const auto& [id, row] : categories.rows) {
        CustomizationCategoryInfo info;
        info.id = id;
        info.name = text(categories, id, "CategoryName_lang");
        info.icon = atlas_element_name(elements, clamped(categories, id, "CustomizeIcon"));
        info.selected_icon = atlas_element_name(elements, clamped(categories, id, "CustomizeIconSelected"));
        info.order_index = low32_signed(categories, id, "OrderIndex");
        info.camera_zoom_level = low32_signed(categories, id, "CameraZoomLevel");
        info.camera_distance_offset = float_cell(categories, id, "CameraDistanceOffset");
        // Two bits of the same Flags cell are split into separate booleans; the other bits are not
        // kept.
        info.undress_model = flag_bit(categories, id, "Flags", 0x1);
        info.subcategory = flag_bit(categories, id, "Flags", 0x2);
        info.spell_shapeshift_form_id = clamped(categories, id, "SpellShapeshiftFormID");
        category_map.emplace(id, std::move(info));
    }
    catalog.customization_categories = std::move(category_map);

    CatalogIdMap<CustomizationReqInfo> req_map;
    for (const auto& [id, row] : reqs.rows) {
        CustomizationReqInfo info;
        info.req_type_bit0 = flag_bit(reqs, id, "ReqType", 0x1);
        info.class_mask = low32_signed(reqs, id, "ClassMask");
        const auto masks = int_pair(reqs, id, "RaceMasks");
        // Both halves are narrowed to signed 32 bits, so a mask with bit 31 set is stored as a
        // negative number. Test it with bit operations, not by comparing sizes.
        info.race_masks = {static_cast<std::int32_t>(masks.first), static_cast<std::int32_t>(masks.second)};
        // Folds conditions that are not stored one by one into a single flag. For the first four
        // columns 0 means no condition, while for OverrideArchive it is -1, so a 0 in that column
        // does set the flag.
        info.has_other_conditions = present_and_not(reqs, id, "RegionGroupMask", 0) ||
                                    present_and_not(reqs, id, "ReqAchievementID", 0) ||
                                    present_and_not(reqs, id, "ReqQuestID", 0) ||
                                    present_and_not(reqs, id, "ReqItemModifiedAppearanceID", 0) ||
                                    present_and_not(reqs, id, "OverrideArchive", -1);
        req_map.emplace(id, info);
    }
    catalog.customization_reqs = std::move(req_map);

    using OrderedChoice = std::pair<std::int64_t, std::uint32_t>;  // (UI order, choice row ID)
    // Groups the choices by their option in one pass, so that the loop over the options below need
    // not search the whole choice table for each of them.
    std::unordered_map<std::uint32_t, std::vector<OrderedChoice>> choice_lists;
    for (const auto& [id, row] : choices.rows)
        choice_lists[clamped(choices, id, "ChrCustomizationOptionID")].emplace_back(
            int64_or_zero(choices, id, "UiOrderIndex"), id);

    catalog.customization_options.clear();
    for (const auto& [id, row] : options.rows) {
        std::vector<OrderedChoice> list;
        // An option without choices is still kept, with an empty list. Choices that name an option
        // with no row of its own stay behind in choice_lists and are dropped with it.
        if (const auto found = choice_lists.find(id); found != choice_lists.end()) {
            list = std::move(found->second);
            choice_lists.erase(found);
        }
        // Pairs compare by UI order first and row ID second, so equal orders still give a fixed
        // result: (2, 10), (1, 30), (1, 20) ends up as choices 20, 30, 10.
        std::sort(list.begin(), list.end());
        CustomizationOptionInfo info;
        info.id = id;
        info.name = text(options, id, "Name_lang");
        info.model = clamped(options, id, "ChrModelID");
        info.category = clamped(options, id, "ChrCustomizationCategoryID");
        info.order_index = low32_signed(options, id, "SecondaryOrderIndex");
        info.option_type = low32_signed(options, id, "OptionType");
        info.requirement = clamped(options, id, "Requirement");
        for (const OrderedChoice& choice : list) info.choices.push_back(read_choice(choices, choice.second));
        // Options are grouped under their model ID. The key is read from info before push_back
        // moves the record away.
        catalog.customization_options[info.model].push_back(std::move(info));
    }
    // The lists can be sorted once all options are in. The ID breaks ties between options that
    // share an order index, so their order does not depend on how the table was walked.
    for (auto& [model, list] : catalog.customization_options) {
        std::sort(list.begin(), list.end(), [](const CustomizationOptionInfo& a, const CustomizationOptionInfo& b) {
            return std::tie(a.order_index, a.id) < std::tie(b.order_index, b.id);
        });
    }
}

}  // namespace

// Works in two stages. The race bits are stored as soon as the first two tables are open; the
// other customization data is replaced when the remaining tables are open as well. A failure of
// the first table leaves even the race bits untouched.
SectionResult build_character_customization(BuildContext& context) {
    const Db2Table race_models = SKV_TRY(context.open("ChrRaceXChrModel", {"ID", "ChrModelID", "ChrRacesID", "Sex"}));
    const Db2Table races = SKV_TRY(context.open("ChrRaces", {"ID", "PlayableRaceBit"}));
    context.count_encrypted({&races});
    CatalogIdMap<std::uint32_t> bits;
    for (const auto& [id, row] : races.rows) {
        const auto bit = db2_row_int(races, id, "PlayableRaceBit");
        // The range check comes before the cast so that a negative or oversized value is not
        // wrapped into a valid-looking bit. Such a race gets no entry at all, which keeps it apart
        // from a race whose bit is 0.
        if (bit && *bit >= 0 && *bit <= 0xFFFFFFFFll) bits.emplace(id, static_cast<std::uint32_t>(*bit));
    }
    // The race bits stay even when a later table of the section is missing.
    context.catalog.race_bits = std::move(bits);

    const Db2Table categories = SKV_TRY(context.open(
        "ChrCustomizationCategory", {"ID", "CategoryName_lang", "CustomizeIcon", "CustomizeIconSelected", "OrderIndex",
                                     "CameraZoomLevel", "Flags", "SpellShapeshiftFormID", "CameraDistanceOffset"}));
    const Db2Table options = SKV_TRY(context.open(
        "ChrCustomizationOption", {"ID", "Name_lang", "ChrModelID", "ChrCustomizationCategoryID", "SecondaryOrderIndex",
                                   "OptionType", "Requirement"}));
    const Db2Table choices = SKV_TRY(context.open(
        "ChrCustomizationChoice", {"ID", "Name_lang", "ChrCustomizationOptionID", "ChrCustomizationReqID",
                                   "ChrCustomizationVisReqID", "UiOrderIndex", "SwatchColor", "SoundKitID"}));
    const Db2Table reqs = SKV_TRY(context.open(
        "ChrCustomizationReq", {"ID", "ReqType", "ClassMask", "RegionGroupMask", "ReqAchievementID", "ReqQuestID",
                                "OverrideArchive", "ReqItemModifiedAppearanceID", "RaceMasks"}));
    // Bound by reference, so the atlas element table is not copied; it has to stay alive until the
    // load below has taken the icon names from it.
    const Db2Table& elements = *SKV_TRY(context.atlas_elements());
    context.count_encrypted({&race_models, &categories, &options, &choices, &reqs, &elements});
    load_character_customization(context.catalog, race_models, categories, options, choices, reqs, elements);
    return {};
}

// Collects the named equipment slots as a list in row order. The list is assigned at the end, so a
// table that cannot be opened leaves the former slots in place.
SectionResult build_inventory_slots(BuildContext& context) {
    const Db2Table frames =
        SKV_TRY(context.open("PaperDollItemFrame", {"ID", "ItemButtonName", "SlotNumber", "SlotIconFileID"}));
    context.count_encrypted({&frames});
    std::vector<InventorySlotInfo> out;
    for (std::uint32_t id : db2_sorted_row_ids(frames)) {
        auto name = non_empty_text(frames, id, "ItemButtonName");
        // A row without a button name is left out, so positions in the list do not match row IDs.
        if (!name) continue;
        out.push_back(InventorySlotInfo{std::move(*name), low32_signed(frames, id, "SlotNumber"),
                                        low32(frames, id, "SlotIconFileID")});
    }
    context.catalog.inventory_slots = std::move(out);
    return {};
}

// Takes over every row of the table without a filter, and keeps the row ID in the record since the
// list itself is not keyed.
SectionResult build_transmog_slots(BuildContext& context) {
    const Db2Table slots = SKV_TRY(context.open(
        "TransmogOutfitSlotInfo", {"ID", "InventorySlotName", "TransmogOutfitSlotEnum", "Flags",
                                   "Field_12_0_0_64339_007", "TransmogCollectionType", "OtherSlot", "InventorySlotID"}));
    context.count_encrypted({&slots});
    std::vector<TransmogSlotInfo> out;
    for (std::uint32_t id : db2_sorted_row_ids(slots)) {
        TransmogSlotInfo info;
        info.id = id;
        info.slot = low32_signed(slots, id, "TransmogOutfitSlotEnum");
        // The column name is spelled out both here and in the list of columns to open; the two
        // strings have to be changed together.
        info.transmog_type = low32_signed(slots, id, "Field_12_0_0_64339_007");
        info.collection_type = low32_signed(slots, id, "TransmogCollectionType");
        info.slot_name = text(slots, id, "InventorySlotName");
        info.inventory_slot_id = low32_signed(slots, id, "InventorySlotID");
        info.flags = low32(slots, id, "Flags");
        info.other_slot = low32(slots, id, "OtherSlot");
        out.push_back(std::move(info));
    }
    context.catalog.transmog_slots = std::move(out);
    return {};
}

// Pairs each profession's enum value with its skill line, one record per row.
SectionResult build_professions(BuildContext& context) {
    const Db2Table professions = SKV_TRY(context.open("Profession", {"ID", "SkillLineID", "ProfessionEnumValue"}));
    context.count_encrypted({&professions});
    std::vector<ProfessionInfo> out;
    for (std::uint32_t id : db2_sorted_row_ids(professions)) {
        const auto value = db2_row_int(professions, id, "ProfessionEnumValue");
        // A missing enum value becomes -1 so that it stays apart from a stored 0, which is kept as
        // 0. The cast by way of an unsigned type keeps the low 32 bits as they are.
        out.push_back(ProfessionInfo{value ? static_cast<std::int32_t>(static_cast<std::uint32_t>(*value)) : -1,
                                     low32(professions, id, "SkillLineID")});
    }
    context.catalog.professions = std::move(out);
    return {};
}

// Reads the specializations and drops those of classes that the catalog does not know. It relies
// on the classes section having run before it in the same build.
SectionResult build_specializations(BuildContext& context) {
    const Db2Table specs = SKV_TRY(context.open(
        "ChrSpecialization", {"ID", "Name_lang", "FemaleName_lang", "Description_lang", "ClassID", "OrderIndex",
                              "PetTalentType", "Role", "Flags", "SpellIconFileID", "PrimaryStatPriority",
                              "MasterySpellID"}));
    context.count_encrypted({&specs});
    const std::vector<ChrClassInfo>& classes = context.catalog.classes;
    std::vector<ChrSpecInfo> out;
    for (std::uint32_t id : db2_sorted_row_ids(specs)) {
        const auto class_cell = db2_row_int(specs, id, "ClassID");
        // The filter applies when there is a class list to compare with. If the list is empty, for
        // instance because its section failed, every row is kept. With classes 1 and 2 known, a
        // row of class 9 is dropped, while rows of class 0, 1 or 2, or without a class cell, stay.
        if (class_cell && !classes.empty()) {
            const auto class_id = static_cast<std::uint32_t>(*class_cell);
            const bool known = std::any_of(classes.begin(), classes.end(),
                                           [&](const ChrClassInfo& c) { return c.id == class_id; });
            if (class_id != 0 && !known) continue;
        }
        ChrSpecInfo info;
        info.id = id;
        info.class_id = low32(specs, id, "ClassID");
        info.order_index = low32_signed(specs, id, "OrderIndex");
        info.pet_talent_type = low32_signed(specs, id, "PetTalentType");
        info.role = low32_signed(specs, id, "Role");
        info.flags = low32(specs, id, "Flags");
        info.icon = low32(specs, id, "SpellIconFileID");
        info.name = text(specs, id, "Name_lang");
        info.name_female = text(specs, id, "FemaleName_lang");
        info.description = text(specs, id, "Description_lang");
        info.primary_stat_priority = low32_signed(specs, id, "PrimaryStatPriority");
        // The cell may hold one integer or a list of them, and both end up as a list. A missing
        // cell or one of another type leaves the list empty. Zeros are not filtered out, so an
        // entry may be 0.
        if (const Db2Value* mastery = db2_row_value(specs, id, "MasterySpellID")) {
            if (const auto* single = std::get_if<std::int64_t>(mastery)) {
                info.mastery_spells.push_back(static_cast<std::uint32_t>(*single));
            } else if (const auto* list = std::get_if<std::vector<std::int64_t>>(mastery)) {
                for (std::int64_t spell : *list) info.mastery_spells.push_back(static_cast<std::uint32_t>(spell));
            }
        }
        out.push_back(std::move(info));
    }
    context.catalog.specializations = std::move(out);
    return {};
}

// Fills two parts of the catalog from two tables, and stores the first before it opens the second.
SectionResult build_languages(BuildContext& context) {
    const Db2Table languages = SKV_TRY(context.open("Languages", {"ID", "Name_lang"}));
    context.count_encrypted({&languages});
    CatalogIdMap<std::string> names;
    for (const auto& [id, row] : languages.rows) {
        // A language without a name has no entry in the map, so a failed lookup can mean either an
        // unknown ID or an unnamed row.
        if (auto name = non_empty_text(languages, id, "Name_lang")) names.emplace(id, std::move(*name));
    }
    // The names stay even when the race table is missing.
    context.catalog.language_names = std::move(names);

    const Db2Table races = SKV_TRY(context.open("ChrRaces", {"ID", "ClientFileString", "Alliance", "BaseLanguage"}));
    context.count_encrypted({&races});
    std::vector<RaceLanguageInfo> out;
    for (std::uint32_t id : db2_sorted_row_ids(races)) {
        auto file = non_empty_text(races, id, "ClientFileString");
        // The client file string is required; a race without one is skipped even if its language
        // is set.
        if (!file) continue;
        out.push_back(RaceLanguageInfo{id, std::move(*file), low32_signed(races, id, "Alliance"),
                                       clamped(races, id, "BaseLanguage")});
    }
    context.catalog.race_languages = std::move(out);
    return {};
}

// Maps channel IDs to their shortcut texts; channels without a shortcut are left out.
SectionResult build_chat_channels(BuildContext& context) {
    const Db2Table channels = SKV_TRY(context.open("ChatChannels", {"ID", "Shortcut_lang"}));
    context.count_encrypted({&channels});
    CatalogIdMap<std::string> out;
    for (const auto& [id, row] : channels.rows) {
        if (auto shortcut = non_empty_text(channels, id, "Shortcut_lang")) out.emplace(id, std::move(*shortcut));
    }
    context.catalog.chat_channel_shortcuts = std::move(out);
    return {};
}

// Maps state IDs to their Lua names; states without a name are left out.
SectionResult build_battle_pet_states(BuildContext& context) {
    const Db2Table states = SKV_TRY(context.open("BattlePetState", {"ID", "LuaName"}));
    context.count_encrypted({&states});
    CatalogIdMap<std::string> out;
    for (const auto& [id, row] : states.rows) {
        if (auto name = non_empty_text(states, id, "LuaName")) out.emplace(id, std::move(*name));
    }
    context.catalog.battle_pet_states = std::move(out);
    return {};
}

// Stores two model scene IDs per species, the card scene first and the loadout scene second. Both
// have the same type, so swapping them would compile without a word.
SectionResult build_battle_pet_species(BuildContext& context) {
    const Db2Table species =
        SKV_TRY(context.open("BattlePetSpecies", {"ID", "CardUIModelSceneID", "LoadoutUIModelSceneID"}));
    context.count_encrypted({&species});
    CatalogIdMap<std::pair<std::uint32_t, std::uint32_t>> out;
    for (const auto& [id, row] : species.rows)
        out.emplace(id, std::pair{u32_value(species, id, "CardUIModelSceneID"),
                                  u32_value(species, id, "LoadoutUIModelSceneID")});
    context.catalog.battle_pet_model_scenes = std::move(out);
    return {};
}

// Stores the abilities and, per species, the list of abilities it can learn. Both tables are
// opened before anything is stored, so if either is missing, both parts of the catalog stay as
// they were.
SectionResult build_battle_pet_abilities(BuildContext& context) {
    const Db2Table abilities =
        SKV_TRY(context.open("BattlePetAbility", {"ID", "Name_lang", "IconFileDataID", "PetTypeEnum"}));
    const Db2Table species_abilities = SKV_TRY(context.open(
        "BattlePetSpeciesXAbility", {"ID", "BattlePetAbilityID", "BattlePetSpeciesID", "RequiredLevel", "SlotEnum"}));
    context.count_encrypted({&abilities, &species_abilities});

    CatalogIdMap<BattlePetAbilityInfo> ability_map;
    for (const auto& [id, row] : abilities.rows) {
        ability_map.emplace(id, BattlePetAbilityInfo{text(abilities, id, "Name_lang"),
                                                     u32_value(abilities, id, "IconFileDataID"),
                                                     u32_value(abilities, id, "PetTypeEnum")});
    }
    context.catalog.battle_pet_abilities = std::move(ability_map);

    using Entry = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;  // level, row, ability
    // Maps species to slot to entries. The inner map is an ordered one because the merge below
    // walks the slots in ascending order.
    std::unordered_map<std::uint32_t, std::map<std::int64_t, std::vector<Entry>>> slots_of_species;
    for (const auto& [id, row] : species_abilities.rows) {
        const std::uint32_t species = u32_value(species_abilities, id, "BattlePetSpeciesID");
        const auto ability = db2_row_int(species_abilities, id, "BattlePetAbilityID");
        // Checked before the cast to 32 bits, so that an oversized ID is not cut down to the ID of
        // some other ability.
        if (!ability || *ability < 0 || *ability > 0xFFFFFFFFll) continue;
        // Zero stands for no species or no ability here, and such rows are skipped. A species left
        // without usable rows gets no entry in the result.
        if (species == 0 || *ability == 0) continue;
        slots_of_species[species][int64_or_zero(species_abilities, id, "SlotEnum")].emplace_back(
            u32_value(species_abilities, id, "RequiredLevel"), id, static_cast<std::uint32_t>(*ability));
    }
    CatalogIdMap<std::vector<std::pair<std::uint32_t, std::uint32_t>>> out;
    for (auto& [species, slots] : slots_of_species) {
        std::size_t tiers = 0;
        for (auto& [slot, list] : slots) {
            // Sorts by required level, then by row ID, which settles slots with two abilities of
            // the same level. The longest slot list sets how many rounds the merge needs.
            std::sort(list.begin(), list.end());
            tiers = std::max(tiers, list.size());
        }
        std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
        // Takes the first ability of every slot, then the second of every slot, and so on. If slot
        // 0 holds ability 11 at level 1 and 14 at level 10, and slot 1 holds 12 at level 2, the
        // result is (11, 1), (12, 2), (14, 10).
        for (std::size_t tier = 0; tier < tiers; ++tier) {
            for (const auto& [slot, list] : slots) {
                // A slot that has run out is passed over without a gap, so an ability's slot
                // cannot be worked out from its position when the lists differ in length. The
                // stored pair is ability, then level, the reverse of the sort order.
                if (tier < list.size()) pairs.emplace_back(std::get<2>(list[tier]), std::get<0>(list[tier]));
            }
        }
        out.emplace(species, std::move(pairs));
    }
    context.catalog.battle_pet_species_abilities = std::move(out);
    return {};
}

}  // namespace skv::catalog
