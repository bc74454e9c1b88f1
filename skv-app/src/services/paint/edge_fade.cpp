/*
 * Fades painted shapes towards the edges of frames by rewriting their geometry. region_edge_fades
 * turns the gradients found for a region into screen rectangles with a fade length per side.
 * apply_edge_fades then makes each recorded shape a mesh, and fade_mesh cuts its triangles where a
 * fade starts or ends before it scales the vertex colours by fade_factor. The cuts must come
 * first: a quad filling a frame that fades left and right has factor 0 at its four corners and
 * would vanish whole if only those were coloured.
 */
#include "skv/app/paint/edge_fade.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "skv/frame_engine/draw_list.h"

namespace skv {

std::optional<GradientFade> gradient_fade_rect(const std::map<std::string, LaidOutRect>& rects,
                                               const CanvasTransform& canvas, const std::string& frame,
                                               const GradientLengths& lengths) {
    auto found = rects.find(frame);
    if (found == rects.end()) return std::nullopt;
    const LaidOutRect& rect = found->second;
    // The rectangle is placed with the zoom alone, while the fade lengths also take the frame's
    // effective scale: at scale 0.5 and zoom 2, a width of 100 becomes 200 and a fade length of 10
    // stays 10.
    float scale = rect.effective_scale * canvas.zoom;
    GradientLengths fade{lengths.left * scale, lengths.top * scale, lengths.right * scale, lengths.bottom * scale};
    // One positive side is enough to keep the rectangle; edge() then gives 1 for the sides without
    // a length. The negated test also turns away lengths that are all NaN.
    if (!(fade.left > 0 || fade.top > 0 || fade.right > 0 || fade.bottom > 0)) return std::nullopt;
    GradientFade answer;
    answer.min_x = canvas.origin_x + rect.left * canvas.zoom;
    answer.min_y = canvas.origin_y + rect.top * canvas.zoom;
    answer.max_x = answer.min_x + rect.width * canvas.zoom;
    answer.max_y = answer.min_y + rect.height * canvas.zoom;
    answer.fade = fade;
    return answer;
}

namespace {

float coordinate(const PaintVertex& vertex, FadeAxis axis) {
    return axis == FadeAxis::X ? vertex.position.x : vertex.position.y;
}

float lerp(float a, float b, float f) { return a + f * (b - a); }

PaintVertex crossing(const PaintVertex& a, const PaintVertex& b, FadeAxis axis, float cut) {
    // The divisor is not zero, because clip_polygon asks for a crossing only when the two ends lie
    // strictly on opposite sides of the cut.
    const float f = (cut - coordinate(a, axis)) / (coordinate(b, axis) - coordinate(a, axis));
    PaintVertex out;
    out.position = {lerp(a.position.x, b.position.x, f), lerp(a.position.y, b.position.y, f)};
    out.uv = {lerp(a.uv.x, b.uv.x, f), lerp(a.uv.y, b.uv.y, f)};
    for (std::size_t c = 0; c < 4; ++c) {
        // Colours are interpolated as bytes and rounded: 10 and 20 at f = 0.25 give 12.5, stored
        // as 13.
        const float value = std::round(lerp(a.color[c], b.color[c], f));
        out.color[c] = static_cast<std::uint8_t>(std::clamp(value, 0.0f, 255.0f));
    }
    return out;
}

// The polygon's part on one side of the line; a polygon lying wholly on the
// line goes to the low side only.
FadePolygon clip_polygon(const FadePolygon& polygon, FadeAxis axis, float cut, bool keep_low) {
    // The polygon must not be empty, since its first vertex seeds the range; split_polygons_at
    // skips empty ones.
    float lo = coordinate(polygon.front(), axis);
    float hi = lo;
    for (const PaintVertex& vertex : polygon) {
        lo = std::min(lo, coordinate(vertex, axis));
        hi = std::max(hi, coordinate(vertex, axis));
    }
    if (keep_low) {
        // A polygon that merely touches the cut is returned whole or not at all, so no sliver
        // arises: one spanning 0 to 10 with the cut at 10 goes entirely to the low side.
        if (cut >= hi) return polygon;
        if (cut <= lo) return {};
    } else {
        if (cut >= hi) return {};
        if (cut <= lo) return polygon;
    }
    auto kept = [&](const PaintVertex& vertex) {
        return keep_low ? coordinate(vertex, axis) <= cut : coordinate(vertex, axis) >= cut;
    };
    FadePolygon out;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const PaintVertex& a = polygon[i];
        const PaintVertex& b = polygon[(i + 1) % polygon.size()];
        if (kept(a)) out.push_back(a);
        // Both sides keep a vertex that lies on the cut, so a crossing computed for its edge would
        // add the same point twice. An edge from 0 to 10 cut at 4 does get a new vertex, at f =
        // 0.4, in both parts.
        const bool on_line = coordinate(a, axis) == cut || coordinate(b, axis) == cut;
        if (kept(a) != kept(b) && !on_line) out.push_back(crossing(a, b, axis, cut));
    }
    return out;
}

// The sRGB decoding curve with its constants multiplied by 255, so that the byte goes in
// undivided: 12.92 * 255 = 3294.6 and 1.055 * 255 = 269.025.
float to_linear(std::uint8_t byte) {
    const float c = byte;
    return c <= 10.0f ? c / 3294.6f : std::pow((c + 14.025f) / 269.025f, 2.4f);
}

std::uint8_t to_srgb_byte(float linear) {
    float value = 0.0f;
    // The inverse of to_linear. The negated test sends NaN to 0 along with negative values, and
    // the 0.5 added below makes the final truncation round to the nearest byte.
    if (!(linear > 0.0f))
        value = 0.0f;
    else if (linear <= 0.0031308f)
        value = linear * 3294.6f + 0.5f;
    else if (linear <= 1.0f)
        value = 269.025f * std::pow(linear, 1.0f / 2.4f) - 14.025f + 0.5f;
    else
        value = 255.0f;
    return static_cast<std::uint8_t>(std::clamp(std::trunc(value), 0.0f, 255.0f));
}

// Rises from 0 at the edge to 1 at the fade length inside it: a distance of 5 with a length of 20
// gives 0.25. Points outside have a negative distance and get 0, but a side without a fade gives 1
// even there.
float edge(float distance, float length) {
    if (!(length > 0.0f)) return 1.0f;
    return std::clamp(distance / length, 0.0f, 1.0f);
}

}  // namespace

