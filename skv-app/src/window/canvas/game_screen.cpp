#include "canvas/game_screen.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>
#include <unordered_map>

#include "canvas/canvas_toolbar.h"
#include "canvas/stand_in.h"
#include "skv/app/common/palette.h"
#include "skv/addon_loader/load_stage_label.h"
#include "canvas/canvas_tooltip.h"
#include "canvas/canvas_view.h"
#include "skv/app/paint/edge_fade.h"
#include "canvas/game_screen_panel.h"
#include "skv/app/paint/region_paint.h"
#include "skv/app/paint/texture_library.h"
#include "skv/app/loading/loading.h"
#include "skv/app/model/app.h"
#include "panel/panel.h"
#include "theme/theme.h"
#include "theme/themed_widgets.h"
#include "skv/frame_engine/draw_list.h"
#include "skv/frame_engine/visible_set.h"
#include "skv/lua/frames/canvas_input.h"
#include "skv/lua/world/world.h"
#include "skv/lua/world/world_operations.h"

namespace skv {

namespace {
// Inside a scope of their own, so that no other source of a unity build
// meets these names.
namespace repaint {

constexpr Rgba kCanvasFill = rgb(0x0B0A09);
constexpr Rgba kCanvasDots = rgb(0x1A1916);
constexpr Rgba kLabelBright = palette::kMutedText;
constexpr Rgba kLabelDim = palette::kFaintText;
constexpr Rgba kScreenFill = palette::kDeepest;
constexpr Rgba kScreenDots = rgb(0x1F1D19);
constexpr Rgba kRing = rgb(0x1C1A17);
constexpr Rgba kScreenOutline = palette::kStrongBorder;
constexpr Rgba kAccent = palette::kAccent;
constexpr Rgba kCardFill = palette::kFaint;
constexpr Rgba kCardStroke = palette::kBorder;
constexpr Rgba kCardTitle = palette::kText;
constexpr Rgba kAnchorArrow = rgb(0x38BDF8);
constexpr Rgba kAnchorDot = rgb(0xFACC15);
constexpr Rgba kInspectLabel = palette::kAccentHovered;
constexpr Rgba kInspectLabelFill = palette::kPanel;
constexpr Rgba kToolbarFill = palette::kPanel;
constexpr Rgba kToolbarRule = palette::kBorder;

constexpr float kMinCanvasSide = 64.0f;
constexpr float kToolbarMarginX = 10.0f;
constexpr float kToolbarMarginY = 5.0f;
constexpr float kCanvasGridSpacing = 20.0f;
// The screen's own grid is 20 UI units wide, however far it is zoomed.
constexpr float kScreenGridUnits = 20.0f;
constexpr int kCircleSteps = 96;

PaintRect paint_rect_of(const Rect& rect) { return {rect.min.x, rect.min.y, rect.max.x, rect.max.y}; }
Rect rect_of(const PaintRect& rect) { return {{rect.min_x, rect.min_y}, {rect.max_x, rect.max_y}}; }
PaintPoint paint_point_of(Vec2 p) { return {p.x, p.y}; }
Rgba8 rgba8_of(Rgba c) { return {c.r, c.g, c.b, c.a}; }
ImVec2 im(Vec2 p) { return {p.x, p.y}; }

Rect intersection(const Rect& a, const Rect& b) {
    return {{std::max(a.min.x, b.min.x), std::max(a.min.y, b.min.y)},
            {std::min(a.max.x, b.max.x), std::min(a.max.y, b.max.y)}};
}

float pixels_per_point() {
    const float ppp = ImGui::GetIO().DisplayFramebufferScale.x;
    if (!std::isfinite(ppp)) return 1.0f;
    return std::max(ppp, 0.01f);
}

void ask_repaint_after(GameScreenState& screen, double seconds) {
    const double wait = std::max(seconds, 0.0);
    screen.repaint_after = screen.repaint_after ? std::min(*screen.repaint_after, wait) : wait;
}

// What one repaint works with: the panel's context and state, and the dev
// log that painting writes to, whose lines are handed on as intents once
// the repaint is done.
struct Repaint {
    PanelContext& context;
    CanvasState& view;
    GameScreenState& screen;
    DevLog& paint_log;
};

// Font strings, edit-box text and the stand-ins of the standard frames, as
// the region painter hands them on.
class GameScreenDelegate final : public RegionDelegate {
public:
    GameScreenDelegate(const Repaint& repaint, TextureHandle atlas_texture, float ppp)
        : repaint_(repaint),
          screen_(repaint.screen),
          services_(game_text_services(
              repaint.context.world,
              [&intents = repaint.context.intents](std::string line) { intents.log(kEngineLine, std::move(line)); },
              repaint.context.model.install.mount_job.has_value())),
          atlas_texture_(atlas_texture),
          ppp_(ppp) {}

    void paint_font_string(const Painter& painter, const FontStringPaint& text) override {
        GameTextPainter target = text_painter(painter);
        skv::paint_font_string(screen_.text, services_, target,
                               {.text = text.text,
                                .style = *text.style,
                                .color = text.color,
                                .alpha = text.alpha,
                                .box = rect_of(text.box),
                                .bounded_width = text.bounded_width,
                                .bounded_height = text.bounded_height,
                                .scale = text.scale},
                               text.rotation);
    }

    EditBoxText edit_box_text_style(const FrameRecord& record, const PaintRect& rect, float scale) override {
        auto [style, box] = skv::edit_box_text_style(record, rect_of(rect), scale);
        return {std::move(style), paint_rect_of(box)};
    }

