#pragma once
// Text on the game screen as the client draws a FontString: the game's own
// fonts (read once, checked, then registered as a family with the theme's
// proportional fonts behind it), markup colours and inline textures,
// justification, wrapping, truncation with "…", outline, shadow and
// rotation. Layout uses the frame engine's fonts and line breaker, so what
// is drawn matches what layout measured; painting goes through TextPainter.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "skv/app/theme/themed_widgets.h"
#include "skv/core/result.h"
#include "skv/frame_engine/font_face.h"
#include "skv/frame_engine/frame_record.h"
#include "skv/frame_engine/text_layout.h"
#include "skv/frame_engine/text_markup.h"

namespace skv {

struct App;

// The family that text falls back to: the theme's proportional fonts.
inline constexpr std::string_view kFallbackFamily = "proportional";

// Font data by name, and families as lists of font names tried in order.
struct FontSet {
    std::map<std::string, FontFaceHandle, std::less<>> fonts;
    std::map<std::string, std::vector<std::string>, std::less<>> families;
};

// The theme's faces and families, parsed once for the process.
const FontSet& theme_font_set();

struct FontCacheEntry {
    enum class State { Failed, Registered };
    State state = State::Failed;
    // "wow:" and the normalised path.
    std::string family;
    // The font set in effect has been seen to hold the family.
    bool confirmed = false;
};

// The game screen's text state; the App holds it for the life of the
// process and entries are never removed.
struct FontStringState {
    // By normalised font path.
    std::map<std::string, FontCacheEntry, std::less<>> font_cache;
    // The font set as last handed over; absent until a game font registers.
    std::optional<FontSet> font_set;
    std::set<std::string, std::less<>> reported_color_names;
    std::set<std::string, std::less<>> reported_inline_textures;

    // A font set handed over on one frame takes effect from the next, as a
    // toolkit's font atlas does.
    std::shared_ptr<const FontSet> fonts_in_effect;
    std::shared_ptr<const FontSet> handed_over;
    int handed_over_frame = 0;
};

// An atlas region of the game catalog as text drawing needs it.
struct InlineAtlas {
    std::uint32_t file = 0;
    // Left, top, right, bottom.
    std::array<float, 4> uv = {0.0f, 0.0f, 1.0f, 1.0f};
};

// What text drawing asks of the rest of the program.
struct GameTextServices {
    // A font file's bytes by the client's path.
    std::function<Result<FontBytes, std::string>(std::string_view path)> read_font;
    // A GlobalColor's red, green and blue.
    std::function<std::optional<std::array<float, 3>>(std::string_view name)> global_color;
    std::function<std::optional<InlineAtlas>(std::string_view name)> find_atlas;
    // Pushes a dev-log line.
    std::function<void(std::string)> log;
    // While an install mounts, no game font is read.
    bool install_mounting = false;
    // The toolkit's frame number.
    int frame = 0;
};

// The services over the App's world, game catalog and dev log, at the
// toolkit's current frame.
GameTextServices game_text_services(App& app, bool install_mounting);

// Colour bytes = 255 · channel · alpha; each channel clamped to 0..1 first.
Rgba premultiplied(const std::array<float, 4>& color);

// One section of a layout request: a run of text in one format.
struct TextLayoutSection {
    std::string text;
    // Points of space before the section's first character.
    float leading_space = 0.0f;
    float size = 12.0f;
    // Absent: the first font's own row height.
    std::optional<float> line_height;
    Rgba color;
};

struct TextLayoutRequest {
    std::vector<TextLayoutSection> sections;
    FontChain fonts;
    float width_limit = std::numeric_limits<float>::infinity();
    std::optional<std::uint32_t> row_limit;
    // Rows may break inside words (else only after white space).
    bool break_anywhere = false;
    JustifyH justify = JustifyH::Left;
};

struct TextGlyph {
    char32_t character = 0;
    // From the galley's origin.
    float x = 0.0f;
    float advance = 0.0f;
    // Space reserved just before the glyph (an inline texture's), part of
    // its row.
    float leading = 0.0f;
    std::size_t section = 0;
    // Null when there is nothing to draw (no fonts, zero-width characters).
    const FontFace* face = nullptr;
    std::uint32_t glyph = 0;
    float size = 0.0f;
    Rgba color;
};

struct TextRow {
    std::vector<TextGlyph> glyphs;
    Rect rect;
    // From the galley's origin, downwards.
    float baseline = 0.0f;
};

// A laid-out text: rows of placed glyphs. Its rectangle may start left of
// 0 when rows are centred or right-aligned.
struct TextGalley {
    std::vector<TextRow> rows;
    Rect rect;
    // Keeps the faces the glyphs point to alive.
    FontChain fonts;
    // A row limit cut the text and "…" ends the last row.
    bool elided = false;

