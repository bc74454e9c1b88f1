#pragma once
// Game textures: a texture text as an addon writes it, the game paths it may
// name in the storage, and BLP2 or TGA files decoded into 8-bit RGBA.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "skv/casc/bytes.h"
#include "skv/casc/casc_error.h"
#include "skv/core/result.h"

namespace skv {

struct CascStorage;

// Either a FileDataID or a game path with '\' separators.
struct TextureRef {
    enum class Kind { FileDataId, Path };
    Kind kind = Kind::Path;
    std::uint32_t file_data_id = 0;
    std::string path;

    static TextureRef of_file_data_id(std::uint32_t id);
    static TextureRef of_path(std::string path);
    bool operator==(const TextureRef&) const = default;
};

struct DecodedTexture {
    Bytes pixels;  // R, G, B, A per pixel, rows from the top
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Neither BLP2 nor TGA images may be larger than this on either side.
inline constexpr std::uint32_t kMaxTextureSide = 8192;

// A trimmed decimal number that fits 32 bits is a FileDataID; any other
// non-empty text is a path.
std::optional<TextureRef> parse_texture_ref(std::string_view text);

// Interface\AddOns\<addon>\<rest> as (addon, rest). Nothing for other
// shapes, and nothing for a path whose pieces could leave the addon's folder
// once joined to it (.., drive letters, empty pieces).
std::optional<std::pair<std::string, std::string>> split_addon_texture_path(const TextureRef& ref);

// The game paths to try for a reference, in order.
std::vector<std::string> texture_path_candidates(const TextureRef& ref);

Result<DecodedTexture, CascError> read_texture(const CascStorage& storage, const TextureRef& ref);
Result<DecodedTexture, CascError> decode_texture(ByteView bytes);
Result<DecodedTexture, CascError> decode_blp2(ByteView bytes);

// B, G, R, A groups as R, G, B, A; a trailing partial group is dropped.
Bytes bgra_to_rgba(ByteView bgra);

}  // namespace skv
