/*
 * Lays marked-up text out as glyphs, then answers size and hit questions from that layout. Parsed
 * runs become hard lines of placed glyphs, whose x starts at 0 on each hard line and whose
 * char_index counts through the whole text; wrapping only picks positions inside those lines and
 * moves no glyph. Measuring and hit testing repeat the same layout and the same wrap test, so they
 * must change together or clicks land on other lines than the measured ones.
 */
#include "skv/frame_engine/text_layout.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "skv/frame_engine/text_markup.h"
#include "utf8_text.h"
#include "skv/core/unicode_text.h"

namespace skv {

// The carriage return is included so that a "\r\n" ending adds no width before the newline starts
// a new line.
bool is_zero_width(char32_t ch) {
    return (ch >= 0x200B && ch <= 0x200F) || (ch >= 0x202A && ch <= 0x202E) || ch == 0x2064 ||
           (ch >= 0x2066 && ch <= 0x206F) || ch == 0xFEFF || ch == U'\r';
}

// Factor from font units to layout units: size 12 on a face with 1000 units per em gives 0.012. A
// face without a usable unit count is scaled so that ascent minus descent equals the size; without
// a positive extent the factor is 0 and the face's advances vanish.
float font_scale(const FontFace& face, float size) {
    if (auto units = face.units_per_em(); units && *units != 0) return size / static_cast<float>(*units);
    const float extent = face.ascent() - face.descent();
    return extent > 0.0f ? size / extent : 0.0f;
}

namespace {

struct ChainGlyph {
    std::size_t font = 0;
    std::uint32_t glyph = 0;
};

// The first font of the chain that has a glyph for the character.
std::optional<ChainGlyph> find_glyph(const FontChain& fonts, char32_t ch) {
    for (std::size_t i = 0; i < fonts.size(); ++i) {
        // Glyph 0 counts as missing, which lets a later font of the chain supply the character.
        if (std::uint32_t glyph = fonts[i]->glyph_index(ch); glyph != 0) return ChainGlyph{i, glyph};
    }
    return std::nullopt;
}

// Each substitute is tried through the whole chain before the next one. When nothing is found, the
// layout still places the character, with zero advance.
std::optional<ChainGlyph> find_glyph_or_replacement(const FontChain& fonts, char32_t ch) {
    if (auto found = find_glyph(fonts, ch)) return found;
    if (auto found = find_glyph(fonts, U'\u25FB')) return found;
    return find_glyph(fonts, U'?');
}

float line_width(const std::vector<PlacedGlyph>& line) {
    return line.empty() ? 0.0f : line.back().x + line.back().advance;
}

bool is_break_white_space(char32_t ch) {
    if (ch == 0xA0) return false;
    return (ch >= 9 && ch <= 13) || ch == U' ' || unicode::is_white_space(ch);
}

bool is_break_punctuation(char32_t ch) {
    // The hyphen is left out because wrap_line ranks it above other punctuation and tracks it
    // separately.
    if (ch == U'-') return false;
    return (ch >= 33 && ch <= 47) || (ch >= 58 && ch <= 64) || (ch >= 91 && ch <= 96) || (ch >= 123 && ch <= 126);
}

// The hard lines split at their wrap points, or only the first hard line
// when word wrap is off.
std::vector<std::vector<PlacedGlyph>> wrapped_lines(const TextLayout& layout, const TextStyle& style,
                                                    float width) {
    std::vector<std::vector<PlacedGlyph>> out;
    if (!style.word_wrap) {
        // The layout holds at least one line even for empty text, so front() is valid. The line is
        // kept whole, not cut at the width.
        out.push_back(layout.lines.front());
        return out;
    }
    for (const auto& line : layout.lines) {
        std::size_t begin = 0;
        for (std::size_t at : wrap_line(line, width)) {
            out.emplace_back(line.begin() + static_cast<std::ptrdiff_t>(begin),
                             line.begin() + static_cast<std::ptrdiff_t>(at));
            begin = at;
        }
        // The rest after the last break; this is also how an empty hard line keeps its row.
        out.emplace_back(line.begin() + static_cast<std::ptrdiff_t>(begin), line.end());
    }
    return out;
}

}  // namespace

// The index takes one step for each character, newline and image, in step with the parser's
// counter, so a char_index can be compared with a link's start and end. A newline uses up an index
// but gets no glyph.
TextLayout layout_text_lines(const FontChain& fonts, std::string_view text, float size, float spacing) {
    const float s = std::max(size, 1.0f);
    const std::vector<TextRun> runs = parse_text_runs(text, kWhiteTextColor, no_named_colors);

    std::vector<float> scales;
    scales.reserve(fonts.size());
    for (const FontFaceHandle& face : fonts) scales.push_back(font_scale(*face, s));

    float natural_height = s;
    if (!fonts.empty()) {
        const FontFace& first = *fonts.front();
        natural_height = (first.ascent() - first.descent() + first.line_gap()) * scales.front();
    }

    TextLayout layout;
    // With size 20 and spacing 2 a line is 20 * 1.15 + 2 = 25 high, whatever the font. Without
    // positive spacing the first font's own metrics decide, or the bare size when there is no
    // font.
    layout.line_height = spacing > 0.0f ? s * 1.15f + spacing : natural_height;
    layout.lines.emplace_back();
    float pen = 0.0f;
    std::size_t index = 0;

    std::optional<float> space_advance;
    const auto tab_advance = [&]() {
        if (!space_advance) {
            const auto space = find_glyph_or_replacement(fonts, U' ');
            space_advance = space ? fonts[space->font]->advance(space->glyph) * scales[space->font] : 0.0f;
        }
        return *space_advance * 4.0f;
    };

    for (const TextRun& run : runs) {
        if (run.image) {
            const InlineImage& image = *run.image;
            const float advance = image.width > 0.0f ? image.width : image.height > 0.0f ? image.height : s;
            // An image becomes one glyph with an invisible character but a real advance: its
            // width, else its height, else the font size. The run's own text is skipped, so it is
            // not counted as well.
            layout.lines.back().push_back(PlacedGlyph{U'\u200B', pen, advance, index++});
            pen += advance;
            continue;
        }
        // Kerning pairs only ordinary glyphs of one run and one font.
        std::optional<ChainGlyph> previous;
        std::size_t offset = 0;
        while (offset < run.text.size()) {
            const char32_t ch = utf8::decode_next(run.text, offset);
            const std::size_t char_index = index++;
            if (ch == U'\n') {
                layout.lines.emplace_back();
                pen = 0.0f;
                previous.reset();
                continue;
            }
            float advance = 0.0f;
            std::optional<ChainGlyph> ordinary;
            if (fonts.empty()) {
                advance = 0.5f * s;
            } else if (is_zero_width(ch)) {
                advance = 0.0f;
            } else if (ch == U'\t') {
                advance = tab_advance();
            } else if ((ordinary = find_glyph_or_replacement(fonts, ch))) {
                const float scale = scales[ordinary->font];
                if (previous && previous->font == ordinary->font) {
                    // Moves the pen before the glyph is placed, so the shift carries on to
                    // everything after it on the line.
                    pen += fonts[ordinary->font]->kerning(previous->glyph, ordinary->glyph) * scale;
                }
                advance = fonts[ordinary->font]->advance(ordinary->glyph) * scale;
            }
            // Zero-width characters, tabs and characters without a glyph leave this empty, so no
            // kerning reaches across them.
            previous = ordinary;
            layout.lines.back().push_back(PlacedGlyph{ch, pen, advance, char_index});
            pen += advance;
        }
    }

    for (const auto& line : layout.lines) layout.widest_line = std::max(layout.widest_line, line_width(line));
    return layout;
}

// Returns the positions where a new line begins, ascending and never 0. With glyphs 10 wide and a
// width of 50, "ab cd-ef" overflows at the hyphen, whose right edge is 60, and breaks at 3, after
// the space. Widths are then measured from x 30, and the rest just fits.
std::vector<std::size_t> wrap_line(const std::vector<PlacedGlyph>& glyphs, float width) {
    std::vector<std::size_t> breaks;
    float line_start_x = 0.0f;
    std::size_t line_start = 0;
    // Each candidate is the position of the glyph after the breakable one.
    std::optional<std::size_t> after_space;
    std::optional<std::size_t> after_hyphen;
    std::optional<std::size_t> after_punctuation;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const PlacedGlyph& glyph = glyphs[i];
        if (i > 0 && glyph.x + glyph.advance - line_start_x > width) {
            // A space wins over a hyphen and a hyphen over other punctuation, even when the
            // lower-ranked one lies further right. With no candidate the word is cut before the
            // overflowing glyph.
            const std::size_t at = after_space        ? *after_space
                                   : after_hyphen      ? *after_hyphen
                                   : after_punctuation ? *after_punctuation
                                                       : i;
            breaks.push_back(at);
            line_start = at;
            line_start_x = glyphs[at].x;
            for (auto* candidate : {&after_space, &after_hyphen, &after_punctuation}) {
                // A candidate at or before the new start would give an empty line or step
                // backwards; later ones stay usable.
                if (*candidate && **candidate <= line_start) candidate->reset();
            }
        }
        if (is_break_white_space(glyph.character)) {
            after_space = i + 1;
        } else if (glyph.character == U'-') {
            after_hyphen = i + 1;
        } else if (is_break_punctuation(glyph.character)) {
            after_punctuation = i + 1;
        }
    }
    return breaks;
}

