#pragma once
// The window's one look: a dark warm-grey palette with an orange accent, the
// IBM Plex and Saira text fonts with the Phosphor icon font behind each of
// them, five text styles, and the toolkit style built from them. `setup_theme`
// installs it once when the window is created; nothing of it is persisted.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "skv/app/theme/palette.h"

struct ImGuiContext;
struct ImFont;
struct ImFontAtlas;

namespace skv {

// A font family: an ordered fallback list of faces (see font_definitions).
enum class FontFamily {
    Proportional,
    Monospace,
    PlexSansMedium,
    PlexSansSemibold,
    PlexMonoMedium,
    PlexMonoSemibold,
    SairaSemibold,
    SairaBold,
    PhosphorFill,
    ToolkitProportional,
};

// The family's name: "proportional", "monospace", "plex-sans-medium", ...
std::string_view font_family_name(FontFamily family);

struct FontId {
    FontFamily family = FontFamily::Proportional;
    float size = 12.5f;
    constexpr bool operator==(const FontId&) const = default;
};

// Named apart from the frame engine's TextStyle and FontFace, which the
// window's sources see beside these.
enum class ThemeTextStyle { Heading, Body, Button, Monospace, Small };
FontId text_style_font(ThemeTextStyle style);

// One registered face: its name and the compiled-in file it comes from.
struct ThemeFontFace {
    std::string_view name;
    std::string_view file;
};

// A family's fallback list; `toolkit_default` closes it with the toolkit's
// own default font.
struct FontFamilyDefinition {
    FontFamily family;
    std::vector<std::string_view> faces;
    bool toolkit_default = true;
    // The sizes the family is rasterised at; other sizes scale the nearest.
    std::vector<float> sizes;
};

struct FontDefinitions {
    std::vector<ThemeFontFace> faces;
    std::vector<FontFamilyDefinition> families;
};

FontDefinitions font_definitions();

// The compiled-in bytes of a font file named in font_definitions (WOFF or
// TrueType as vendored), or an empty span.
std::span<const unsigned char> embedded_font_file(std::string_view file);

// Each face of the proportional family as TrueType bytes, in the family's
// order, living as long as the process: the frame engine's fallback fonts.
std::vector<std::span<const unsigned char>> proportional_family_font_bytes();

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
