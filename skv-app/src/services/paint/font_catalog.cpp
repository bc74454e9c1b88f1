/*
 * Names the font files behind each font family and text style, and hands out the bytes of the
 * files embedded in the program. A lookup goes from family to face name, from face name to file
 * through font_face_file, and from file to bytes through font_face_bytes, which unpacks WOFF files
 * to plain sfnt data. proportional_family_font_bytes runs that whole path for one family. A name
 * or file that can't be resolved gives an empty result rather than an error.
 */
#include "skv/app/paint/font_catalog.h"

#include <map>

#include "paint/woff.h"

namespace skv {

namespace theme_fonts {
// The generated source holds the font files (file name, first and one past last byte).
extern const std::pair<std::string_view, std::pair<const unsigned char*, const unsigned char*>> kEmbedded[];
extern const std::size_t kEmbeddedCount;
}  // namespace theme_fonts

// The first call unpacks every embedded WOFF file and so costs more than later ones. The map is
// constant from then on, which keeps the returned spans into it valid until the program ends.
std::span<const unsigned char> font_face_bytes(std::string_view file) {
    static const std::map<std::string_view, std::vector<unsigned char>> kUnpacked = [] {
        std::map<std::string_view, std::vector<unsigned char>> unpacked;
        for (std::size_t i = 0; i < theme_fonts::kEmbeddedCount; ++i) {
            const auto& [name, range] = theme_fonts::kEmbedded[i];
            std::span<const unsigned char> bytes(range.first, range.second);
            if (!is_woff(bytes)) continue;
            // A file that fails to unpack gets no entry. For a repeated name the first unpacked
            // copy stays, since emplace does not overwrite.
            if (auto sfnt = woff_to_sfnt(bytes)) unpacked.emplace(name, std::move(*sfnt));
        }
        return unpacked;
    }();
    if (auto it = kUnpacked.find(file); it != kUnpacked.end()) return it->second;
    auto bytes = embedded_font_file(file);
    // Still packed here means that unpacking failed; the caller gets nothing instead of bytes it
    // would take for an sfnt font.
    if (is_woff(bytes)) return {};
    return bytes;
}

std::string_view font_face_file(const FontDefinitions& definitions, std::string_view face) {
    for (const ThemeFontFace& f : definitions.faces) {
        if (f.name == face) return f.file;
    }
    return {};
}

std::string_view font_family_name(FontFamily family) {
    switch (family) {
        case FontFamily::Proportional: return "proportional";
        case FontFamily::Monospace: return "monospace";
        case FontFamily::PlexSansMedium: return "plex-sans-medium";
        case FontFamily::PlexSansSemibold: return "plex-sans-semibold";
        case FontFamily::PlexMonoMedium: return "plex-mono-medium";
        case FontFamily::PlexMonoSemibold: return "plex-mono-semibold";
        case FontFamily::SairaSemibold: return "saira-semibold";
        case FontFamily::SairaBold: return "saira-bold";
        case FontFamily::PhosphorFill: return "phosphor-fill";
        case FontFamily::ToolkitProportional: return "toolkit-proportional";
    }
    // Reached only by a value outside the enumerators. With no default label above, compilers can
    // warn when a new family lacks its case.
    return "";
}

// Each size here is also listed for its family in font_definitions, such as 15 for SairaSemibold;
// a size added only here would be drawn by scaling the nearest listed one.
FontId text_style_font(ThemeTextStyle style) {
    switch (style) {
        case ThemeTextStyle::Heading: return {FontFamily::SairaSemibold, 15.0f};
        case ThemeTextStyle::Body: return {FontFamily::Proportional, 12.5f};
        case ThemeTextStyle::Button: return {FontFamily::Proportional, 12.5f};
        case ThemeTextStyle::Monospace: return {FontFamily::Monospace, 11.5f};
        case ThemeTextStyle::Small: return {FontFamily::Proportional, 11.0f};
    }
    return {};
}

FontDefinitions font_definitions() {
    FontDefinitions d;
    // The families below refer to these names as plain strings. A misspelt one is not reported:
    // font_face_file returns an empty name, and proportional_family_font_bytes leaves the face
    // out.
    d.faces = {
        {"plex-sans", "IBMPlexSans-Regular.woff"},
        {"plex-sans-medium", "IBMPlexSans-Medium.woff"},
        {"plex-sans-semibold", "IBMPlexSans-SemiBold.woff"},
        {"plex-mono", "IBMPlexMono-Regular.woff"},
        {"plex-mono-medium", "IBMPlexMono-Medium.woff"},
        {"plex-mono-semibold", "IBMPlexMono-SemiBold.woff"},
        {"saira-semibold", "SairaSemiCondensed_600SemiBold.ttf"},
        {"saira-bold", "SairaSemiCondensed_700Bold.ttf"},
        {"phosphor", "Phosphor.ttf"},
        {"phosphor-fill", "Phosphor-Fill.ttf"},
    };
    // The sizes the text styles and the themed widgets draw at most; other
    // sizes (12, a 14-point title) scale the nearest. Every size costs a
    // copy of the icon set in the atlas.
    d.families = {
        {FontFamily::Proportional, {"plex-sans", "phosphor"}, true, {11.0f, 12.5f, 14.0f}},
        {FontFamily::Monospace, {"plex-mono", "phosphor"}, true, {11.5f}},
        {FontFamily::PlexSansMedium, {"plex-sans-medium", "phosphor"}, true, {12.5f}},
        {FontFamily::PlexSansSemibold, {"plex-sans-semibold", "phosphor"}, true, {12.5f}},
        {FontFamily::PlexMonoMedium, {"plex-mono-medium", "phosphor"}, true, {11.5f}},
        {FontFamily::PlexMonoSemibold, {"plex-mono-semibold", "phosphor"}, true, {11.5f}},
        {FontFamily::SairaSemibold, {"saira-semibold", "phosphor"}, true, {11.5f, 15.0f}},
        {FontFamily::SairaBold, {"saira-bold", "phosphor"}, true, {15.0f}},
        {FontFamily::PhosphorFill, {"phosphor-fill", "phosphor"}, false, {14.0f}},
        {FontFamily::ToolkitProportional, {}, true, {kToolkitFontSize}},
    };
    return d;
}

std::vector<std::span<const unsigned char>> proportional_family_font_bytes() {
    const FontDefinitions definitions = font_definitions();
    std::vector<std::span<const unsigned char>> faces;
    for (const FontFamilyDefinition& family : definitions.families) {
        if (family.family != FontFamily::Proportional) continue;
        for (std::string_view face : family.faces) {
            std::span<const unsigned char> bytes = font_face_bytes(font_face_file(definitions, face));
            // Faces without bytes are skipped, so the result can be shorter than the family's
            // list, and a position in it need not match the position there. The order is kept.
            if (!bytes.empty()) faces.push_back(bytes);
        }
    }
    return faces;
}

// Gives the bytes as they are embedded, so a WOFF file comes back packed; font_face_bytes is the
// call for data ready to parse.
std::span<const unsigned char> embedded_font_file(std::string_view file) {
    for (std::size_t i = 0; i < theme_fonts::kEmbeddedCount; ++i) {
        const auto& [name, range] = theme_fonts::kEmbedded[i];
        if (name == file) return {range.first, range.second};
    }
    return {};
}

}  // namespace skv