    PaintPoint measure_font_string(std::string_view text, const TextStyle& style, float scale) override {
        const Vec2 size = skv::measure_font_string(screen_.text, services_, text, style, scale);
        return {size.x, size.y};
    }

    void paint_stand_in_frame(const Painter& painter, const FrameRecord& record, const PaintRect& rect,
                              float scale) override {
        GameTextPainter target = text_painter(painter);
        const App& model = repaint_.context.model;
        skv::paint_stand_in_frame(screen_.text, services_, target, record.name, rect_of(rect), scale,
                                  model.prefs.show_stand_ins, model.messages.chat_lines);
    }

private:
    GameTextPainter text_painter(const Painter& painter) {
        return GameTextPainter(painter, screen_.glyph_atlas, atlas_texture_, repaint_.context.live->textures(),
                               repaint_.paint_log, ppp_);
    }

    const Repaint& repaint_;
    GameScreenState& screen_;
    GameTextServices services_;
    TextureHandle atlas_texture_;
    float ppp_;
};

// The card that stands for the screen while the install mounts or a load runs.
void draw_loading_card(GameScreenState& screen, ImDrawList& list, const Rect& canvas, const LoadingStageLabel& label) {
    list.AddRectFilled(im(canvas.min), im(canvas.max), kCanvasFill.packed());
    paint_dot_grid(&list, canvas, canvas.min, kCanvasGridSpacing, kCanvasDots);

    const float width = std::max(std::min(canvas.width() - 32.0f, 380.0f), 120.0f);
    const Vec2 centre{(canvas.min.x + canvas.max.x) / 2.0f, (canvas.min.y + canvas.max.y) / 2.0f};
    const Rect card{{centre.x - width / 2.0f, centre.y - 46.0f}, {centre.x + width / 2.0f, centre.y + 46.0f}};
    list.AddRectFilled(im(card.min), im(card.max), kCardFill.packed(), 5.0f);
    list.AddRect(im(card.min), im(card.max), kCardStroke.packed(), 5.0f, 0, 1.0f);

    const Rect inner =
        intersection({{card.min.x + 14.0f, card.min.y + 14.0f}, {card.max.x - 14.0f, card.max.y - 14.0f}}, canvas);
    list.PushClipRect(im(inner.min), im(inner.max), true);
    paint_text_job(&list, {card.min.x + 14.0f, card.min.y + 14.0f},
                   TextJob{{{label.title, {FontFamily::SairaSemibold, 15.0f}, kCardTitle}}});
    paint_text_job(&list, {card.min.x + 14.0f, card.min.y + 38.0f},
                   TextJob{{{label.detail, {FontFamily::Proportional, 11.5f}, kLabelDim}}});
    const Rect bar{{card.min.x + 14.0f, card.max.y - 22.0f}, {card.max.x - 58.0f, card.max.y - 14.0f}};
    list.AddRectFilled(im(bar.min), im(bar.max), kCardStroke.packed(), 4.0f);
    if (label.fraction) {
        const float f = std::isfinite(*label.fraction) ? std::clamp(*label.fraction, 0.0f, 1.0f) : 0.0f;
        if (f > 0.0f) {
            list.AddRectFilled(im(bar.min), {bar.min.x + bar.width() * f, bar.max.y}, kAccent.packed(), 4.0f);
        }
        const TextJob percent{{{fmt::format("{:.0f}%", f * 100.0f), {FontFamily::Proportional, 11.0f}, kLabelBright}}};
        const Vec2 size = text_job_size(percent);
        paint_text_job(&list, {card.max.x - 14.0f - size.x, (bar.min.y + bar.max.y) / 2.0f - size.y / 2.0f}, percent);
    } else {
        const float segment = bar.width() / 4.0f;
        const float sweep = static_cast<float>(std::sin(2.0 * ImGui::GetTime()) * 0.5 + 0.5);
        const float left = bar.min.x + (bar.width() - segment) * sweep;
        list.AddRectFilled({left, bar.min.y}, {left + segment, bar.max.y}, kAccent.packed(), 4.0f);
        ask_repaint_after(screen, 0.0);
    }
    list.PopClipRect();
}

// Where the canvas, the monitor on it and the monitor's part in view lie
// this repaint, and the UI units the monitor shows.
struct ScreenPlacement {
    Rect canvas;
    Rect screen_rect;
    Rect visible;
    CanvasTransform transform;
    UiSize ui;
    DisplayPixels pixels;
};

}  // namespace repaint
}  // namespace

void paint_monitor_shadow(ImDrawList& list, const Rect& canvas, const Rect& screen_rect) {
    // The drop shadow: the toolkit's own blur is a stack of widening
    // translucent outlines.
    constexpr int kShadowSteps = 12;
    constexpr float kShadowBlur = 60.0f;
    const Rect shadow{{screen_rect.min.x, screen_rect.min.y + 20.0f}, {screen_rect.max.x, screen_rect.max.y + 20.0f}};
    const float reach = kShadowBlur / 2.0f;
    const Rect bounds{{shadow.min.x - reach, shadow.min.y - reach}, {shadow.max.x + reach, shadow.max.y + reach}};
    // The opaque monitor hides most of every layer, and a software renderer
    // pays for each hidden pixel of each layer: the stack is painted only in
    // the bands around the monitor, which reach a unit under its edges so
    // that no rounding of the clip leaves a seam.
    const Rect hole{{screen_rect.min.x + 1.0f, screen_rect.min.y + 1.0f},
                    {screen_rect.max.x - 1.0f, screen_rect.max.y - 1.0f}};
    const Rect bands[] = {
        {bounds.min, {bounds.max.x, hole.min.y}},
        {{bounds.min.x, hole.max.y}, bounds.max},
        {{bounds.min.x, hole.min.y}, {hole.min.x, hole.max.y}},
        {{hole.max.x, hole.min.y}, {bounds.max.x, hole.max.y}},
    };
    for (const Rect& band : bands) {
        const Rect clip = repaint::intersection(band, canvas);
        if (clip.empty()) continue;
        list.PushClipRect(repaint::im(clip.min), repaint::im(clip.max), true);
        for (int i = kShadowSteps; i >= 1; --i) {
            const float grow = reach * static_cast<float>(i) / kShadowSteps;
            const auto alpha = static_cast<std::uint8_t>(140 / kShadowSteps);
            list.AddRectFilled({shadow.min.x - grow, shadow.min.y - grow}, {shadow.max.x + grow, shadow.max.y + grow},
                               rgb(0x000000, alpha).packed(), grow);
        }
        list.AddRectFilled(repaint::im(shadow.min), repaint::im(shadow.max), rgb(0x000000, 140).packed());
        list.PopClipRect();
    }
}

TextJob display_label(const DisplaySettings& display, UiSize ui, float room) {
    const FontId mono{FontFamily::Monospace, 10.5f};
    TextJob label{{
        {fmt::format("{}\u00D7{}", display.physical_width, display.physical_height), mono, repaint::kLabelBright},
        {fmt::format("UI scale {:.2f}", display.ui_scale), mono, repaint::kLabelDim, 0.0f, 8.0f},
        {fmt::format("UIParent {:.0f}\u00D7{:.0f}", ui.width, ui.height), mono, repaint::kLabelDim, 0.0f, 8.0f},
    }};
    while (label.sections.size() > 1 && !(text_job_size(label).x <= room)) label.sections.pop_back();
    return label;
}

namespace {
namespace repaint {

void add_dot_grid(const GameScreenState& screen, ImDrawList& list, const DotGrid& grid) {
    if (screen.add_kept_dot_grid) {
        screen.add_kept_dot_grid(list, grid);
    } else {
        paint_dot_grid(&list, grid.rect, grid.origin, grid.spacing, grid.colour);
    }
}

// The canvas and the monitor on it, before the frames.
void draw_decoration(const GameScreenState& screen, ImDrawList& list, const ScreenPlacement& placement,
                     const DisplaySettings& display) {
    const Rect& canvas = placement.canvas;
    const Rect& screen_rect = placement.screen_rect;
    const Rect& visible = placement.visible;
    const CanvasTransform& transform = placement.transform;
    const UiSize ui = placement.ui;
    list.PushClipRect(im(canvas.min), im(canvas.max), true);
    list.AddRectFilled(im(canvas.min), im(canvas.max), kCanvasFill.packed());
    add_dot_grid(screen, list, {canvas, canvas.min, kCanvasGridSpacing, kCanvasDots});

    paint_text_job(&list, {transform.origin_x, transform.origin_y - 20.0f},
                   display_label(display, ui, canvas.max.x - transform.origin_x));

    paint_monitor_shadow(list, canvas, screen_rect);
    list.AddRectFilled(im(screen_rect.min), im(screen_rect.max), kScreenFill.packed());
    list.PopClipRect();

    if (visible.empty()) return;
    list.PushClipRect(im(visible.min), im(visible.max), true);
    add_dot_grid(screen, list, {screen_rect, screen_rect.min, kScreenGridUnits * transform.zoom, kScreenDots});
    const Vec2 centre{transform.origin_x + ui.width * 0.5f * transform.zoom,
                      transform.origin_y + ui.height * 0.5f * transform.zoom};
    list.AddCircle(im(centre), 0.35f * screen_rect.height(), kRing.packed(), kCircleSteps, 1.0f);
    const std::vector<Vec2> ring = circle_points(centre, 0.23f * screen_rect.height(), 0, kCircleSteps);
    for (const auto& [from, to] : dashed_path(ring, 4.0f, 4.0f)) list.AddLine(im(from), im(to), kRing.packed(), 1.0f);
    list.PopClipRect();
}

// The anchors' arrows and the inspect outline with its tag, over the frames.
void draw_overlays(const Repaint& repaint, bool show_anchors, ImDrawList& list, const FrameLayoutDag& store,
                   const LayoutResult& layout, const ScreenPlacement& placement) {
    const Rect& visible = placement.visible;
    const CanvasTransform& t = placement.transform;
    if (visible.empty()) return;
    std::optional<Vec2> pointer;
    if (ImGui::IsMousePosValid()) pointer = Vec2{ImGui::GetIO().MousePos.x, ImGui::GetIO().MousePos.y};
    list.PushClipRect(im(visible.min), im(visible.max), true);
    const auto to_screen = [&](float x, float y) { return ImVec2(t.origin_x + x * t.zoom, t.origin_y + y * t.zoom); };
    if (show_anchors) {
        for (const std::string& name : repaint.view.paint_order) {
            const FrameRecord* record = store.find(name);
            const auto rect = layout.rects.find(name);
            if (record == nullptr || rect == layout.rects.end() || record->anchors.empty() ||
                is_region_type(record->frame_type)) {
                continue;
            }
            const ImVec2 from = to_screen(rect->second.target_x, rect->second.target_y);
            const ImVec2 to = to_screen(rect->second.anchor_x, rect->second.anchor_y);
            list.AddLine(from, to, kAnchorArrow.packed(), 1.0f);
            const float length = std::hypot(to.x - from.x, to.y - from.y);
            if (length > 0.0f) {
                const float angle = std::atan2(to.y - from.y, to.x - from.x);
                for (const float side : {-1.0f, 1.0f}) {
                    const float a = angle + std::numbers::pi_v<float> + side * std::numbers::pi_v<float> / 5.0f;
                    list.AddLine(to, {to.x + std::cos(a) * length / 4.0f, to.y + std::sin(a) * length / 4.0f},
                                 kAnchorArrow.packed(), 1.0f);
                }
            }
            list.AddCircleFilled(to, 2.5f, kAnchorDot.packed());
        }
    }
    const std::optional<std::string>& hovered = repaint.screen.input.inspect_hover;
    if (hovered) {
        if (const auto rect = layout.rects.find(*hovered); rect != layout.rects.end()) {
            const LayoutRect& r = rect->second;
            const ImVec2 min = to_screen(r.left, r.top);
            const ImVec2 max = to_screen(r.left + r.width, r.top + r.height);
            list.AddRect(min, max, kAccent.packed(), 0.0f, 0, 2.0f);
            if (const FrameRecord* record = store.find(*hovered)) {
                const FrameRecord& owner = owning_frame(store, *record);
                const float scale = r.scale != 0.0f ? r.scale : 1.0f;
                constexpr FontId kLabelFont{FontFamily::Monospace, 11.5f};
                const std::string details =
                    fmt::format(" ({}) \u00B7 {} {} \u00B7 {:.0f}\u00D7{:.0f}", frame_type_name(record->frame_type),
                                frame_strata_name(owner.strata), owner.level, r.width / scale, r.height / scale);
                const auto width_of = [&](std::string_view text) {
                    return text_job_size(TextJob{{{std::string(text), kLabelFont, kInspectLabel}}}).x;
                };
                // The tag's box reaches 4 points past its text, and keeps a
                // margin of 4 from the screen's edges.
                const std::string text = inspect_tag_text(record->name, details, visible.width() - 16.0f, width_of);
                const TextJob label{{{text, kLabelFont, kInspectLabel}}};
                // The outline stays on the last frame picked while the pointer
                // is off the screen; the tag stays with it there.
                const bool pointer_on_screen = pointer && pointer->x >= visible.min.x &&
                                               pointer->x <= visible.max.x && pointer->y >= visible.min.y &&
                                               pointer->y <= visible.max.y;
                const Vec2 size = text_job_size(label);
                const Vec2 at = inspect_tag_position(pointer_on_screen ? *pointer : Vec2{min.x, min.y}, size, visible);
                list.AddRectFilled({at.x - 4.0f, at.y - 4.0f}, {at.x + size.x + 4.0f, at.y + size.y + 4.0f},
                                   kInspectLabelFill.packed(), 3.0f);
                list.AddRect({at.x - 4.0f, at.y - 4.0f}, {at.x + size.x + 4.0f, at.y + size.y + 4.0f},
                             kScreenOutline.packed(), 3.0f, 0, 1.0f);
                paint_text_job(&list, at, label);
            }
        }
    }
    list.PopClipRect();
}

struct PaintedDrawList {
    // The names in paint order.
    std::vector<std::string> order;
    bool edge_fades_present = false;
    // The kept picture was drawn: the order is the one the view holds.
    bool kept = false;
};

// What a paint of the frames reads beside the layout and the store.
KeptFramesPicture::From picture_from(const Repaint& repaint, const ScreenPlacement& placement, float ppp) {
    const App& model = repaint.context.model;
    const CanvasInputState& input = repaint.screen.input;
    TextureLibrary* textures = repaint.context.live->textures();
    const Rect* rects[] = {&placement.canvas, &placement.screen_rect, &placement.visible};
    KeptFramesPicture::From from;
    std::size_t at = 0;
    for (const Rect* rect : rects) {
        for (const float value : {rect->min.x, rect->min.y, rect->max.x, rect->max.y}) from.placement[at++] = value;
    }
    const CanvasTransform& t = placement.transform;
    for (const float value : {t.origin_x, t.origin_y, t.zoom, ppp}) from.placement[at++] = value;
    from.hover_top = input.hover_top;
    from.hover_rest = input.hover_rest;
    from.show_stand_ins = model.prefs.show_stand_ins;
    from.chat_lines = model.messages.chat_lines.size();
    if (!model.messages.chat_lines.empty()) from.last_chat_line = model.messages.chat_lines.back().text;
    from.textures = textures;
    from.texture_count = textures != nullptr ? textures->size() : 0;
    from.glyph_revision = repaint.screen.glyph_atlas.revision();
    from.fonts_in_effect = repaint.screen.text.fonts_in_effect.get();
    from.fonts_handed_over = repaint.screen.text.handed_over.get();
    return from;
}

// The draw list on the screen painter, then the game tooltip over it; or,
// while the layout is kept, the picture kept from the last paint.
PaintedDrawList paint_draw_list(const Repaint& repaint, ImDrawList& list, const FrameLayoutDag& store,
                                const LayoutResult& layout, const ScreenPlacement& placement, float ppp,
                                bool layout_kept) {
    GameScreenState& screen = repaint.screen;
    const CanvasTransform& transform = placement.transform;
    const Rect& visible = placement.visible;
    TextureLibrary* textures = repaint.context.live->textures();
    lua::World* world = repaint.context.world;
    KeptFramesPicture::From from = picture_from(repaint, placement, ppp);
    if (layout_kept && screen.kept_picture && screen.kept_picture->from == from && screen.premultiplied_blend) {
        screen.kept_picture->drawing.draw_into(list);
        return {{}, screen.kept_picture->edge_fades_present, true};
    }
    screen.kept_picture.reset();
    const std::vector<const FrameRecord*> entries = build_draw_list(store, layout.rects);
    PaintedDrawList painted;
    painted.order.reserve(entries.size());
    for (const FrameRecord* entry : entries) painted.order.push_back(entry->name);
    if (visible.empty() || textures == nullptr || screen.premultiplied_blend == nullptr) {
        // Nothing is painted; whether the entries would fade is still known.
        painted.edge_fades_present = std::any_of(entries.begin(), entries.end(), [&](const FrameRecord* entry) {
            return !region_edge_fades(store, layout.rects, transform, entry->name).empty();
        });
        return painted;
    }

    const std::optional<SolvedRects> moved = apply_anim_transforms(store, layout);
    const SolvedRects& rects = moved ? *moved : layout.rects;
    bool timed = false;
    const std::size_t logged = repaint.paint_log.entries.size();
    const TextureHandle atlas = screen.sync_glyph_atlas ? screen.sync_glyph_atlas(screen.glyph_atlas) : TextureHandle{};
    const lua::SharedGameCatalog catalog = world ? world->clone_game_catalog() : nullptr;
    GameScreenDelegate delegate(repaint, atlas, ppp);
    RegionPaintContext context{
        .textures = *textures,
        .log = repaint.paint_log,
        .store = store,
        .layout = rects,
        .transform = transform,
        .clip = paint_rect_of(visible),
        .hover_top = screen.input.hover_top ? std::string_view(*screen.input.hover_top) : std::string_view(),
        .hover_rest = screen.input.hover_rest,
        .catalog = catalog.get(),
        .pixels_per_point = ppp,
        .frame_time = ImGui::GetTime(),
        .delegate = &delegate,
        .request_repaint_after =
            [&screen, &timed](double seconds) {
                timed = true;
                ask_repaint_after(screen, seconds);
            },
    };
    const int first_command = KeptDrawing::mark(list);
    {
        ImGuiPaintTarget target(list, screen.premultiplied_blend);
        const Painter painter(target, paint_rect_of(visible));
        for (const RegionPaintStep& step : region_paint_steps(store, entries)) {
            if (paint_region(context, painter, *step.record, step.part)) painted.edge_fades_present = true;
        }
        draw_tooltip(world, repaint.context.model.install.storage != nullptr, context, painter,
                     paint_rect_of(placement.screen_rect));
    }
    // Glyphs rendered while painting reach the atlas texture before the
    // frame is drawn.
    if (screen.sync_glyph_atlas) screen.sync_glyph_atlas(screen.glyph_atlas);
    // A font set handed over while painting shows from the next paint on.
    if (!timed && repaint.paint_log.entries.size() == logged && !screen.text.handed_over) {
        if (std::optional<KeptDrawing> drawing = KeptDrawing::take(list, first_command, screen.premultiplied_blend)) {
            // The atlas's revision after the glyphs this paint added, and
            // the fonts it handed over.
            from.glyph_revision = screen.glyph_atlas.revision();
            from.fonts_in_effect = screen.text.fonts_in_effect.get();
            from.fonts_handed_over = screen.text.handed_over.get();
            screen.kept_picture = KeptFramesPicture{std::move(from), std::move(*drawing), painted.edge_fades_present};
        }
    }
    return painted;
}

// The strip above the canvas that holds the toolbar, and the rule under it.
void draw_toolbar_strip(PanelContext& context, CanvasState& view, GameScreenState& screen, ScreenToggles& toggles) {
    CanvasToolbarState toolbar{view,
                               screen.input,
                               toggles.inspect_mode,
                               toggles.show_anchors,
                               screen.ui_scale_edit,
                               context.model.companion.recorded_display};
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(kToolbarMarginX, kToolbarMarginY));
    if (ImGui::BeginTable("##game_screen_toolbar", 1, ImGuiTableFlags_PadOuterX)) {
        ImGui::TableNextRow();
        ImGui::TableSetBgColor(ImGuiTableBgTarget_RowBg0, kToolbarFill.packed());
        ImGui::TableNextColumn();
        draw_canvas_toolbar(context, toolbar);
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    const ImVec2 top_left = ImGui::GetCursorScreenPos();
    const float right = top_left.x + ImGui::GetContentRegionAvail().x;
    ImGui::GetWindowDrawList()->AddLine({top_left.x, top_left.y - 0.5f}, {right, top_left.y - 0.5f},
                                        kToolbarRule.packed(), 1.0f);
}

// The canvas widget below the toolbar, at least 64 points each way, and
// the part of it inside the window's clip.
struct CanvasArea {
    Rect canvas;
    ImGuiID id = 0;
    bool hovered = false;
    bool clicked = false;
};

CanvasArea allocate_canvas(ImDrawList& list) {
    const ImVec2 available = ImGui::GetContentRegionAvail();
    const ImVec2 size{std::max(available.x, kMinCanvasSide), std::max(available.y, kMinCanvasSide)};
    const ImVec2 top_left = ImGui::GetCursorScreenPos();
    CanvasArea area;
    area.id = ImGui::GetID("##game_screen_canvas");
    ImGui::InvisibleButton("##game_screen_canvas", size,
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                               ImGuiButtonFlags_MouseButtonMiddle);
    area.hovered = ImGui::IsItemHovered();
    area.clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left);
    const Rect allocated{{top_left.x, top_left.y}, {top_left.x + size.x, top_left.y + size.y}};
    const ImVec2 clip_min = list.GetClipRectMin(), clip_max = list.GetClipRectMax();
    const Rect clipped = intersection(allocated, {{clip_min.x, clip_min.y}, {clip_max.x, clip_max.y}});
    area.canvas = clipped.empty() ? allocated : clipped;
    return area;
}

// The loading card's label while the install mounts or a load runs.
std::optional<LoadingStageLabel> loading_label(const App& model) {
    std::optional<std::string_view> mount_status;
    if (model.install.mount_job) mount_status = model.install.mount_status;
    std::optional<LoadProgress> progress;
    if (model.load && model.load->job) progress = load_progress(*model.load->job);
    return loading_stage_label(mount_status, progress ? &*progress : nullptr);
}

// Fits the view when it must and saves it when due, then places the monitor
// on the canvas and keeps where, for input and the tools.
ScreenPlacement place_screen(CanvasState& view, const Rect& canvas, const DisplaySettings& display, float ppp,
                             double clock) {
    ScreenPlacement placement;
    placement.canvas = canvas;
    placement.ui = ui_size_of(display);
    placement.pixels = display_pixels(display.physical_width, display.physical_height);
    const DisplayPixels& pixels = placement.pixels;
    if (!view.fitted) fit_view(view, view.canvas_size, pixels, ppp);
    save_if_due(view, clock);
    const float s = view.zoom / ppp;
    placement.transform = {canvas.min.x + view.pan_x, canvas.min.y + view.pan_y,
                           pixels.height * s / placement.ui.height};
    const CanvasTransform& transform = placement.transform;
    placement.screen_rect = {{transform.origin_x, transform.origin_y},
                             {transform.origin_x + pixels.width * s, transform.origin_y + pixels.height * s}};
    view.screen_transform = transform;
    placement.visible = intersection(placement.screen_rect, canvas);
    view.visible_rect_valid = !placement.visible.empty();
    view.visible_rect = placement.visible;
    return placement;
}

// This repaint's pointer and keys to the frames' scripts and the view.
// Input goes against the previous repaint's frames: they are what the
// developer saw under the pointer.
CanvasInputResult dispatch_input(const Repaint& repaint, const CanvasArea& area, const ScreenPlacement& placement,
                                 bool inspect_mode, float ppp) {
    GameScreenState& screen = repaint.screen;
    // Text gestures measure edit boxes as the painter lays them out;
    // measuring needs no glyph texture.
    GameScreenDelegate measure(repaint, TextureHandle{}, ppp);
    const DrivenWorld driven{repaint.context.world, *repaint.context.live};
    WorldInputSink sink(driven, &measure);
    const ImGuiIO& io = ImGui::GetIO();
    PointerInput pointer = read_pointer_input(io, area.hovered, area.clicked);
    pointer.keyboard = read_keyboard_input(io, screen.input.keys_focused, KeyArrayModifierSides(io));
    const CanvasGeometry geometry{placement.canvas, placement.screen_rect, placement.transform, placement.ui.height};
    return dispatch_canvas_input(screen.input, repaint.view, driven.live.frames(), inspect_mode, pointer, geometry,
                                 sink);
}

// The visible frames laid out. OnSizeChanged scripts may move frames again;
// their changes show in this repaint, and the scripts run once per repaint
// at most.
// None when nothing the layout reads moved since the view's last layout,
// which then stands for this repaint's.
std::optional<LayoutResult> lay_out_screen(const Repaint& repaint, UiSize ui) {
    lua::World* world = repaint.context.world;
    LiveWorld& live = *repaint.context.live;
    GameScreenState& screen = repaint.screen;
    TextMeasurer* measurer = &screen.measurer;
    const std::optional<LaidOutFrom> now = laid_out_from(world, live.frames(), *measurer, ui.width, ui.height);
    if (now && screen.laid_out_from == now) {
        if (screen.layouts_kept + 1 < kKeptLayoutsBetweenSyncs) {
            ++screen.layouts_kept;
            return std::nullopt;
        }
        // Now and then the frames are walked anyway, for a write the counts
        // miss; the layout stands when the walk read nothing new.
        lua::sync_visible_records(*world, live.frames());
        if (laid_out_from(world, live.frames(), *measurer, ui.width, ui.height) == now) {
            screen.layouts_kept = 0;
            return std::nullopt;
        }
    }
    LayoutResult layout = layout_visible_frames(world, live.frames(), measurer, ui.width, ui.height,
                                                std::move(screen.spare_layout));
    if (world != nullptr && lua::fire_size_changed_scripts(*world, live.frames(), layout) > 0) {
        live.pump();
        layout = layout_visible_frames(world, live.frames(), measurer, ui.width, ui.height, std::move(layout));
    }
    // Taken after the sync, whose own marks (a message frame's new lines)
    // the next repaint would otherwise see as news.
    screen.laid_out_from = laid_out_from(world, live.frames(), *measurer, ui.width, ui.height);
    screen.layouts_kept = 0;
    return layout;
}

// The canvas and the monitor, the frames on it with the overlays, and the
// monitor's outline over everything.
void paint_screen(const Repaint& repaint, bool show_anchors, ImDrawList& list, const LayoutResult& layout,
                  const ScreenPlacement& placement, float ppp, bool layout_kept) {
    // The label reads the display again: input may have changed it.
    lua::World* world = repaint.context.world;
    draw_decoration(repaint.screen, list, placement, world ? world->get_display_metrics() : DisplaySettings{});
    // Painting borrows the store, so that nothing that paints reaches it
    // but through the loan.
    const FrameStoreLoan loan(repaint.context.live->frames());
    PaintedDrawList painted = paint_draw_list(repaint, list, loan.store(), layout, placement, ppp, layout_kept);
    if (!painted.kept && painted.order != repaint.view.paint_order) {
        repaint.view.paint_order = std::move(painted.order);
        ++repaint.view.shown_generation;
    }
    repaint.view.edge_fades_present = painted.edge_fades_present;
    draw_overlays(repaint, show_anchors, list, loan.store(), layout, placement);
    list.PushClipRect(im(placement.canvas.min), im(placement.canvas.max), true);
    list.AddRect(im(placement.screen_rect.min), im(placement.screen_rect.max), kScreenOutline.packed(), 0.0f, 0, 1.0f);
    list.PopClipRect();
}

}  // namespace repaint
}  // namespace

