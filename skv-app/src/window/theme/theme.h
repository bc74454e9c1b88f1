#pragma once
// The window's one look: a dark warm-grey palette with an orange accent, the
// IBM Plex and Saira text fonts with the Phosphor icon font behind each of
// them, five text styles, and the toolkit style built from them. `setup_theme`
// installs it once when the window is created; nothing of it is persisted.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "skv/app/common/palette.h"
#include "skv/app/paint/font_catalog.h"

struct ImGuiContext;
struct ImFont;
struct ImFontAtlas;

namespace skv {

// Puts the theme's fonts (every family at its sizes) into the atlas in
// place of what it held; the atlas is built afterwards. Touches no toolkit
// context, so an atlas may be made ready on another thread.
void add_theme_fonts(ImFontAtlas& atlas);

// Installs the style on the context, and the fonts when its atlas holds
// none yet (a context made with an atlas of the theme's fonts keeps it); the
// font atlas is built by the renderer (or by the caller) afterwards.
void setup_theme(ImGuiContext* context);

// The current context's font of that family rasterised nearest to the size;
// draw it at `size` for the exact size. Null before setup_theme.
ImFont* theme_font(FontId id);

}  // namespace skv