std::vector<EdgeFadeRect> region_edge_fades(const FrameLayoutDag& store, const SolvedRects& layout,
                                            const CanvasTransform& transform, std::string_view name) {
    std::vector<EdgeFadeRect> fades;
    for (const auto& [frame, lengths] : alpha_gradient_chain(store, name)) {
        const auto solved = layout.find(frame);
        // A frame without a solved rectangle adds no fade; the other frames of the chain still
        // count.
        if (solved == layout.end()) continue;
        const LayoutRect& r = solved->second;
        const std::map<std::string, LaidOutRect> rects = {{frame, {r.left, r.top, r.width, r.height, r.scale}}};
        const GradientLengths fade = {lengths[0], lengths[1], lengths[2], lengths[3]};
        if (std::optional<GradientFade> rect = gradient_fade_rect(rects, transform, frame, fade)) {
            fades.push_back(*rect);
        }
    }
    return fades;
}

float fade_factor(PaintPoint point, std::span<const EdgeFadeRect> fades) {
    float factor = 1.0f;
    for (const EdgeFadeRect& f : fades) {
        // Sides and rectangles multiply, so a point halfway into both the left and the top fade
        // gets 0.5 * 0.5 = 0.25. With no fades the factor stays 1.
        factor *= edge(point.x - f.min_x, f.fade.left) * edge(f.max_x - point.x, f.fade.right) *
                  edge(point.y - f.min_y, f.fade.top) * edge(f.max_y - point.y, f.fade.bottom);
    }
    return factor;
}

Rgba8 fade_color(Rgba8 color, float factor) {
    Rgba8 out{};
    // Colour is scaled in linear light but alpha directly as a byte, so they part ways: at factor
    // 0.5 a channel of 255 becomes 188 and an alpha of 255 becomes 128.
    for (std::size_t c = 0; c < 3; ++c) out[c] = to_srgb_byte(to_linear(color[c]) * factor);
    const float alpha = factor * static_cast<float>(color[3]) + 0.5f;
    // std::clamp lets NaN through, and converting NaN to a byte is undefined, so it is replaced
    // first.
    out[3] = static_cast<std::uint8_t>(std::clamp(std::isnan(alpha) ? 0.0f : std::trunc(alpha), 0.0f, 255.0f));
    return out;
}

