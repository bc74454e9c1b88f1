/*
 * Describes a texture source in one line: a file by its path, an atlas by its name, and otherwise
 * a colour by its four components with two decimals.
 */
#include "skv/app/common/texture_ref.h"

#include <fmt/format.h>

namespace skv {

std::string describe_texture_ref(const TextureSource& texture) {
    if (const auto* file = std::get_if<TextureFile>(&texture)) return "Texture: " + file->path;
    if (const auto* atlas = std::get_if<TextureAtlas>(&texture)) return "Atlas: " + atlas->name;
    const Color& color = std::get<TextureColor>(texture).color;
    return fmt::format("ColorTexture: ({:.2f}, {:.2f}, {:.2f}, {:.2f})", color[0], color[1], color[2], color[3]);
}

}  // namespace skv
