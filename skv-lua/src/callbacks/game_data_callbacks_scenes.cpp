// Model scenes, housing decor categories and UI widget sets.

#include <algorithm>

#include "callbacks/catalog_callback_support.h"
#include "skv/casc/game_catalog.h"

namespace skv::lua {

using namespace catalog_support;

namespace {

// Decor IDs by order index (signed), then ID.
void sort_decor(std::vector<std::pair<std::int32_t, std::uint32_t>>& keys) { std::sort(keys.begin(), keys.end()); }

std::vector<std::uint32_t> ids_of(const std::vector<std::pair<std::int32_t, std::uint32_t>>& keys) {
    std::vector<std::uint32_t> ids;
    ids.reserve(keys.size());
    for (const auto& key : keys) ids.push_back(key.second);
    return ids;
}

HostResult decor_ids(const CatalogStore& store, lua_State* L) {
    const bool subcategories = lua_toboolean(L, 1) != 0;
    return read_catalog(store, L, [&](const Db2GameCatalog& catalog) -> HostResult {
        std::vector<std::pair<std::int32_t, std::uint32_t>> keys;
        if (subcategories) {
            for (const auto& [id, entry] : catalog.decor_subcategories) keys.emplace_back(entry.order_index, id);
        } else {
            for (const auto& [id, entry] : catalog.decor_categories) keys.emplace_back(entry.order_index, id);
        }
        sort_decor(keys);
        push_number_list(L, ids_of(keys));
        return 1;
    });
}

int push_decor_category(lua_State* L, std::uint32_t id, const DecorCategoryInfo& category,
                        const Db2GameCatalog& catalog) {
    std::vector<std::pair<std::int32_t, std::uint32_t>> keys;
    for (const auto& [sub_id, sub] : catalog.decor_subcategories) {
        if (sub.category_id == id) keys.emplace_back(sub.order_index, sub_id);
    }
    sort_decor(keys);
    lua_createtable(L, 0, 6);
    set_number(L, "ID", id);
    set_number(L, "orderIndex", category.order_index);
    set_text(L, "name", category.name);
    set_optional_text(L, "icon", category.atlas);
    set_number_list(L, "subcategoryIDs", ids_of(keys));
    set_bool(L, "anyStoredEntries", false);
    return 1;
}

int push_decor_subcategory(lua_State* L, std::uint32_t id, const DecorSubcategoryInfo& sub, const Db2GameCatalog&) {
    lua_createtable(L, 0, 6);
    set_number(L, "ID", id);
    set_number(L, "orderIndex", sub.order_index);
    set_number(L, "parentCategoryID", sub.category_id);
    set_text(L, "name", sub.name);
    set_optional_text(L, "icon", sub.atlas);
    set_bool(L, "anyStoredEntries", false);
    return 1;
}

int push_widget_set(lua_State* L, std::uint32_t, const std::pair<std::int32_t, std::int32_t>& set,
                    const Db2GameCatalog&) {
    lua_createtable(L, 0, 2);
    set_number(L, "layoutDirection", set.first);
    set_number(L, "verticalPadding", set.second);
    return 1;
}

void set_vector(lua_State* L, const char* key, const CatalogVector3& vector) {
    lua_createtable(L, 3, 0);
    for (int i = 0; i < 3; ++i) {
        lua_pushnumber(L, vector[static_cast<std::size_t>(i)]);
        lua_rawseti(L, -2, i + 1);
    }
    set_top(L, key);
}

int push_scene(lua_State* L, std::uint32_t, const ModelSceneInfo& scene, const Db2GameCatalog&) {
    lua_createtable(L, 0, 4);
    set_number(L, "modelSceneType", scene.ui_system_type);
    set_number_list(L, "modelCameraIDs", scene.camera_ids);
    set_number_list(L, "modelActorsIDs", scene.actor_ids);
    set_number(L, "flags", static_cast<double>(scene.flags));
    return 1;
}

int push_actor(lua_State* L, std::uint32_t id, const ModelSceneActorInfo& actor, const Db2GameCatalog&) {
    lua_createtable(L, 0, 12);
    set_number(L, "modelActorID", id);
    set_text(L, "scriptTag", actor.script_tag);
    set_vector(L, "position", actor.position);
    set_number(L, "yaw", actor.yaw);
    set_number(L, "pitch", actor.pitch);
    set_number(L, "roll", actor.roll);
    if (actor.normalized_scale != 0) set_number(L, "normalizeScaleAggressiveness", actor.normalized_scale);
    set_bool(L, "useCenterForOriginX", (actor.flags & 0x2) != 0);
    set_bool(L, "useCenterForOriginY", (actor.flags & 0x4) != 0);
    set_bool(L, "useCenterForOriginZ", (actor.flags & 0x8) != 0);
    set_number(L, "__flags", static_cast<double>(actor.flags));
    set_number(L, "modelActorDisplayID", actor.display_id);
    return 1;
}

int push_actor_display(lua_State* L, std::uint32_t, const ModelSceneActorDisplayInfo& display, const Db2GameCatalog&) {
    lua_createtable(L, 0, 7);
    set_number(L, "animation", static_cast<double>(display.animation));
    set_number(L, "animationVariation", static_cast<double>(display.sequence_variation));
    set_number(L, "animSpeed", display.anim_speed);
    if (display.anim_kit != 0) set_number(L, "animationKitID", static_cast<double>(display.anim_kit));
    if (display.spell_visual_kit != 0) set_number(L, "spellVisualKitID", static_cast<double>(display.spell_visual_kit));
    set_number(L, "alpha", display.alpha);
    set_number(L, "scale", display.scale);
    return 1;
}

int push_camera(lua_State* L, std::uint32_t id, const ModelSceneCameraInfo& camera, const Db2GameCatalog&) {
    lua_createtable(L, 0, 15);
    set_number(L, "modelSceneCameraID", id);
    set_text(L, "scriptTag", camera.script_tag);
    set_number(L, "cameraType", camera.camera_type);
    set_vector(L, "target", camera.target);
    set_number(L, "yaw", camera.yaw);
    set_number(L, "pitch", camera.pitch);
    set_number(L, "roll", camera.roll);
    set_number(L, "zoomDistance", camera.zoom_distance);
    set_number(L, "minZoomDistance", camera.min_zoom_distance);
    set_number(L, "maxZoomDistance", camera.max_zoom_distance);
    set_vector(L, "zoomedTargetOffset", camera.zoomed_target_offset);
    set_number(L, "zoomedYawOffset", camera.zoomed_yaw_offset);
    set_number(L, "zoomedPitchOffset", camera.zoomed_pitch_offset);
    set_number(L, "zoomedRollOffset", camera.zoomed_roll_offset);
    set_number(L, "flags", static_cast<double>(camera.flags));
    return 1;
}

}  // namespace

void register_scene_decor_callbacks(lua_State* L, const WorldStores& stores) {
    const CatalogStore& store = stores.game_catalog;
    constexpr IdKind kId = IdKind::OptionalU32;
    register_host_function(L, "__host_decor_ids", [store](lua_State* L) { return decor_ids(store, L); });
    register_host_function(L, "__host_decor_category",
                           id_lookup(store, &Db2GameCatalog::decor_categories, kId, {}, push_decor_category));
    register_host_function(L, "__host_decor_subcategory",
                           id_lookup(store, &Db2GameCatalog::decor_subcategories, kId, {}, push_decor_subcategory));
    register_host_function(L, "__host_max_house_level", [store](lua_State* L) -> HostResult {
        auto level = store.read([](const SharedGameCatalog& catalog) {
            return catalog ? catalog->max_house_level : std::nullopt;
        });
        if (level) lua_pushnumber(L, *level);
        else lua_pushnil(L);
        return 1;
    });
    register_host_function(L, "__host_ui_widget_set",
                           id_lookup(store, &Db2GameCatalog::ui_widget_sets, kId, {}, push_widget_set));
    register_host_function(L, "__host_has_model_scenes", [store](lua_State* L) -> HostResult {
        bool any = store.read([](const SharedGameCatalog& catalog) { return catalog && !catalog->model_scenes.empty(); });
        lua_pushboolean(L, any ? 1 : 0);
        return 1;
    });
    register_host_function(L, "__host_model_scene", id_lookup(store, &Db2GameCatalog::model_scenes, kId, {}, push_scene));
    register_host_function(L, "__host_model_scene_actor",
                           id_lookup(store, &Db2GameCatalog::model_scene_actors, kId, {}, push_actor));
    register_host_function(L, "__host_model_scene_actor_display",
                           id_lookup(store, &Db2GameCatalog::model_scene_actor_displays, kId, {}, push_actor_display));
    register_host_function(L, "__host_model_scene_camera",
                           id_lookup(store, &Db2GameCatalog::model_scene_cameras, kId, {}, push_camera));
}

}  // namespace skv::lua
