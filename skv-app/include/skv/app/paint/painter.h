#pragma once
// The game screen's drawing surface. Everything the game screen paints is a
// mesh of textured, coloured vertices, a filled rectangle or a line segment,
// clipped to a rectangle; a PaintTarget receives those shapes (the toolkit's
// draw list in the window, a recording in tests), and a Painter is a cheap
// value that pairs a target with the clip rectangle its shapes get.
//
// Colours are premultiplied RGBA8 throughout, and textures are uploaded
// premultiplied: the game draws additive regions by leaving alpha at 0 while
// keeping the colour, which only premultiplied blending can express.

#include <array>
#include <cstdint>
#include <vector>

namespace skv {

// Red, green, blue, alpha; colour bytes already multiplied by alpha.
using Rgba8 = std::array<std::uint8_t, 4>;

inline constexpr Rgba8 kOpaqueWhite = {255, 255, 255, 255};

// A texture as the target knows it. The default handle is the toolkit's own
// texture, whose UV (0, 0) samples opaque white: solid colours use it.
struct TextureHandle {
    std::uintptr_t id = 0;

    bool operator==(const TextureHandle&) const = default;
};

struct PaintPoint {
    float x = 0.0f;
    float y = 0.0f;

    bool operator==(const PaintPoint&) const = default;
};

struct PaintVertex {
    PaintPoint position;
    PaintPoint uv;
    Rgba8 color = kOpaqueWhite;

    bool operator==(const PaintVertex&) const = default;
};

// Vertices and triangles (index triples) over one texture.
struct Mesh {
    std::vector<PaintVertex> vertices;
    std::vector<std::uint32_t> indices;
    TextureHandle texture;

    bool empty() const { return indices.empty(); }
};

// In window points; empty when a maximum does not exceed its minimum.
struct PaintRect {
    float min_x = 0.0f;
    float min_y = 0.0f;
    float max_x = 0.0f;
    float max_y = 0.0f;

    float width() const { return max_x - min_x; }
    float height() const { return max_y - min_y; }
    bool is_empty() const { return !(max_x > min_x) || !(max_y > min_y); }
    bool operator==(const PaintRect&) const = default;
};

// The larger minimum and the smaller maximum on each axis.
PaintRect intersect_rects(const PaintRect& a, const PaintRect& b);

// Straight colour channels (0..1) times an alpha multiplier, premultiplied:
// alpha a = clamp(colour alpha × multiplier, 0, 1), each colour byte
// round(255 × clamp(channel, 0, 1) × a).
Rgba8 premultiplied_color(float red, float green, float blue, float alpha, float alpha_multiplier);

class PaintTarget {
public:
    virtual ~PaintTarget() = default;
    // Takes the mesh: a target that keeps it needs no copy.
    virtual void add_mesh(Mesh&& mesh, const PaintRect& clip) = 0;
    virtual void fill_rect(const PaintRect& rect, Rgba8 color, const PaintRect& clip) = 0;
    virtual void line_segment(PaintPoint from, PaintPoint to, float width, Rgba8 color, const PaintRect& clip) = 0;
};

class Painter {
public:
    Painter(PaintTarget& target, const PaintRect& clip) : target_(&target), clip_(clip) {}

    const PaintRect& clip_rect() const { return clip_; }
    // A painter on the same target whose clip is the intersection of its own
    // and the given rectangle.
    Painter with_clip_rect(const PaintRect& clip) const { return Painter(*target_, intersect_rects(clip_, clip)); }

    // Empty meshes are dropped here, so no target sees one.
    void add_mesh(Mesh mesh) const;
    void fill_rect(const PaintRect& rect, Rgba8 color) const { target_->fill_rect(rect, color, clip_); }
    void line_segment(PaintPoint from, PaintPoint to, float width, Rgba8 color) const {
        target_->line_segment(from, to, width, color, clip_);
    }

private:
    PaintTarget* target_;
    PaintRect clip_;
};

// Appends a quad: four vertices in the order top-left, top-right,
// bottom-left, bottom-right and the triangles (0, 1, 2) and (1, 3, 2).
void add_quad(Mesh& mesh, const std::array<PaintPoint, 4>& positions, const std::array<PaintPoint, 4>& uvs,
              const std::array<Rgba8, 4>& colors);

}  // namespace skv
