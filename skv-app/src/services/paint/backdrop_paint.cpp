/*
 * Builds the meshes for a frame's backdrop: a background inside the insets, then a border drawn
 * from an edge texture. paint_backdrop loads the textures, applies scale and alpha, and gets the
 * border from backdrop_edge_mesh. That function reads the edge texture as eight equal segments
 * side by side: left, right, top and bottom sides, then the top left, top right, bottom left and
 * bottom right corners. for_each_edge_piece cuts a side into repeats.
 */
#include "skv/app/paint/backdrop_paint.h"

#include <algorithm>
#include <cmath>

#include "skv/app/paint/region_paint.h"
#include "skv/app/paint/texture_library.h"

namespace skv {

namespace {

// Segment k covers u from k/8 to (k+1)/8, so the first corner, segment 4, runs from 0.5 to 0.625.
constexpr float kSegments = 8.0f;

// A missing colour counts as opaque white, which leaves only alpha to change the texture.
Rgba8 backdrop_color(const std::optional<Color>& color, float alpha) {
    const Color c = color.value_or(Color{1.0f, 1.0f, 1.0f, 1.0f});
    return premultiplied_color(c[0], c[1], c[2], c[3], alpha);
}

// Pieces along one side from a to end: each one edge length g long but the
// last, which is cropped. Visits (from, to, covered fraction).
template <class Visit>
void for_each_edge_piece(float a, float end, float g, Visit&& visit) {
    // Too many pieces collapse into one stretched over the side, which bounds the size of the
    // mesh.
    if (static_cast<double>(end - a) / g > kMaxEdgePieces) g = std::max(end - a, 1.0f);
    // The slack of 0.01 keeps rounding from adding a sliver: a side of 32.005 with pieces of 16
    // gives two pieces, not three.
    const double span = static_cast<double>(end) - 0.01 - a;
    // Nothing is left between the corners. Written as a negation so that NaN returns here too.
    if (!(span > 0.0)) return;
    // Counted up front: far from the origin a + g rounds back to a, and a
    // walk that adds g until it reaches the end never gets there.
    const double count = std::ceil(span / g);
    const int pieces = count >= 1.0 && count <= kMaxEdgePieces ? static_cast<int>(count) : 1;
    for (int k = 0; k < pieces; ++k) {
        // Computed from k each time, so rounding errors don't add up. A side of 40 with g at 16
        // gives pieces of 16, 16 and 8, with fractions 1, 1 and 0.5.
        const float from = a + static_cast<float>(k) * g;
        const float to = std::min(a + static_cast<float>(k + 1) * g, end);
        visit(from, to, (to - from) / g);
    }
}

}  // namespace

Mesh backdrop_edge_mesh(TextureHandle texture, const PaintRect& rect, float e, bool tile_edge, Rgba8 color) {
    Mesh mesh;
    mesh.texture = texture;
    const float x0 = rect.min_x;
    const float y0 = rect.min_y;
    const float x1 = rect.max_x;
    const float y1 = rect.max_y;
    const std::array<Rgba8, 4> colors = {color, color, color, color};
    auto u = [](int segment) { return static_cast<float>(segment) / kSegments; };

    // The order must match segments 4 to 7, since corner k - 4 takes its picture from segment k.
    const PaintPoint corners[] = {{x0, y0}, {x1 - e, y0}, {x0, y1 - e}, {x1 - e, y1 - e}};
    for (int k = 4; k < 8; ++k) {
        const PaintPoint p = corners[k - 4];
        add_quad(mesh, {{{p.x, p.y}, {p.x + e, p.y}, {p.x, p.y + e}, {p.x + e, p.y + e}}},
                 {{{u(k), 0}, {u(k + 1), 0}, {u(k), 1}, {u(k + 1), 1}}}, colors);
    }

    // Without tiling the run is the whole side between the corners, so one piece covers it: a
    // height of 100 with e at 16 gives a run of 68. The minimum of 1 keeps the later division away
    // from zero.
    const float vertical_run = tile_edge ? e : std::max((y1 - e) - (y0 + e), 1.0f);
    const std::pair<int, float> sides[] = {{0, x0}, {1, x1 - e}};
    for (const auto& [k, left] : sides) {
        for_each_edge_piece(y0 + e, y1 - e, vertical_run, [&, k = k, left = left](float a, float b, float f) {
            add_quad(mesh, {{{left, a}, {left + e, a}, {left, b}, {left + e, b}}},
                     {{{u(k), 0}, {u(k + 1), 0}, {u(k), f}, {u(k + 1), f}}}, colors);
        });
    }

    const float horizontal_run = tile_edge ? e : std::max((x1 - e) - (x0 + e), 1.0f);
    const std::pair<int, float> rows[] = {{2, y0}, {3, y1 - e}};
    for (const auto& [k, top] : rows) {
        for_each_edge_piece(x0 + e, x1 - e, horizontal_run, [&, k = k, top = top](float a, float b, float f) {
            // The segment turned a quarter turn: across the edge u runs over
            // the segment's width, along it v runs down from 1.
            const float c = 1.0f - f;
            // A half piece has f and c at 0.5, so v goes from 1 at its left end to 0.5 at its
            // right, and the picture is cropped, not squeezed.
            add_quad(mesh, {{{a, top}, {b, top}, {a, top + e}, {b, top + e}}},
                     {{{u(k), 1}, {u(k), c}, {u(k + 1), 1}, {u(k + 1), c}}}, colors);
        });
    }
    return mesh;
}

void paint_backdrop(RegionPaintContext& context, const Painter& painter, const Backdrop& backdrop,
                    const PaintRect& rect, float scale, float alpha) {
    // Added before the border, so the border's mesh follows it. A background that doesn't load is
    // skipped without stopping the border.
    if (backdrop.bg_file) {
        TextureEntry background = context.textures.load_texture(context.log, *backdrop.bg_file);
        if (background) {
            const Insets& insets = backdrop.insets;
            // The insets are ordered left, right, top, bottom, and are scaled like the tile and
            // edge sizes.
            const PaintRect inner = {rect.min_x + insets[0] * scale, rect.min_y + insets[2] * scale,
                                     rect.max_x - insets[1] * scale, rect.max_y - insets[3] * scale};
            // Stays empty unless tiling is on with a positive size, so a size of zero counts as
            // untiled.
            std::optional<float> tile;
            if (backdrop.tile && backdrop.tile_size > 0.0f) tile = backdrop.tile_size * scale;
            Mesh mesh;
            mesh.texture = background->handle;
            add_tiled_rect(mesh, inner, {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}}, tile, tile,
                           backdrop_color(backdrop.backdrop_color, alpha));
            painter.add_mesh(std::move(mesh));
        }
    }
    if (backdrop.edge_file && backdrop.edge_size > 0.0f) {
        TextureEntry edge = context.textures.load_texture(context.log, *backdrop.edge_file);
        if (!edge) return;
        // At least one physical pixel wide.
        const float e = std::max(backdrop.edge_size * scale, 1.0f / std::max(context.pixels_per_point, 0.01f));
        // With 2 pixels per point the edge is never thinner than 0.5 points; the floor of 0.01 in
        // that step avoids dividing by zero.
        painter.add_mesh(backdrop_edge_mesh(edge->handle, rect, e, backdrop.tile_edge,
                                            backdrop_color(backdrop.border_color, alpha)));
    }
}

}  // namespace skv
