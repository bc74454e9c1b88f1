#pragma once
// Text of several runs, each with its own font, colour and slant, laid out
// left to right and wrapped at blanks within a width: the one helper behind
// Markdown paragraphs, the Errors detail's variable rows and any panel that
// mixes styles in one flowing text. A run may carry a link, which is drawn
// clickable and answered to the caller when clicked.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "theme/theme.h"

struct ImDrawList;

namespace skv::dock {

struct StyledRun {
    std::string text;
    FontId font;
    Rgba colour = palette::kText;
    bool italic = false;
    // Painted behind the run's pieces (code spans).
    std::optional<Rgba> background;
    std::optional<std::string> link;
};

// Where one piece of a run stands: bytes [begin, end) of run `run`, its top
// left relative to the text's top left, and its width.
struct PlacedPiece {
    std::size_t run = 0;
    std::size_t begin = 0;
    std::size_t end = 0;
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};

struct StyledLayout {
    std::vector<PlacedPiece> pieces;
    float width = 0;
    float height = 0;
};

using MeasureText = std::function<float(FontId, std::string_view)>;

// Lines break at line feeds, and before a word that would pass `max_width`
// (0 or less: no wrapping); a word wider than a whole line is cut between
// characters. Blanks at the start of a wrapped line are dropped. Each line
// is as high as its tallest font and at least `min_line_height`; pieces sit
// centred in it.
StyledLayout layout_styled_runs(const std::vector<StyledRun>& runs, float max_width, float min_line_height,
                                const MeasureText& measure);

// Text from outside the program (Lua errors, tracebacks, addon messages)
// as it can be drawn: invalid UTF-8 becomes U+FFFD, never cut or misread.
std::string drawable_text(std::string_view text);

// Lays the runs out at the cursor within the available width (or
// `wrap_width` when above 0), paints them and takes their space. Answers
// the link of a run clicked in this frame.
std::optional<std::string> show_styled_runs(const std::vector<StyledRun>& runs, float wrap_width = 0,
                                            float min_line_height = 0);

// Paints text with a slant (the theme has no italic faces): the glyphs'
// tops lean right by a fifth of the font size.
void paint_slanted_text(ImDrawList* painter, float x, float y, FontId font, Rgba colour, std::string_view text);

}  // namespace skv::dock
