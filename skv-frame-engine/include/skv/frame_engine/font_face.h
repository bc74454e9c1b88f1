#pragma once
// One parsed TrueType/OpenType font face (face 0 of its file) and the few
// metrics that text layout reads from it, all in font units. The font
// engine stays behind this header.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "skv/core/result.h"

namespace skv {

using FontBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// Glyphs are rendered up to this size; larger text scales the bitmap.
inline constexpr float kMaxGlyphPixels = 256.0f;

// A glyph's coverage: `height` rows of `width` bytes, top row first. Its
// top-left corner is `left` right of the pen and `top` above the baseline.
struct GlyphBitmap {
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    std::vector<std::uint8_t> coverage;
};

class FontFace {
public:
    // Parses face 0 of the bytes; the error is the font engine's reason.
    static Result<std::shared_ptr<const FontFace>, std::string> parse(FontBytes bytes);

    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // Absent when the face gives none.
    std::optional<std::uint16_t> units_per_em() const;
    // Above the baseline, positive.
    float ascent() const;
    // Below the baseline, negative.
    float descent() const;
    float line_gap() const;
    // 0 = the face has no glyph for the character.
    std::uint32_t glyph_index(char32_t ch) const;
    float advance(std::uint32_t glyph) const;
    // The pair kerning of two glyphs; 0 when the face has none.
    float kerning(std::uint32_t left, std::uint32_t right) const;

    // The glyph rendered at the pixel size (clamped to kMaxGlyphPixels);
    // nothing when the engine cannot render it. A glyph without ink (a
    // space) is an empty bitmap.
    std::optional<GlyphBitmap> rasterize(std::uint32_t glyph, float pixel_size) const;

    const FontBytes& bytes() const;

private:
    struct Impl;
    explicit FontFace(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

using FontFaceHandle = std::shared_ptr<const FontFace>;

}  // namespace skv
