/*
 * Draws the centre panel: a toolbar strip, then a canvas where the addon frames are laid out,
 * painted and given input. One repaint keeps a fixed order: the canvas item is placed, pan and
 * zoom become a transform, input is dispatched, the frames are laid out, and decoration, frames
 * and overlays are painted back to front. CanvasState carries the paint order, the visible
 * rectangle and the last layout out of the repaint, while GameScreenState holds the text, glyph
 * atlas and input state. While an install mounts or a load runs, a card takes the place of
 * everything after the canvas item.
 */
#include "canvas/game_screen.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <string_view>
#include <unordered_map>

#include "canvas/canvas_toolbar.h"
#include "canvas/stand_in.h"
#include "skv/addon_loader/load_stage_label.h"
#include "skv/app/canvas/canvas_tooltip.h"
#include "skv/app/canvas/canvas_view.h"
#include "skv/app/canvas/edge_fade.h"
#include "skv/app/canvas/region_paint.h"
#include "skv/app/canvas/texture_library.h"
#include "skv/app/loading/loading.h"
#include "skv/app/model/app.h"
#include "skv/app/panel/panel.h"
#include "skv/app/theme/theme.h"
#include "skv/app/theme/themed_widgets.h"
#include "skv/frame_engine/draw_list.h"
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
constexpr Rgba kLabelBright = rgb(0xA39B8D);
constexpr Rgba kLabelDim = rgb(0x6E675D);
constexpr Rgba kScreenFill = rgb(0x0E0D0B);
constexpr Rgba kScreenDots = rgb(0x1F1D19);
constexpr Rgba kRing = rgb(0x1C1A17);
constexpr Rgba kScreenOutline = rgb(0x3A362F);
constexpr Rgba kAccent = rgb(0xE8743B);
constexpr Rgba kCardFill = rgb(0x1B1A17);
constexpr Rgba kCardStroke = rgb(0x2A2723);
constexpr Rgba kCardTitle = rgb(0xECE6DA);
constexpr Rgba kAnchorArrow = rgb(0x38BDF8);
constexpr Rgba kAnchorDot = rgb(0xFACC15);
constexpr Rgba kInspectLabel = rgb(0xF08A55);
constexpr Rgba kInspectLabelFill = rgb(0x151412);
constexpr Rgba kToolbarFill = rgb(0x151412);
constexpr Rgba kToolbarRule = rgb(0x2A2723);

// Lower bound for both sides of the canvas, so that the invisible button has a size even in a
// collapsed panel; ImGui asserts on a zero size there.
constexpr float kMinCanvasSide = 64.0f;
constexpr float kToolbarMarginX = 10.0f;
constexpr float kToolbarMarginY = 5.0f;
constexpr float kCanvasGridSpacing = 20.0f;
// The screen's own grid is 20 UI units wide, however far it is zoomed.
constexpr float kScreenGridUnits = 20.0f;
// One full turn in steps, 3.75 degrees each. circle_points counts its first and last arguments in
// these steps.
constexpr int kCircleSteps = 96;

PaintRect paint_rect_of(const Rect& rect) { return {rect.min.x, rect.min.y, rect.max.x, rect.max.y}; }
Rect rect_of(const PaintRect& rect) { return {{rect.min_x, rect.min_y}, {rect.max_x, rect.max_y}}; }
PaintPoint paint_point_of(Vec2 p) { return {p.x, p.y}; }
Rgba8 rgba8_of(Rgba c) { return {c.r, c.g, c.b, c.a}; }
ImVec2 im(Vec2 p) { return {p.x, p.y}; }

// Rectangles that do not meet give a reversed result, not a zero one: x from 0 to 10 against 20 to
// 30 gives min 20 and max 10. draw_frames therefore asks empty() before it relies on the result.
Rect intersection(const Rect& a, const Rect& b) {
    return {{std::max(a.min.x, b.min.x), std::max(a.min.y, b.min.y)},
            {std::min(a.max.x, b.max.x), std::min(a.max.y, b.max.y)}};
}

float pixels_per_point() {
    const float ppp = ImGui::GetIO().DisplayFramebufferScale.x;
    // Tested before the clamp, because std::max would hand a NaN through. The 0.01 floor below
    // keeps divisions by this value finite, such as view.zoom / ppp in draw_frames.
    if (!std::isfinite(ppp)) return 1.0f;
    return std::max(ppp, 0.01f);
}

// Keeps the soonest of the requests made so far: 0.5 followed by 2.0 stays 0.5. A deadline already
// past comes in negative and counts as 0, a repaint at once.
void ask_repaint_after(GameScreenState& screen, double seconds) {
    const double wait = std::max(seconds, 0.0);
    screen.repaint_after = screen.repaint_after ? std::min(*screen.repaint_after, wait) : wait;
}

