#pragma once
// Where the game screen finds the files that addons name by the game's
// paths: first the folders of the addons the program knows, found without
// regard to letter case, then the mounted install's storage. Fonts come
// through read_interface_file, which the frame engine calls through its
// AssetFileReader; textures through read_texture_image, which follows the
// same rules and adds the texture file names' extensions.
//
// No path leaves the addon's folder that it names: ".." never climbs above
// it, and a path whose pieces would (".." past the addon, a drive) is not
// read from disk at all.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "skv/casc/texture.h"
#include "skv/core/result.h"
#include "skv/frame_engine/font_store.h"

namespace skv {

class CaseInsensitivePaths;
struct CascStorage;
class TextureLibrary;

namespace lua {
class World;
}

struct AddonRoot {
    std::string name;
    std::filesystem::path folder;
};

struct AssetRoots {
    // In the addon set's order, which is name order.
    std::vector<AddonRoot> addons;
    std::shared_ptr<CaseInsensitivePaths> path_cache;
    // None while no install is mounted.
    std::shared_ptr<const CascStorage> storage;
};

inline constexpr std::string_view kNoAssetSourceText =
    "not in any addon folder, and no WoW install is mounted to read it from";


// Hands the roots to the game screen's textures and, through the Lua world,
// to the frame engine's fonts, and makes the window's proportional family
// the frame engine's fallback fonts: run with the App's roots after the App
// is built, after a rescan and when a mounted install is applied. Either
// side may be missing.
void update_asset_roots(const AssetRoots& roots, TextureLibrary* textures, lua::World* world);

// A file by its game path ("Fonts\FRIZQT__.TTF", "Interface/AddOns/MyAddon/x.ttf").
Result<std::vector<std::uint8_t>, std::string> read_interface_file(std::string_view path, const AssetRoots& roots);

// The frame engine's file source over the roots, which it keeps.
std::shared_ptr<const AssetFileReader> make_asset_file_reader(AssetRoots roots);

// A texture as an addon names it: a path (any separators, any letter case,
// with or without ".blp" or ".tga") or a file data ID. Straight RGBA.
Result<DecodedTexture, std::string> read_texture_image(const AssetRoots& roots, std::string_view reference);

}  // namespace skv
