#pragma once
// The window's one look: a dark warm-grey palette with an orange accent, the
// IBM Plex and Saira text fonts with the Phosphor icon font behind each of
// them, five text styles, and the toolkit style built from them. `setup_theme`
// installs it once when the window is created; nothing of it is persisted.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

struct ImGuiContext;
struct ImFont;

namespace skv {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;

    // The colour as the toolkit packs it (ImU32: alpha in the high byte, red in the low).
    constexpr std::uint32_t packed() const {
        return (std::uint32_t{a} << 24) | (std::uint32_t{b} << 16) | (std::uint32_t{g} << 8) | r;
    }
    constexpr bool operator==(const Rgba&) const = default;
};

constexpr Rgba rgb(std::uint32_t hex, std::uint8_t alpha = 255) {
    return {static_cast<std::uint8_t>(hex >> 16), static_cast<std::uint8_t>(hex >> 8), static_cast<std::uint8_t>(hex),
            alpha};
}

namespace palette {
inline constexpr Rgba kDeepest = rgb(0x0E0D0B);       // text edits, code, the extreme background
inline constexpr Rgba kPanel = rgb(0x151412);         // windows, panels, non-interactive widgets
inline constexpr Rgba kFaint = rgb(0x1B1A17);         // striped rows, inactive widgets
inline constexpr Rgba kHovered = rgb(0x23211D);       // hovered and open widgets
inline constexpr Rgba kBorder = rgb(0x2A2723);        // widget borders, rules, pressed widgets
inline constexpr Rgba kStrongBorder = rgb(0x3A362F);  // window stroke, hovered borders, "off" fills
inline constexpr Rgba kText = rgb(0xECE6DA);
inline constexpr Rgba kMutedText = rgb(0xA39B8D);     // captions, section labels, unselected segments
inline constexpr Rgba kFaintText = rgb(0x6E675D);
inline constexpr Rgba kAccent = rgb(0xE8743B);
inline constexpr Rgba kAccentHovered = rgb(0xF08A55);
inline constexpr Rgba kOnAccent = rgb(0x1A0E07);
inline constexpr Rgba kSelection = rgb(0xE8743B, 77);  // the accent at 30 %
inline constexpr Rgba kHyperlink = rgb(0x6FB3D2);
inline constexpr Rgba kSuccess = rgb(0x7DBE7F);
inline constexpr Rgba kWarning = rgb(0xE2B04A);
inline constexpr Rgba kError = rgb(0xE5574F);
inline constexpr Rgba kSurface = rgb(0x121110);
inline constexpr Rgba kTransparent = {0, 0, 0, 0};
}  // namespace palette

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

// Installs the fonts and the style on the context; the font atlas is built
// by the renderer (or by the caller) afterwards.
void setup_theme(ImGuiContext* context);

// The current context's font of that family rasterised nearest to the size;
// draw it at `size` for the exact size. Null before setup_theme.
ImFont* theme_font(FontId id);

}  // namespace skv
