/*
 * Wraps the Lua world in a bundle of callbacks through which text drawing asks for fonts, colours
 * and atlases. The callbacks hold the bare world pointer and do their lookups when called, so the
 * world must outlive the bundle. The mounting flag and the frame number are values fixed when the
 * bundle is made.
 */
#include "canvas/game_text_services.h"

#include <imgui.h>

#include "skv/casc/catalog_globals.h"
#include "skv/casc/game_catalog_lookups.h"
#include "skv/frame_engine/font_store.h"
#include "skv/lua/world/world.h"

namespace skv {

GameTextServices game_text_services(lua::World* world, std::function<void(std::string)> log, bool install_mounting) {
    GameTextServices services;
    if (world != nullptr) {
        services.read_font = [world](std::string_view path) -> Result<FontBytes, std::string> {
            return world->stores().font_cache.write([&](FontStore& store) { return store.font_data(path); });
        };
        services.global_color = [world](std::string_view name) -> std::optional<std::array<float, 3>> {
            const lua::SharedGameCatalog catalog = world->clone_game_catalog();
            if (!catalog) return std::nullopt;
            const auto packed = find_global_color(*catalog, name);
            if (!packed) return std::nullopt;
            // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0xFF8000 gives 1.0,
            // about 0.502 and 0.0.
            return std::array<float, 3>{static_cast<float>((*packed >> 16) & 0xFF) / 255.0f,
                                        static_cast<float>((*packed >> 8) & 0xFF) / 255.0f,
                                        static_cast<float>(*packed & 0xFF) / 255.0f};
        };
        services.find_atlas = [world](std::string_view name) -> std::optional<InlineAtlas> {
            const lua::SharedGameCatalog catalog = world->clone_game_catalog();
            if (!catalog) return std::nullopt;
            const AtlasInfo* atlas = find_atlas_info(*catalog, name);
            if (atlas == nullptr) return std::nullopt;
            // The atlas pointer stays inside the call: its fields are copied out, so the result
            // doesn't depend on the catalog handle.
            return InlineAtlas{atlas->file,
                               {atlas->left_tex_coord, atlas->top_tex_coord, atlas->right_tex_coord,
                                atlas->bottom_tex_coord}};
        };
    } else {
        // Without a world read_font still answers, with an error, but global_color and find_atlas
        // stay empty and must be tested before a call.
        services.read_font = [](std::string_view) -> Result<FontBytes, std::string> {
            return unexpected(std::string("no font source is set up"));
        };
    }
    services.log = std::move(log);
    services.install_mounting = install_mounting;
    // GetFrameCount reads the current context, so without one the frame is 0.
    services.frame = ImGui::GetCurrentContext() != nullptr ? ImGui::GetFrameCount() : 0;
    return services;
}

}  // namespace skv