std::vector<FadePolygon> split_polygons_at(const std::vector<FadePolygon>& polygons, FadeAxis axis, float cut) {
    std::vector<FadePolygon> out;
    for (const FadePolygon& polygon : polygons) {
        if (polygon.empty()) continue;
        for (bool keep_low : {true, false}) {
            FadePolygon part = clip_polygon(polygon, axis, cut, keep_low);
            // Fewer than three vertices enclose no area and could not form a triangle later.
            if (part.size() >= 3) out.push_back(std::move(part));
        }
    }
    return out;
}

Mesh fade_mesh(const Mesh& mesh, std::span<const EdgeFadeRect> fades) {
    std::vector<float> vertical;
    std::vector<float> horizontal;
    for (const EdgeFadeRect& f : fades) {
        // Each fading side gives two cut lines, one at the edge and one where full strength
        // begins: min_x 100 with a left fade of 20 cuts at 100 and 120, and a triangle from 90 to
        // 130 falls into three strips.
        if (f.fade.left > 0.0f) vertical.insert(vertical.end(), {f.min_x, f.min_x + f.fade.left});
        if (f.fade.right > 0.0f) vertical.insert(vertical.end(), {f.max_x - f.fade.right, f.max_x});
        if (f.fade.top > 0.0f) horizontal.insert(horizontal.end(), {f.min_y, f.min_y + f.fade.top});
        if (f.fade.bottom > 0.0f) horizontal.insert(horizontal.end(), {f.max_y - f.fade.bottom, f.max_y});
    }
    Mesh out;
    out.texture = mesh.texture;
    // Indices are read in threes, and one or two left over at the end are ignored.
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        std::vector<FadePolygon> polygons(1);
        for (std::size_t k = 0; k < 3; ++k) {
            const std::uint32_t index = mesh.indices[i + k];
            // A bad index leaves the polygon short of three vertices, and the check after this
            // loop then skips that triangle.
            if (index >= mesh.vertices.size()) break;
            polygons[0].push_back(mesh.vertices[index]);
        }
        if (polygons[0].size() < 3) continue;
        for (float cut : vertical) polygons = split_polygons_at(polygons, FadeAxis::X, cut);
        for (float cut : horizontal) polygons = split_polygons_at(polygons, FadeAxis::Y, cut);
        for (FadePolygon& polygon : polygons) {
            // Only a polygon faded to nothing is dropped: an additive one
            // draws with alpha 0 and its colour alone.
            bool visible = false;
            for (PaintVertex& vertex : polygon) {
                vertex.color = fade_color(vertex.color, fade_factor(vertex.position, fades));
                visible = visible || vertex.color != Rgba8{0, 0, 0, 0};
            }
            if (!visible) continue;
            const auto first = static_cast<std::uint32_t>(out.vertices.size());
            out.vertices.insert(out.vertices.end(), polygon.begin(), polygon.end());
            // A fan from the first vertex covers the polygon because cutting a triangle by
            // straight lines leaves convex parts; five vertices give three triangles.
            for (std::uint32_t j = 1; j + 1 < polygon.size(); ++j) {
                out.indices.insert(out.indices.end(), {first, first + j, first + j + 1});
            }
        }
    }
    return out;
}

Mesh shape_mesh(const RecordedShape& shape) {
    // Rectangles and lines have no texture coordinates of their own; all their vertices sample the
    // point (0, 0).
    static constexpr std::array<PaintPoint, 4> kWhiteTexel = {};
    if (const auto* mesh = std::get_if<RecordedMesh>(&shape)) return mesh->mesh;
    Mesh out;
    if (const auto* rect = std::get_if<RecordedRect>(&shape)) {
        add_rect_with_uv(out, rect->rect, kWhiteTexel, rect->color);
    } else if (const auto* line = std::get_if<RecordedLine>(&shape)) {
        add_quad(out, line_quad(line->from, line->to, line->width), kWhiteTexel,
                 {line->color, line->color, line->color, line->color});
    }
    return out;
}

void apply_edge_fades(const Painter& painter, const std::vector<RecordedShape>& shapes,
                      std::span<const EdgeFadeRect> fades) {
    for (const RecordedShape& shape : shapes) {
        // Each shape goes out under the clip it was recorded with and in the recorded order, so
        // overlapping shapes stack as before.
        const PaintRect& clip = std::visit([](const auto& s) -> const PaintRect& { return s.clip; }, shape);
        painter.with_clip_rect(clip).add_mesh(fade_mesh(shape_mesh(shape), fades));
    }
}

}  // namespace skv
