#pragma once
// The game screen's repaint: the central view's canvas with the simulated
// monitor on it, the frames laid out and painted on that monitor every
// window frame, and the pointer handed to the frames' scripts. Only the
// view and the state below outlive a repaint; everything else is worked out
// again from the frame store and the Lua world each time.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "canvas/canvas_input.h"
#include "canvas/font_string.h"
#include "canvas/imgui_painter.h"
#include "skv/app/paint/painter.h"
#include "skv/app/common/geometry.h"
#include "skv/app/common/palette.h"
#include "theme/label_elide.h"
#include "skv/core/display_settings.h"
#include "skv/lua/frames/locked_font_measurer.h"
#include "skv/lua/world/world_operations.h"
#include "theme/themed_widgets.h"

namespace skv {

class FrameLayoutDag;
class TextureLibrary;
struct DevLog;
struct PanelContext;

namespace lua {
class World;
}

// A dot grid as paint_dot_grid paints it.
struct DotGrid {
    Rect rect;
    Vec2 origin;
    float spacing = 0.0f;
    Rgba colour;
};

// What a layout of the visible frames was made from: the world, its count
// of frame writes, shows, hides, moves and new frames, the store's records
// and their changes, the screen's size and the measurer's answers. While
// none of these moves, laying the frames out again gives the same answer.
struct LaidOutFrom {
    const void* world = nullptr;
    lua::FramePictureStamp frames;
    std::uint64_t lineage = 0;
    std::uint64_t change_serial = 0;
    std::size_t records = 0;
    float ui_width = 0.0f;
    float ui_height = 0.0f;
    std::uint64_t measurer_revision = 0;
    bool operator==(const LaidOutFrom&) const = default;
};

// None when the world can't vouch for its frames (no world, no count of its
// writes) or the measurer for its answers: the frames are laid out afresh.
std::optional<LaidOutFrom> laid_out_from(lua::World* world, const FrameLayoutDag& store, const TextMeasurer& measurer,
                                         float ui_width, float ui_height);

// Drawn frames in a row that may show the last layout again before one syncs
// anyway: a write the world's counts miss reaches the screen that late.
inline constexpr int kKeptLayoutsBetweenSyncs = 8;

// The frames as the last full paint drew them, with what that paint was
// made from beside the layout; a repaint that shows the same layout from
// the same place draws them again from here.
struct KeptFramesPicture {
    struct From {
        std::array<float, 16> placement{};
        std::optional<std::string> hover_top;
        std::vector<std::string> hover_rest;
        bool show_stand_ins = false;
        std::size_t chat_lines = 0;
        std::optional<std::string> last_chat_line;
        const void* textures = nullptr;
        std::size_t texture_count = 0;
        std::uint64_t glyph_revision = 0;
        // A font set handed over while painting takes effect a frame later.
        const void* fonts_in_effect = nullptr;
        const void* fonts_handed_over = nullptr;
        bool operator==(const From&) const = default;
    };
    From from;
    KeptDrawing drawing;
    bool edge_fades_present = false;
};

// What the game screen panel keeps beside its view.
struct GameScreenState {
    explicit GameScreenState(lua::RwStore<FontStore> fonts) : measurer(std::move(fonts)) {}

    CanvasInputState input;
    FontStringState text;
    // Layout keeps its answers between repaints only while they come from
    // the same measurer, so there is one for the life of the window.
    lua::LockedFontMeasurer measurer;
    // The layout shown before the view's last one, whose entries the next
    // layout takes over.
    LayoutResult spare_layout;
    GlyphAtlas glyph_atlas;
    // The toolbar's UI scale field's text while it is edited.
    std::optional<std::string> ui_scale_edit;
    // Set by the window: the draw callback that switches the renderer to
    // premultiplied blending, and the upload of the glyph atlas (made once,
    // its pixels replaced when its revision changes). Without them the
    // canvas is drawn but no frame is painted.
    DrawCallback premultiplied_blend = nullptr;
    std::function<TextureHandle(const GlyphAtlas& atlas)> sync_glyph_atlas;
    // Set by the window: adds to the list, under its current clip, a dot
    // grid drawn from a picture the renderer keeps while the grid, the clip
    // and the window's pixels stay the same. The grids' thousands of tiny
    // quads cost a software renderer more than a tenth of an idle frame; a
    // kept picture is one quad. Without it the grids are painted as quads.
    std::function<void(ImDrawList& list, const DotGrid& grid)> add_kept_dot_grid;
    // Seconds after which the screen wants another window frame without
    // input; taken by the frame loop.
    std::optional<double> repaint_after;
    // What the view's last layout was made from, and how many drawn frames
    // since showed it again. A Blizzard handler's tick that wrote nothing
    // drawn still brings the window's once-a-second frame: with thousands
    // of frames, syncing and laying them all out again cost that frame more
    // than anything else it draws.
    std::optional<LaidOutFrom> laid_out_from;
    int layouts_kept = 0;
    // Painting the frames again costs as much as laying them out: a repaint
    // that keeps the layout draws this instead while nothing else it shows
    // moved. None after a paint that asked for a timed repaint (a caret's
    // blink) or logged, which must paint again.
    std::optional<KeptFramesPicture> kept_picture;
};

// The frame store lent out of the model for the painting of one repaint:
// an empty store stands in the model meanwhile, and the store goes back home
// on every way out of the scope, so nothing that paints can lose it.
class FrameStoreLoan {
public:
    explicit FrameStoreLoan(FrameLayoutDag& home);
    ~FrameStoreLoan();
    FrameStoreLoan(const FrameStoreLoan&) = delete;
    FrameStoreLoan& operator=(const FrameStoreLoan&) = delete;

