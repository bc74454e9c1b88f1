/*
 * Checks the installed theme, meaning its fonts, glyph fallbacks, colours and spacing, and the
 * unpacking of WOFF fonts. ThemeTest gives each test a fresh ImGui context with the atlas built,
 * and the tests read the results back through ImGui's current context. Because a built font may
 * merge several faces, face_has looks into a single embedded file to show which face can supply a
 * glyph. The palette and WOFF tests need no context.
 */
#include "theme/theme.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <stb_truetype.h>

#include <cmath>
#include <set>

#include "paint/woff.h"

namespace skv {
namespace {

// A toolkit context with the theme installed and its font atlas built on the
// CPU; no window or GL context is involved.
class ThemeTest : public ::testing::Test {
protected:
    void SetUp() override {
        context_ = ImGui::CreateContext();
        setup_theme(context_);
        // CreateContext makes the new context current only if there was none, and GetIO and
        // GetStyle read the current one.
        ImGui::SetCurrentContext(context_);
        unsigned char* pixels = nullptr;
        // Asking for the pixels builds the atlas; before that the fonts have no glyphs to find.
        // The atlas keeps ownership of the pixels.
        ImGui::GetIO().Fonts->GetTexDataAsAlpha8(&pixels, &width_, &height_);
    }
    void TearDown() override { ImGui::DestroyContext(context_); }

    ImGuiContext* context_ = nullptr;
    int width_ = 0, height_ = 0;
};

Rgba colour_of(ImGuiCol col) {
    const ImVec4 c = ImGui::GetStyle().Colors[col];
    // Rounds instead of truncating, since 77 / 255 * 255 in floats may land just below 77.
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(v * 255.0f)); };
    return {byte(c.x), byte(c.y), byte(c.z), byte(c.w)};
}

bool face_has(std::string_view file, unsigned codepoint) {
    std::span<const unsigned char> bytes = embedded_font_file(file);
    // Lives outside the if because `bytes` may point into it, and stbtt_fontinfo keeps that
    // pointer rather than a copy.
    std::vector<unsigned char> unpacked;
    if (is_woff(bytes)) {
        unpacked = *woff_to_sfnt(bytes);
        bytes = unpacked;
    }
    stbtt_fontinfo info;
    if (!stbtt_InitFont(&info, bytes.data(), stbtt_GetFontOffsetForIndex(bytes.data(), 0))) return false;
    // Glyph 0 is the font's "missing" glyph, so it means the face lacks the character.
    return stbtt_FindGlyphIndex(&info, static_cast<int>(codepoint)) != 0;
}

TEST_F(ThemeTest, BuildsEveryFamilyAtItsSizes) {
    const FontDefinitions definitions = font_definitions();
    ASSERT_EQ(definitions.faces.size(), 10u);
    for (const ThemeFontFace& face : definitions.faces) EXPECT_FALSE(embedded_font_file(face.file).empty()) << face.file;
    for (const FontFamilyDefinition& family : definitions.families) {
        for (float size : family.sizes) {
            ImFont* font = theme_font({family.family, size});
            ASSERT_NE(font, nullptr) << font_family_name(family.family) << " " << size;
            EXPECT_EQ(font->FontSize, size);
            // The plain FindGlyph would return the fallback glyph and hide a gap. The filled icon
            // family has no letters, so it is probed with an icon instead.
            EXPECT_NE(font->FindGlyphNoFallback(family.family == FontFamily::PhosphorFill ? 0xE182 : 'A'), nullptr)
                << font_family_name(family.family);
        }
    }
    EXPECT_EQ(ImGui::GetIO().FontDefault, theme_font(text_style_font(ThemeTextStyle::Body)));
    // A size between the built ones still gets a font: 12.4 gives the 12.5 one.
    EXPECT_EQ(theme_font({FontFamily::Proportional, 12.4f})->FontSize, 12.5f);
    // Sixteen megabytes as the renderer's RGBA texture, not more.
    EXPECT_LE(width_, 2048);
    EXPECT_LE(height_, 2048);
}

TEST_F(ThemeTest, TextFamiliesFallBackToIconsThenToolkitFont) {
    // An icon written into body text comes from the regular icon face.
    ImFont* body = theme_font(text_style_font(ThemeTextStyle::Body));
    // These two checks give the next one its meaning: the body face lacks the icon, so finding it
    // in the body font proves that another face was merged in.
    ASSERT_FALSE(face_has("IBMPlexSans-Regular.woff", 0xE182));
    ASSERT_TRUE(face_has("Phosphor.ttf", 0xE182));
    EXPECT_NE(body->FindGlyphNoFallback(0xE182), nullptr);

    ImFont* heading = theme_font(text_style_font(ThemeTextStyle::Heading));
    EXPECT_EQ(text_style_font(ThemeTextStyle::Heading), (FontId{FontFamily::SairaSemibold, 15.0f}));
    EXPECT_NE(heading->FindGlyphNoFallback(0xE182), nullptr);
    // A Latin-1 letter that Saira lacks still draws, from the toolkit's own font.
    bool found = false;
    // Looks for the first character from 0xA0 to 0xFF that the heading face lacks, checks that one
    // and stops.
    for (unsigned c = 0xA0; c <= 0xFF && !found; ++c) {
        if (face_has("SairaSemiCondensed_600SemiBold.ttf", c)) continue;
        found = true;
        EXPECT_NE(heading->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr) << std::hex << c;
    }
    // The filled icons have a family of their own.
    EXPECT_NE(theme_font({FontFamily::PhosphorFill, 14})->FindGlyphNoFallback(0xE182), nullptr);
    EXPECT_EQ(theme_font({FontFamily::PhosphorFill, 14})->FindGlyphNoFallback('A'), nullptr);
}

