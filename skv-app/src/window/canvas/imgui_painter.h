#pragma once
// The paint target of the window: shapes go into one of the toolkit's draw
// lists. Game-screen colours and textures are premultiplied, so the target
// brackets its shapes with two draw callbacks: the window's, which switches
// the blend to (ONE, ONE_MINUS_SRC_ALPHA), when the target is made, and the
// toolkit's render-state reset, which restores the toolkit's own blend, when
// it is dropped. The OpenGL call itself stays with the window.

#include "skv/app/paint/painter.h"

struct ImDrawList;
struct ImDrawCmd;

namespace skv {

using DrawCallback = void (*)(const ImDrawList* list, const ImDrawCmd* command);

class ImGuiPaintTarget final : public PaintTarget {
public:
    // The toolkit's font atlas must be built: the default texture handle
    // draws with its white texel.
    ImGuiPaintTarget(ImDrawList& list, DrawCallback premultiplied_blend);
    ~ImGuiPaintTarget() override;
    ImGuiPaintTarget(const ImGuiPaintTarget&) = delete;
    ImGuiPaintTarget& operator=(const ImGuiPaintTarget&) = delete;

    void add_mesh(Mesh&& mesh, const PaintRect& clip) override;
    void fill_rect(const PaintRect& rect, Rgba8 color, const PaintRect& clip) override;
    void line_segment(PaintPoint from, PaintPoint to, float width, Rgba8 color, const PaintRect& clip) override;

private:
    ImDrawList& list_;
};

}  // namespace skv
