#pragma once
// Fitting a one-line label into a width by keeping as much of its end as
// fits behind a leading "…". Positions are always where a UTF-8 character
// begins, so a character is never cut.

#include <functional>
#include <string>
#include <string_view>

#include "theme/theme.h"

namespace skv {

// The width of one unwrapped line of text.
using LineWidth = std::function<float(std::string_view)>;

// Whether "…" followed by the text from `position` fits in `max_width`.
bool elided_text_fits(std::string_view text, std::size_t position, float max_width, const LineWidth& width_of);

// The text itself when it fits, else "…" and the longest end that fits
// behind it, else "…" alone. Binary search: about log2(n) + 1 layouts.
std::string elide_text_to_width(std::string_view text, float max_width, const LineWidth& width_of);

// The same, measured in the theme's font through the toolkit.
std::string elide_text_to_width(std::string_view text, float max_width, FontId font);

}  // namespace skv