// Font strings, edit-box text and the stand-ins of the standard frames, as
// the region painter hands them on.
class GameScreenDelegate final : public RegionDelegate {
public:
    // The atlas handle and pixel density are copied, while the app and screen are held by
    // reference and must outlive the delegate. Whether an install is mounting is read once here,
    // so the text services keep that answer for the delegate's lifetime.
    GameScreenDelegate(App& app, GameScreenState& screen, TextureHandle atlas_texture, float ppp)
        : app_(app),
          screen_(screen),
          services_(game_text_services(app, app.install.mount_job.has_value())),
          atlas_texture_(atlas_texture),
          ppp_(ppp) {}

    void paint_font_string(const Painter& painter, const FontStringPaint& text) override {
        GameTextPainter target = text_painter(painter);
        // The skv:: qualifier is needed: inside the class the plain name finds this member, which
        // hides the free function. The same holds for the other forwarding methods.
        skv::paint_font_string(screen_.text, services_, target, text.text, *text.style, text.color, text.alpha,
                               rect_of(text.box), text.bounded_width, text.bounded_height, text.scale, text.rotation);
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
        skv::paint_stand_in_frame(screen_.text, services_, target, record.name, rect_of(rect), scale,
                                  app_.prefs.show_stand_ins, app_.messages.chat_lines);
    }

private:
    // Wraps the painter of the current call, so the target must not be kept beyond it. The texture
    // library may be null and is passed on as it is; add_image then answers with an error.
    GameTextPainter text_painter(const Painter& painter) {
        return GameTextPainter(painter, screen_.glyph_atlas, atlas_texture_, app_.textures.get(), app_.dev_log, ppp_);
    }

    App& app_;
    GameScreenState& screen_;
    GameTextServices services_;
    TextureHandle atlas_texture_;
    float ppp_;
};

// The card that stands for the screen while the install mounts or a load runs.
void draw_loading_card(GameScreenState& screen, ImDrawList& list, const Rect& canvas, const LoadingStageLabel& label) {
    list.AddRectFilled(im(canvas.min), im(canvas.max), kCanvasFill.packed());
    paint_dot_grid(&list, canvas, canvas.min, kCanvasGridSpacing, kCanvasDots);

    // 32 less than the canvas, held between 120 and 380: a canvas 200 wide gives 168, one 1000
    // wide gives 380. The lower bound wins last, so on a canvas under 120 the card is wider than
    // the canvas.
    const float width = std::max(std::min(canvas.width() - 32.0f, 380.0f), 120.0f);
    const Vec2 centre{(canvas.min.x + canvas.max.x) / 2.0f, (canvas.min.y + canvas.max.y) / 2.0f};
    const Rect card{{centre.x - width / 2.0f, centre.y - 46.0f}, {centre.x + width / 2.0f, centre.y + 46.0f}};
    list.AddRectFilled(im(card.min), im(card.max), kCardFill.packed(), 5.0f);
    list.AddRect(im(card.min), im(card.max), kCardStroke.packed(), 5.0f, 0, 1.0f);

    // Long titles are cut at the card's 14 margin. The cut with the canvas matters when the card
    // is the wider of the two.
    const Rect inner =
        intersection({{card.min.x + 14.0f, card.min.y + 14.0f}, {card.max.x - 14.0f, card.max.y - 14.0f}}, canvas);
    list.PushClipRect(im(inner.min), im(inner.max), true);
    paint_text_job(&list, {card.min.x + 14.0f, card.min.y + 14.0f},
                   TextJob{{{label.title, {FontFamily::SairaSemibold, 15.0f}, kCardTitle}}});
    paint_text_job(&list, {card.min.x + 14.0f, card.min.y + 38.0f},
                   TextJob{{{label.detail, {FontFamily::Proportional, 11.5f}, kLabelDim}}});
    // The bar stops 58 short of the card's right edge, which leaves 44 for the percentage inside
    // the 14 margin. A card 380 wide gets a bar 308 wide and 8 high.
    const Rect bar{{card.min.x + 14.0f, card.max.y - 22.0f}, {card.max.x - 58.0f, card.max.y - 14.0f}};
    list.AddRectFilled(im(bar.min), im(bar.max), kCardStroke.packed(), 4.0f);
    if (label.fraction) {
        // std::clamp would let a NaN through to the bar's width and the text, so a fraction that
        // is not finite counts as 0.
        const float f = std::isfinite(*label.fraction) ? std::clamp(*label.fraction, 0.0f, 1.0f) : 0.0f;
        if (f > 0.0f) {
            list.AddRectFilled(im(bar.min), {bar.min.x + bar.width() * f, bar.max.y}, kAccent.packed(), 4.0f);
        }
        const TextJob percent{{{fmt::format("{:.0f}%", f * 100.0f), {FontFamily::Proportional, 11.0f}, kLabelBright}}};
        const Vec2 size = text_job_size(percent);
        paint_text_job(&list, {card.max.x - 14.0f - size.x, (bar.min.y + bar.max.y) / 2.0f - size.y / 2.0f}, percent);
    } else {
        // Without a fraction, a quarter-long segment swings along the bar. The sine is mapped to
        // 0..1 and multiplied by the free length, so on a bar of 308 the segment is 77 long and
        // its left edge moves over 231. One swing there and back takes about 3.1 seconds.
        const float segment = bar.width() / 4.0f;
        const float sweep = static_cast<float>(std::sin(2.0 * ImGui::GetTime()) * 0.5 + 0.5);
        const float left = bar.min.x + (bar.width() - segment) * sweep;
        list.AddRectFilled({left, bar.min.y}, {left + segment, bar.max.y}, kAccent.packed(), 4.0f);
        // The segment's place depends on the clock, so the next repaint is wanted at once. A bar
        // with a known fraction asks for none.
        ask_repaint_after(screen, 0.0);
    }
    list.PopClipRect();
}