// Gives a different number on each call, from any thread. Relaxed order is enough because no other
// data is published through the counter.
std::uint64_t new_measurer_revision() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

TextMeasure measure_text(const FontChain& fonts, std::string_view text, const TextStyle& style,
                         std::optional<float> wrap_width) {
    const TextLayout layout = layout_text_lines(fonts, text, style.font_size, style.spacing);
    TextMeasure measure;
    auto breaks = std::make_shared<std::vector<std::size_t>>();
    // A single line without width reports the default measure instead of one line's height.
    if (layout.widest_line <= 0.0f && layout.lines.size() == 1) {
        measure.line_breaks = std::move(breaks);
        return measure;
    }
    const bool wraps = wrap_width && *wrap_width > 1.0f && layout.widest_line > *wrap_width + 0.5f;
    std::uint32_t lines = 0;
    if (!wraps) {
        lines = static_cast<std::uint32_t>(layout.lines.size());
    } else if (style.word_wrap) {
        for (const auto& line : layout.lines) {
            const std::vector<std::size_t> at = wrap_line(line, *wrap_width);
            // Stored as character indices, so the breaks hold across the whole text. Hard newlines
            // are not listed, and max_lines does not shorten the list.
            for (std::size_t position : at) breaks->push_back(line[position].char_index);
            lines += static_cast<std::uint32_t>(at.size() + 1);
        }
    } else {
        lines = 1;
    }
    if (style.max_lines != 0) lines = std::min(lines, style.max_lines);
    measure.line_breaks = std::move(breaks);
    // The widest hard line before wrapping, so it can exceed the wrap width.
    measure.width = layout.widest_line;
    measure.height = static_cast<float>(lines) * layout.line_height;
    measure.lines = lines;
    return measure;
}