    Vec2 size() const { return {rect.width(), rect.height()}; }
};

TextGalley lay_out_text(const TextLayoutRequest& request);

struct InlineTexture {
    // The run's index, which is also its section's.
    std::size_t section = 0;
    InlineImage image;
};

struct LaidOutFontString {
    TextGalley galley;
    // Points, without width or row limits.
    Vec2 natural_size;
    std::vector<InlineTexture> inline_textures;
};

// Where game text is painted: the canvas painter, clipped by the caller.
class TextPainter {
public:
    virtual ~TextPainter() = default;
    // The galley with its origin at `position`, turned by `angle` radians
    // clockwise about it; an override colour replaces every glyph's own.
    // A clip narrows the painter's own.
    virtual void add_text(const TextGalley& galley, Vec2 position, std::optional<Rgba> override_color, float angle,
                          std::optional<Rect> clip) = 0;
    // An image of the texture (a path, or a FileDataID in decimal); the
    // error says why the texture could not be loaded.
    virtual Result<void, std::string> add_image(std::string_view texture, Rect rect, Rect uv, Rgba tint) = 0;
    virtual void add_line(Vec2 from, Vec2 to, float width, Rgba color) = 0;
};

// The family a style's text is laid out in this frame; reads and registers
// the style's font on first use.
std::string resolve_font_family(FontStringState& state, const GameTextServices& services, const TextStyle& style);

// `box` is the string's screen rectangle; the bounded flags say whether its
// width and height are fixed. `scale` is points per UI unit.
LaidOutFontString layout_font_string(FontStringState& state, const GameTextServices& services, std::string_view text,
                                     const TextStyle& style, const Color& color, float alpha, std::optional<Rect> box,
                                     bool bounded_width, bool bounded_height, float scale);

// Paints into `box`; `rotation` in radians, counter-clockwise as the game
// has it.
void paint_font_string(FontStringState& state, const GameTextServices& services, TextPainter& painter,
                       std::string_view text, const TextStyle& style, const Color& color, float alpha, Rect box,
                       bool bounded_width, bool bounded_height, float scale, float rotation);

// The natural size in points; (0, 0) for an empty text.
Vec2 measure_font_string(FontStringState& state, const GameTextServices& services, std::string_view text,
                         const TextStyle& style, float scale);

// The line feeds put where the lines starting at `line_starts` (character
// positions over all runs) begin.
std::vector<TextRun> insert_wrap_breaks(std::vector<TextRun> runs, const std::vector<std::size_t>& line_starts);

// An edit box's text style (its own without word wrap, or a 14-unit
// ARIALN centred) and its text box: the frame inset by its text insets.
std::pair<TextStyle, Rect> edit_box_text_style(const FrameRecord& frame, Rect frame_rect, float scale);

// Glyph quads of galleys, from glyphs the atlas renders as they are first
// asked for; how a painter with meshes and textures draws text.
struct GlyphQuad {
    // Top-left, top-right, bottom-left, bottom-right.
    std::array<Vec2, 4> corners;
    Rect uv;
    Rgba color;
};

class GlyphAtlas {
public:
    static constexpr int kSize = 1024;

    // The quads of the galley placed as TextPainter::add_text places it;
    // glyphs are rendered at `pixels_per_point`.
    std::vector<GlyphQuad> quads(const TextGalley& galley, Vec2 position, std::optional<Rgba> override_color,
                                 float angle, float pixels_per_point);

    // kSize × kSize premultiplied white RGBA8.
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    // Changes whenever the pixels do, so the painter uploads again.
    std::uint64_t revision() const { return revision_; }

private:
    struct Key {
        const FontFace* face;
        std::uint32_t glyph;
        int pixels;
        auto operator<=>(const Key&) const = default;
    };
    struct Slot {
        int x = 0, y = 0, width = 0, height = 0, left = 0, top = 0;
    };
    std::optional<Slot> slot_for(const Key& key);
    void clear();

    std::vector<std::uint8_t> pixels_ = std::vector<std::uint8_t>(static_cast<std::size_t>(kSize) * kSize * 4, 0);
    std::map<Key, std::optional<Slot>> slots_;
    // Keeps the faces of the keys alive, so that no other face can take
    // the address of one while its glyphs are in the atlas.
    std::map<const FontFace*, FontFaceHandle> faces_;
    int shelf_x_ = 0, shelf_y_ = 0, shelf_height_ = 0;
    std::uint64_t revision_ = 1;
};

}  // namespace skv
