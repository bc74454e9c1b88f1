#pragma once
// Painting one entry of the game screen's draw list: whether and where a
// region or frame is drawn, and the whole of texture painting (files,
// atlases and solid colours with tex coords, rotation, lines, vertex colours
// and gradients, desaturation, additive blending, tiling and radial bars).
// Font strings, the text of edit boxes and the stand-ins of Blizzard frames
// are drawn through a RegionDelegate that the text and stand-in code
// provides; backdrops by backdrop_paint.

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "skv/app/paint/painter.h"
#include "skv/app/common/geometry.h"
#include "skv/frame_engine/anchor_layout.h"
#include "skv/frame_engine/frame_record.h"
#include "skv/frame_engine/frame_store.h"

namespace skv {

struct Db2GameCatalog;
struct DevLog;
class TextureLibrary;

using SolvedRects = std::map<std::string, LayoutRect, std::less<>>;

// A font string as the text code draws it.
struct FontStringPaint {
    std::string_view text;
    const TextStyle* style = nullptr;
    Color color = {1.0f, 1.0f, 1.0f, 1.0f};
    float alpha = 1.0f;
    PaintRect box;
    bool bounded_width = false;
    bool bounded_height = false;
    // The region's effective scale × zoom: points per UI unit.
    float scale = 1.0f;
    float rotation = 0.0f;
};

// An edit box's text style (insets applied, fallback font chosen) and the
// rectangle its text is drawn in.
struct EditBoxText {
    TextStyle style;
    PaintRect rect;
};

// What region painting hands on to the font strings' and the stand-in
// frames' own code.
class RegionDelegate {
public:
    virtual ~RegionDelegate() = default;
    virtual void paint_font_string(const Painter& painter, const FontStringPaint& text) = 0;
    virtual EditBoxText edit_box_text_style(const FrameRecord& record, const PaintRect& rect, float scale) = 0;
    // Width and height in points of one line of text at the scale.
    virtual PaintPoint measure_font_string(std::string_view text, const TextStyle& style, float scale) = 0;
    virtual void paint_stand_in_frame(const Painter& painter, const FrameRecord& record, const PaintRect& rect,
                                      float scale) = 0;
};

// A region's record and the chain of its parents in the store, kept for one
// repaint: each region asks for its parents' alpha, clip and fades, and the
// regions of one frame share their parents, so each parent's chain is
// looked up by name once a repaint instead of three times for each region.
class ParentChains {
public:
    struct Chain {
        // The region's record as the store names it; none when the store
        // has no such name.
        const FrameRecord* self = nullptr;
        // Its parent and each parent above it that the store has, at most
        // kMaxParentWalk; valid until the next call.
        std::span<const FrameRecord* const> parents;
    };
    Chain of(const FrameLayoutDag& store, std::string_view name);

private:
    // Where each parent's chain starts in `records_` and how long it is.
    std::unordered_map<const FrameRecord*, std::pair<std::size_t, std::size_t>> chains_;
    std::vector<const FrameRecord*> records_;
};

// Everything one repaint's entries share.
struct RegionPaintContext {
    TextureLibrary& textures;
    DevLog& log;
    const FrameLayoutDag& store;
    const SolvedRects& layout;
    CanvasTransform transform;
    // The screen's visible rectangle on the canvas.
    PaintRect clip;
    // The pointer input's hover lists: the frame under the pointer and the
    // frames below it that take motion too.
    std::string_view hover_top;
    std::span<const std::string> hover_rest;
    // Held by the caller for the repaint; none while no catalog is built.
    const Db2GameCatalog* catalog = nullptr;
    float pixels_per_point = 1.0f;
    // The toolkit's frame time, for the caret's blink.
    double frame_time = 0.0;
    RegionDelegate* delegate = nullptr;
    // Asks the window for another frame, that many seconds on, without
    // input (the blinking caret).
    std::function<void(double seconds)> request_repaint_after;
    // Filled as the repaint goes: the store must not change while the
    // context is in use.
    ParentChains parent_chains;
};

// What of an entry to paint: all of it, or an edit box apart from its text,
// or only that text (the box's selection, text and caret).
enum class RegionPart : std::uint8_t { Whole, WithoutEditBoxText, EditBoxText };

// True when an ancestor's alpha gradient fades the entry's edges.
bool paint_region(RegionPaintContext& context, const Painter& painter, const FrameRecord& record,
                  RegionPart part = RegionPart::Whole);

// One step of a repaint: an entry of the draw list, or part of one.
struct RegionPaintStep {
    const FrameRecord* record = nullptr;
    RegionPart part = RegionPart::Whole;
    bool operator==(const RegionPaintStep&) const = default;
};

// The draw list as paint steps. As in the game, an edit box's text shows
// over the box's own BACKGROUND and BORDER regions (the input boxes'
// backgrounds): the text is painted after them, before the box's other
// regions.
std::vector<RegionPaintStep> region_paint_steps(const FrameLayoutDag& store,
                                                const std::vector<const FrameRecord*>& entries);

// A texture region at its rectangle in points; line_corners replace the
// rectangle's corners for a line. scale: effective scale × zoom.
void paint_texture(RegionPaintContext& context, const Painter& painter, const FrameRecord& record,
                   const PaintRect& rect, const std::optional<std::array<PaintPoint, 4>>& line_corners, float scale,
                   float alpha);

// Whether a HIGHLIGHT-layer region shows: its owning frame is highlight-locked
// or in the pointer's hover lists.
bool highlight_layer_visible(const FrameLayoutDag& store, const FrameRecord& record, std::string_view hover_top,
                             std::span<const std::string> hover_rest);

// The x of the caret before a byte of an edit box's single line.
float caret_x(RegionDelegate& delegate, std::string_view text, const TextStyle& style, float left, float right,
              std::size_t byte_index, float scale);

// Top-left, top-right, bottom-left, bottom-right of a line of a thickness:
// u runs along the line, v across it.
std::array<PaintPoint, 4> line_quad(PaintPoint start, PaintPoint end, float thickness);

// A rectangle's corners with their UVs (top-left, top-right, bottom-left,
// bottom-right) as one quad.
void add_rect_with_uv(Mesh& mesh, const PaintRect& rect, const std::array<PaintPoint, 4>& uvs, Rgba8 color);

// The rectangle in tiles of the given sizes from its top-left, the last row
// and column cropped (showing the texture's start, not squeezed). An axis
// without a size above 0.5 is one tile. Over kMaxTiles tiles, one stretched
// rectangle.
inline constexpr double kMaxTiles = 4096;
void add_tiled_rect(Mesh& mesh, const PaintRect& rect, const std::array<PaintPoint, 4>& uvs,
                    std::optional<float> tile_width, std::optional<float> tile_height, Rgba8 color);

// The swept part of a radial bar as points of the quad's unit square (s
// along the top edge, t down), starting at the centre's outline point.
struct RadialOutline {
    // Everything swept: drawn as if there were no bar.
    bool full = false;
    // Empty when nothing is swept.
    std::vector<PaintPoint> points;
};
RadialOutline radial_bar_outline(const RadialState& bar);

// A fan from the quad's centre over the outline points, every vertex the
// quad's bilinear blend of positions, UVs and colours.
void add_radial_fan(Mesh& mesh, const std::array<PaintPoint, 4>& positions, const std::array<PaintPoint, 4>& uvs,
                    const std::array<Rgba8, 4>& colors, const std::vector<PaintPoint>& outline);

}  // namespace skv