// The canvas and the monitor on it, before the frames.
void draw_decoration(ImDrawList& list, const Rect& canvas, const Rect& screen_rect, const Rect& visible,
                     const CanvasTransform& transform, const DisplaySettings& display, UiSize ui) {
    list.PushClipRect(im(canvas.min), im(canvas.max), true);
    list.AddRectFilled(im(canvas.min), im(canvas.max), kCanvasFill.packed());
    paint_dot_grid(&list, canvas, canvas.min, kCanvasGridSpacing, kCanvasDots);

    const FontId mono{FontFamily::Monospace, 10.5f};
    const TextJob label{{
        {fmt::format("{}\u00D7{}", display.physical_width, display.physical_height), mono, kLabelBright},
        {fmt::format("UI scale {:.2f}", display.ui_scale), mono, kLabelDim, 0.0f, 8.0f},
        {fmt::format("UIParent {:.0f}\u00D7{:.0f}", ui.width, ui.height), mono, kLabelDim, 0.0f, 8.0f},
    }};
    // The label sits 20 above the screen's top edge and moves with the pan. The canvas clip cuts
    // it once that place leaves the canvas.
    paint_text_job(&list, {transform.origin_x, transform.origin_y - 20.0f}, label);

    // The drop shadow: the toolkit's own blur is a stack of widening
    // translucent outlines.
    constexpr int kShadowSteps = 12;
    constexpr float kShadowBlur = 60.0f;
    const Rect shadow{{screen_rect.min.x, screen_rect.min.y + 20.0f}, {screen_rect.max.x, screen_rect.max.y + 20.0f}};
    // Goes from the widest layer to the narrowest: the outset falls from 30 to 2.5 and doubles as
    // the corner radius. Each layer has alpha 11, from the integer division 140 / 12, so the
    // shadow darkens towards the screen, where more layers overlap.
    for (int i = kShadowSteps; i >= 1; --i) {
        const float grow = kShadowBlur / 2.0f * static_cast<float>(i) / kShadowSteps;
        const auto alpha = static_cast<std::uint8_t>(140 / kShadowSteps);
        list.AddRectFilled({shadow.min.x - grow, shadow.min.y - grow}, {shadow.max.x + grow, shadow.max.y + grow},
                           rgb(0x000000, alpha).packed(), grow);
    }
    // The full-strength core, as large as the screen but 20 lower. The screen fill drawn next
    // covers it except for the strip below the bottom edge, so the order of these two fills
    // matters.
    list.AddRectFilled(im(shadow.min), im(shadow.max), rgb(0x000000, 140).packed());
    list.AddRectFilled(im(screen_rect.min), im(screen_rect.max), kScreenFill.packed());
    list.PopClipRect();

    if (visible.empty()) return;
    list.PushClipRect(im(visible.min), im(visible.max), true);
    // transform.zoom is points per UI unit, so the spacing grows with the zoom: at 0.5 the dots
    // are 10 points apart.
    paint_dot_grid(&list, screen_rect, screen_rect.min, kScreenGridUnits * transform.zoom, kScreenDots);
    const Vec2 centre{transform.origin_x + ui.width * 0.5f * transform.zoom,
                      transform.origin_y + ui.height * 0.5f * transform.zoom};
    list.AddCircle(im(centre), 0.35f * screen_rect.height(), kRing.packed(), kCircleSteps, 1.0f);
    // Steps 0 to kCircleSteps include both ends, so the path returns to its first point and the
    // dashes close the ring.
    const std::vector<Vec2> ring = circle_points(centre, 0.23f * screen_rect.height(), 0, kCircleSteps);
    for (const auto& [from, to] : dashed_path(ring, 4.0f, 4.0f)) list.AddLine(im(from), im(to), kRing.packed(), 1.0f);
    list.PopClipRect();
}

