/*
 * Lays out formatted sections of UTF-8 text as rows of positioned glyphs. lay_out_text first
 * places glyphs along a pen, starting a row at each newline, then wraps rows to the width, cuts
 * them to the row limit with an ellipsis, and finally justifies and stacks them. The order
 * matters: wrapping needs the kerned positions, the limit counts wrapped rows, and justification
 * needs the final widths. Until that last step, rows live as PendingRow values whose glyph
 * positions are relative to the row.
 */
#include "canvas/text_galley.h"

#include <algorithm>
#include <cmath>

#include "skv/core/unicode_text.h"

namespace skv {

// Moves the offset past what was read. An incomplete sequence costs one byte and yields the
// replacement character, so decoding resumes at the very next byte and a loop over broken text
// still ends.
char32_t decode_next(std::string_view text, std::size_t& offset) {
    const unicode::Utf8Sequence sequence = unicode::read_utf8_sequence(text, offset);
    if (!sequence.complete) {
        ++offset;
        return U'\uFFFD';
    }
    offset += sequence.length;
    return sequence.bits;
}

namespace {

constexpr char32_t kEllipsisChar = U'\u2026';

struct ChainGlyph {
    const FontFace* face = nullptr;
    std::uint32_t glyph = 0;
    float advance = 0.0f;
};

ChainGlyph chain_glyph(const FontChain& fonts, char32_t ch, float size) {
    // The characters form the outer loop, so a later font that has the wanted character beats a
    // substitute in the first one. Glyph index 0 means the face lacks the character.
    for (char32_t wanted : {ch, U'\u25FB', U'?'}) {
        for (const FontFaceHandle& face : fonts) {
            if (std::uint32_t glyph = face->glyph_index(wanted); glyph != 0) {
                return {face.get(), glyph, face->advance(glyph) * font_scale(*face, size)};
            }
        }
    }
    // Without fonts each character still takes half its size, 6 at size 12, so the text keeps a
    // width. If there are fonts but none has even a substitute, the character takes no room.
    return {nullptr, 0, fonts.empty() ? 0.5f * size : 0.0f};
}

// Ascent and the natural row height of a size in the chain's first font.
std::pair<float, float> row_metrics(const FontChain& fonts, float size) {
    if (fonts.empty()) return {size * 0.8f, size};
    const FontFace& first = *fonts.front();
    const float s = font_scale(first, size);
    // The descent is subtracted, which adds to the height when it is negative. Only the first font
    // counts, so a glyph from a fallback font does not change the row height.
    return {first.ascent() * s, (first.ascent() - first.descent() + first.line_gap()) * s};
}

// The space before a section belongs to its first glyph, so a row begins that much to the left of
// the glyph's x and the space counts in the row's width.
float row_start(const std::vector<TextGlyph>& glyphs) {
    return glyphs.empty() ? 0.0f : glyphs.front().x - glyphs.front().leading;
}

float row_width(const std::vector<TextGlyph>& glyphs) {
    return glyphs.empty() ? 0.0f : glyphs.back().x + glyphs.back().advance - row_start(glyphs);
}

// A row in the making: its glyphs from x = 0 and the tallest format on it.
struct PendingRow {
    std::vector<TextGlyph> glyphs;
    float height = 0.0f;
    float ascent = 0.0f;
};

// The glyphs [begin, end) of a row as a row of their own, from x = 0.
PendingRow row_part(const PendingRow& row, std::size_t begin, std::size_t end) {
    // Each part keeps the height and ascent of the whole row, even if its tallest format ended up
    // in another part.
    PendingRow part;
    part.height = row.height;
    part.ascent = row.ascent;
    part.glyphs.assign(row.glyphs.begin() + static_cast<std::ptrdiff_t>(begin),
                       row.glyphs.begin() + static_cast<std::ptrdiff_t>(end));
    const float shift = row_start(part.glyphs);
    for (TextGlyph& glyph : part.glyphs) glyph.x -= shift;
    return part;
}

bool is_break_space(char32_t ch) {
    // The no-break space 0xA0 is excluded by hand, as it counts as white space in Unicode.
    return ch != U'\n' && ch != 0xA0 && (ch == U' ' || ch == U'\t' || unicode::is_white_space(ch));
}

// Where a row wider than `width` breaks: after its last white space, or
// anywhere when allowed or when a word alone is too wide. One pass, so that
// a long text costs no more than its length.
std::vector<std::size_t> wrap_positions(const std::vector<TextGlyph>& glyphs, float width, bool anywhere) {
    // The result holds glyph indices, each the first glyph of a new row. With glyphs 10 wide and
    // width 45, "ab cde" overflows at "d" and breaks at 3, giving "ab " and "cde"; "abcdef" has no
    // space and breaks at 4.
    std::vector<std::size_t> breaks;
    std::size_t line_begin = 0;
    float line_x = row_start(glyphs);
    // Just after the last white space; 0 = none on this line.
    std::size_t after_space = 0;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        // A row's first glyph is never broken off, so a width narrower than one glyph still gives
        // one glyph a row rather than empty rows.
        if (i > line_begin && glyphs[i].x + glyphs[i].advance - line_x > width) {
            const std::size_t at = !anywhere && after_space > line_begin ? after_space : i;
            breaks.push_back(at);
            line_begin = at;
            line_x = glyphs[at].x - glyphs[at].leading;
            after_space = 0;
        }
        if (is_break_space(glyphs[i].character)) after_space = i + 1;
    }
    return breaks;
}

}  // namespace

