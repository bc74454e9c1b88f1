/*
 * Shortens a label from its front. The overload taking a font supplies a measuring function to the
 * other one, which tries cut positions through elided_text_fits.
 */
#include "theme/label_elide.h"

#include <imgui.h>

#include <cfloat>
#include <vector>

#include "skv/core/unicode_text.h"

namespace skv {

namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

}  // namespace

bool elided_text_fits(std::string_view text, std::size_t position, float max_width, const LineWidth& width_of) {
    std::string line(kEllipsis);
    line += text.substr(position);
    return width_of(line) <= max_width;
}

std::string elide_text_to_width(std::string_view text, float max_width, const LineWidth& width_of) {
    if (max_width >= width_of(text)) return std::string(text);
    std::vector<std::size_t> candidates;
    for (std::size_t at = unicode::next_char_offset(text, 0); at < text.size(); at = unicode::next_char_offset(text, at)) {
        candidates.push_back(at);
    }
    // Candidates below low do not fit, and those from high on do, given that a later cut is not
    // wider. With one unit per character and a width of 5, "abcdefgh" tries offsets 4, 2 and 3 and
    // gives "…efgh".
    std::size_t low = 0;
    std::size_t high = candidates.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (elided_text_fits(text, candidates[middle], max_width, width_of)) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    // This result is not measured, so it may exceed max_width.
    if (low == candidates.size()) return std::string(kEllipsis);
    std::string elided(kEllipsis);
    elided += text.substr(candidates[low]);
    return elided;
}

std::string elide_text_to_width(std::string_view text, float max_width, FontId font) {
    ImFont* face = theme_font(font);
    if (face == nullptr) face = ImGui::GetFont();
    return elide_text_to_width(text, max_width, [&](std::string_view line) {
        return face->CalcTextSizeA(font.size, FLT_MAX, 0.0f, line.data(), line.data() + line.size()).x;
    });
}

}  // namespace skv