// Draws the anchor arrows and the inspect outline over the painted frames. It reads
// app.canvas.paint_order, so draw_frames must store the new order first. The store comes as an
// argument because app.frames is on loan at this time.
void draw_overlays(App& app, ImDrawList& list, const FrameLayoutDag& store, const LayoutResult& layout,
                   const CanvasTransform& t, const Rect& visible, std::optional<Vec2> pointer) {
    if (visible.empty()) return;
    list.PushClipRect(im(visible.min), im(visible.max), true);
    // Layout rectangles are in UI units from the screen's top left with y downwards, so an offset
    // and one zoom are enough.
    const auto to_screen = [&](float x, float y) { return ImVec2(t.origin_x + x * t.zoom, t.origin_y + y * t.zoom); };
    if (app.prefs.show_setpoint_anchors) {
        for (const std::string& name : app.canvas.paint_order) {
            const FrameRecord* record = store.find(name);
            const auto rect = layout.rects.find(name);
            // Regions get no arrow, nor do frames without anchors. Names that the store or the
            // layout does not hold are passed over, as there is nothing to draw from.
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
                    // Each stroke of the arrowhead points back along the line, turned 36 degrees
                    // to one side, and is a quarter of the line long: a line of 100 gets strokes
                    // of 25. A zero-length line has no direction and gets just the dot.
                    const float a = angle + std::numbers::pi_v<float> + side * std::numbers::pi_v<float> / 5.0f;
                    list.AddLine(to, {to.x + std::cos(a) * length / 4.0f, to.y + std::sin(a) * length / 4.0f},
                                 kAnchorArrow.packed(), 1.0f);
                }
            }
            list.AddCircleFilled(to, 2.5f, kAnchorDot.packed());
        }
    }
    const std::optional<std::string>& hovered = app.game_screen->input.inspect_hover;
    if (hovered) {
        if (const auto rect = layout.rects.find(*hovered); rect != layout.rects.end()) {
            const LayoutRect& r = rect->second;
            const ImVec2 min = to_screen(r.left, r.top);
            const ImVec2 max = to_screen(r.left + r.width, r.top + r.height);
            list.AddRect(min, max, kAccent.packed(), 0.0f, 0, 2.0f);
            if (const FrameRecord* record = store.find(*hovered)) {
                // Strata and level are taken from the owning frame, while the name, type and size
                // in the tag are those of the picked record itself.
                const FrameRecord& owner = owning_frame(store, *record);
                // Dividing by the frame's scale turns the laid-out size into the frame's own
                // units: a width of 200 at scale 0.5 reads as 400. A scale of 0 is taken as 1 to
                // avoid the division by zero.
                const float scale = r.scale != 0.0f ? r.scale : 1.0f;
                const TextJob label{{{fmt::format("{} ({}) \u00B7 {} {} \u00B7 {:.0f}\u00D7{:.0f}", record->name,
                                                  frame_type_name(record->frame_type), frame_strata_name(owner.strata),
                                                  owner.level, r.width / scale, r.height / scale),
                                      {FontFamily::Monospace, 11.5f},
                                      kInspectLabel}}};
                // The outline stays on the last frame picked while the pointer
                // is off the screen; the tag stays with it there.
                const bool pointer_on_screen = pointer && pointer->x >= visible.min.x &&
                                               pointer->x <= visible.max.x && pointer->y >= visible.min.y &&
                                               pointer->y <= visible.max.y;
                const Vec2 at = pointer_on_screen ? Vec2{pointer->x + 14.0f, pointer->y + 14.0f}
                                                  : Vec2{min.x + 14.0f, min.y + 14.0f};
                const Vec2 size = text_job_size(label);
                // The screen's clip ends before the tag is drawn, so that a tag near the edge may
                // run out over the canvas. This path has then popped its clip and must return, or
                // the pop at the end would take one that belongs to the caller.
                list.PopClipRect();
                list.AddRectFilled({at.x - 4.0f, at.y - 4.0f}, {at.x + size.x + 4.0f, at.y + size.y + 4.0f},
                                   kInspectLabelFill.packed(), 3.0f);
                list.AddRect({at.x - 4.0f, at.y - 4.0f}, {at.x + size.x + 4.0f, at.y + size.y + 4.0f},
                             kScreenOutline.packed(), 3.0f, 0, 1.0f);
                paint_text_job(&list, at, label);
                return;
            }
        }
    }
    list.PopClipRect();
}