    const FrameLayoutDag& store() const { return store_; }

private:
    FrameLayoutDag& home_;
    FrameLayoutDag store_;
};

// UIParent's size in UI units for the display: 768 / UI scale high (the
// scale at least 0.01) and as wide as the display's aspect makes it, a
// display side of 0 pixels counting as 1.
struct UiSize {
    float width = 0.0f;
    float height = 0.0f;
};
UiSize ui_size_of(const DisplaySettings& display);

// The label above the monitor: its resolution, the UI scale and UIParent's
// size, in that order. A section that doesn't fit whole in `room` points
// (from the label's start to the canvas's right edge, which a narrow pane
// brings close) is left out, the last first; the resolution always shows.
TextJob display_label(const DisplaySettings& display, UiSize ui, float room);

// The names to lay out: the shown ids followed by every name of the store,
// kept when the store holds the record and it is effectively shown, sorted
// by their bytes without duplicates.
std::vector<std::string> visible_layout_set(const FrameLayoutDag& store, const std::vector<std::string>& shown_ids);

// Syncs the visible frames from the Lua world (none before the first load)
// into the store and lays out the visible set, measuring text with the
// measurer when there is one. The answer is built in `recycled` (see
// layout_frames).
LayoutResult layout_visible_frames(lua::World* world, FrameLayoutDag& store, TextMeasurer* measurer, float ui_width,
                                   float ui_height, LayoutResult recycled = {});

// The monitor's drop shadow on the canvas, painted only where the opaque
// monitor drawn over it leaves it in sight.
void paint_monitor_shadow(ImDrawList& list, const Rect& canvas, const Rect& screen_rect);

// Where the Inspect tag's text of `size` goes for the pointer (or the
// hovered frame's corner) at `from`: below and right of it, turned to the
// other side where it would leave `area` (the game screen in view), and
// kept inside it with its 4-point margin, so that neither the panels
// around the screen nor the toolbar's hover field cover it or are covered.
Vec2 inspect_tag_position(Vec2 from, Vec2 size, const Rect& area);

// The Inspect tag's text, the frame's name followed by its details (type,
// stratum, level, size), made to fit `max_width`: a name too long for the
// room keeps its end behind "…" and the details stay whole; where even the
// details don't fit, the whole text is cut so.
std::string inspect_tag_text(std::string_view name, std::string_view details, float max_width,
                             const LineWidth& width_of);

// Points first..last of the circle divided into 96 steps; empty when
// last < first.
std::vector<Vec2> circle_points(Vec2 centre, float radius, int first, int last);

// Text of the game screen painted through a Painter: glyph quads from the
// atlas and inline images from the texture library.
class GameTextPainter final : public TextPainter {
public:
    GameTextPainter(const Painter& painter, GlyphAtlas& atlas, TextureHandle atlas_texture, TextureLibrary* textures,
                    DevLog& log, float pixels_per_point)
        : painter_(painter),
          atlas_(atlas),
          atlas_texture_(atlas_texture),
          textures_(textures),
          log_(log),
          pixels_per_point_(pixels_per_point) {}

    void add_text(const TextGalley& galley, Vec2 position, std::optional<Rgba> override_color, float angle,
                  std::optional<Rect> clip) override;
    Result<void, std::string> add_image(std::string_view texture, Rect rect, Rect uv, Rgba tint) override;
    void add_line(Vec2 from, Vec2 to, float width, Rgba color) override;

private:
    Painter painter_;
    GlyphAtlas& atlas_;
    TextureHandle atlas_texture_;
    TextureLibrary* textures_;
    DevLog& log_;
    float pixels_per_point_;
};

// The model's two switches the screen reads, as this frame has them: the
// toolbar flips them for the canvas below it at once, and the model by an
// intent.
struct ScreenToggles {
    bool inspect_mode = false;
    bool show_anchors = false;
};

// The game screen in the current toolkit window: the toolbar strip and its
// rule, one repaint of the canvas below them, then the frame that an
// inspect click picked is selected and a saved view handed to the
// settings. The context must drive the world (have `live`).
void game_screen(PanelContext& context, CanvasState& view, GameScreenState& screen);

// One repaint of the canvas; the frame an inspect click picked, if any.
std::optional<std::string> draw_frames(PanelContext& context, CanvasState& view, GameScreenState& screen,
                                       ScreenToggles toggles);

}  // namespace skv
