#pragma once
// The fonts carried inside the program: the faces, the families the window
// draws with (each an ordered fallback list) and their text styles. The game
// screen's text falls back to the proportional family where a game font is
// missing, so the catalogue stands apart from the toolkit that draws it.

#include <span>
#include <string_view>
#include <vector>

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

// The proportional family at a size: what most panels write with.
constexpr FontId proportional_font(float size) { return {FontFamily::Proportional, size}; }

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

// The toolkit's own default font is drawn at this size.
inline constexpr float kToolkitFontSize = 13.0f;

// The bytes the rasteriser reads for a face's file: WOFF files unpacked once
// for the life of the process (a font atlas keeps pointing at them), TrueType
// as is; empty for a file that isn't there or doesn't unpack.
std::span<const unsigned char> font_face_bytes(std::string_view file);
// The file of the face of that name in the definitions, or "".
std::string_view font_face_file(const FontDefinitions& definitions, std::string_view face);

// The compiled-in bytes of a font file named in font_definitions (WOFF or
// TrueType as vendored), or an empty span.
std::span<const unsigned char> embedded_font_file(std::string_view file);

// Each face of the proportional family as TrueType bytes, in the family's
// order, living as long as the process: the frame engine's fallback fonts.
std::vector<std::span<const unsigned char>> proportional_family_font_bytes();

}  // namespace skv