FrameStoreLoan::FrameStoreLoan(FrameLayoutDag& home) : home_(home), store_(std::move(home)) {
    home_ = FrameLayoutDag();
}

FrameStoreLoan::~FrameStoreLoan() { home_ = std::move(store_); }

UiSize ui_size_of(const DisplaySettings& display) {
    const float scale = display.ui_scale >= 0.01f ? display.ui_scale : 0.01f;
    const DisplayPixels pixels = display_pixels(display.physical_width, display.physical_height);
    const float height = 768.0f / scale;
    return {height * pixels.width / pixels.height, height};
}

std::optional<LaidOutFrom> laid_out_from(lua::World* world, const FrameLayoutDag& store, const TextMeasurer& measurer,
                                         float ui_width, float ui_height) {
    if (world == nullptr) return std::nullopt;
    const std::optional<lua::FramePictureStamp> frames = lua::frame_picture_stamp(*world);
    const std::optional<std::uint64_t> revision = measurer.answers_revision();
    if (!frames || !revision) return std::nullopt;
    return LaidOutFrom{world, *frames, store.lineage(), store.change_serial(), store.size(), ui_width, ui_height,
                       *revision};
}

std::vector<std::string> visible_layout_set(const FrameLayoutDag& store, const std::vector<std::string>& shown_ids) {
    return effectively_shown_frames(store, shown_ids);
}

