/*
 * Packs rendered glyphs into one square bitmap and turns galleys into textured quads. quads rounds
 * each glyph's size to whole pixels and asks slot_for for its place; slot_for answers from the
 * slots it remembers, or renders the glyph and puts it on the current shelf, a row filled from
 * left to right. Corners come out in points, while slots and bitmaps are measured in pixels.
 */
#include "canvas/glyph_atlas.h"

#include <algorithm>
#include <cmath>

namespace skv {

Vec2 rotate_about(Vec2 p, Vec2 centre, float angle) {
    // With y growing downwards, (1, 0) given a quarter turn about the origin lands on (0, 1),
    // straight below it.
    const float c = std::cos(angle), s = std::sin(angle);
    const float dx = p.x - centre.x, dy = p.y - centre.y;
    return {centre.x + c * dx - s * dy, centre.y + s * dx + c * dy};
}

void GlyphAtlas::clear() {
    std::fill(pixels_.begin(), pixels_.end(), 0);
    slots_.clear();
    faces_.clear();
    shelf_x_ = shelf_y_ = shelf_height_ = 0;
    ++revision_;
}

std::optional<GlyphAtlas::Slot> GlyphAtlas::slot_for(const Key& key) {
    // A remembered slot may be empty: a glyph that gave no bitmap, or one too large for the atlas,
    // isn't rendered again.
    if (auto it = slots_.find(key); it != slots_.end()) return it->second;
    std::optional<Slot> slot;
    if (auto bitmap = key.face->rasterize(key.glyph, static_cast<float>(key.pixels)); bitmap && bitmap->width > 0) {
        // One pixel of space around each glyph keeps filtering from
        // bleeding between neighbours.
        const int w = bitmap->width + 1, h = bitmap->height + 1;
        if (w < kSize && h < kSize) {
            // A shelf ends when the next cell would cross the right edge: at x 1000 a cell 30 wide
            // would reach 1030 of 1024, so a new shelf opens below the tallest cell of this one.
            if (shelf_x_ + w > kSize) {
                shelf_x_ = 0;
                shelf_y_ += shelf_height_;
                shelf_height_ = 0;
            }
            if (shelf_y_ + h > kSize) {
                // Full: start again, the glyphs of this frame are rendered anew.
                clear();
            }
            Slot placed{shelf_x_, shelf_y_, bitmap->width, bitmap->height, bitmap->left, bitmap->top};
            for (int y = 0; y < bitmap->height; ++y) {
                for (int x = 0; x < bitmap->width; ++x) {
                    const std::uint8_t a = bitmap->coverage[static_cast<std::size_t>(y * bitmap->width + x)];
                    // Four bytes per pixel, row by row: pixel (3, 1) of a glyph placed at (10, 2)
                    // is at (3 * 1024 + 13) * 4 = 12340.
                    const std::size_t at = (static_cast<std::size_t>(placed.y + y) * kSize + placed.x + x) * 4;
                    pixels_[at] = pixels_[at + 1] = pixels_[at + 2] = pixels_[at + 3] = a;
                }
            }
            shelf_x_ += w;
            shelf_height_ = std::max(shelf_height_, h);
            ++revision_;
            slot = placed;
        }
    }
    slots_.emplace(key, slot);
    return slot;
}

std::vector<GlyphQuad> GlyphAtlas::quads(const TextGalley& galley, Vec2 position, std::optional<Rgba> override_color,
                                         float angle, float pixels_per_point) {
    std::vector<GlyphQuad> quads;
    const float ppp = std::isfinite(pixels_per_point) ? std::max(pixels_per_point, 0.01f) : 1.0f;
    for (const FontFaceHandle& face : galley.fonts) faces_.emplace(face.get(), face);
    for (const TextRow& row : galley.rows) {
        for (const TextGlyph& glyph : row.glyphs) {
            if (glyph.face == nullptr || !faces_.contains(glyph.face)) continue;
            // Size 12 at 1.5 pixels per point is rendered at 18 pixels; to_points is then 12 / 18,
            // which brings the bitmap's measures back to points.
            const int pixels =
                std::clamp(static_cast<int>(std::lround(glyph.size * ppp)), 1, static_cast<int>(kMaxGlyphPixels));
            const auto slot = slot_for({glyph.face, glyph.glyph, pixels});
            if (!slot) continue;
            // Sizes above the rendering limit scale the bitmap.
            const float to_points = glyph.size / static_cast<float>(pixels);
            const float left = position.x + glyph.x + static_cast<float>(slot->left) * to_points;
            // The slot's top counts pixels up from the baseline while y grows downwards, hence the
            // subtraction.
            const float top = position.y + row.baseline - static_cast<float>(slot->top) * to_points;
            const float w = static_cast<float>(slot->width) * to_points;
            const float h = static_cast<float>(slot->height) * to_points;
            GlyphQuad quad;
            quad.corners = {Vec2{left, top}, Vec2{left + w, top}, Vec2{left, top + h}, Vec2{left + w, top + h}};
            if (angle != 0.0f) {
                // The corners turn about the galley's position, not the glyph's own centre, so the
                // text turns as one piece.
                for (Vec2& corner : quad.corners) corner = rotate_about(corner, position, angle);
            }
            const float inv = 1.0f / static_cast<float>(kSize);
            quad.uv = {{static_cast<float>(slot->x) * inv, static_cast<float>(slot->y) * inv},
                       {static_cast<float>(slot->x + slot->width) * inv,
                        static_cast<float>(slot->y + slot->height) * inv}};
            quad.color = override_color.value_or(glyph.color);
            quads.push_back(quad);
        }
    }
    return quads;
}

}  // namespace skv
