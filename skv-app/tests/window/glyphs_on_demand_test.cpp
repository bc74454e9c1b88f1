/*
 * Builds the themed font atlas twice, once by the toolkit and once through GlyphsOnDemand, and
 * compares the second with the first byte for byte. One test checks that both atlases have the
 * same layout before and after all glyphs are drawn. The other renders real frames, hands their
 * draw data to draw_shown_glyphs and checks which glyphs gained pixels. Both contexts live at once
 * while the toolkit has a single current context, so the code switches with make_current before it
 * works on either.
 */
#include "theme/glyphs_on_demand.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <string>
#include <vector>

#include "theme/theme.h"

namespace skv {
namespace {

// No renderer runs here, so the ID is never used to reach a texture; it only marks the draw
// commands that sample the atlas.
const ImTextureID kAtlasTexture = reinterpret_cast<ImTextureID>(std::intptr_t{0xa71a5});

// A toolkit context with the theme's fonts, its atlas built either by the
// toolkit's builder or with glyphs drawn on demand.
class ThemedContext {
public:
    explicit ThemedContext(GlyphsOnDemand* glyphs) : context_(ImGui::CreateContext()) {
        setup_theme(context_);
        // CreateContext leaves an already current context in place, so without this line the
        // second context of a test would configure the first one's IO and fonts.
        ImGui::SetCurrentContext(context_);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(800, 600);
        io.DeltaTime = 1.0f / 60.0f;
        // Must come before GetTexDataAsAlpha8, which builds the atlas when it has no pixels yet;
        // installed later, the glyphs would already have been rasterised by the toolkit.
        if (glyphs != nullptr) glyphs->install(*io.Fonts);
        unsigned char* pixels = nullptr;
        io.Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
        io.Fonts->SetTexID(kAtlasTexture);
        atlas_ = io.Fonts;
    }
    ~ThemedContext() { ImGui::DestroyContext(context_); }
    ThemedContext(const ThemedContext&) = delete;
    ThemedContext& operator=(const ThemedContext&) = delete;

    void make_current() const { ImGui::SetCurrentContext(context_); }
    ImFontAtlas& atlas() const { return *atlas_; }
    const unsigned char* pixels() const { return atlas().TexPixelsAlpha8; }

    // One frame of a window that writes `text` in the body font and
    // `clipped` cut by a clip rectangle to a small piece inside its first
    // letter, and nothing else.
    const ImDrawData& frame(const std::string& text, const std::string& clipped) const {
        // The draw data belongs to this context and holds only until its next NewFrame, so callers
        // use the returned reference before asking for another frame.
        make_current();
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(10, 10));
        ImGui::SetNextWindowSize(ImVec2(400, 300));
        ImGui::Begin("glyphs");
        ImGui::TextUnformatted(text.c_str());
        const ImVec2 at = ImGui::GetCursorScreenPos();
        // A piece 3 wide and 4 high. With a clip rectangle passed to AddText the toolkit trims the
        // glyph's quad on the CPU, texture coordinates included, so the quad covers only an inner
        // part of the glyph's place in the atlas and touches none of its corners.
        const ImVec4 clip(at.x + 2, at.y + 6, at.x + 5, at.y + 10);
        // A null font and size 0 mean the current font at its current size. An empty `clipped`
        // adds no vertices.
        ImGui::GetWindowDrawList()->AddText(nullptr, 0, at, IM_COL32_WHITE, clipped.c_str(), nullptr, 0, &clip);
        ImGui::End();
        ImGui::Render();
        return *ImGui::GetDrawData();
    }