struct PaintedDrawList {
    // The names in paint order.
    std::vector<std::string> order;
    // Whether at least one entry fades at an edge, reported even when nothing could be painted.
    bool edge_fades_present = false;
};

// The draw list on the screen painter, then the game tooltip over it.
PaintedDrawList paint_draw_list(App& app, GameScreenState& screen, ImDrawList& list, const FrameLayoutDag& store,
                                const LayoutResult& layout, const CanvasTransform& transform, const Rect& screen_rect,
                                const Rect& visible, float ppp) {
    // The entries come from the names with a laid-out rectangle, so a frame left out of the layout
    // is left out of the painting too.
    std::set<std::string, std::less<>> names;
    for (const auto& [name, rect] : layout.rects) names.insert(name);
    const std::vector<const FrameRecord*> entries = build_draw_list(store, names);
    PaintedDrawList painted;
    painted.order.reserve(entries.size());
    // The order is filled before the early return below, so the canvas state gets a current one
    // even while the screen is out of view or the textures are not there.
    for (const FrameRecord* entry : entries) painted.order.push_back(entry->name);
    if (visible.empty() || !app.textures || screen.premultiplied_blend == nullptr) {
        // Nothing is painted; whether the entries would fade is still known.
        painted.edge_fades_present = std::any_of(entries.begin(), entries.end(), [&](const FrameRecord* entry) {
            return !region_edge_fades(store, layout.rects, transform, entry->name).empty();
        });
        return painted;
    }

    // Holds the rectangles moved by running animations, if there are such. rects refers into this
    // local or into layout, so both must live until painting ends. The overlays are drawn from
    // layout itself and do not follow the animations.
    const std::optional<SolvedRects> moved = apply_anim_transforms(store, layout);
    const SolvedRects& rects = moved ? *moved : layout.rects;
    // The delegate needs the texture handle before the first glyph is painted, hence this sync
    // ahead of the one at the end.
    const TextureHandle atlas = screen.sync_glyph_atlas ? screen.sync_glyph_atlas(screen.glyph_atlas) : TextureHandle{};
    // This local keeps the catalog alive while the context holds a bare pointer to it. Without a
    // world that pointer is null.
    const lua::SharedGameCatalog catalog = app.world ? app.world->clone_game_catalog() : nullptr;
    GameScreenDelegate delegate(app, screen, atlas, ppp);
    RegionPaintContext context{
        .textures = *app.textures,
        .log = app.dev_log,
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
        .request_repaint_after = [&screen](double seconds) { ask_repaint_after(screen, seconds); },
    };
    {
        ImGuiPaintTarget target(list, screen.premultiplied_blend);
        const Painter painter(target, paint_rect_of(visible));
        for (const RegionPaintStep& step : region_paint_steps(store, entries)) {
            if (paint_region(context, painter, *step.record, step.part)) painted.edge_fades_present = true;
        }
        // Comes after the loop so that it lies over the frames. It is given the whole screen
        // rectangle, while the painter still clips to the visible part.
        draw_tooltip(app, context, painter, paint_rect_of(screen_rect));
    }
    // Glyphs rendered while painting reach the atlas texture before the
    // frame is drawn.
    if (screen.sync_glyph_atlas) screen.sync_glyph_atlas(screen.glyph_atlas);
    return painted;
}

// The strip above the canvas that holds the toolbar, and the rule under it.
void draw_toolbar_strip(App& app, GameScreenState& screen) {
    CanvasToolbarState toolbar{app.canvas, screen.input, app.frame_picker, screen.ui_scale_edit, app.companion.recorded_display};
    // The cell padding makes the margins round the toolbar; PadOuterX is what applies it at the
    // table's outer left and right edges too. The strip takes its height from the controls in its
    // one row.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(kToolbarMarginX, kToolbarMarginY));
    if (ImGui::BeginTable("##game_screen_toolbar", 1, ImGuiTableFlags_PadOuterX)) {
        ImGui::TableNextRow();
        ImGui::TableSetBgColor(ImGuiTableBgTarget_RowBg0, kToolbarFill.packed());
        ImGui::TableNextColumn();
        draw_canvas_toolbar(app, toolbar);
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    const ImVec2 top_left = ImGui::GetCursorScreenPos();
    const float right = top_left.x + ImGui::GetContentRegionAvail().x;
    // Half a unit up, the line of width 1 fills the last row of the strip instead of straddling
    // its lower edge. This relies on game_screen having set the item spacing to zero, so that the
    // cursor stands directly under the table.
    ImGui::GetWindowDrawList()->AddLine({top_left.x, top_left.y - 0.5f}, {right, top_left.y - 0.5f},
                                        kToolbarRule.packed(), 1.0f);
}

}  // namespace repaint
}  // namespace