TextGalley lay_out_text(const TextLayoutRequest& request) {
    TextGalley galley;
    // The glyphs hold bare face pointers taken from these handles, so the galley carries the chain
    // along with them.
    galley.fonts = request.fonts;
    // A limit that is zero, negative or not finite means no wrapping.
    const bool limited = std::isfinite(request.width_limit) && request.width_limit > 0.0f;

    // There is a row from the start, so empty text still gives a galley with one row.
    std::vector<PendingRow> rows(1);
    float pen = 0.0f;
    const auto note_format = [](PendingRow& row, float ascent, float height) {
        row.height = std::max(row.height, height);
        row.ascent = std::max(row.ascent, ascent);
    };
    for (std::size_t index = 0; index < request.sections.size(); ++index) {
        const TextLayoutSection& section = request.sections[index];
        const auto [ascent, natural] = row_metrics(request.fonts, section.size);
        const float height = section.line_height.value_or(natural);
        // Noted before any glyph is read, so a section without text still gives its height to the
        // row.
        note_format(rows.back(), ascent, height);
        pen += section.leading_space;
        float leading = section.leading_space;
        // Reset for each section, so there is no kerning across a change of format.
        const FontFace* previous_face = nullptr;
        std::uint32_t previous_glyph = 0;
        std::size_t offset = 0;
        while (offset < section.text.size()) {
            const char32_t ch = decode_next(section.text, offset);
            if (ch == U'\n') {
                rows.emplace_back();
                // A new row takes the current format at once; otherwise a blank line would have no
                // height.
                note_format(rows.back(), ascent, height);
                pen = 0.0f;
                previous_face = nullptr;
                continue;
            }
            TextGlyph glyph;
            glyph.character = ch;
            glyph.section = index;
            glyph.size = section.size;
            glyph.color = section.color;
            // A zero-width character is kept as a glyph without face or advance. It leaves the
            // previous glyph in place, so its neighbours are still kerned to each other.
            if (!is_zero_width(ch)) {
                const ChainGlyph found = chain_glyph(request.fonts, ch == U'\t' ? U' ' : ch, section.size);
                // Glyph numbers mean something only within their own face, so a pair from two
                // fonts is not kerned.
                if (found.face != nullptr && found.face == previous_face) {
                    pen += found.face->kerning(previous_glyph, found.glyph) * font_scale(*found.face, section.size);
                }
                glyph.face = found.face;
                glyph.glyph = found.glyph;
                // A tab is a space four times as wide and does not align to tab stops: with a
                // space of 3 it takes 12.
                glyph.advance = ch == U'\t' ? found.advance * 4.0f : found.advance;
                previous_face = found.face;
                previous_glyph = found.glyph;
            }
            glyph.x = pen;
            glyph.leading = leading;
            leading = 0.0f;
            pen += glyph.advance;
            rows.back().glyphs.push_back(glyph);
        }
    }

    if (limited) {
        std::vector<PendingRow> wrapped;
        wrapped.reserve(rows.size());
        for (PendingRow& row : rows) {
            std::size_t begin = 0;
            for (std::size_t at : wrap_positions(row.glyphs, request.width_limit, request.break_anywhere)) {
                wrapped.push_back(row_part(row, begin, at));
                begin = at;
            }
            // The rest after the last break. For a row without breaks this is the whole row, so
            // blank rows survive wrapping.
            wrapped.push_back(row_part(row, begin, row.glyphs.size()));
        }
        rows = std::move(wrapped);
    }

    // A row limit of 0 is treated as 1.
    if (request.row_limit && rows.size() > std::max<std::uint32_t>(*request.row_limit, 1)) {
        rows.resize(std::max<std::uint32_t>(*request.row_limit, 1));
        galley.elided = true;
        PendingRow& last = rows.back();
        // Copied before glyphs are removed, so the ellipsis takes its size from the end of the row
        // as it was.
        const TextGlyph model = last.glyphs.empty() ? TextGlyph{} : last.glyphs.back();
        const float size =
            last.glyphs.empty() ? (request.sections.empty() ? 12.0f : request.sections.back().size) : model.size;
        const ChainGlyph ellipsis = chain_glyph(request.fonts, kEllipsisChar, size);
        if (limited) {
            // Removes glyphs until the ellipsis fits: at width 50, five glyphs of 10 and an
            // ellipsis of 10 leave four. If the ellipsis alone is too wide, it stands by itself
            // and exceeds the limit.
            while (!last.glyphs.empty() && row_width(last.glyphs) + ellipsis.advance > request.width_limit) {
                last.glyphs.pop_back();
            }
        }
        TextGlyph dots = model;
        dots.character = kEllipsisChar;
        dots.face = ellipsis.face;
        dots.glyph = ellipsis.glyph;
        dots.size = size;
        dots.advance = ellipsis.advance;
        dots.x = last.glyphs.empty() ? 0.0f : last.glyphs.back().x + last.glyphs.back().advance;
        // With no glyph left beside it, the ellipsis takes the colour of the last section.
        if (last.glyphs.empty() && !request.sections.empty()) dots.color = request.sections.back().color;
        last.glyphs.push_back(dots);
    }

    float top = 0.0f;
    bool first = true;
    for (PendingRow& pending : rows) {
        TextRow row;
        // Measured before the glyphs are moved out below. White space at the end of a wrapped row
        // is still included and shifts a centred row slightly to the left.
        const float width = row_width(pending.glyphs);
        // x = 0 is the anchor, not the left edge: a row 80 wide runs from 0 to 80, from -40 to 40
        // when centred and from -80 to 0 when right-justified.
        const float shift = request.justify == JustifyH::Center  ? -width / 2.0f
                            : request.justify == JustifyH::Right ? -width
                                                                 : 0.0f;
        const float start = row_start(pending.glyphs);
        for (TextGlyph& glyph : pending.glyphs) glyph.x += shift - start;
        row.glyphs = std::move(pending.glyphs);
        row.rect = {{shift, top}, {shift + width, top + pending.height}};
        // Glyphs of different sizes share this baseline, which is set by the largest ascent on the
        // row.
        row.baseline = top + pending.ascent;
        top += pending.height;
        if (first) {
            galley.rect = row.rect;
            first = false;
        } else {
            // Rows differ in width, so both sides may grow, while the top stays that of the first
            // row.
            galley.rect.min.x = std::min(galley.rect.min.x, row.rect.min.x);
            galley.rect.max.x = std::max(galley.rect.max.x, row.rect.max.x);
            galley.rect.max.y = row.rect.max.y;
        }
        galley.rows.push_back(std::move(row));
    }
    return galley;
}

}  // namespace skv