    int width = 0, height = 0;

private:
    ImGuiContext* context_;
    ImFontAtlas* atlas_ = nullptr;
};

// The pixels of a glyph's place in the atlas.
std::string glyph_pixels(const ThemedContext& context, ImFont& font, ImWchar codepoint) {
    // The lookup without fallback gives null for a codepoint the font lacks, rather than another
    // glyph's place; the result is then an empty string, which any_ink counts as blank.
    const ImFontGlyph* glyph = font.FindGlyphNoFallback(codepoint);
    if (glyph == nullptr) return {};
    const ImFontAtlas& atlas = context.atlas();
    // Texture coordinates run from 0 to 1 across the atlas: U0 = 0.25 in an atlas 512 wide is
    // column 128.
    const int x0 = static_cast<int>(glyph->U0 * atlas.TexWidth), x1 = static_cast<int>(glyph->U1 * atlas.TexWidth);
    const int y0 = static_cast<int>(glyph->V0 * atlas.TexHeight), y1 = static_cast<int>(glyph->V1 * atlas.TexHeight);
    std::string pixels;
    for (int y = y0; y < y1; ++y) {
        // Atlas rows are TexWidth bytes apart, one byte per pixel, so the glyph's rectangle is
        // gathered row by row.
        pixels.append(reinterpret_cast<const char*>(context.pixels()) + y * atlas.TexWidth + x0,
                      static_cast<std::size_t>(x1 - x0));
    }
    return pixels;
}

bool any_ink(const std::string& pixels) { return pixels.find_first_not_of('\0') != std::string::npos; }

TEST(GlyphsOnDemandTest, LaysTheAtlasOutAsTheToolkitDoesAndDrawsTheSamePixels) {
    ThemedContext stock(nullptr);
    // Declared before the context so that it is destroyed after it and outlives the atlas it was
    // installed into.
    GlyphsOnDemand glyphs;
    ThemedContext lazy(&glyphs);
    // Fatal checks, because memcmp below reads `size` bytes from both atlases and would run past
    // the smaller one.
    ASSERT_EQ(lazy.width, stock.width);
    ASSERT_EQ(lazy.height, stock.height);
    const std::size_t size = static_cast<std::size_t>(stock.width) * static_cast<std::size_t>(stock.height);
    // Nothing is rasterised yet: only the toolkit's own shapes are there.
    EXPECT_NE(std::memcmp(lazy.pixels(), stock.pixels(), size), 0);
    ASSERT_TRUE(glyphs.draw_all_glyphs());
    EXPECT_EQ(std::memcmp(lazy.pixels(), stock.pixels(), size), 0);
    // With every glyph drawn by the first call, the second has nothing left to do and answers
    // false.
    EXPECT_FALSE(glyphs.draw_all_glyphs());

    const ImFontAtlas& a = stock.atlas();
    const ImFontAtlas& b = lazy.atlas();
    EXPECT_EQ(a.TexUvWhitePixel.x, b.TexUvWhitePixel.x);
    EXPECT_EQ(a.TexUvWhitePixel.y, b.TexUvWhitePixel.y);
    EXPECT_EQ(std::memcmp(a.TexUvLines, b.TexUvLines, sizeof a.TexUvLines), 0);
    // Fatal, as the loop indexes both font lists by the first one's size; the glyph and advance
    // counts inside it guard their memcmp in the same way.
    ASSERT_EQ(a.Fonts.Size, b.Fonts.Size);
    for (int f = 0; f < a.Fonts.Size; ++f) {
        const ImFont& x = *a.Fonts[f];
        const ImFont& y = *b.Fonts[f];
        EXPECT_EQ(x.FontSize, y.FontSize) << f;
        EXPECT_EQ(x.Ascent, y.Ascent) << f;
        EXPECT_EQ(x.Descent, y.Descent) << f;
        EXPECT_EQ(x.FallbackAdvanceX, y.FallbackAdvanceX) << f;
        ASSERT_EQ(x.Glyphs.Size, y.Glyphs.Size) << f;
        // Compares whole glyph records bit by bit: codepoint, advance, quad corners and texture
        // coordinates. Text laid out with either atlas therefore gives the same vertices.
        EXPECT_EQ(std::memcmp(x.Glyphs.Data, y.Glyphs.Data, sizeof(ImFontGlyph) * static_cast<std::size_t>(x.Glyphs.Size)), 0)
            << f;
        ASSERT_EQ(x.IndexAdvanceX.Size, y.IndexAdvanceX.Size) << f;
        EXPECT_EQ(std::memcmp(x.IndexAdvanceX.Data, y.IndexAdvanceX.Data,
                              sizeof(float) * static_cast<std::size_t>(x.IndexAdvanceX.Size)),
                  0)
            << f;
    }
}

TEST(GlyphsOnDemandTest, DrawsEachGlyphTheFirstTimeAFrameShowsIt) {
    ThemedContext stock(nullptr);
    GlyphsOnDemand glyphs;
    ThemedContext lazy(&glyphs);
    lazy.make_current();
    // Each font is looked up while its own context is current, so `body` lies in the lazy atlas
    // and `stock_body` is the same style in the stock one.
    ImFont& body = *theme_font(text_style_font(ThemeTextStyle::Body));
    stock.make_current();
    ImFont& stock_body = *theme_font(text_style_font(ThemeTextStyle::Body));

    // Cyrillic Zhe and (only in a clipped piece) Ef, then Greek Omega, then
    // the same Omega again.
    struct Step {
        const char* text;
        const char* clipped;
        std::vector<ImWchar> shown;
        // A codepoint no frame has shown so far. Omega plays this part in the first step and is
        // then shown by the second.
        ImWchar not_yet;
        bool draws;
    };
    const Step steps[] = {
        {"\xD0\x96", "\xD0\xA4", {0x0416, 0x0424}, 0x03A9, true},
        {"\xCE\xA9", "", {0x03A9}, 0x0444, true},
        {"\xCE\xA9", "", {0x03A9}, 0x0444, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        const ImDrawData& data = lazy.frame(step.text, step.clipped);
        const auto region = glyphs.draw_shown_glyphs(data);
        // The third step shows nothing new, so no region comes back and there is nothing to upload
        // again.
        ASSERT_EQ(region.has_value(), step.draws);
        for (ImWchar shown : step.shown) {
            EXPECT_TRUE(glyphs.glyph_drawn(body, shown));
            lazy.make_current();
            const std::string pixels = glyph_pixels(lazy, body, shown);
            EXPECT_TRUE(any_ink(pixels));
            stock.make_current();
            EXPECT_EQ(pixels, glyph_pixels(stock, stock_body, shown));
        }
        lazy.make_current();
        EXPECT_FALSE(glyphs.glyph_drawn(body, step.not_yet));
        EXPECT_FALSE(any_ink(glyph_pixels(lazy, body, step.not_yet)));
        if (region) {
            const ImFontGlyph* glyph = body.FindGlyphNoFallback(step.shown.back());
            // The region is in pixels, hence the scaling by the atlas size. It is checked for
            // holding the last glyph shown, not for equality, since one frame can draw several:
            // the first step adds both Zhe and Ef.
            EXPECT_LE(region->x, glyph->U0 * lazy.width);
            EXPECT_GE(region->x + region->width, glyph->U1 * lazy.width);
            EXPECT_LE(region->y, glyph->V0 * lazy.height);
            EXPECT_GE(region->y + region->height, glyph->V1 * lazy.height);
        }
    }
}

}  // namespace
}  // namespace skv
