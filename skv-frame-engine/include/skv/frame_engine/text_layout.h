#pragma once
// Glyph layout of a marked-up text into lines, the greedy line breaker, the
// measurement that anchor layout and Lua ask for a font string's size, and
// the hit test that finds the character under the pointer. These work on a
// chain of font faces (the font string's own, then the fallbacks); with no
// faces at all they estimate every character at half the font size.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "skv/frame_engine/font_face.h"
#include "skv/frame_engine/frame_record.h"

namespace skv {

// The fonts a text is laid out with, in the order they are tried.
using FontChain = std::vector<FontFaceHandle>;

struct PlacedGlyph {
    // U+200B for an inline image.
    char32_t character = 0;
    // Pen position from the line's start.
    float x = 0.0f;
    float advance = 0.0f;
    // The displayed-character index of the markup parser.
    std::size_t char_index = 0;
};

struct TextLayout {
    // Never empty: a text always has at least one line.
    std::vector<std::vector<PlacedGlyph>> lines;
    float line_height = 0.0f;
    float widest_line = 0.0f;
};

struct TextMeasure {
    // Character indices at which wrapped lines begin.
    std::shared_ptr<const std::vector<std::size_t>> line_breaks;
    float width = 0.0f;
    float height = 0.0f;
    std::uint32_t lines = 0;
};

struct TextSize {
    float width = 0.0f;
    float height = 0.0f;
    std::uint32_t lines = 0;
};

// What anchor layout asks of text measurement: a text's size in unscaled UI
// units, wrapped at a width when one is given.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    virtual TextSize measure(std::string_view text, const TextStyle& style, std::optional<float> wrap_width) = 0;
    // A stamp that stays the same exactly while every answer stays the same,
    // and that no other measurer ever shows; layout keeps the rectangles of
    // measured frames between calls only while it holds. None: the answers
    // may change at any time, so nothing measured is kept.
    virtual std::optional<std::uint64_t> answers_revision() const { return std::nullopt; }
};

// A stamp no measurer has shown before, for answers_revision.
std::uint64_t new_measurer_revision();

// Characters that take no room and draw nothing: zero-width spaces and
// joiners, direction marks and isolates, the byte-order mark, and U+000D.
bool is_zero_width(char32_t ch);

// Points per font unit at the size: by the face's units per em, else by its
// ascent-to-descent extent; 0 for a face with neither.
float font_scale(const FontFace& face, float size);

TextLayout layout_text_lines(const FontChain& fonts, std::string_view text, float size, float spacing);

// The glyph positions at which new lines begin when one hard line is broken
// at the width.
std::vector<std::size_t> wrap_line(const std::vector<PlacedGlyph>& glyphs, float width);

// wrap_width present = wrapping asked for.
TextMeasure measure_text(const FontChain& fonts, std::string_view text, const TextStyle& style,
                         std::optional<float> wrap_width);

// The measurement without any font.
TextSize estimate_text_size(std::string_view text, const TextStyle& style, std::optional<float> wrap_width);

struct GlyphBox {
    std::size_t char_index = 0;
    // Left edge relative to the text box.
    float x = 0.0f;
    float advance = 0.0f;
};

struct HitLine {
    std::vector<GlyphBox> glyphs;
    // The character under the point; absent when the point lies beside the
    // line's glyphs.
    std::optional<std::size_t> hit_index;
    // From the top of the text box.
    float top = 0.0f;
    float line_height = 0.0f;
};

std::optional<HitLine> hit_test_text(const FontChain& fonts, std::string_view text, const TextStyle& style,
                                     float box_width, float box_height, float point_x, float point_y);

struct TextBox {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// The part of the hit line that the characters [first, end) cover.
std::optional<TextBox> text_range_bounds(const HitLine& line, std::size_t first, std::size_t end);

}  // namespace skv
