#include "canvas/canvas_tooltip.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "skv/app/paint/backdrop_paint.h"
#include "skv/app/paint/texture_library.h"
#include "skv/lua/world/ui_state_readers.h"

namespace skv {

namespace {

constexpr float kFirstLineHeight = 14.0f;
constexpr float kLineHeight = 12.0f;
constexpr float kBorder = 10.0f;
constexpr float kColumnGap = 20.0f;
constexpr float kLineGap = 2.0f;
constexpr float kCornerRadius = 4.0f;
constexpr int kCornerSegments = 6;

TextStyle line_style(std::size_t line, JustifyH justify) {
    TextStyle style;
    style.font_path = "Fonts\\FRIZQT__.TTF";
    style.font_size = line == 0 ? kFirstLineHeight : kLineHeight;
    style.shadow_color = {0.0f, 0.0f, 0.0f, 1.0f};
    style.shadow_offset = {1.0f, -1.0f};
    style.justify_h = justify;
    style.justify_v = JustifyV::Middle;
    return style;
}

bool has_right(const lua::TooltipLine& line) { return line.right && !line.right->empty(); }

struct Measured {
    std::vector<float> heights;
    float max_width = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

Measured measure_lines(RegionPaintContext& context, const lua::TooltipState& state, float zoom) {
    Measured m;
    for (std::size_t i = 0; i < state.lines.size(); ++i) {
        const lua::TooltipLine& line = state.lines[i];
        PaintPoint left;
        PaintPoint right;
        if (context.delegate) {
            left = context.delegate->measure_font_string(line.left, line_style(i, JustifyH::Left), zoom);
            if (has_right(line)) {
                right = context.delegate->measure_font_string(*line.right, line_style(i, JustifyH::Right), zoom);
            }
        }
        const float nominal = (i == 0 ? kFirstLineHeight : kLineHeight) * zoom;
        m.heights.push_back(std::max({left.y, right.y, nominal}));
        const float width = left.x + (right.x > 0.0f ? kColumnGap * zoom + right.x : 0.0f);
        m.max_width = std::max(m.max_width, width);
    }
    const auto& [pad_right, pad_bottom, pad_left, pad_top] = state.padding;
    m.width = m.max_width + 2 * kBorder * zoom + (pad_left + pad_right) * zoom;
    float lines = 0.0f;
    for (float h : m.heights) lines += h;
    const float gaps = state.lines.empty() ? 0.0f : static_cast<float>(state.lines.size() - 1);
    m.height = 2 * kBorder * zoom + lines + kLineGap * zoom * gaps + (pad_top + pad_bottom) * zoom;
    return m;
}

PaintPoint point_in_box(float width, float height, AnchorPoint point) {
    const ScreenPoint p = anchor_point_position({0.0f, 0.0f, width, height}, point);
    return {p.x, p.y};
}

ScreenRect in_points(const CanvasTransform& t, const LayoutRect& r) {
    return {t.origin_x + r.left * t.zoom, t.origin_y + r.top * t.zoom, r.width * t.zoom, r.height * t.zoom};
}

// The top-left corner by the tooltip's own first anchor point, for the
// anchor types that leave the tooltip where its SetPoint put it.
std::optional<PaintPoint> own_anchor_corner(const RegionPaintContext& context, const lua::TooltipState& state,
                                            float width, float height) {
    if (state.anchor_type != "ANCHOR_PRESERVE" && state.anchor_type != "ANCHOR_NONE") return std::nullopt;
    const FrameRecord* record = context.store.find(state.name);
    if (!record || record->anchors.empty()) return std::nullopt;
    const Anchor& anchor = record->anchors.front();
    const auto relative = context.layout.find(anchor.relative_to);
    if (relative == context.layout.end()) return std::nullopt;
    const auto own = context.layout.find(state.name);
    const float s = own != context.layout.end() ? own->second.scale : relative->second.scale;
    const CanvasTransform& t = context.transform;
    const ScreenPoint base = anchor_point_position(in_points(t, relative->second), anchor.relative_point);
    const PaintPoint offset = point_in_box(width, height, anchor.point);
    return PaintPoint{base.x + anchor.x * s * t.zoom - offset.x, base.y - anchor.y * s * t.zoom - offset.y};
}

void add_rounded_rect(Mesh& mesh, const PaintRect& rect, float radius, Rgba8 color) {
    const float r = std::clamp(radius, 0.0f, std::min(rect.width(), rect.height()) / 2.0f);
    const PaintPoint centre = {(rect.min_x + rect.max_x) / 2.0f, (rect.min_y + rect.max_y) / 2.0f};
    mesh.vertices.push_back({centre, {}, color});
    // Corner centres clockwise from the top-left, each swept a quarter turn.
    const PaintPoint corners[] = {{rect.min_x + r, rect.min_y + r},
                                  {rect.max_x - r, rect.min_y + r},
                                  {rect.max_x - r, rect.max_y - r},
                                  {rect.min_x + r, rect.max_y - r}};
    for (int c = 0; c < 4; ++c) {
        for (int k = 0; k <= kCornerSegments; ++k) {
            const float angle = std::numbers::pi_v<float> *
                                (1.0f + 0.5f * static_cast<float>(c) + 0.5f * static_cast<float>(k) / kCornerSegments);
            mesh.vertices.push_back(
                {{corners[c].x + r * std::cos(angle), corners[c].y + r * std::sin(angle)}, {}, color});
        }
    }
    const auto outline = static_cast<std::uint32_t>(mesh.vertices.size() - 1);
    for (std::uint32_t k = 1; k <= outline; ++k) {
        mesh.indices.insert(mesh.indices.end(), {0u, k, k % outline + 1});
    }
}

constexpr const char* kTooltipBackground = "Interface\\Tooltips\\UI-Tooltip-Background";

void paint_box(RegionPaintContext& context, const Painter& painter, const PaintRect& box, bool storage_open) {
    const float zoom = context.transform.zoom;
    // An install whose storage lacks the tooltip's art (the one built from
    // the public UI source has none) would leave its text on nothing: the
    // box is then the flat one. A missing texture is looked up once.
    if (storage_open && context.textures.load_texture(context.log, kTooltipBackground)) {
        Backdrop backdrop;
        backdrop.bg_file = kTooltipBackground;
        backdrop.edge_file = "Interface\\Tooltips\\UI-Tooltip-Border";
        backdrop.tile = true;
        backdrop.tile_edge = true;
        backdrop.tile_size = 16.0f;
        backdrop.edge_size = 16.0f;
        backdrop.insets = {5.0f, 5.0f, 5.0f, 5.0f};
        backdrop.backdrop_color = Color{0.09f, 0.09f, 0.19f, 0.95f};
        backdrop.border_color = Color{1.0f, 1.0f, 1.0f, 1.0f};
        paint_backdrop(context, painter, backdrop, box, zoom, 1.0f);
        return;
    }
    Mesh mesh;
    add_rounded_rect(mesh, box, kCornerRadius,
                     premultiplied_color(23 / 255.0f, 23 / 255.0f, 48 / 255.0f, 1.0f, 240 / 255.0f));
    painter.add_mesh(std::move(mesh));
}

}  // namespace

std::optional<std::pair<AnchorPoint, AnchorPoint>> tooltip_anchor_points(std::string_view anchor_type) {
    using enum AnchorPoint;
    struct Row {
        std::string_view type;
        AnchorPoint tooltip;
        AnchorPoint owner;
    };
    static constexpr Row kRows[] = {
        {"ANCHOR_TOP", Bottom, Top},
        {"ANCHOR_BOTTOM", Top, Bottom},
        {"ANCHOR_LEFT", BottomRight, TopLeft},
        {"ANCHOR_RIGHT", BottomLeft, TopRight},
        {"ANCHOR_TOPLEFT", BottomLeft, TopLeft},
        {"ANCHOR_TOPRIGHT", BottomRight, TopRight},
        {"ANCHOR_BOTTOMLEFT", TopRight, BottomLeft},
        {"ANCHOR_BOTTOMRIGHT", TopLeft, BottomRight},
    };
    for (const Row& row : kRows) {
        if (row.type == anchor_type) return std::pair{row.tooltip, row.owner};
    }
    return std::nullopt;
}

namespace {

PaintRect place_box(const RegionPaintContext& context, const lua::TooltipState& state, const TooltipScreen& screen,
                    const Measured& m) {
    const float zoom = context.transform.zoom;
    std::optional<PaintPoint> corner = own_anchor_corner(context, state, m.width, m.height);
    if (!corner && state.owner) {
        const auto owner = context.layout.find(*state.owner);
        const auto points = tooltip_anchor_points(state.anchor_type);
        if (owner != context.layout.end() && points) {
            const ScreenPoint at = anchor_point_position(in_points(context.transform, owner->second), points->second);
            const PaintPoint offset = point_in_box(m.width, m.height, points->first);
            corner = PaintPoint{at.x - offset.x, at.y - offset.y};
        }
    }
    if (!corner && state.anchor_type == "ANCHOR_CURSOR") {
        const PaintPoint base = screen.pointer.value_or(PaintPoint{(screen.screen.min_x + screen.screen.max_x) / 2.0f,
                                                                   (screen.screen.min_y + screen.screen.max_y) / 2.0f});
        corner = PaintPoint{base.x + 12.0f, base.y + 12.0f};
    }
    if (!corner) {
        corner =
            PaintPoint{screen.screen.max_x - m.width - 13.0f * zoom, screen.screen.max_y - m.height - 80.0f * zoom};
    }
    return {corner->x, corner->y, corner->x + m.width, corner->y + m.height};
}

}  // namespace

void paint_tooltip(RegionPaintContext& context, const Painter& painter, const lua::TooltipState& state,
                   const TooltipScreen& screen) {
    const float zoom = context.transform.zoom;
    const Measured m = measure_lines(context, state, zoom);
    const PaintRect box = place_box(context, state, screen, m);
    paint_box(context, painter, box, screen.storage_open);
    if (state.lines.empty() || !context.delegate) return;
    const auto& [pad_right, pad_bottom, pad_left, pad_top] = state.padding;
    const float x0 = box.min_x + kBorder * zoom + pad_left * zoom;
    float y = box.min_y + kBorder * zoom + pad_top * zoom;
    for (std::size_t i = 0; i < state.lines.size(); ++i) {
        const lua::TooltipLine& line = state.lines[i];
        const float h = m.heights[i];
        const TextStyle left_style = line_style(i, JustifyH::Left);
        const TextStyle right_style = line_style(i, JustifyH::Right);
        FontStringPaint paint;
        paint.box = {x0, y, x0 + m.max_width, y + h};
        paint.bounded_width = true;
        paint.bounded_height = true;
        paint.scale = zoom;
        paint.text = line.left;
        paint.style = &left_style;
        paint.color = {line.left_color[0], line.left_color[1], line.left_color[2], 1.0f};
        context.delegate->paint_font_string(painter, paint);
        if (has_right(line)) {
            paint.text = *line.right;
            paint.style = &right_style;
            paint.color = {line.right_color[0], line.right_color[1], line.right_color[2], 1.0f};
            context.delegate->paint_font_string(painter, paint);
        }
        y += h + kLineGap * zoom;
    }
}

void draw_tooltip(lua::World* world, bool storage_open, RegionPaintContext& context, const Painter& painter,
                  const PaintRect& screen) {
    if (world == nullptr) return;
    const std::optional<lua::TooltipState> state = lua::read_tooltip_state(*world);
    if (!state) return;
    TooltipScreen where;
    where.screen = screen;
    where.storage_open = storage_open;
    if (ImGui::GetCurrentContext() && ImGui::IsMousePosValid()) {
        const ImVec2 pointer = ImGui::GetIO().MousePos;
        where.pointer = PaintPoint{pointer.x, pointer.y};
    }
    paint_tooltip(context, painter, *state, where);
}

}  // namespace skv