LayoutResult layout_visible_frames(lua::World* world, FrameLayoutDag& store, TextMeasurer* measurer, float ui_width,
                                   float ui_height, LayoutResult recycled) {
    std::vector<std::uint32_t> shown_ids;
    if (world != nullptr) shown_ids = lua::sync_visible_records(*world, store);
    // By record number: tens of thousands of names copied into a set every
    // drawn frame would cost more than the layout they feed.
    return layout_frames(store, ui_width, ui_height, measurer, effectively_shown_records(store, shown_ids),
                         std::move(recycled));
}

std::vector<Vec2> circle_points(Vec2 centre, float radius, int first, int last) {
    std::vector<Vec2> points;
    if (last < first) return points;
    points.reserve(static_cast<std::size_t>(last - first) + 1);
    for (int i = first; i <= last; ++i) {
        const double angle = static_cast<double>(i) / repaint::kCircleSteps * 2.0 * std::numbers::pi;
        points.push_back({centre.x + radius * static_cast<float>(std::cos(angle)),
                          centre.y + radius * static_cast<float>(std::sin(angle))});
    }
    return points;
}

void GameTextPainter::add_text(const TextGalley& galley, Vec2 position, std::optional<Rgba> override_color, float angle,
                               std::optional<Rect> clip) {
    if (atlas_texture_.id == 0) return;
    const Painter painter = clip ? painter_.with_clip_rect(repaint::paint_rect_of(*clip)) : painter_;
    Mesh mesh;
    mesh.texture = atlas_texture_;
    for (const GlyphQuad& quad : atlas_.quads(galley, position, override_color, angle, pixels_per_point_)) {
        const Rgba8 color = repaint::rgba8_of(quad.color);
        add_quad(mesh,
                 {repaint::paint_point_of(quad.corners[0]), repaint::paint_point_of(quad.corners[1]),
                  repaint::paint_point_of(quad.corners[2]), repaint::paint_point_of(quad.corners[3])},
                 {PaintPoint{quad.uv.min.x, quad.uv.min.y}, PaintPoint{quad.uv.max.x, quad.uv.min.y},
                  PaintPoint{quad.uv.min.x, quad.uv.max.y}, PaintPoint{quad.uv.max.x, quad.uv.max.y}},
                 {color, color, color, color});
    }
    painter.add_mesh(std::move(mesh));
}

