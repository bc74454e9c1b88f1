#pragma once
// The glyphs of laid-out text in one texture, rendered as they are first
// asked for, and the quads that draw a galley from it.

#include <array>
#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "canvas/text_galley.h"

namespace skv {

// `p` turned by `angle` radians about `centre`, clockwise on the screen.
Vec2 rotate_about(Vec2 p, Vec2 centre, float angle);

// Glyph quads of galleys, from glyphs the atlas renders as they are first
// asked for; how a painter with meshes and textures draws text.
struct GlyphQuad {
    // Top-left, top-right, bottom-left, bottom-right.
    std::array<Vec2, 4> corners;
    Rect uv;
    Rgba color;
};

class GlyphAtlas {
public:
    static constexpr int kSize = 1024;

    // The quads of the galley placed as TextPainter::add_text places it;
    // glyphs are rendered at `pixels_per_point`.
    std::vector<GlyphQuad> quads(const TextGalley& galley, Vec2 position, std::optional<Rgba> override_color,
                                 float angle, float pixels_per_point);

    // kSize × kSize premultiplied white RGBA8.
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    // Changes whenever the pixels do, so the painter uploads again.
    std::uint64_t revision() const { return revision_; }

private:
    struct Key {
        const FontFace* face;
        std::uint32_t glyph;
        int pixels;
        auto operator<=>(const Key&) const = default;
    };
    struct Slot {
        int x = 0, y = 0, width = 0, height = 0, left = 0, top = 0;
    };
    std::optional<Slot> slot_for(const Key& key);
    void clear();

    std::vector<std::uint8_t> pixels_ = std::vector<std::uint8_t>(static_cast<std::size_t>(kSize) * kSize * 4, 0);
    std::map<Key, std::optional<Slot>> slots_;
    // Keeps the faces of the keys alive, so that no other face can take
    // the address of one while its glyphs are in the atlas.
    std::map<const FontFace*, FontFaceHandle> faces_;
    int shelf_x_ = 0, shelf_y_ = 0, shelf_height_ = 0;
    std::uint64_t revision_ = 1;
};

}  // namespace skv
