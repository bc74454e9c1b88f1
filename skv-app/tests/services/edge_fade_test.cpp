#include "skv/app/paint/edge_fade.h"

#include <gtest/gtest.h>

#include "canvas_fixture.h"

namespace skv {
namespace {

using testing::CanvasFixture;

// The alpha the mesh draws at a point: the barycentric blend of the
// triangle that holds it; none outside every triangle.
std::optional<float> alpha_at(const Mesh& mesh, PaintPoint p) {
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const PaintVertex& a = mesh.vertices[mesh.indices[i]];
        const PaintVertex& b = mesh.vertices[mesh.indices[i + 1]];
        const PaintVertex& c = mesh.vertices[mesh.indices[i + 2]];
        const float d = (b.position.y - c.position.y) * (a.position.x - c.position.x) +
                        (c.position.x - b.position.x) * (a.position.y - c.position.y);
        if (d == 0.0f) continue;
        const float wa = ((b.position.y - c.position.y) * (p.x - c.position.x) +
                          (c.position.x - b.position.x) * (p.y - c.position.y)) /
                         d;
        const float wb = ((c.position.y - a.position.y) * (p.x - c.position.x) +
                          (a.position.x - c.position.x) * (p.y - c.position.y)) /
                         d;
        const float wc = 1.0f - wa - wb;
        if (wa < -1e-5f || wb < -1e-5f || wc < -1e-5f) continue;
        return wa * a.color[3] + wb * b.color[3] + wc * c.color[3];
    }
    return std::nullopt;
}

// A white texture over a 100 × 50 frame whose own fades the test sets; the
// frame sits inside "Outer".
struct FadedRegion : CanvasFixture {
    FadedRegion() {
        add(new_frame_record("Outer", FrameType::Frame, std::nullopt), 0, 0, 100, 50);
        add(new_frame_record("Scroll", FrameType::Frame, "Outer"), 0, 0, 100, 50);
        FrameRecord bar = new_frame_record("Bar", FrameType::Texture, "Scroll");
        bar.texture = TextureColor{};
        add(std::move(bar), 0, 0, 100, 50);
    }
};

TEST(EdgeFade, LeftFadeRampsAlphaLinearlyOverItsLength) {
    struct Case {
        std::optional<std::array<float, 4>> outer;
        float at_0;
        float at_10;
        float at_50;
    };
    const Case cases[] = {
        {std::nullopt, 0.0f, 127.5f, 255.0f},
        // Nested fades multiply at every vertex: the outer one's half at
        // x = 20 halves the ramp.
        {std::array<float, 4>{40, 0, 0, 0}, 0.0f, 64.0f, 255.0f},
    };
    for (const Case& c : cases) {
        FadedRegion fixture;
        fixture.store.find("Scroll")->alpha_gradient = std::array<float, 4>{20, 0, 0, 0};
        fixture.store.find("Outer")->alpha_gradient = c.outer;
        const std::vector<Mesh> meshes = fixture.paint("Bar");
        ASSERT_EQ(meshes.size(), 1u);
        for (auto [x, want] : {std::pair{0.0f, c.at_0}, {10.0f, c.at_10}, {50.0f, c.at_50}}) {
            const std::optional<float> alpha = alpha_at(meshes[0], {x, 25.0f});
            ASSERT_TRUE(alpha) << x;
            EXPECT_NEAR(*alpha, want, 1.0f) << x;
        }
    }
}

TEST(EdgeFade, SplitsAtCutsAndDropsWhollyFadedParts) {
    EdgeFadeRect fade;
    fade.min_x = 0;
    fade.max_x = 100;
    fade.max_y = 50;
    fade.fade.left = 20;
    // A quad reaching 10 points left of the frame: that part fades to
    // nothing and is dropped; the rest is cut at x = 0 and x = 20.
    Mesh mesh;
    add_quad(mesh, {{{-10, 0}, {100, 0}, {-10, 50}, {100, 50}}}, {},
             {kOpaqueWhite, kOpaqueWhite, kOpaqueWhite, kOpaqueWhite});
    const Mesh faded = fade_mesh(mesh, std::span(&fade, 1));
    float min_x = 1000;
    for (const PaintVertex& vertex : faded.vertices) min_x = std::min(min_x, vertex.position.x);
    EXPECT_EQ(min_x, 0.0f);
    for (const PaintVertex& vertex : faded.vertices) {
        if (vertex.position.x == 0.0f) {
            EXPECT_EQ(vertex.color, (Rgba8{0, 0, 0, 0}));
        }
        if (vertex.position.x >= 20.0f) {
            EXPECT_EQ(vertex.color, kOpaqueWhite);
        }
    }
    EXPECT_NEAR(*alpha_at(faded, {10, 10}), 127.5f, 1.0f);

    // A region wholly inside the unfaded centre keeps its colours, an
    // additive one (alpha 0) included.
    for (const Rgba8 color : {kOpaqueWhite, Rgba8{255, 255, 255, 0}}) {
        Mesh inside;
        add_quad(inside, {{{30, 10}, {60, 10}, {30, 40}, {60, 40}}}, {}, {color, color, color, color});
        const Mesh kept = fade_mesh(inside, std::span(&fade, 1));
        ASSERT_EQ(kept.indices.size(), 6u);
        for (const PaintVertex& vertex : kept.vertices) EXPECT_EQ(vertex.color, color);
    }
}

// Glyphs as the text code hands them over: one 10-point quad per character
// of the box's first line, on the glyph atlas.
class GlyphQuads final : public RegionDelegate {
public:
    void paint_font_string(const Painter& painter, const FontStringPaint& text) override {
        Mesh mesh;
        mesh.texture = TextureHandle{77};
        for (std::size_t i = 0; i < text.text.size(); ++i) {
            const float x = text.box.min_x + 10.0f * static_cast<float>(i);
            add_quad(mesh,
                     {{{x, text.box.min_y},
                       {x + 10, text.box.min_y},
                       {x, text.box.min_y + 10},
                       {x + 10, text.box.min_y + 10}}},
                     {}, {kOpaqueWhite, kOpaqueWhite, kOpaqueWhite, kOpaqueWhite});
        }
        painter.add_mesh(std::move(mesh));
    }
    EditBoxText edit_box_text_style(const FrameRecord&, const PaintRect& rect, float) override { return {{}, rect}; }
    PaintPoint measure_font_string(std::string_view, const TextStyle&, float) override { return {}; }
    void paint_stand_in_frame(const Painter&, const FrameRecord&, const PaintRect&, float) override {}
};

TEST(EdgeFade, TextInAFadingFrameFadesLikeTextures) {
    FadedRegion fixture;
    fixture.store.find("Scroll")->alpha_gradient = std::array<float, 4>{20, 0, 0, 0};
    FrameRecord label = new_frame_record("Label", FrameType::FontString, "Scroll");
    label.text = "abcdefghij";
    fixture.add(std::move(label), 0, 0, 100, 10);
    GlyphQuads glyphs;
    RecordingPaintTarget target;
    RegionPaintContext context = fixture.context();
    context.delegate = &glyphs;
    paint_region(context, Painter(target, context.clip), *fixture.store.find("Label"));
    const std::vector<const RecordedMesh*> meshes = target.meshes();
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(meshes[0]->mesh.texture, TextureHandle{77});
    for (auto [x, want] : {std::pair{0.5f, 6.4f}, {10.0f, 127.5f}, {15.0f, 191.0f}, {50.0f, 255.0f}}) {
        const std::optional<float> alpha = alpha_at(meshes[0]->mesh, {x, 5.0f});
        ASSERT_TRUE(alpha) << x;
        EXPECT_NEAR(*alpha, want, 1.0f) << x;
    }
}

}  // namespace
}  // namespace skv