Result<void, std::string> GameTextPainter::add_image(std::string_view texture, Rect rect, Rect uv, Rgba tint) {
    if (textures_ == nullptr) return unexpected(std::string("no texture can be shown here"));
    const LoadedTexture loaded = SKV_TRY(textures_->load_texture(log_, texture));
    Mesh mesh;
    mesh.texture = loaded.handle;
    add_rect_with_uv(mesh, repaint::paint_rect_of(rect),
                     {PaintPoint{uv.min.x, uv.min.y}, PaintPoint{uv.max.x, uv.min.y}, PaintPoint{uv.min.x, uv.max.y},
                      PaintPoint{uv.max.x, uv.max.y}},
                     repaint::rgba8_of(tint));
    painter_.add_mesh(std::move(mesh));
    return {};
}

void GameTextPainter::add_line(Vec2 from, Vec2 to, float width, Rgba color) {
    painter_.line_segment(repaint::paint_point_of(from), repaint::paint_point_of(to), width, repaint::rgba8_of(color));
}

std::optional<std::string> draw_frames(PanelContext& context, CanvasState& view, GameScreenState& screen,
                                       ScreenToggles toggles) {
    DevLog paint_log;
    const repaint::Repaint repaint{context, view, screen, paint_log};
    ImDrawList& list = *ImGui::GetWindowDrawList();
    const DisplaySettings display = context.world ? context.world->get_display_metrics() : DisplaySettings{};
    const float ppp = repaint::pixels_per_point();
    const repaint::CanvasArea area = repaint::allocate_canvas(list);
    follow_canvas_size(view, {area.canvas.width(), area.canvas.height()},
                       display_pixels(display.physical_width, display.physical_height), ppp, ImGui::GetTime());
    view.visible_rect_valid = false;

    // While a load runs the frames are half made: the card stands for them
    // and no input reaches them.
    if (const std::optional<LoadingStageLabel> label = repaint::loading_label(context.model)) {
        repaint::draw_loading_card(screen, list, area.canvas, *label);
        return std::nullopt;
    }

    const double clock = ImGui::GetTime();
    const repaint::ScreenPlacement placement = repaint::place_screen(view, area.canvas, display, ppp, clock);
    const CanvasInputResult input = repaint::dispatch_input(repaint, area, placement, toggles.inspect_mode, ppp);
    // The toolkit moves the window focus to a clicked window only at the
    // end of the frame, and a script may focus an edit box while another
    // window has it: either way the canvas's window takes it now, or the
    // claim would find another window focused and refuse.
    if (input.focus_canvas) ImGui::SetWindowFocus();
    screen.input.keys_focused = claim_canvas_keys(screen.input.keys_focused || input.focus_canvas, area.id);
    if (view.save_deadline) repaint::ask_repaint_after(screen, *view.save_deadline - clock);

    if (std::optional<LayoutResult> layout = repaint::lay_out_screen(repaint, placement.ui)) {
        repaint::paint_screen(repaint, toggles.show_anchors, list, *layout, placement, ppp, false);
        if (layout->rects != view.last_layout.rects) ++view.shown_generation;
        std::swap(view.last_layout, *layout);
        screen.spare_layout = std::move(*layout);
    } else {
        repaint::paint_screen(repaint, toggles.show_anchors, list, view.last_layout, placement, ppp, true);
    }
    for (DevLogEntry& entry : paint_log.entries) context.intents.log(std::move(entry.category), std::move(entry.text));

    if (screen.input.pan_button != PanButton::None) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeAll);
    } else if (area.hovered && !toggles.inspect_mode && !screen.input.hover_top) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    }
    return input.inspect_pick;
}

