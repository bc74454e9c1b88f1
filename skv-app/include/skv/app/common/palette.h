#pragma once
// The window's colours, apart from the fonts and the toolkit style of the
// theme, for the many panels that need only the colours.

#include <cstdint>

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

// The colour with its red, green and blue scaled by its alpha, rounded to
// the nearest byte: what premultiplied blending draws.
constexpr Rgba premultiplied_rgba(Rgba c) {
    const auto scaled = [&](std::uint8_t v) { return static_cast<std::uint8_t>((v * c.a + 127) / 255); };
    return {scaled(c.r), scaled(c.g), scaled(c.b), c.a};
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

}  // namespace skv
