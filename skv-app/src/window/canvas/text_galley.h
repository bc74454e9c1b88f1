#pragma once
// Text laid out as the game screen draws it: sections of text in one
// format each, placed glyph by glyph in rows, wrapped at white space (or
// anywhere) to a width, cut to a number of rows with "…", and justified.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "theme/themed_widgets.h"
#include "skv/frame_engine/font_face.h"
#include "skv/frame_engine/frame_record.h"
#include "skv/frame_engine/text_layout.h"

namespace skv {

// The character of UTF-8 at `offset`, moving `offset` past it, as text is
// drawn: a byte that begins no complete sequence is one U+FFFD, and a
// complete sequence is drawn as the bits it carries, even an overlong form
// or a surrogate.
char32_t decode_next(std::string_view text, std::size_t& offset);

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

}  // namespace skv
