/*
 * Turns laid-out frame records into painter calls. region_paint_steps first fixes the order,
 * holding back an edit box's text until its low regions are painted. paint_region then handles one
 * step: it fetches the parent chain, and either paints directly or, when an edge fade applies,
 * records the shapes aside and replays them faded. paint_region_shapes works out alpha, clip and
 * rectangle and picks the texture, text, edit box or backdrop code. Arrays of four corners run
 * top-left, top-right, bottom-left, bottom-right throughout, for positions, texture coordinates
 * and colours alike.
 */
#include "skv/app/paint/region_paint.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "skv/app/paint/backdrop_paint.h"
#include "skv/app/paint/edge_fade.h"
#include "skv/app/paint/texture_library.h"
#include "skv/app/paint/texture_mask.h"
#include "skv/casc/game_catalog_lookups.h"
#include "skv/core/unicode_text.h"
#include "skv/frame_engine/draw_list.h"

namespace skv {

namespace {

constexpr float kMinVisibleAlpha = 0.001f;
constexpr std::array<PaintPoint, 4> kFullUvs = {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}};
constexpr std::string_view kStandInFrames[] = {"UIParent",    "ChatFrame1",     "PlayerFrame",
                                               "TargetFrame", "MinimapCluster", "GroupLootFrame1"};

// Maps layout coordinates to screen points: with origin 10 and zoom 2, x = 5 lands on 20.
PaintPoint to_points(const CanvasTransform& transform, float x, float y) {
    return {transform.origin_x + x * transform.zoom, transform.origin_y + y * transform.zoom};
}

// effective_alpha's walk over a kept chain: the region's own alpha, then its
// parents' up to the first that ignores its parent's alpha, UIParent, or the
// top, in the same order, so the product is the same to the last bit.
float chain_alpha(const ParentChains::Chain& chain) {
    float alpha = 1.0f;
    const FrameRecord* record = chain.self;
    std::size_t next = 0;
    for (int walked = 0; walked < kMaxParentWalk && record != nullptr; ++walked) {
        // Each alpha is clamped before it multiplies, so a parent above 1 can't make up for a
        // faint child: 0.5 under a parent of 3 stays 0.5.
        alpha *= std::clamp(record->alpha, 0.0f, 1.0f);
        if (record->ignore_parent_alpha || record->name == "UIParent" || !record->parent) break;
        // The parents list does not contain the region itself, so its first entry is the direct
        // parent. If the store lacks a parent, the list ends early and the product so far stands.
        record = next < chain.parents.size() ? chain.parents[next++] : nullptr;
    }
    return alpha;
}

// Whether a record that the alpha walk reaches has an alpha gradient: most
// regions have none, and then have no edge fades to look up.
bool chain_has_gradient(const ParentChains::Chain& chain) {
    const FrameRecord* record = chain.self;
    std::size_t next = 0;
    for (int walked = 0; walked < kMaxParentWalk && record != nullptr; ++walked) {
        if (record->alpha_gradient) return true;
        // Keep this stop condition the same as in chain_alpha. Stopping earlier here would make
        // paint_region miss a gradient and paint the region unfaded.
        if (record->ignore_parent_alpha || record->name == "UIParent" || !record->parent) break;
        record = next < chain.parents.size() ? chain.parents[next++] : nullptr;
    }
    return false;
}

// Whether a parent clips its children: without one the region has no
// frame clip to look up.
bool chain_clips(const ParentChains::Chain& chain) {
    if (chain.self == nullptr || !chain.self->parent) return false;
    // Looks at the whole kept chain, without the alpha walk's stops: a region that ignores its
    // parent's alpha is still clipped by that parent.
    return std::any_of(chain.parents.begin(), chain.parents.end(),
                       [](const FrameRecord* parent) { return parent->clips_children; });
}

PaintPoint lerp(PaintPoint a, PaintPoint b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// s runs from left to right and t from top to bottom, both 0 to 1 across the region.
PaintPoint bilinear(const std::array<PaintPoint, 4>& corners, float s, float t) {
    return lerp(lerp(corners[0], corners[1], s), lerp(corners[2], corners[3], s), t);
}

Rgba8 bilinear_color(const std::array<Rgba8, 4>& colors, float s, float t) {
    Rgba8 out{};
    for (std::size_t c = 0; c < 4; ++c) {
        // The bytes are promoted to int before the subtraction, so a channel that falls from one
        // corner to the next gives a negative step instead of wrapping round.
        const float top = colors[0][c] + (colors[1][c] - colors[0][c]) * s;
        const float bottom = colors[2][c] + (colors[3][c] - colors[2][c]) * s;
        out[c] = static_cast<std::uint8_t>(std::clamp(std::lround(top + (bottom - top) * t), 0L, 255L));
    }
    return out;
}

// Wraps negative turns forwards too: -0.25 gives 0.75. An infinite value gives NaN, which
// radial_bar_outline checks for.
float fraction(float value) { return value - std::floor(value); }

bool has_any_point(const FrameRecord& record, std::initializer_list<AnchorPoint> points) {
    return std::any_of(record.anchors.begin(), record.anchors.end(), [&](const Anchor& anchor) {
        return std::find(points.begin(), points.end(), anchor.point) != points.end();
    });
}

// The texture, UVs and tiling a texture source draws with.
struct TextureChoice {
    TextureHandle texture;
    // The path or decimal FileDataID read; empty for a solid colour.
    std::string file;
    // Holds the pixel size that tiling needs. A solid colour has none, so it is not tiled whatever
    // its flags say.
    std::optional<LoadedTexture> loaded;
    std::array<PaintPoint, 4> uvs = kFullUvs;
    bool horiz_tile = false;
    bool vert_tile = false;
};

// UL, UR, LL, LR from a tex quad (ULx, ULy, LLx, LLy, URx, URy, LRx, LRy) or
// tex coords (left, right, top, bottom); the whole texture without either.
std::array<PaintPoint, 4> record_uvs(const FrameRecord& record) {
    if (record.tex_quad) {
        const auto& q = *record.tex_quad;
        return {{{q[0], q[1]}, {q[4], q[5]}, {q[2], q[3]}, {q[6], q[7]}}};
    }
    if (record.tex_coords) {
        const auto& [l, r, t, b] = *record.tex_coords;
        return {{{l, t}, {r, t}, {l, b}, {r, b}}};
    }
    return kFullUvs;
}

// The record must have a texture, which paint_texture checks beforehand. An empty result means
// that the file or atlas could not be found or loaded and nothing is drawn; a solid colour is no
// failure and returns a choice with the default handle and no file.
std::optional<TextureChoice> choose_texture(RegionPaintContext& context, const FrameRecord& record) {
    TextureChoice choice;
    choice.horiz_tile = record.horiz_tile;
    choice.vert_tile = record.vert_tile;
    if (const auto* file = std::get_if<TextureFile>(&*record.texture)) {
        TextureEntry entry = context.textures.load_desaturated_texture(context.log, file->path, record.desaturation);
        if (!entry) return std::nullopt;
        choice.texture = entry->handle;
        choice.file = file->path;
        choice.loaded = *entry;
        choice.uvs = record_uvs(record);
        return choice;
    }
    if (const auto* atlas = std::get_if<TextureAtlas>(&*record.texture)) {
        if (!context.catalog) return std::nullopt;
        const AtlasInfo* info = find_atlas_info(*context.catalog, atlas->name);
        if (!info) return std::nullopt;
        TextureEntry entry =
            context.textures.load_desaturated_texture(context.log, std::to_string(info->file), record.desaturation);
        if (!entry) return std::nullopt;
        choice.texture = entry->handle;
        choice.file = std::to_string(info->file);
        choice.loaded = *entry;
        const float l = info->left_tex_coord;
        const float r = info->right_tex_coord;
        const float t = info->top_tex_coord;
        const float b = info->bottom_tex_coord;
        // The record's coordinates are relative to the atlas entry, not to the whole file, so they
        // are rescaled into it: with l = 0.25 and r = 0.5, a u of 0.5 becomes 0.375.
        for (PaintPoint& uv : choice.uvs = record_uvs(record)) uv = {l + uv.x * (r - l), t + uv.y * (b - t)};
        choice.horiz_tile = record.horiz_tile || info->tiles_horizontally;
        choice.vert_tile = record.vert_tile || info->tiles_vertically;
        return choice;
    }
    return choice;
}

// Per corner (top-left, top-right, bottom-left, bottom-right).
std::array<Rgba8, 4> corner_colors(const FrameRecord& record, float alpha) {
    const Color vertex = record.vertex_color.value_or(Color{1.0f, 1.0f, 1.0f, 1.0f});
    Color own = {1.0f, 1.0f, 1.0f, 1.0f};
    if (const auto* solid = std::get_if<TextureColor>(&*record.texture)) own = solid->color;
    std::array<Rgba8, 4> colors{};
    for (std::size_t i = 0; i < 4; ++i) {
        const Color corner = record.gradient ? (*record.gradient)[i] : Color{1.0f, 1.0f, 1.0f, 1.0f};
        Color straight{};
        // The colours multiply unpremultiplied, alpha included; premultiplied_color applies alpha
        // once afterwards. Premultiplying each factor first would darken the result.
        for (std::size_t c = 0; c < 4; ++c) straight[c] = own[c] * vertex[c] * corner[c];
        colors[i] = premultiplied_color(straight[0], straight[1], straight[2], straight[3], alpha);
        // Additive regions keep their colour and give up their coverage: the
        // premultiplied blend then adds them onto what lies below.
        if (record.additive_blend) colors[i][3] = 0;
    }
    return colors;
}

std::array<PaintPoint, 4> corner_positions(const FrameRecord& record, const PaintRect& rect) {
    std::array<PaintPoint, 4> corners = {
        {{rect.min_x, rect.min_y}, {rect.max_x, rect.min_y}, {rect.min_x, rect.max_y}, {rect.max_x, rect.max_y}}};
    const float r = record.rotation;
    // An infinite or NaN angle counts as no rotation, as it would turn every corner into NaN.
    if (r == 0.0f || !std::isfinite(r)) return corners;
    // The pivot's y counts from the bottom; the turn is counter-clockwise on
    // a screen whose y grows downwards.
    const PaintPoint pivot = {rect.min_x + rect.width() * record.rotation_pivot[0],
                              rect.max_y - rect.height() * record.rotation_pivot[1]};
    const float cos_r = std::cos(r);
    const float sin_r = std::sin(r);
    for (PaintPoint& p : corners) {
        const float dx = p.x - pivot.x;
        const float dy = p.y - pivot.y;
        // At a quarter turn, a corner one unit to the right of the pivot moves to one unit above
        // it, which has the smaller y.
        p = {pivot.x + cos_r * dx + sin_r * dy, pivot.y - sin_r * dx + cos_r * dy};
    }
    return corners;
}

void paint_edit_box(RegionPaintContext& context, const Painter& painter, const FrameRecord& record,
                    const EditBoxState& box, const PaintRect& rect, float scale, float alpha) {
    RegionDelegate& delegate = *context.delegate;
    const EditBoxText text = delegate.edit_box_text_style(record, rect, scale);
    const PaintRect& area = text.rect;
    // Empty text is measured as "Ag", so that the caret still gets a line's height and the
    // vertical alignment still works.
    const float h = delegate.measure_font_string(box.text.empty() ? "Ag" : box.text, text.style, scale).y;
    float y = area.min_y;
    if (text.style.justify_v == JustifyV::Middle) y = (area.min_y + area.max_y) / 2.0f - h / 2.0f;
    if (text.style.justify_v == JustifyV::Bottom) y = area.max_y - h;
    auto x_of = [&](std::uint64_t index) {
        return caret_x(delegate, box.text, text.style, area.min_x, area.max_x, static_cast<std::size_t>(index), scale);
    };
    if (box.highlight) {
        // Highlight, text and caret are painted in that order, so the text stays readable over the
        // selection. The selection is cut to the text area, because long text can reach past it.
        const PaintRect selection = {std::max(x_of(box.highlight->first), area.min_x), std::max(y, area.min_y),
                                     std::min(x_of(box.highlight->second), area.max_x), std::min(y + h, area.max_y)};
        const Color& c = box.highlight_color;
        painter.fill_rect(selection, premultiplied_color(c[0], c[1], c[2], c[3], alpha));
    }
    FontStringPaint paint;
    paint.text = box.text;
    paint.style = &text.style;
    paint.color = record.vertex_color.value_or(Color{1.0f, 1.0f, 1.0f, 1.0f});
    paint.alpha = alpha;
    paint.box = area;
    paint.bounded_width = true;
    paint.bounded_height = true;
    paint.scale = scale;
    delegate.paint_font_string(painter, paint);
    // Without focus there is no caret, and so no repaint is requested for its blinking.
    if (!box.focus) return;
    // The caret shows for the first half of every second; the next frame is
    // needed only when it turns on or off, not at the window's full rate.
    const double half_seconds = std::floor(context.frame_time * 2.0);
    if (std::fmod(half_seconds, 2.0) == 0.0) {
        const float x = x_of(box.cursor) + 1.0f;
        painter.line_segment({x, y}, {x, y + h}, 1.0f, kOpaqueWhite);
    }
    if (context.request_repaint_after) context.request_repaint_after((half_seconds + 1.0) / 2.0 - context.frame_time);
}

}  // namespace

bool highlight_layer_visible(const FrameLayoutDag& store, const FrameRecord& record, std::string_view hover_top,
                             std::span<const std::string> hover_rest) {
    // Hover and lock belong to the owning frame, not to the highlight region itself.
    const FrameRecord& owner = owning_frame(store, record);
    if (owner.highlight_locked || owner.name == hover_top) return true;
    return std::find(hover_rest.begin(), hover_rest.end(), owner.name) != hover_rest.end();
}

float caret_x(RegionDelegate& delegate, std::string_view text, const TextStyle& style, float left, float right,
              std::size_t byte_index, float scale) {
    // Never inside a multi-byte character: back to the byte that starts it.
    const std::size_t index = unicode::char_start_at_or_before(text, byte_index);
    const float whole = delegate.measure_font_string(text, style, scale).x;
    const float before = delegate.measure_font_string(text.substr(0, index), style, scale).x;
    const float available = right - left;
    // Text wider than the box is treated as starting at the left edge whatever its alignment,
    // because its width is capped at the available one. In a box from 0 to 100, centred text 40
    // wide starts at 30. Right-aligned text 150 wide starts at 0, and a caret 120 into it is held
    // at 100.
    float start = left;
    if (style.justify_h == JustifyH::Center) start = (left + right) / 2.0f - std::min(whole, available) / 2.0f;
    if (style.justify_h == JustifyH::Right) start = right - std::min(whole, available);
    return std::min(start + before, right);
}

std::array<PaintPoint, 4> line_quad(PaintPoint start, PaintPoint end, float thickness) {
    const PaintPoint d = {end.x - start.x, end.y - start.y};
    const float length = std::hypot(d.x, d.y);
    PaintPoint n = {-d.y, d.x};
    // n becomes half the thickness, at right angles to the line: from (0, 0) to (10, 0) with
    // thickness 4 it is (0, 2), and the quad spans y from -2 to 2. For a line without length n
    // stays zero and the quad shrinks to a point, which avoids dividing by zero.
    if (length > 0.0f) n = {n.x / length * thickness / 2.0f, n.y / length * thickness / 2.0f};
    return {{{start.x - n.x, start.y - n.y},
             {end.x - n.x, end.y - n.y},
             {start.x + n.x, start.y + n.y},
             {end.x + n.x, end.y + n.y}}};
}

void add_rect_with_uv(Mesh& mesh, const PaintRect& rect, const std::array<PaintPoint, 4>& uvs, Rgba8 color) {
    add_quad(mesh,
             {{{rect.min_x, rect.min_y}, {rect.max_x, rect.min_y}, {rect.min_x, rect.max_y}, {rect.max_x, rect.max_y}}},
             uvs, {color, color, color, color});
}

void add_tiled_rect(Mesh& mesh, const PaintRect& rect, const std::array<PaintPoint, 4>& uvs,
                    std::optional<float> tile_width, std::optional<float> tile_height, Rgba8 color) {
    const float width = rect.width();
    const float height = rect.height();
    // A missing, NaN or tiny tile size means one tile across the whole extent, and the lower limit
    // of 1 keeps the divisions below from dividing by zero.
    const float tw = tile_width && *tile_width > 0.5f ? *tile_width : std::max(width, 1.0f);
    const float th = tile_height && *tile_height > 0.5f ? *tile_height : std::max(height, 1.0f);
    // Counted in doubles: a huge or broken extent must fall back to one
    // rectangle rather than overflow a count.
    const double nx = std::max(std::ceil(static_cast<double>(width) / tw), 1.0);
    const double ny = std::max(std::ceil(static_cast<double>(height) / th), 1.0);
    // The negated comparison also catches a NaN count, which a plain "greater than" would let
    // through to the integer conversion.
    if (!(nx * ny <= kMaxTiles)) {
        add_rect_with_uv(mesh, rect, uvs, color);
        return;
    }
    const auto tiles = static_cast<std::size_t>(nx * ny);
    mesh.vertices.reserve(mesh.vertices.size() + tiles * 4);
    mesh.indices.reserve(mesh.indices.size() + tiles * 6);
    // Only three of the four corners are read, so the coordinates must form an upright rectangle;
    // paint_texture keeps tex quads away from here.
    const float u0 = uvs[0].x;
    const float v0 = uvs[0].y;
    const float du = uvs[1].x - u0;
    const float dv = uvs[2].y - v0;
    for (int row = 0; row < static_cast<int>(ny); ++row) {
        const float y0 = rect.min_y + static_cast<float>(row) * th;
        const float y1 = std::min(y0 + th, rect.max_y);
        const float fy = std::min((y1 - y0) / th, 1.0f);
        for (int column = 0; column < static_cast<int>(nx); ++column) {
            // Each start is computed from the column number, not added up, so that rounding errors
            // don't pile up across many tiles.
            const float x0 = rect.min_x + static_cast<float>(column) * tw;
            const float x1 = std::min(x0 + tw, rect.max_x);
            // The last tile is cut, not squeezed. A width of 100 with tiles of 32 gives four
            // columns; the fourth runs from 96 to 100 and shows 4 / 32 = 0.125 of the texture's
            // width.
            const float fx = std::min((x1 - x0) / tw, 1.0f);
            const float u1 = u0 + du * fx;
            const float v1 = v0 + dv * fy;
            add_rect_with_uv(mesh, {x0, y0, x1, y1}, {{{u0, v0}, {u1, v0}, {u0, v1}, {u1, v1}}}, color);
        }
    }
}

RadialOutline radial_bar_outline(const RadialState& bar) {
    float span = 1.0f;
    if (bar.end_offset) {
        // The part of a turn from start to end in the bar's direction, across the wrap if need be:
        // from 0.75 to 0.25 forwards is 0.5. Equal offsets give 0, which is taken as a whole turn.
        span = fraction(bar.reverse ? bar.start_offset - *bar.end_offset : *bar.end_offset - bar.start_offset);
        if (span == 0.0f || !std::isfinite(span)) span = 1.0f;
    }
    const float percent = std::isnan(bar.percent) ? 0.0f : std::clamp(bar.percent, 0.0f, 1.0f);
    const float swept = percent * span;
    RadialOutline outline;
    // No points and full unset means nothing to draw. full stands for the whole region, which the
    // caller paints as an ordinary quad or tiles.
    if (swept <= 0.0f) return outline;
    if (swept >= 1.0f) {
        outline.full = true;
        return outline;
    }
    const float dir = bar.reverse ? -1.0f : 1.0f;
    const float start = std::isfinite(bar.start_offset) ? bar.start_offset : 0.0f;
    // Turn 0 is the middle of the bottom edge; turns grow clockwise on screen.
    auto point_at = [](float turn) {
        const float angle = 2.0f * std::numbers::pi_v<float> * turn;
        const float s = std::sin(angle);
        const float c = std::cos(angle);
        // Stretches the direction until its larger component is 0.5, which puts the point on the
        // border of the unit square, not on a circle. Turn 0.125 gives the corner (0, 1), and turn
        // 0.25 gives (0, 0.5), the middle of the left side.
        const float k = 0.5f / std::max(std::abs(s), std::abs(c));
        return PaintPoint{0.5f - s * k, 0.5f + c * k};
    };
    std::vector<float> corners;
    for (int i = 0; i < 4; ++i) {
        // The square's corners lie at turns 0.125, 0.375, 0.625 and 0.875; c is the distance to
        // one along the sweep. Those passed become outline points, as a straight edge between the
        // two ends would cut the corner off.
        const float c = fraction((0.125f + 0.25f * static_cast<float>(i) - start) * dir);
        if (c > 0.0f && c < swept) corners.push_back(c);
    }
    // The loop meets the corners in fixed order, not in sweep order: from start 0.5 forwards the
    // distances come as 0.625, 0.875, 0.125, 0.375.
    std::sort(corners.begin(), corners.end());
    outline.points.push_back(point_at(start));
    for (float c : corners) outline.points.push_back(point_at(start + dir * c));
    outline.points.push_back(point_at(start + dir * swept));
    return outline;
}

void add_radial_fan(Mesh& mesh, const std::array<PaintPoint, 4>& positions, const std::array<PaintPoint, 4>& uvs,
                    const std::array<Rgba8, 4>& colors, const std::vector<PaintPoint>& outline) {
    if (outline.size() < 2) return;
    const auto centre = static_cast<std::uint32_t>(mesh.vertices.size());
    // The outline is in unit-square coordinates. Interpolating position, texture coordinate and
    // colour at the same spot lets the fan follow rotated regions, tex quads and gradients.
    auto vertex_at = [&](float s, float t) {
        mesh.vertices.push_back({bilinear(positions, s, t), bilinear(uvs, s, t), bilinear_color(colors, s, t)});
    };
    vertex_at(0.5f, 0.5f);
    for (const PaintPoint& point : outline) vertex_at(point.x, point.y);
    // An outline of n points gives n - 1 triangles. The last point is not joined back to the
    // first, which leaves the unswept part open.
    for (std::uint32_t k = 1; k < outline.size(); ++k) {
        for (std::uint32_t index : {centre, centre + k, centre + k + 1}) mesh.indices.push_back(index);
    }
}

void paint_texture(RegionPaintContext& context, const Painter& painter, const FrameRecord& record,
                   const PaintRect& rect, const std::optional<std::array<PaintPoint, 4>>& line_corners, float scale,
                   float alpha) {
    if (!record.texture) return;
    const std::array<PaintPoint, 4> positions = line_corners ? *line_corners : corner_positions(record, rect);
    RadialOutline radial;
    if (record.radial) {
        radial = radial_bar_outline(*record.radial);
        // A bar at zero draws nothing, so it returns before any texture is loaded.
        if (!radial.full && radial.points.empty()) return;
    }
    const bool partial_radial = record.radial && !radial.full;
    std::optional<TextureChoice> choice = choose_texture(context, record);
    if (!choice) return;
    if (!choice->file.empty()) {
        if (std::optional<TextureHandle> masked = masked_region_texture(context, record, choice->file, choice->uvs)) {
            // The composed image already went through the texture
            // coordinates and covers the region exactly once.
            choice->texture = *masked;
            choice->uvs = kFullUvs;
            choice->horiz_tile = false;
            choice->vert_tile = false;
        }
    }
    const std::array<Rgba8, 4> colors = corner_colors(record, alpha);
    Mesh mesh;
    mesh.texture = choice->texture;
    // add_tiled_rect knows only an upright rectangle in a single colour. Anything that needs four
    // free corners or four colours is stretched once over the region instead, even if it asks to
    // tile.
    const bool tiled = (choice->horiz_tile || choice->vert_tile) && !partial_radial && !line_corners &&
                       !record.tex_quad && record.rotation == 0.0f && !record.gradient && choice->loaded;
    if (tiled) {
        const auto& uvs = choice->uvs;
        std::optional<float> tile_width;
        std::optional<float> tile_height;
        // A tile has the size of the part of the texture in use: 64 pixels wide with u from 0 to
        // 0.5 at scale 2 gives tiles 64 wide. An axis that does not tile keeps no size and is
        // stretched.
        if (choice->horiz_tile) tile_width = choice->loaded->width * std::abs(uvs[1].x - uvs[0].x) * scale;
        if (choice->vert_tile) tile_height = choice->loaded->height * std::abs(uvs[2].y - uvs[0].y) * scale;
        add_tiled_rect(mesh, rect, uvs, tile_width, tile_height, colors[0]);
    } else if (partial_radial) {
        add_radial_fan(mesh, positions, choice->uvs, colors, radial.points);
    } else {
        mesh.vertices.reserve(4);
        mesh.indices.reserve(6);
        add_quad(mesh, positions, choice->uvs, colors);
    }
    painter.add_mesh(std::move(mesh));
}

ParentChains::Chain ParentChains::of(const FrameLayoutDag& store, std::string_view name) {
    Chain chain;
    chain.self = store.find(name);
    if (chain.self == nullptr || !chain.self->parent) return chain;
    const FrameRecord* parent = store.find(*chain.self->parent);
    if (parent == nullptr) return chain;
    // Chains are kept by direct parent, so siblings share one stored run, noted as its start and
    // length in records_. An entry is not refreshed once made, so the store's parent links must
    // not change while this object is in use.
    auto [found, fresh] = chains_.try_emplace(parent, records_.size(), 0);
    if (fresh) {
        // The walk of frame_clip_rect: each parent the store has, up to the
        // top or kMaxParentWalk records.
        const FrameRecord* record = parent;
        // The limit also ends the walk if parents refer to each other in a circle.
        for (int walked = 0; walked < kMaxParentWalk && record != nullptr; ++walked) {
            records_.push_back(record);
            record = record->parent ? store.find(*record->parent) : nullptr;
        }
        found->second.second = records_.size() - found->second.first;
    }
    // The span is made only after the pushes above, which may move the storage. A later call that
    // stores a new chain may move it again, so use a chain before asking for the next.
    chain.parents = std::span<const FrameRecord* const>(records_).subspan(found->second.first, found->second.second);
    return chain;
}

static void paint_region_shapes(RegionPaintContext& context, const Painter& painter, const FrameRecord& record,
                                RegionPart part, const ParentChains::Chain& chain) {
    const auto solved = context.layout.find(record.name);
    if (solved == context.layout.end()) return;
    const float alpha = chain_alpha(chain);
    // Written so that a NaN alpha also counts as invisible.
    if (!(alpha > kMinVisibleAlpha)) return;
    PaintRect clip = context.clip;
    const std::optional<ScreenRect> frame_clip =
        chain_clips(chain) ? frame_clip_rect(context.store, record.name, context.layout) : std::nullopt;
    if (frame_clip) {
        const PaintPoint min = to_points(context.transform, frame_clip->left, frame_clip->top);
        const PaintPoint max =
            to_points(context.transform, frame_clip->left + frame_clip->width, frame_clip->top + frame_clip->height);
        // Clips only narrow: the region is limited to what both the context and its clipping
        // parents leave open, and an empty result ends the work here.
        clip = intersect_rects(clip, {min.x, min.y, max.x, max.y});
    }
    if (clip.is_empty()) return;
    const Painter clipped = painter.with_clip_rect(clip);
    const LayoutRect& r = solved->second;
    const CanvasTransform& t = context.transform;
    const PaintPoint min = to_points(t, r.left, r.top);
    const PaintRect rect = {min.x, min.y, min.x + r.width * t.zoom, min.y + r.height * t.zoom};
    // r.scale applies to lengths given in the region's own units, such as line thickness and text
    // size. The solved rectangle above takes the zoom alone.
    const float scale = r.scale * t.zoom;
    const bool highlight_hidden =
        record.draw_layer == DrawLayer::Highlight &&
        !highlight_layer_visible(context.store, record, context.hover_top, context.hover_rest);

    const auto* box = record.widget ? std::get_if<EditBoxState>(&*record.widget) : nullptr;
    // This step adds only the text of an edit box whose backdrop was painted in an earlier step,
    // so it must return before the backdrop code.
    if (part == RegionPart::EditBoxText) {
        if (box && context.delegate) paint_edit_box(context, clipped, record, *box, rect, scale, alpha);
        return;
    }

    // Textures, font strings and masks return from the switch; other frame types fall out of it to
    // the backdrop and edit box code.
    switch (record.frame_type) {
        case FrameType::Texture: {
            if (highlight_hidden) return;
            std::optional<std::array<PaintPoint, 4>> line;
            if (const auto* placement = record.placement ? std::get_if<LinePlacement>(&*record.placement) : nullptr) {
                // A line runs between two solved anchor points, so its four corners take the place
                // of the rectangle's.
                line = line_quad(to_points(t, r.anchor_x, r.anchor_y), to_points(t, r.target_x, r.target_y),
                                 placement->thickness * scale);
            }
            paint_texture(context, clipped, record, rect, line, scale, alpha);
            return;
        }
        case FrameType::FontString: {
            if (highlight_hidden || !record.text || !context.delegate) return;
            static const TextStyle kDefaultStyle;
            FontStringPaint paint;
            paint.text = *record.text;
            paint.style = record.text_style ? &*record.text_style : &kDefaultStyle;
            paint.color = record.vertex_color.value_or(Color{1.0f, 1.0f, 1.0f, 1.0f});
            paint.alpha = alpha;
            paint.box = rect;
            using enum AnchorPoint;
            // Width is bounded when it is set, or when anchors hold both a left and a right point.
            // Anchors at TopLeft and Left alone leave it open, as nothing fixes the right side.
            // Height works the same way with top and bottom.
            paint.bounded_width = record.width > 0.0f || (has_any_point(record, {TopLeft, Left, BottomLeft}) &&
                                                          has_any_point(record, {TopRight, Right, BottomRight}));
            paint.bounded_height = record.height > 0.0f || (has_any_point(record, {TopLeft, Top, TopRight}) &&
                                                            has_any_point(record, {BottomLeft, Bottom, BottomRight}));
            paint.scale = scale;
            paint.rotation = record.rotation;
            context.delegate->paint_font_string(clipped, paint);
            return;
        }
        // A mask draws nothing by itself.
        case FrameType::MaskTexture: return;
        default: break;
    }
    if (record.backdrop) paint_backdrop(context, clipped, *record.backdrop, rect, scale, alpha);
    if (!context.delegate) return;
    // Only a step for the whole region paints the text here; WithoutEditBoxText leaves it to a
    // later EditBoxText step, which keeps it from being drawn twice.
    if (box && part == RegionPart::Whole) paint_edit_box(context, clipped, record, *box, rect, scale, alpha);
    const bool stand_in =
        std::find(std::begin(kStandInFrames), std::end(kStandInFrames), record.name) != std::end(kStandInFrames);
    if (!record.addon && stand_in) context.delegate->paint_stand_in_frame(clipped, record, rect, scale);
}

// Returns whether the region went through the fading path, not whether anything was drawn: a
// hidden region without fades also gives false.
bool paint_region(RegionPaintContext& context, const Painter& painter, const FrameRecord& record, RegionPart part) {
    const ParentChains::Chain chain = context.parent_chains.of(context.store, record.name);
    const std::vector<EdgeFadeRect> fades =
        chain_has_gradient(chain) ? region_edge_fades(context.store, context.layout, context.transform, record.name)
                                  : std::vector<EdgeFadeRect>{};
    if (fades.empty()) {
        paint_region_shapes(context, painter, record, part, chain);
        return false;
    }
    // Painted aside first, so that the fade touches exactly what this region
    // adds.
    RecordingPaintTarget painted;
    // The recording painter starts with the real painter's clip, so the recorded shapes carry the
    // right clips when they are replayed.
    paint_region_shapes(context, Painter(painted, painter.clip_rect()), record, part, chain);
    apply_edge_fades(painter, painted.shapes, fades);
    return true;
}

std::vector<RegionPaintStep> region_paint_steps(const FrameLayoutDag& store,
                                                const std::vector<const FrameRecord*>& entries) {
    std::vector<RegionPaintStep> steps;
    // One extra step covers a single edit box; with more of them the list simply grows.
    steps.reserve(entries.size() + 1);
    // The edit box whose text waits for its low regions to be painted.
    const FrameRecord* waiting = nullptr;
    for (const FrameRecord* entry : entries) {
        if (waiting != nullptr) {
            // Only the box's own regions up to the Border layer go below its text. For a box, its
            // border texture and its overlay texture, the steps are box without text, border, box
            // text, overlay.
            const bool low_region_of_box = is_region_type(entry->frame_type) &&
                                           entry->draw_layer <= DrawLayer::Border &&
                                           owning_frame(store, *entry).name == waiting->name;
            if (!low_region_of_box) {
                steps.push_back({waiting, RegionPart::EditBoxText});
                waiting = nullptr;
            }
        }
        const bool box = !is_region_type(entry->frame_type) && entry->widget &&
                         std::holds_alternative<EditBoxState>(*entry->widget);
        steps.push_back({entry, box ? RegionPart::WithoutEditBoxText : RegionPart::Whole});
        // One pointer is enough: a second box is no region, so the check above has already
        // released the first box's text.
        if (box) waiting = entry;
    }
    // A box whose low regions end the list has met no later entry to release its text.
    if (waiting != nullptr) steps.push_back({waiting, RegionPart::EditBoxText});
    return steps;
}

}  // namespace skv
