#pragma once
// The game client's inline text markup: colour codes, hyperlinks, inline
// textures and atlases, escaped pipes and a few removed sequences. One
// left-to-right pass that never fails; whatever it does not recognise is
// shown as ordinary text.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skv {

// Red, green, blue, alpha in 0..1 (not clamped).
using TextColor = std::array<float, 4>;

inline constexpr TextColor kWhiteTextColor = {1.0f, 1.0f, 1.0f, 1.0f};

struct InlineImage {
    enum class Kind { Texture, Atlas };

    Kind kind = Kind::Texture;
    // The texture's file path or the atlas name; trimmed, never empty.
    std::string path;
    // 0 = not given.
    float height = 0.0f;
    float width = 0.0f;
    float offset_x = 0.0f;
    float offset_y = 0.0f;
    // Red, green, blue, each the given 0-255 value divided by 255.
    std::optional<std::array<float, 3>> tint;
    // Left, right, top, bottom as fractions of the texture's size (textures
    // only).
    std::optional<std::array<float, 4>> tex_coords;
};

// The placeholder text of an image run: one zero-width space, so that the
// image takes exactly one character position.
inline constexpr std::string_view kImageRunText = "\u200B";

struct TextRun {
    std::optional<InlineImage> image;
    std::string text;
    // The colour in effect where the run begins.
    TextColor color = kWhiteTextColor;
};

struct TextLink {
    // The link data between "|H" and the first "|h" after it.
    std::string link;
    // The whole markup from "|H" through the closing "|h".
    std::string raw;
    // Character indices in the displayed text, end exclusive.
    std::size_t start = 0;
    std::size_t end = 0;
};

struct ParsedText {
    std::vector<TextRun> runs;
    // In the order their closing sequences appear.
    std::vector<TextLink> links;
};

// Answers the red, green and blue of a named colour (|cn<name>:), or nothing.
using NamedColorResolver = std::function<std::optional<std::array<float, 3>>(std::string_view name)>;

// The resolver that knows no names.
std::optional<std::array<float, 3>> no_named_colors(std::string_view name);

ParsedText parse_text_markup(std::string_view text, const TextColor& default_color,
                             const NamedColorResolver& resolver);

// The runs alone.
std::vector<TextRun> parse_text_runs(std::string_view text, const TextColor& default_color,
                                     const NamedColorResolver& resolver);

// The links alone, parsed with white and no named colours.
std::vector<TextLink> parse_text_links(std::string_view text);

// The displayed text without markup: the text runs joined; images add nothing.
std::string strip_text_markup(std::string_view text);

}  // namespace skv