// Moves the store out and puts a fresh, empty one in its place, since a moved-from object is in no
// state to rely on. Until the loan ends, code that reaches the frames through the App finds none
// and has to use store() instead.
FrameStoreLoan::FrameStoreLoan(FrameLayoutDag& home) : home_(home), store_(std::move(home)) {
    home_ = FrameLayoutDag();
}

// Gives the store back by move. Whatever was written to the home in the meantime is overwritten.
FrameStoreLoan::~FrameStoreLoan() { home_ = std::move(store_); }

// The UI is 768 units high at scale 1, and its width follows the display's proportions. For pixels
// of 1920 by 1080, scale 1 gives about 1365 by 768 and scale 0.64 gives about 2133 by 1200.
UiSize ui_size_of(const DisplaySettings& display) {
    // Written so that a NaN fails the comparison and takes the 0.01 as well, which keeps the
    // division below finite.
    const float scale = display.ui_scale >= 0.01f ? display.ui_scale : 0.01f;
    const DisplayPixels pixels = display_pixels(display.physical_width, display.physical_height);
    const float height = 768.0f / scale;
    return {height * pixels.width / pixels.height, height};
}

// Returns, sorted and without duplicates, the stored frames that are shown together with their
// ancestors. Candidates are both the given ids and the store's own frames.
std::vector<std::string> visible_layout_set(const FrameLayoutDag& store, const std::vector<std::string>& shown_ids) {
    // The keys are views into the strings of shown_ids and the store, so neither may change during
    // the call.
    std::unordered_map<std::string_view, bool> memo;
    const auto effectively_shown = [&](std::string_view name) {
        std::vector<std::string_view> walked;
        bool answer = true;
        std::string_view current = name;
        for (int depth = 0;; ++depth) {
            // An ancestor answered earlier settles the rest of the walk, so siblings do not climb
            // the same chain again.
            if (const auto known = memo.find(current); known != memo.end()) {
                answer = known->second;
                break;
            }
            const FrameRecord* record = store.find(current);
            // A parent the store does not hold hides nothing.
            if (record == nullptr) break;
            walked.push_back(current);
            if (!record->shown) {
                answer = false;
                break;
            }
            // UIParent ends the walk, though its own shown flag has been tested by now. The depth
            // limit ends a chain of parents that loops; such a frame counts as shown if no hidden
            // one was met.
            if (record->name == "UIParent" || !record->parent || depth + 1 >= kMaxParentWalk) break;
            current = *record->parent;
        }
        // One answer fits each name on the path. With A the parent of B and B of C, and B hidden,
        // asking for C stores false for C and B; A was not reached and stays open.
        for (std::string_view walked_name : walked) memo.emplace(walked_name, answer);
        return answer;
    };

    std::vector<std::string> names;
    const auto consider = [&](const std::string& name) {
        if (store.find(name) != nullptr && effectively_shown(name)) names.push_back(name);
    };
    for (const std::string& id : shown_ids) consider(id);
    for (const auto& [name, record] : store.frames()) consider(name);
    // A name can come in through both loops. std::unique drops just neighbouring duplicates, so
    // the sort has to come first.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

LayoutResult layout_visible_frames(App& app, float ui_width, float ui_height) {
    std::vector<std::string> shown_ids;
    // Runs before the visible set is taken, so that the set is built from the store as the sync
    // leaves it. Without a world, the store's own frames are the sole candidates.
    if (app.world) shown_ids = lua::sync_visible_frames(*app.world, app.frames);
    const std::vector<std::string> names = visible_layout_set(app.frames, shown_ids);
    const std::set<std::string, std::less<>> set(names.begin(), names.end());
    // Without a game screen there is no text measurer, and the layout is given null.
    TextMeasurer* measurer = app.game_screen ? &app.game_screen->measurer : nullptr;
    return layout_frames(app.frames, ui_width, ui_height, measurer, set);
}

// Both ends are included: steps 0 to 24 give 25 points and a quarter turn. Step 0 lies to the
// right of the centre, and with y downwards the points run clockwise. A last step before the first
// gives no points.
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
    // Without an atlas texture the text is dropped before its glyph quads are asked for.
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

// Runs one repaint of the canvas and returns the name of a frame picked for inspection, if there
// was one. app.game_screen must be set, since it is dereferenced at once; game_screen tests it.
std::optional<std::string> draw_frames(App& app) {
    GameScreenState& screen = *app.game_screen;
    CanvasState& view = app.canvas;
    ImDrawList& list = *ImGui::GetWindowDrawList();

    DisplaySettings display = app.world ? app.world->get_display_metrics() : DisplaySettings{};
    const UiSize ui = ui_size_of(display);
    const DisplayPixels pixels = display_pixels(display.physical_width, display.physical_height);
    const float ppp = repaint::pixels_per_point();
    const ImVec2 available = ImGui::GetContentRegionAvail();
    const ImVec2 size{std::max(available.x, repaint::kMinCanvasSide), std::max(available.y, repaint::kMinCanvasSide)};
    // Taken before the button is submitted, because the button moves the cursor on.
    const ImVec2 top_left = ImGui::GetCursorScreenPos();
    const ImGuiID canvas_id = ImGui::GetID("##game_screen_canvas");
    ImGui::InvisibleButton("##game_screen_canvas", size,
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                               ImGuiButtonFlags_MouseButtonMiddle);
    // These two ask about the last item, so no other item may come between them and the button.
    const bool canvas_hovered = ImGui::IsItemHovered();
    const bool canvas_clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left);
    const Rect allocated{{top_left.x, top_left.y}, {top_left.x + size.x, top_left.y + size.y}};
    const ImVec2 clip_min = list.GetClipRectMin(), clip_max = list.GetClipRectMax();
    const Rect clipped = repaint::intersection(allocated, {{clip_min.x, clip_min.y}, {clip_max.x, clip_max.y}});
    // If the window's clip leaves nothing of the canvas, the whole allocated area is used, so the
    // canvas keeps a positive size for fitting and drawing.
    const Rect canvas = clipped.empty() ? allocated : clipped;
    view.canvas_size = {canvas.width(), canvas.height()};
    // Cleared ahead of the loading return, so that no reader takes the previous repaint's
    // rectangle for a current one while the card is up.
    view.visible_rect_valid = false;

    // While a load runs the frames are half made: the card stands for them
    // and no input reaches them.
    std::optional<std::string_view> mount_status;
    if (app.install.mount_job) mount_status = app.install.mount_status;
    std::optional<LoadProgress> progress;
    if (app.load && app.load->job) progress = load_progress(*app.load->job);
    if (const auto label = loading_stage_label(mount_status, progress ? &*progress : nullptr)) {
        repaint::draw_loading_card(screen, list, canvas, *label);
        return std::nullopt;
    }

    // Has to come before zoom and pan are read below, or the first repaint would use unfitted
    // values.
    if (!view.fitted) fit_view(view, view.canvas_size, pixels, ppp);
    const double clock = ImGui::GetTime();
    save_if_due(view, clock);
    // view.zoom counts framebuffer pixels per display pixel, and s counts ImGui points. At zoom 1
    // and a density of 2, s is 0.5 and a display 1920 wide covers 960 points.
    const float s = view.zoom / ppp;
    // The transform's zoom is points per UI unit. With 1080 pixels at s 0.5 and a UI 768 high it
    // is 540 / 768, about 0.70. The same factor serves x, because ui_size_of keeps the display's
    // proportions.
    const CanvasTransform transform{canvas.min.x + view.pan_x, canvas.min.y + view.pan_y,
                                    pixels.height * s / ui.height};
    const Rect screen_rect{{transform.origin_x, transform.origin_y},
                           {transform.origin_x + pixels.width * s, transform.origin_y + pixels.height * s}};
    view.screen_transform = transform;
    const Rect visible = repaint::intersection(screen_rect, canvas);
    view.visible_rect_valid = !visible.empty();
    view.visible_rect = visible;

    // Input goes against the previous repaint's frames: they are what the
    // developer saw under the pointer.
    CanvasInputResult input;
    {
        // Text gestures measure edit boxes as the painter lays them out;
        // measuring needs no glyph texture.
        repaint::GameScreenDelegate measure(app, screen, TextureHandle{}, ppp);
        AppInputSink sink(app, &measure);
        const ImGuiIO& io = ImGui::GetIO();
        PointerInput pointer = read_pointer_input(io, canvas_hovered, canvas_clicked);
        // The keyboard is read with the focus as the last repaint left it; the claim further down
        // settles it anew after dispatch.
        pointer.keyboard = read_keyboard_input(io, screen.input.keys_focused, KeyArrayModifierSides(io));
        const CanvasGeometry geometry{canvas, screen_rect, transform, ui.height};
        input = dispatch_canvas_input(screen.input, view, app.frames, app.frame_picker, pointer, geometry, sink);
    }
    // The toolkit moves the window focus to a clicked window only at the
    // end of the frame, and a script may focus an edit box while another
    // window has it: either way the canvas's window takes it now, or the
    // claim would find another window focused and refuse.
    if (input.focus_canvas) ImGui::SetWindowFocus();
    screen.input.keys_focused = claim_canvas_keys(screen.input.keys_focused || input.focus_canvas, canvas_id);
    // save_if_due acts only when a repaint runs, so one is asked for at the deadline. The same
    // clock value serves both calls.
    if (view.save_deadline) repaint::ask_repaint_after(screen, *view.save_deadline - clock);

    // OnSizeChanged scripts may move frames again; their changes show in
    // this repaint, and the scripts run once per repaint at most.
    LayoutResult layout = layout_visible_frames(app, ui.width, ui.height);
    if (app.world && lua::fire_size_changed_scripts(*app.world, app.frames, layout) > 0) {
        // The VM is pumped before the second layout, so that what it changes in the frames is laid
        // out in this repaint.
        pump_vm(app);
        layout = layout_visible_frames(app, ui.width, ui.height);
    }

    // The label reads the display again: input may have changed it.
    if (app.world) display = app.world->get_display_metrics();
    repaint::draw_decoration(list, canvas, screen_rect, visible, transform, display, ui);
    {
        // Painting borrows the store while the App goes to the painters.
        const FrameStoreLoan loan(app.frames);
        repaint::PaintedDrawList painted =
            repaint::paint_draw_list(app, screen, list, loan.store(), layout, transform, screen_rect, visible, ppp);
        // Stored before draw_overlays, which goes through view.paint_order for its arrows.
        view.paint_order = std::move(painted.order);
        view.edge_fades_present = painted.edge_fades_present;
        std::optional<Vec2> pointer;
        // ImGui marks an absent mouse with an invalid position. The pointer then stays empty, and
        // the inspect tag is placed at the frame's corner.
        if (ImGui::IsMousePosValid()) pointer = Vec2{ImGui::GetIO().MousePos.x, ImGui::GetIO().MousePos.y};
        repaint::draw_overlays(app, list, loan.store(), layout, transform, visible, pointer);
        list.PushClipRect(repaint::im(canvas.min), repaint::im(canvas.max), true);
        // The outline goes on after frames and overlays, so that content reaching the edge does
        // not cover it. It is clipped to the canvas rather than to the screen, which would cut off
        // the outer half of the line.
        list.AddRect(repaint::im(screen_rect.min), repaint::im(screen_rect.max), repaint::kScreenOutline.packed(), 0.0f,
                     0, 1.0f);
        list.PopClipRect();
    }
    // Moved away only here, since the painting and the overlays above still read it.
    view.last_layout = std::move(layout);

    // An active pan sets the cursor even when the pointer has left the canvas. The hand is shown
    // over bare canvas, where neither the frame picker nor a hovered frame is in play.
    if (screen.input.pan_button != PanButton::None) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeAll);
    } else if (canvas_hovered && !app.frame_picker && !screen.input.hover_top) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    }
    return input.inspect_pick;
}

