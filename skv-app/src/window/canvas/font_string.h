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

#include "canvas/game_text_services.h"
#include "canvas/glyph_atlas.h"
#include "canvas/text_galley.h"
#include "theme/themed_widgets.h"
#include "skv/core/result.h"
#include "skv/frame_engine/font_face.h"
#include "skv/frame_engine/frame_record.h"
#include "skv/frame_engine/text_layout.h"
#include "skv/frame_engine/text_markup.h"

namespace skv {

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

// Colour bytes = 255 · channel · alpha; each channel clamped to 0..1 first.
Rgba premultiplied(const std::array<float, 4>& color);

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

// A font string as it is laid out and painted: its text, style, colour and
// alpha; `box` is its screen rectangle and the bounded flags say whether
// its width and height are fixed (with neither, the box is not read);
// `scale` is points per UI unit.
struct FontStringText {
    std::string_view text;
    const TextStyle& style;
    Color color = kWhiteTextColor;
    float alpha = 1.0f;
    Rect box;
    bool bounded_width = false;
    bool bounded_height = false;
    float scale = 1.0f;
};

LaidOutFontString layout_font_string(FontStringState& state, const GameTextServices& services,
                                     const FontStringText& text);

// Paints into the text's box; `rotation` in radians, counter-clockwise as
// the game has it.
void paint_font_string(FontStringState& state, const GameTextServices& services, TextPainter& painter,
                       const FontStringText& text, float rotation);

// The natural size in points; (0, 0) for an empty text.
Vec2 measure_font_string(FontStringState& state, const GameTextServices& services, std::string_view text,
                         const TextStyle& style, float scale);

// The line feeds put where the lines starting at `line_starts` (character
// positions over all runs) begin.
std::vector<TextRun> insert_wrap_breaks(std::vector<TextRun> runs, const std::vector<std::size_t>& line_starts);

// An edit box's text style (its own without word wrap, or a 14-unit
// ARIALN centred) and its text box: the frame inset by its text insets.
std::pair<TextStyle, Rect> edit_box_text_style(const FrameRecord& frame, Rect frame_rect, float scale);

}  // namespace skv
