#pragma once
// Small painting helpers that the shell's panels share: a font that falls
// back to the toolkit's own when the theme is not set up (as in headless
// frames), text measured and painted at an exact size, and colours.

#include <imgui.h>

#include <string_view>

#include "theme/theme.h"

namespace skv::shell {

ImFont* font_of(FontId id);
ImVec2 text_size(FontId id, std::string_view text);
void paint_text(ImDrawList* painter, ImVec2 at, FontId id, Rgba colour, std::string_view text);
// A label cut to one line that ends in "…" when it does not fit the width
// (the width left in the area when none is given).
void truncated_label(FontId id, Rgba colour, std::string_view text, float width = 0.0f);
void vertical_space(float points);
// A stat tile of the width: a small title over its value on a deep ground.
void show_card_frame(float width, std::string_view title, std::string_view value);

}  // namespace skv::shell
