/*
 * Checks the quads a frame's backdrop is painted with: positions, texture coordinates, colours and
 * count. BackdropFrame sets up one 100 x 50 frame with a tiled background and border, each test
 * changes what it needs, and the painted meshes come back with the background before the border.
 * spans() reduces a run of quads to their extents along one axis, so tests can state the tiling as
 * plain numbers. The tests rely on the order of the border's quads: corners, the vertical sides,
 * then the horizontal ones.
 */
#include "skv/app/paint/backdrop_paint.h"

#include <gtest/gtest.h>

#include "canvas_fixture.h"

namespace skv {
namespace {

// The sizes are picked so that nothing divides evenly: neither the inner 90 x 40 area nor the
// sides between the corners are a multiple of 16, so each run ends in a cut piece.
struct BackdropFrame : testing::CanvasFixture {
    BackdropFrame() {
        addon_file("Bg.blp", testing::blp_file(16, 16, {0, 0, 0, 255}));
        // An edge texture is eight square segments side by side, here 16 pixels each, so a segment
        // covers 1/8 of the width in u.
        addon_file("Edge.blp", testing::blp_file(128, 16, {255, 255, 255, 255}));
        Backdrop tooltip;
        tooltip.bg_file = "Interface\\AddOns\\MyAddon\\Bg";
        tooltip.edge_file = "Interface\\AddOns\\MyAddon\\Edge";
        tooltip.tile = true;
        tooltip.tile_edge = true;
        tooltip.tile_size = 16;
        tooltip.edge_size = 16;
        tooltip.insets = {5, 5, 5, 5};
        add(new_frame_record("Tip", FrameType::Frame, std::nullopt), 0, 0, 100, 50).backdrop = tooltip;
    }
    Backdrop& backdrop() { return *store.find("Tip")->backdrop; }
};

// Each quad's left and right x, or top and bottom y.
std::vector<std::pair<float, float>> spans(const Mesh& mesh, std::size_t first_quad, std::size_t quads, bool along_x) {
    std::vector<std::pair<float, float>> out;
    for (std::size_t q = first_quad; q < first_quad + quads; ++q) {
        // A quad is four vertices in the order top left, top right, bottom left, bottom right, so
        // the first and last give its full extent.
        const PaintVertex& top_left = mesh.vertices[q * 4];
        const PaintVertex& bottom_right = mesh.vertices[q * 4 + 3];
        out.emplace_back(along_x ? top_left.position.x : top_left.position.y,
                         along_x ? bottom_right.position.x : bottom_right.position.y);
    }
    return out;
}

using Spans = std::vector<std::pair<float, float>>;

TEST(PaintBackdrop, TilesTheBackgroundInsideTheInsetsAndCutsTheBorderIntoEdgeSizedPieces) {
    BackdropFrame frame;
    std::vector<Mesh> meshes = frame.paint("Tip");
    ASSERT_EQ(meshes.size(), 2u);
    const Mesh& background = meshes[0];
    // The insets leave 90 x 40. At 16 a tile that takes 6 columns (90 / 16 = 5.6) and 3 rows (40 /
    // 16 = 2.5), with four vertices each.
    ASSERT_EQ(background.vertices.size(), 6u * 3u * 4u);
    EXPECT_EQ(spans(background, 0, 6, true), (Spans{{5, 21}, {21, 37}, {37, 53}, {53, 69}, {69, 85}, {85, 95}}));
    EXPECT_EQ(spans(background, 0, 18, false).back(), (std::pair<float, float>{37, 45}));
    // The last column is 10 wide, so it shows 10/16 of the texture. A cut tile is cropped, not
    // squeezed.
    EXPECT_FLOAT_EQ(background.vertices[5 * 4 + 1].uv.x, 10.0f / 16.0f);

    const Mesh& border = meshes[1];
    // Four corners, two pieces on each vertical side, five on each horizontal one.
    ASSERT_EQ(border.vertices.size(), (4u + 2 * 2 + 2 * 5) * 4u);
    // Quads 4 and 5 are the left side. Between the corners lie 50 - 32 = 18 units: one full piece
    // of 16 and a rest of 2.
    EXPECT_EQ(spans(border, 4, 2, false), (Spans{{16, 32}, {32, 34}}));
    // Quads 8 to 12 are the top side, where 100 - 32 = 68 units make four full pieces and a rest
    // of 4.
    EXPECT_EQ(spans(border, 8, 5, true), (Spans{{16, 32}, {32, 48}, {48, 64}, {64, 80}, {80, 84}}));
    // The left edge's last piece shows the first eighth of its segment's height.
    EXPECT_FLOAT_EQ(border.vertices[5 * 4 + 2].uv.y, 2.0f / 16.0f);
    // The top edge's segment is turned: u across the edge, v from 1 down along it.
    const std::vector<PaintPoint> top_uvs = {border.vertices[8 * 4].uv, border.vertices[8 * 4 + 1].uv,
                                             border.vertices[8 * 4 + 2].uv, border.vertices[8 * 4 + 3].uv};
    // The top side uses the third of the eight segments, u from 2/8 to 3/8. u grows downwards on
    // screen, and v falls from 1 to 0 from left to right.
    EXPECT_EQ(top_uvs, (std::vector<PaintPoint>{{0.25f, 1}, {0.25f, 0}, {0.375f, 1}, {0.375f, 0}}));
}

TEST(PaintBackdrop, StretchesUntiledEdgesAndHonoursColoursAndMissingParts) {
    struct Case {
        const char* what;
        std::function<void(BackdropFrame&)> change;
        std::size_t meshes;
        std::size_t border_quads;
    };
    // Untiled sides are one quad each, so 4 corners + 4 sides = 8. Without an edge size or edge
    // file only the background mesh remains. Without a background the whole border of 4 + 4 + 10 =
    // 18 quads is still painted.
    const Case cases[] = {
        {"untiled edge", [](BackdropFrame& f) { f.backdrop().tile_edge = false; }, 2, 8},
        {"no edge size", [](BackdropFrame& f) { f.backdrop().edge_size = 0; }, 1, 0},
        {"missing edge file", [](BackdropFrame& f) { f.backdrop().edge_file = "Interface\\AddOns\\MyAddon\\No"; }, 1,
         0},
        {"missing background", [](BackdropFrame& f) { f.backdrop().bg_file = "Interface\\AddOns\\MyAddon\\No"; }, 1,
         18},
    };
    for (const Case& c : cases) {
        BackdropFrame frame;
        c.change(frame);
        std::vector<Mesh> meshes = frame.paint("Tip");
        ASSERT_EQ(meshes.size(), c.meshes) << c.what;
        // When there is a border it is the last mesh, whether or not a background was painted
        // before it.
        if (c.border_quads > 0) {
            EXPECT_EQ(meshes.back().vertices.size(), c.border_quads * 4) << c.what;
        }
    }

    BackdropFrame faded;
    faded.backdrop().backdrop_color = Color{1, 1, 1, 0.5f};
    faded.store.find("Tip")->alpha = 0.5f;
    std::vector<Mesh> meshes = faded.paint("Tip");
    ASSERT_EQ(meshes.size(), 2u);
    // The backdrop colour's alpha and the frame's alpha multiply: 0.5 * 0.5 * 255 rounds to 64.
    // All four channels match because colours are premultiplied.
    EXPECT_EQ(meshes[0].vertices[0].color, (Rgba8{64, 64, 64, 64}));
    // The border takes no part of backdrop_color, only the frame's alpha: 0.5 * 255 rounds to 128.
    EXPECT_EQ(meshes[1].vertices[0].color, (Rgba8{128, 128, 128, 128}));
}

// Guards both ends of the size range: an edge too thin to be seen, and frames so large or so far
// away that cutting them into pieces could run without end.
TEST(BackdropEdgeMesh, IsAtLeastOnePhysicalPixelWideAndBoundedOnHugeFrames) {
    BackdropFrame frame;
    frame.backdrop().edge_size = 0.1f;
    RecordingPaintTarget target;
    RegionPaintContext context = frame.context();
    // At 2 pixels a point, an edge of 0.1 points would be 0.2 pixels. It is raised to one pixel,
    // which is 0.5 points.
    context.pixels_per_point = 2;
    paint_region(context, Painter(target, context.clip), *frame.store.find("Tip"));
    ASSERT_EQ(target.meshes().size(), 2u);
    const Mesh& border = target.meshes()[1]->mesh;
    EXPECT_FLOAT_EQ(border.vertices[1].position.x - border.vertices[0].position.x, 0.5f);

    const Mesh huge = backdrop_edge_mesh({}, {0, 0, 1e9f, 1e9f}, 1, true, kOpaqueWhite);
    // Pieces of length 1 would need about a billion quads a side, so each side becomes a single
    // quad: 4 corners + 2 + 2.
    EXPECT_EQ(huge.vertices.size(), (4u + 2 + 2) * 4u);

    // So far from the origin that adding one edge length rounds to nothing.
    const Mesh far = backdrop_edge_mesh({}, {1e9f, 0, 1e9f + 200, 200}, 16, true, kOpaqueWhite);
    // Floats near 1e9 are 64 apart, so 1e9 + 16 is 1e9 again and a loop that steps by position
    // would never advance. A side of 200 needs at most 11 pieces, and the bound of 12 leaves room
    // for rounding.
    EXPECT_LE(far.vertices.size(), (4u + 2 * 12 + 2 * 12) * 4u);
}

}  // namespace
}  // namespace skv