TEST_F(ThemeTest, StyleUsesThePalette) {
    struct Case { ImGuiCol col; Rgba colour; };
    // The selected-text background is the accent colour with alpha 77, about 30 percent.
    const Case cases[] = {
        {ImGuiCol_Text, palette::kText},           {ImGuiCol_WindowBg, palette::kPanel},
        {ImGuiCol_FrameBg, palette::kFaint},       {ImGuiCol_FrameBgHovered, palette::kHovered},
        {ImGuiCol_FrameBgActive, palette::kBorder}, {ImGuiCol_Button, palette::kFaint},
        {ImGuiCol_ButtonHovered, palette::kHovered}, {ImGuiCol_ButtonActive, palette::kBorder},
        {ImGuiCol_Border, palette::kBorder},       {ImGuiCol_TextSelectedBg, rgb(0xE8743B, 77)},
        {ImGuiCol_TableRowBgAlt, palette::kFaint}, {ImGuiCol_PopupBg, palette::kPanel},
    };
    for (const Case& c : cases) EXPECT_EQ(colour_of(c.col), c.colour) << ImGui::GetStyleColorName(c.col);
    const ImGuiStyle& style = ImGui::GetStyle();
    EXPECT_EQ(style.ItemSpacing.x, 6);
    EXPECT_EQ(style.ItemSpacing.y, 6);
    EXPECT_EQ(style.FramePadding.x, 8);
    EXPECT_EQ(style.FramePadding.y, 3);
    EXPECT_EQ(style.FrameRounding, 3);
    EXPECT_EQ(style.WindowRounding, 6);
    EXPECT_EQ(style.PopupRounding, 4);
    EXPECT_EQ(style.FrameBorderSize, 1);
}

TEST(Theme, PaletteMatchesItsHexCodes) {
    EXPECT_EQ(palette::kAccent, (Rgba{0xE8, 0x74, 0x3B, 255}));
    EXPECT_EQ(palette::kSelection.a, 77);
    // The packed form carries alpha in its top byte, here 0xFF for opaque.
    EXPECT_EQ(palette::kDeepest.packed(), 0xFF0B0D0Eu);
    EXPECT_EQ(font_family_name(FontFamily::ToolkitProportional), "toolkit-proportional");
}

TEST(Woff, UnpacksToAFontTheRasteriserReads) {
    for (std::string_view file : {"IBMPlexSans-Regular.woff", "IBMPlexMono-SemiBold.woff"}) {
        std::span<const unsigned char> bytes = embedded_font_file(file);
        ASSERT_TRUE(is_woff(bytes));
        auto sfnt = woff_to_sfnt(bytes);
        ASSERT_TRUE(sfnt) << sfnt.error();
        stbtt_fontinfo info;
        // The unpacked font starts at offset 0. `info` points into `sfnt`, which must outlive the
        // lookup below.
        ASSERT_TRUE(stbtt_InitFont(&info, sfnt->data(), 0));
        EXPECT_NE(stbtt_FindGlyphIndex(&info, 'g'), 0);
    }
}

TEST(Woff, RefusesMalformedFiles) {
    std::span<const unsigned char> good = embedded_font_file("IBMPlexSans-Regular.woff");
    // A writable copy; each damaged variant below starts from these intact bytes.
    std::vector<unsigned char> bytes(good.begin(), good.end());

    // A WOFF header is 44 bytes, so 40 cuts it short, while half the file keeps the header but
    // loses table data.
    EXPECT_FALSE(woff_to_sfnt(std::span(bytes).first(40)));
    EXPECT_FALSE(woff_to_sfnt(std::span(bytes).first(bytes.size() / 2)));
    // A table that claims 4 GiB unpacked.
    auto huge = bytes;
    // Table entries follow the 44-byte header, and the unpacked length is 12 bytes into an entry,
    // after the tag, offset and packed length.
    for (int k = 0; k < 4; ++k) huge[44 + 12 + k] = 0xFF;
    EXPECT_FALSE(woff_to_sfnt(huge));
    // A compressed table whose data is garbage.
    auto garbage = bytes;
    // Reads the first table's offset, stored big-endian. Widening to size_t before shifting keeps
    // a high top byte from overflowing an int.
    const std::size_t offset = (std::size_t{garbage[44 + 4]} << 24) | (std::size_t{garbage[44 + 5]} << 16) |
                               (std::size_t{garbage[44 + 6]} << 8) | garbage[44 + 7];
    // The overwritten bytes include the zlib header, whose low four bits must be 8 for deflate;
    // 0xAB has 11 there.
    for (std::size_t k = 0; k < 16; ++k) garbage[offset + k] = 0xAB;
    EXPECT_FALSE(woff_to_sfnt(garbage));
    // The signature alone, with no header after it, must be refused too.
    EXPECT_FALSE(woff_to_sfnt(std::vector<unsigned char>{'w', 'O', 'F', 'F'}));
}

}  // namespace
}  // namespace skv
