// The catalog sections of UI widget sets, model scenes, the housing catalog
// and currencies.

#include "catalog_sections.h"

namespace skv::catalog {

namespace {

// The cell only when it is a FloatArray of exactly three elements.
CatalogVector3 vector3(const Db2Table& t, std::uint32_t id, std::string_view column) {
    // Zeros stand in for a missing cell, another cell type or a wrong length, so a two-element
    // array gives (0, 0, 0) and not its first two values. The result doesn't tell such a cell from
    // a stored origin.
    const auto* values = float_array(t, id, column);
    if (!values || values->size() != 3) return {0.0f, 0.0f, 0.0f};
    return {(*values)[0], (*values)[1], (*values)[2]};
}

// Scenes must be in the catalog before actors and cameras are read, because those two loops find
// their scene there and append their own ID to its list. The scene and display maps replace what
// the catalog held, while actors and cameras are merged into the existing maps, where a row with
// the same ID overwrites the old one.
void load_model_scenes(Db2GameCatalog& catalog, const Db2Table& scenes, const Db2Table& actors,
                       const Db2Table& displays, const Db2Table& cameras) {
    CatalogIdMap<ModelSceneInfo> scene_map;
    // Both ID lists start empty; the actor and camera loops below fill them.
    for (const auto& [id, row] : scenes.rows)
        scene_map.emplace(id, ModelSceneInfo{low32_signed(scenes, id, "UiSystemType"), int64_or_zero(scenes, id, "Flags"),
                                             {}, {}});
    // This move has to come before the loops below. Done later, it would throw away the IDs they
    // had appended, since they write into the catalog's map and not into scene_map.
    catalog.model_scenes = std::move(scene_map);

    for (const auto& [id, row] : actors.rows) {
        // A missing or negative scene ID reads as 0, so -1 links the actor only if a scene with ID
        // 0 exists. An actor whose scene isn't found joins no list but is still stored below.
        if (const auto scene = catalog.model_scenes.find(clamped(actors, id, "UiModelSceneID"));
            scene != catalog.model_scenes.end())
            scene->second.actor_ids.push_back(id);
        ModelSceneActorInfo info;
        info.script_tag = text(actors, id, "ScriptTag");
        info.position = vector3(actors, id, "Position");
        info.yaw = float_cell(actors, id, "OrientationYaw");
        info.pitch = float_cell(actors, id, "OrientationPitch");
        info.roll = float_cell(actors, id, "OrientationRoll");
        info.normalized_scale = float_cell(actors, id, "NormalizedScale");
        info.flags = int64_or_zero(actors, id, "Flags");
        // Kept as a plain ID without checking that the display exists, so whoever follows it must
        // handle a failed lookup. 0 covers a missing, zero or negative cell.
        info.display_id = clamped(actors, id, "UiModelSceneActorDisplayID");
        catalog.model_scene_actors.insert_or_assign(id, std::move(info));
    }

    CatalogIdMap<ModelSceneActorDisplayInfo> display_map;
    for (const auto& [id, row] : displays.rows) {
        ModelSceneActorDisplayInfo info;
        // Read at full 64-bit width with the sign kept, unlike the clamped IDs, so a stored -1
        // stays -1 here.
        info.animation = int64_or_zero(displays, id, "AnimationID");
        info.sequence_variation = int64_or_zero(displays, id, "SequenceVariation");
        info.anim_speed = float_cell(displays, id, "AnimSpeed");
        info.anim_kit = int64_or_zero(displays, id, "AnimKitID");
        info.spell_visual_kit = int64_or_zero(displays, id, "SpellVisualKitID");
        // The default is 0 and not 1, so a row without a Float cell here ends up with zero alpha,
        // and the same goes for the scale and speed.
        info.alpha = float_cell(displays, id, "Alpha");
        info.scale = float_cell(displays, id, "Scale");
        display_map.emplace(id, info);
    }
    catalog.model_scene_actor_displays = std::move(display_map);

    for (const auto& [id, row] : cameras.rows) {
        // Cameras are linked like actors: an unknown scene leaves the camera out of every list but
        // not out of model_scene_cameras.
        if (const auto scene = catalog.model_scenes.find(clamped(cameras, id, "UiModelSceneID"));
            scene != catalog.model_scenes.end())
            scene->second.camera_ids.push_back(id);
        ModelSceneCameraInfo info;
        info.script_tag = text(cameras, id, "ScriptTag");
        // Cut to the low 32 bits and read as signed, so a cell of 4294967295 becomes -1.
        info.camera_type = low32_signed(cameras, id, "CameraType");
        info.target = vector3(cameras, id, "Target");
        info.yaw = float_cell(cameras, id, "Yaw");
        info.pitch = float_cell(cameras, id, "Pitch");
        info.roll = float_cell(cameras, id, "Roll");
        info.zoom_distance = float_cell(cameras, id, "ZoomDistance");
        info.min_zoom_distance = float_cell(cameras, id, "MinZoomDistance");
        info.max_zoom_distance = float_cell(cameras, id, "MaxZoomDistance");
        info.zoomed_target_offset = vector3(cameras, id, "ZoomedTargetOffset");
        info.zoomed_yaw_offset = float_cell(cameras, id, "ZoomedYawOffset");
        info.zoomed_pitch_offset = float_cell(cameras, id, "ZoomedPitchOffset");
        info.zoomed_roll_offset = float_cell(cameras, id, "ZoomedRollOffset");
        info.flags = int64_or_zero(cameras, id, "Flags");
        catalog.model_scene_cameras.insert_or_assign(id, std::move(info));
    }
}

// The atlas of a decor row: its element's Name when present and not empty.
std::optional<std::string> decor_atlas(const Db2Table& t, std::uint32_t id, const Db2Table& elements) {
    // A missing or negative element ID is looked up as 0, so the row has no atlas unless element 0
    // exists and has a name.
    return atlas_element_name(elements, clamped(t, id, "UiTextureAtlasElementID"));
}

// Each of the three results is built on the side and then replaces the catalog's old value. The
// elements table is only read, to turn element IDs into atlas names.
void load_housing_catalog(Db2GameCatalog& catalog, const Db2Table& categories, const Db2Table& subcategories,
                          const Db2Table& levels, const Db2Table& elements) {
    CatalogIdMap<DecorCategoryInfo> category_map;
    for (const auto& [id, row] : categories.rows) {
        category_map.emplace(id, DecorCategoryInfo{low32_signed(categories, id, "OrderIndex"),
                                                   text(categories, id, "Name_lang"),
                                                   decor_atlas(categories, id, elements)});
    }
    catalog.decor_categories = std::move(category_map);

    CatalogIdMap<DecorSubcategoryInfo> subcategory_map;
    for (const auto& [id, row] : subcategories.rows) {
        // The category ID isn't checked against the categories loaded above; a subcategory that
        // names an unknown one is kept as it is.
        subcategory_map.emplace(id, DecorSubcategoryInfo{clamped(subcategories, id, "DecorCategoryID"),
                                                         low32_signed(subcategories, id, "OrderIndex"),
                                                         text(subcategories, id, "Name_lang"),
                                                         decor_atlas(subcategories, id, elements)});
    }
    catalog.decor_subcategories = std::move(subcategory_map);

    // Stays empty when no row has a level, which keeps "no data" apart from a highest level of 0.
    std::optional<std::int32_t> highest;
    for (const auto& [id, row] : levels.rows) {
        const auto level = db2_row_int(levels, id, "Level");
        // Skipped and not read as 0, since a lone row without an integer would otherwise set the
        // maximum to 0.
        if (!level) continue;
        // The cut to 32 bits comes before the comparison, so 4294967295 counts as -1 and loses to
        // 3. Levels 3, none and 9 give 9.
        const auto value = static_cast<std::int32_t>(static_cast<std::uint32_t>(*level));
        if (!highest || value > *highest) highest = value;
    }
    catalog.max_house_level = highest;
}

}  // namespace

SectionResult build_widget_sets(BuildContext& context) {
    const Db2Table sets = SKV_TRY(context.open("UiWidgetSet", {"ID", "LayoutDirection", "VerticalPadding"}));
    context.count_encrypted({&sets});
    CatalogIdMap<std::pair<std::int32_t, std::int32_t>> out;
    // The pair holds the layout direction first and the vertical padding second; either one is 0
    // when its cell has no integer.
    for (const auto& [id, row] : sets.rows)
        out.emplace(id, std::pair{low32_signed(sets, id, "LayoutDirection"), low32_signed(sets, id, "VerticalPadding")});
    context.catalog.ui_widget_sets = std::move(out);
    return {};
}

// All four tables open before anything is written, so a failure on the last one leaves both the
// scene data and the encrypted count as they were. The column lists name the cells
// load_model_scenes reads, so the two have to change together.
SectionResult build_model_scenes(BuildContext& context) {
    const Db2Table scenes = SKV_TRY(context.open("UiModelScene", {"ID", "UiSystemType", "Flags"}));
    const Db2Table actors = SKV_TRY(context.open(
        "UiModelSceneActor", {"ID", "ScriptTag", "Position", "UiModelSceneID", "Flags", "UiModelSceneActorDisplayID",
                              "OrientationYaw", "OrientationPitch", "OrientationRoll", "NormalizedScale"}));
    const Db2Table displays = SKV_TRY(context.open(
        "UiModelSceneActorDisplay",
        {"ID", "AnimationID", "SequenceVariation", "AnimKitID", "SpellVisualKitID", "Alpha", "Scale", "AnimSpeed"}));
    const Db2Table cameras = SKV_TRY(context.open(
        "UiModelSceneCamera", {"ID", "ScriptTag", "Target", "ZoomedTargetOffset", "UiModelSceneID", "Flags",
                               "CameraType", "Yaw", "Pitch", "Roll", "ZoomedYawOffset", "ZoomedPitchOffset",
                               "ZoomedRollOffset", "ZoomDistance", "MinZoomDistance", "MaxZoomDistance"}));
    context.count_encrypted({&scenes, &actors, &displays, &cameras});
    load_model_scenes(context.catalog, scenes, actors, displays, cameras);
    return {};
}

SectionResult build_housing_catalog(BuildContext& context) {
    const Db2Table categories =
        SKV_TRY(context.open("DecorCategory", {"ID", "Name_lang", "UiTextureAtlasElementID", "OrderIndex"}));
    const Db2Table subcategories = SKV_TRY(context.open(
        "DecorSubcategory", {"ID", "Name_lang", "UiTextureAtlasElementID", "DecorCategoryID", "OrderIndex"}));
    const Db2Table levels = SKV_TRY(context.open("HouseLevelData", {"ID", "Level"}));
    // Refers to the table held inside the context, which is shared between sections, so it is not
    // copied and must not be used after the context is gone.
    const Db2Table& elements = *SKV_TRY(context.atlas_elements());
    // The shared atlas table is counted here whether or not this section was the one that opened
    // it.
    context.count_encrypted({&categories, &subcategories, &levels, &elements});
    load_housing_catalog(context.catalog, categories, subcategories, levels, elements);
    return {};
}

SectionResult build_currencies(BuildContext& context) {
    const Db2Table currencies = SKV_TRY(context.open(
        "CurrencyTypes", {"ID", "Name_lang", "Description_lang", "InventoryIconFileID", "MaxQty", "MaxEarnablePerWeek",
                          "Quality", "MaxQtyWorldStateID", "RechargingAmountPerCycle", "RechargingCycleDurationMS",
                          "WarbondTransferPercentage", "Flags"}));
    context.count_encrypted({&currencies});
    CatalogIdMap<CurrencyTypeInfo> out;
    for (const auto& [id, row] : currencies.rows) {
        CurrencyTypeInfo info;
        info.name = text(currencies, id, "Name_lang");
        info.description = text(currencies, id, "Description_lang");
        // Clamped cells turn negative values into 0, so a limit of -1 and a missing limit both
        // read as 0. Larger values keep their low 32 bits: 4294967297 becomes 1.
        info.icon = clamped(currencies, id, "InventoryIconFileID");
        info.max_quantity = clamped(currencies, id, "MaxQty");
        info.max_weekly_quantity = clamped(currencies, id, "MaxEarnablePerWeek");
        info.quality = low32_signed(currencies, id, "Quality");
        // Needs an IntArray cell: a single integer gives (0, 0), and elements after the second are
        // dropped.
        info.flags = int_pair(currencies, id, "Flags");
        info.max_quantity_world_state = clamped(currencies, id, "MaxQtyWorldStateID");
        info.recharging_amount_per_cycle = clamped(currencies, id, "RechargingAmountPerCycle");
        info.recharging_cycle_duration_ms = clamped(currencies, id, "RechargingCycleDurationMS");
        // Only a Float cell counts; a percentage stored as an integer would read as 0.
        info.transfer_percentage = float_cell(currencies, id, "WarbondTransferPercentage");
        out.emplace(id, std::move(info));
    }
    context.catalog.currencies = std::move(out);
    return {};
}

}  // namespace skv::catalog
