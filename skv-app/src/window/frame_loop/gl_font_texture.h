#pragma once
// The font atlas's texture in the window. The atlas holds one channel, and
// the texture holds just that channel, read back as white with the atlas's
// alpha, so that the toolkit's renderer draws text as it did from the RGBA
// copy it would otherwise make (four times the memory, on both sides). The
// glyphs are rasterised the first time a frame shows them and sent to the
// texture before that frame is drawn.

#include <memory>
#include <string>

#include "skv/core/result.h"

struct ImDrawData;
struct ImFontAtlas;

namespace skv {

class GlyphsOnDemand;

// The theme's fonts in an atlas of their own, laid out with the glyphs left
// to rasterise when shown. Plain CPU work that touches no toolkit context,
// so the window runs it while its system opens the window.
struct WindowFonts {
    std::unique_ptr<ImFontAtlas> atlas;
    std::unique_ptr<GlyphsOnDemand> glyphs;
    WindowFonts();
    WindowFonts(WindowFonts&&) noexcept;
    WindowFonts& operator=(WindowFonts&&) noexcept;
    ~WindowFonts();
};
WindowFonts build_window_fonts();

class GlFontTexture {
public:
    // Makes the texture of the current context's font atlas, which `glyphs`
    // laid out, and sets up the toolkit renderer's own objects. Call after
    // the renderer's backend started and before the first frame.
    static Result<std::unique_ptr<GlFontTexture>, std::string> create(std::unique_ptr<GlyphsOnDemand> glyphs);
    ~GlFontTexture();
    GlFontTexture(const GlFontTexture&) = delete;
    GlFontTexture& operator=(const GlFontTexture&) = delete;

    // Rasterises the glyphs the frame shows for the first time and sends
    // them to the texture; call between rendering the frame and drawing it.
    // True when the texture's pixels changed.
    bool prepare(const ImDrawData& data);

private:
    struct State;
    explicit GlFontTexture(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace skv
