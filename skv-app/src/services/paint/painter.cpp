/*
 * Basic pieces the other painters build on: clip intersection, conversion to premultiplied bytes,
 * and quads appended to a mesh.
 */
#include "skv/app/paint/painter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "skv/app/paint/recording_painter.h"

namespace skv {

namespace {

std::uint8_t color_byte(float value) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(value * 255.0f), 0L, 255L));
}

// NaN channels count as 0, so no outside value reaches the byte conversion
// unclamped.
float unit(float value) { return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f); }

}  // namespace

// Rectangles that don't overlap give a minimum above the maximum, so test the result with
// is_empty() before use.
PaintRect intersect_rects(const PaintRect& a, const PaintRect& b) {
    return {std::max(a.min_x, b.min_x), std::max(a.min_y, b.min_y), std::min(a.max_x, b.max_x),
            std::min(a.max_y, b.max_y)};
}

Rgba8 premultiplied_color(float red, float green, float blue, float alpha, float alpha_multiplier) {
    // The two alphas multiply before clamping, and colour is scaled by the result: red 1 with
    // alpha 0.5 and multiplier 0.5 gives 0.25, stored as 64 in both red and alpha.
    const float a = unit(alpha * alpha_multiplier);
    return {color_byte(unit(red) * a), color_byte(unit(green) * a), color_byte(unit(blue) * a), color_byte(a)};
}

void Painter::add_mesh(Mesh mesh) const {
    if (mesh.empty()) return;
    target_->add_mesh(std::move(mesh), clip_);
}

void add_quad(Mesh& mesh, const std::array<PaintPoint, 4>& positions, const std::array<PaintPoint, 4>& uvs,
              const std::array<Rgba8, 4>& colors) {
    const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    for (std::size_t i = 0; i < 4; ++i) mesh.vertices.push_back({positions[i], uvs[i], colors[i]});
    // Corners come as top-left, top-right, bottom-left, bottom-right, hence the swapped 3 and 2 in
    // the second triangle. The base lets several quads share one mesh.
    for (std::uint32_t index : {0u, 1u, 2u, 1u, 3u, 2u}) mesh.indices.push_back(base + index);
}

// The pointers lead into shapes and hold only until that list changes.
std::vector<const RecordedMesh*> RecordingPaintTarget::meshes() const {
    std::vector<const RecordedMesh*> found;
    for (const RecordedShape& shape : shapes) {
        if (const auto* mesh = std::get_if<RecordedMesh>(&shape)) found.push_back(mesh);
    }
    return found;
}

}  // namespace skv
