#pragma once
// The paint target of the window: shapes go into one of the toolkit's draw
// lists. Game-screen colours and textures are premultiplied, so the target
// brackets its shapes with two draw callbacks: the window's, which switches
// the blend to (ONE, ONE_MINUS_SRC_ALPHA), when the target is made, and the
// toolkit's render-state reset, which restores the toolkit's own blend, when
// it is dropped. The OpenGL call itself stays with the window.

#include <cstdint>
#include <optional>
#include <vector>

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

// What a draw list holds between two of its commands, copied out so that
// it can be drawn again in a later frame without painting it afresh: each
// command's clip, texture or callback and the triangles it draws.
class KeptDrawing {
public:
    // The place in `list` where the next shapes start: its commands from
    // here on are what a later take copies.
    static int mark(const ImDrawList& list);
    // The commands of `list` from `from` (a mark) to its current end. None
    // when they can't be drawn again as they are (a callback that isn't the
    // given one or the toolkit's render-state reset).
    static std::optional<KeptDrawing> take(const ImDrawList& list, int from, DrawCallback allowed_callback);

    // Adds the kept commands to `list` under their own clips.
    void draw_into(ImDrawList& list) const;
    std::size_t vertex_count() const { return vertices_.size(); }

private:
    struct Command {
        float clip[4] = {0, 0, 0, 0};
        void* texture = nullptr;
        DrawCallback callback = nullptr;
        bool reset = false;
        // Ranges of the vertices and indices below; each command's indices
        // count from its own first vertex.
        std::uint32_t first_vertex = 0, vertex_count = 0;
        std::uint32_t first_index = 0, index_count = 0;
    };
    std::vector<Command> commands_;
    // Kept as the toolkit's own vertex bytes (position, uv, colour).
    struct Vertex {
        float x, y, u, v;
        std::uint32_t color;
    };
    std::vector<Vertex> vertices_;
    std::vector<std::uint32_t> indices_;
};

}  // namespace skv
