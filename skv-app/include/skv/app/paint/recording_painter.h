#pragma once
// A paint target that keeps every shape it is given, in order, with the clip
// rectangle it came with: the game screen's painting is tested and measured
// against it without a window.

#include <utility>
#include <variant>
#include <vector>

#include "skv/app/paint/painter.h"

namespace skv {

struct RecordedMesh {
    Mesh mesh;
    PaintRect clip;
};

struct RecordedRect {
    PaintRect rect;
    Rgba8 color{};
    PaintRect clip;
};

struct RecordedLine {
    PaintPoint from;
    PaintPoint to;
    float width = 0.0f;
    Rgba8 color{};
    PaintRect clip;
};

using RecordedShape = std::variant<RecordedMesh, RecordedRect, RecordedLine>;

class RecordingPaintTarget final : public PaintTarget {
public:
    void add_mesh(Mesh&& mesh, const PaintRect& clip) override {
        shapes.push_back(RecordedMesh{std::move(mesh), clip});
    }
    void fill_rect(const PaintRect& rect, Rgba8 color, const PaintRect& clip) override {
        shapes.push_back(RecordedRect{rect, color, clip});
    }
    void line_segment(PaintPoint from, PaintPoint to, float width, Rgba8 color, const PaintRect& clip) override {
        shapes.push_back(RecordedLine{from, to, width, color, clip});
    }

    // The recorded meshes alone, in order.
    std::vector<const RecordedMesh*> meshes() const;

    std::vector<RecordedShape> shapes;
};

}  // namespace skv
