#pragma once
// The window's font atlas with its glyphs rasterised when first drawn.
//
// The theme's fonts put some thirty thousand glyphs in the atlas (every text
// range and the icon set at each size); rasterising them all cost the start
// of the window a third of a second and more, while its first frames draw a
// few hundred. This builder lays the atlas out exactly as the toolkit's own
// builder does (the same glyphs, metrics and places in the texture), so that
// every text measures and lays out as before, but leaves each glyph's pixels
// empty until a frame's draw data first shows it, and the frame then draws it
// before the texture is used.

#include <imgui.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace skv {

// Pixels of the atlas drawn since the last call: the rows and columns to
// send to the texture again.
struct AtlasRegion {
    int x = 0, y = 0, width = 0, height = 0;
};

class GlyphsOnDemand {
public:
    GlyphsOnDemand();
    ~GlyphsOnDemand();
    GlyphsOnDemand(const GlyphsOnDemand&) = delete;
    GlyphsOnDemand& operator=(const GlyphsOnDemand&) = delete;

    // Makes this the atlas's builder: the atlas's next build lays its glyphs
    // out and draws none (the toolkit's own shapes, its mouse cursors and
    // line textures, are drawn at once). The atlas must not be built after
    // this object is gone.
    void install(ImFontAtlas& atlas);

    // Draws into the atlas's pixels every glyph that the draw data shows
    // with the atlas's texture and that is not drawn yet; the region they
    // cover, or nothing when there were none.
    std::optional<AtlasRegion> draw_shown_glyphs(const ImDrawData& data);

    // Draws every glyph still empty (for a caller that needs the whole
    // atlas, such as a picture of it).
    std::optional<AtlasRegion> draw_all_glyphs();

    // Whether the glyph of `codepoint` in `font` has its pixels: true for
    // glyphs with no pixels to draw and for atlases this didn't lay out.
    bool glyph_drawn(const ImFont& font, ImWchar codepoint) const;

private:
    struct Layout;
    struct BuilderHook;

    static bool build(ImFontAtlas* atlas);
    bool lay_out(ImFontAtlas& atlas);
    std::optional<AtlasRegion> draw_glyph(std::size_t index, std::optional<AtlasRegion> region);

    std::unique_ptr<BuilderHook> hook_;
    std::unique_ptr<Layout> layout_;
};

}  // namespace skv