void game_screen(App& app) {
    if (!app.game_screen) return;
    // With zero spacing the canvas begins directly under the toolbar strip.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));
    repaint::draw_toolbar_strip(app, *app.game_screen);
    const std::optional<std::string> picked = draw_frames(app);
    ImGui::PopStyleVar();
    // The selection waits until draw_frames has returned: by then the loaned store is back in
    // app.frames and the style is restored.
    if (picked) select_frame(app, *picked);
}

}  // namespace skv

namespace skv {

namespace {

// The centre view. The code view, alone or beside the game screen, brings
// the split of the centre with it; until then Split shows the game screen
// alone.
class GameScreenPanel final : public Panel {
public:
    explicit GameScreenPanel(App& app) : app_(app) { look_.place = PanelPlace::Center; }

    const PanelLook& look() const override { return look_; }
    void draw(PanelContext& context) override {
        // With the code view chosen the panel draws nothing, and so the canvas takes no input and
        // runs no layout.
        if (context.model.prefs.center_view != CenterView::Code) game_screen(app_);
    }

private:
    App& app_;
    PanelLook look_;
};

}  // namespace

// The panel keeps a reference to the app, which must outlive it.
std::unique_ptr<Panel> make_game_screen_panel(App& app) { return std::make_unique<GameScreenPanel>(app); }

}  // namespace skv