void game_screen(PanelContext& context, CanvasState& view, GameScreenState& screen) {
    ScreenToggles toggles{context.window.frame_picker, context.model.prefs.show_setpoint_anchors};
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));
    repaint::draw_toolbar_strip(context, view, screen, toggles);
    const std::optional<std::string> picked = draw_frames(context, view, screen, toggles);
    ImGui::PopStyleVar();
    if (picked) context.intents.select_frame(*picked);
    // The view reaches the settings only once it was saved.
    if (view.saved_view && view.saved_view != context.model.prefs.canvas_view) {
        context.intents.edit_prefs([saved = view.saved_view](UserPrefs& prefs) { prefs.canvas_view = saved; });
    }
}

GameScreenPanel::GameScreenPanel(const std::optional<CanvasView>& stored_view,
                                 std::optional<lua::RwStore<FontStore>> fonts)
    : view_(new_canvas_state(stored_view)) {
    look_.place = PanelPlace::Center;
    if (fonts) screen_ = std::make_unique<GameScreenState>(std::move(*fonts));
}

GameScreenPanel::~GameScreenPanel() = default;

void GameScreenPanel::draw(PanelContext& context) {
    // In Code the centre shows only the code view.
    if (screen_ && context.model.prefs.center_view != CenterView::Code) game_screen(context, view_, *screen_);
}

