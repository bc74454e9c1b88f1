#pragma once
// Alpha-gradient edge fades: everything a frame and its descendants draw
// fades out toward the frame's edges. The fade is applied after painting:
// each shape a region added becomes a triangle mesh, the triangles are cut
// along the fade boundaries so that every ramp is covered by whole
// vertices, and each vertex colour is multiplied by its fade factor; the
// linear interpolation of vertex colours then draws the linear ramps.

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "skv/app/paint/recording_painter.h"
#include "skv/app/paint/region_paint.h"
#include "skv/app/common/geometry.h"

namespace skv {

// One frame's laid-out rectangle in layout units (y grows downward).
struct LaidOutRect {
    float left = 0.0f;
    float top = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float effective_scale = 1.0f;
};

// The lengths of a frame's alpha gradient: left, top, right, bottom.
struct GradientLengths {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    bool operator==(const GradientLengths&) const = default;
};

struct GradientFade {
    float min_x = 0.0f;
    float min_y = 0.0f;
    float max_x = 0.0f;
    float max_y = 0.0f;
    // In window pixels.
    GradientLengths fade;

    bool operator==(const GradientFade&) const = default;
};

// The frame's rectangle in window pixels with its fade lengths; nothing
// when the frame wasn't laid out or no length is positive.
std::optional<GradientFade> gradient_fade_rect(const std::map<std::string, LaidOutRect>& rects,
                                               const CanvasTransform& canvas, const std::string& frame,
                                               const GradientLengths& lengths);

// One fading frame: its rectangle in points and its fade lengths in points.
using EdgeFadeRect = GradientFade;

// The fades of the frame and its ancestors, its own first; a fade without
// a positive length is left out.
std::vector<EdgeFadeRect> region_edge_fades(const FrameLayoutDag& store, const SolvedRects& layout,
                                            const CanvasTransform& transform, std::string_view name);

// The product of every fade's edge factors at a point.
float fade_factor(PaintPoint point, std::span<const EdgeFadeRect> fades);

// A premultiplied colour times a factor: colour in linear light, alpha as is.
Rgba8 fade_color(Rgba8 color, float factor);

using FadePolygon = std::vector<PaintVertex>;
enum class FadeAxis { X, Y };

// Each polygon's part at or below the cut followed by its part at or above
// it, parts of fewer than three vertices left out.
std::vector<FadePolygon> split_polygons_at(const std::vector<FadePolygon>& polygons, FadeAxis axis, float cut);

// The mesh cut along every fade boundary, its vertex colours faded; wholly
// faded polygons are dropped. Keeps the mesh's texture.
Mesh fade_mesh(const Mesh& mesh, std::span<const EdgeFadeRect> fades);

// The shape as the triangle mesh a painter draws for it.
Mesh shape_mesh(const RecordedShape& shape);

// Hands every shape, faded, to the painter with its own clip rectangle.
void apply_edge_fades(const Painter& painter, const std::vector<RecordedShape>& shapes,
                      std::span<const EdgeFadeRect> fades);

}  // namespace skv