// With no fonts each character is half the size wide: ten characters at size 12 measure 60.
TextSize estimate_text_size(std::string_view text, const TextStyle& style, std::optional<float> wrap_width) {
    const TextMeasure measure = measure_text({}, text, style, wrap_width);
    return {measure.width, measure.height, measure.lines};
}

std::optional<HitLine> hit_test_text(const FontChain& fonts, std::string_view text, const TextStyle& style,
                                     float box_width, float box_height, float point_x, float point_y) {
    if (text.empty()) return std::nullopt;
    const TextLayout layout = layout_text_lines(fonts, text, style.font_size, style.spacing);
    std::vector<std::vector<PlacedGlyph>> lines;
    if (box_width > 1.0f && layout.widest_line > box_width + 0.5f) {
        lines = wrapped_lines(layout, style, box_width);
    } else {
        lines = layout.lines;
    }
    if (style.max_lines != 0 && lines.size() > style.max_lines) lines.resize(style.max_lines);

    const float line_height = layout.line_height;
    const float block_height = static_cast<float>(lines.size()) * line_height;
    float top_offset = 0.0f;
    // In a box 100 high, three lines of 20 get an offset of 20 in the middle and 40 at the bottom.
    // A block taller than the box gives a negative offset.
    if (style.justify_v == JustifyV::Middle) top_offset = (box_height - block_height) / 2.0f;
    if (style.justify_v == JustifyV::Bottom) top_offset = box_height - block_height;
    if (!(line_height > 0.0f)) return std::nullopt;
    const float row = std::floor((point_y - top_offset) / line_height);
    // Written negated so that a NaN row is rejected too, before the conversion to an index.
    if (!(row >= 0.0f) || row >= static_cast<float>(lines.size())) return std::nullopt;
    const auto line_number = static_cast<std::size_t>(row);
    const std::vector<PlacedGlyph>& line = lines[line_number];
    if (line.empty()) return std::nullopt;

    const float first_x = line.front().x;
    // A wrapped piece keeps the x values of its hard line, so its width is taken from its own
    // first glyph. A piece from x 30 to 130 in a box 200 wide leaves 100 free, and centring shifts
    // it by 50.
    const float free_width = box_width - (line.back().x + line.back().advance - first_x);
    float left_offset = 0.0f;
    if (style.justify_h == JustifyH::Center) left_offset = free_width / 2.0f;
    if (style.justify_h == JustifyH::Right) left_offset = free_width;

    HitLine hit;
    hit.top = top_offset + static_cast<float>(line_number) * line_height;
    hit.line_height = line_height;
    const float line_x = point_x - left_offset + first_x;
    for (const PlacedGlyph& glyph : line) {
        hit.glyphs.push_back(GlyphBox{glyph.char_index, glyph.x - first_x + left_offset, glyph.advance});
        // Half-open, so a point on a shared edge belongs to the right-hand glyph alone and a glyph
        // without advance is never hit. A point beside the text still returns the line, without a
        // hit index.
        if (!hit.hit_index && glyph.x <= line_x && line_x < glyph.x + glyph.advance) hit.hit_index = glyph.char_index;
    }
    return hit;
}

// Takes indices from `first` up to but not including `end`, as links store them. Only the part on
// this line counts; a range with no glyph here gives nothing.
std::optional<TextBox> text_range_bounds(const HitLine& line, std::size_t first, std::size_t end) {
    std::optional<TextBox> box;
    float right = 0.0f;
    for (const GlyphBox& glyph : line.glyphs) {
        if (glyph.char_index < first || glyph.char_index >= end) continue;
        if (!box) {
            box = TextBox{glyph.x, line.top, 0.0f, line.line_height};
            right = glyph.x + glyph.advance;
        }
        right = std::max(right, glyph.x + glyph.advance);
    }
    if (box) box->width = right - box->x;
    return box;
}

}  // namespace skv