void GameScreenPanel::on_event(const AppEvent& event, const App& model) {
    if (std::holds_alternative<DisplayFollowed>(event)) view_.fitted = false;
    if (const auto* refit = std::get_if<DisplayRefit>(&event)) {
        const DisplaySettings& display = model.prefs.display;
        fit_command(view_, display_pixels(display.physical_width, display.physical_height), refit->ppp);
    }
}

const LayoutResult* shown_layout_of(const PanelRegistry& panels) {
    const GameScreenPanel* screen = panels.find<GameScreenPanel>();
    return screen != nullptr ? &screen->view().last_layout : nullptr;
}

std::unique_ptr<Panel> make_game_screen_panel(App& app) {
    std::optional<lua::RwStore<FontStore>> fonts;
    if (app.world) fonts = app.world->stores().font_cache;
    return std::make_unique<GameScreenPanel>(app.prefs.canvas_view, std::move(fonts));
}

std::string inspect_tag_text(std::string_view name, std::string_view details, float max_width,
                             const LineWidth& width_of) {
    std::string whole = std::string(name) + std::string(details);
    if (width_of(whole) <= max_width) return whole;
    const float name_room = max_width - width_of(details);
    if (name_room >= width_of("\u2026")) return elide_text_to_width(name, name_room, width_of) + std::string(details);
    return elide_text_to_width(whole, max_width, width_of);
}

Vec2 inspect_tag_position(Vec2 from, Vec2 size, const Rect& area) {
    constexpr float kOffset = 14.0f;
    constexpr float kMargin = 4.0f;
    const auto place = [&](float at, float extent, float low, float high) {
        float placed = at + kOffset;
        if (placed + extent + kMargin > high) placed = at - kOffset - extent;
        // Too long for the area either way: its start stays in sight.
        placed = std::min(placed, high - kMargin - extent);
        return std::max(placed, low + kMargin);
    };
    return {place(from.x, size.x, area.min.x, area.max.x), place(from.y, size.y, area.min.y, area.max.y)};
}

}  // namespace skv
