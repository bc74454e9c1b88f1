/*
 * Paints single regions into a recording target and checks the meshes, rectangles and lines that
 * come out, so no graphics device is needed. Most tests start from a fixture that holds a record
 * store, a layout, a texture library and a log; they change a record's fields and then paint it by
 * name. Fields have to be set before the paint call, which reads them from the store. The last two
 * tests leave painting aside and check the order of paint steps and the parent chains that the
 * painting relies on.
 */
#include "skv/app/paint/region_paint.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <numbers>
#include <utility>

#include "canvas_fixture.h"
#include "skv/casc/casc_builder.h"
#include "skv/casc/casc_storage.h"
#include "skv/casc/game_catalog.h"

namespace skv {
namespace {

using testing::CanvasFixture;

// The parent defaults to the \"Frame\" that TexturedRegion adds, so a region made here takes on
// that frame's alpha, clipping and hover state.
FrameRecord texture_record(std::string name, TextureSource source, std::optional<std::string> parent = "Frame") {
    FrameRecord record = new_frame_record(std::move(name), FrameType::Texture, std::move(parent));
    record.texture = std::move(source);
    return record;
}

std::vector<PaintPoint> uvs_of(const Mesh& mesh) {
    std::vector<PaintPoint> uvs;
    for (const PaintVertex& vertex : mesh.vertices) uvs.push_back(vertex.uv);
    return uvs;
}

std::vector<PaintPoint> positions_of(const Mesh& mesh) {
    std::vector<PaintPoint> positions;
    for (const PaintVertex& vertex : mesh.vertices) positions.push_back(vertex.position);
    return positions;
}

// For results that went through trigonometry or division, where exact equality would fail on
// rounding. The ASSERT on the sizes leaves just this helper, not the calling test, but it keeps
// the loop from reading past the shorter list.
void expect_near(const std::vector<PaintPoint>& got, const std::vector<PaintPoint>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-4) << "point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-4) << "point " << i;
    }
}

// A 100 × 50 parent at the origin and a red 32 × 32 texture on disk. The bar sits at (10, 20), so
// at its default size it reaches (110, 70) and sticks out of its parent, which the clipping test
// depends on.
struct TexturedRegion : CanvasFixture {
    TexturedRegion() {
        addon_file("Art/Bar.blp", testing::blp_file(32, 32, {255, 0, 0, 255}));
        add(new_frame_record("Frame", FrameType::Frame, std::nullopt), 0, 0, 100, 50);
    }
    // Returns the record inside the store, so that a test can alter it in place before painting.
    FrameRecord& bar(float width = 100, float height = 50) {
        return add(texture_record("Bar", TextureFile{"Interface\\AddOns\\MyAddon\\Art\\Bar"}), 10, 20, width, height);
    }
};

TEST(PaintTexture, MapsTexCoordsAndTexQuadsOntoTheCorners) {
    struct Case {
        std::optional<std::array<float, 4>> coords;
        std::optional<std::array<float, 8>> quad;
        std::vector<PaintPoint> uvs;
    };
    // Vertices run upper left, upper right, lower left, lower right. Four coordinates are left,
    // right, top, bottom, so {1, 0, 0, 1} swaps the u of the left and right corners and gives the
    // mirrored list.
    const std::vector<PaintPoint> plain = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const std::vector<PaintPoint> mirrored = {{1, 0}, {0, 0}, {1, 1}, {0, 1}};
    const Case cases[] = {
        {std::nullopt, std::nullopt, plain},
        {std::array<float, 4>{0, 1, 0, 1}, std::nullopt, plain},
        {std::array<float, 4>{1, 0, 0, 1}, std::nullopt, mirrored},
        // ULx, ULy, LLx, LLy, URx, URy, LRx, LRy with UL and UR swapped.
        {std::nullopt, std::array<float, 8>{1, 0, 0, 1, 0, 0, 1, 1}, {{1, 0}, {0, 0}, {0, 1}, {1, 1}}},
    };
    for (const Case& c : cases) {
        TexturedRegion fixture;
        FrameRecord& bar = fixture.bar();
        bar.tex_coords = c.coords;
        bar.tex_quad = c.quad;
        std::vector<Mesh> meshes = fixture.paint("Bar");
        ASSERT_EQ(meshes.size(), 1u);
        EXPECT_EQ(uvs_of(meshes[0]), c.uvs);
        // Two triangles that share the diagonal from the upper right to the lower left corner.
        // Texture coordinates must leave the positions alone, hence the same rectangle in each
        // case.
        EXPECT_EQ(meshes[0].indices, (std::vector<std::uint32_t>{0, 1, 2, 1, 3, 2}));
        EXPECT_EQ(positions_of(meshes[0]), (std::vector<PaintPoint>{{10, 20}, {110, 20}, {10, 70}, {110, 70}}));
    }
}

TEST(PaintTexture, PremultipliesColoursAndDrawsAdditiveRegionsWithoutAlpha) {
    struct Case {
        std::optional<Color> vertex;
        bool additive;
        float alpha;
        Rgba8 color;
    };
    // Colour channels are multiplied by alpha before rounding: green 0.5 × 0.5 × 255 = 63.75 gives
    // 64, and red 127.5 gives 128. An additive region keeps its multiplied colour but carries
    // alpha 0, so blending adds it without dimming what lies beneath.
    const Case cases[] = {
        {std::nullopt, false, 1.0f, {255, 255, 255, 255}},
        {Color{1, 0.5f, 0, 0.5f}, false, 1.0f, {128, 64, 0, 128}},
        {Color{1, 0.5f, 0, 1}, false, 0.5f, {128, 64, 0, 128}},
        {Color{1, 0.5f, 0, 1}, true, 1.0f, {255, 128, 0, 0}},
    };
    for (const Case& c : cases) {
        TexturedRegion fixture;
        FrameRecord& bar = fixture.bar();
        bar.vertex_color = c.vertex;
        bar.additive_blend = c.additive;
        // The alpha is set on the parent, not on the bar, so the third case also shows that a
        // region inherits it: it ends in the same colour as the second, where the bar's own vertex
        // colour has the 0.5.
        fixture.store.find("Frame")->alpha = c.alpha;
        std::vector<Mesh> meshes = fixture.paint("Bar");
        ASSERT_EQ(meshes.size(), 1u);
        for (const PaintVertex& vertex : meshes[0].vertices) EXPECT_EQ(vertex.color, c.color);
    }
}

TEST(PaintTexture, GradientsColourTheCornersAndSolidColoursMultiplyIn) {
    TexturedRegion fixture;
    const Color red = {1, 0, 0, 1};
    const Color blue = {0, 0, 1, 1};
    FrameRecord& bar = fixture.bar();
    // The four colours go to the corners in vertex order, so the left side is red and the right
    // side blue.
    bar.gradient = std::array<Color, 4>{red, blue, red, blue};
    std::vector<Mesh> meshes = fixture.paint("Bar");
    ASSERT_EQ(meshes.size(), 1u);
    const Rgba8 r = {255, 0, 0, 255};
    const Rgba8 b = {0, 0, 255, 255};
    std::vector<Rgba8> colors;
    for (const PaintVertex& vertex : meshes[0].vertices) colors.push_back(vertex.color);
    EXPECT_EQ(colors, (std::vector<Rgba8>{r, b, r, b}));

    fixture.add(texture_record("Solid", TextureColor{{0, 1, 0, 0.5f}}), 0, 0, 10, 10).vertex_color =
        Color{1, 1, 1, 0.5f};
    meshes = fixture.paint("Solid");
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(meshes[0].texture, TextureHandle{});
    // Both alphas of 0.5 multiply to 0.25, and 0.25 × 255 = 63.75 rounds to 64; full green times
    // that alpha gives 64 as well. A solid colour has no texture, so its mesh carries the default
    // handle.
    EXPECT_EQ(meshes[0].vertices[0].color, (Rgba8{0, 64, 0, 64}));
}

TEST(PaintTexture, TilesByTheTexturesPixelsAndFallsBackToOneQuad) {
    struct Case {
        float width;
        float rotation;
        std::size_t quads;
    };
    // 4097 × 32 units need 4097 tiles.
    const Case cases[] = {{100, 0, 4}, {100, 1.0f, 1}, {4097 * 32, 0, 1}};
    // A width of 100 over a 32-pixel texture takes three whole tiles and a remainder, so four
    // quads. A rotated region, or one that needs too many tiles, is drawn as one quad of four
    // vertices even though horiz_tile is set.
    for (const Case& c : cases) {
        TexturedRegion fixture;
        FrameRecord& bar = fixture.bar(c.width, 32);
        bar.horiz_tile = true;
        bar.rotation = c.rotation;
        std::vector<Mesh> meshes = fixture.paint("Bar");
        ASSERT_EQ(meshes.size(), 1u);
        EXPECT_EQ(meshes[0].vertices.size(), c.quads * 4) << c.width;
    }
    TexturedRegion fixture;
    fixture.bar(100, 32).horiz_tile = true;
    // Tiles are laid from left to right, so the last four vertices are the remainder: it begins at
    // 10 + 3 × 32 = 106 and ends at the bar's edge, 110. Its u stops at 4 / 32 = 0.125, since a
    // cut tile shows part of the texture and is not squeezed.
    const Mesh last = fixture.paint("Bar")[0];
    // The last tile is 4 units wide and shows the texture's first eighth.
    const std::vector<PaintVertex> tile(last.vertices.end() - 4, last.vertices.end());
    EXPECT_FLOAT_EQ(tile[0].position.x, 106);
    EXPECT_FLOAT_EQ(tile[1].position.x, 110);
    EXPECT_FLOAT_EQ(tile[0].uv.x, 0);
    EXPECT_FLOAT_EQ(tile[1].uv.x, 0.125f);
}

TEST(PaintTexture, RotatesAboutThePivotCounterClockwise) {
    struct Case {
        std::array<float, 2> pivot;
        std::vector<PaintPoint> corners;
    };
    // A 100 × 50 rect at (10, 20) turned a quarter turn.
    const Case cases[] = {
        {{0.5f, 0.5f}, {{35, 95}, {35, -5}, {85, 95}, {85, -5}}},
        {{0.0f, 0.0f}, {{-40, 70}, {-40, -30}, {10, 70}, {10, -30}}},
    };
    // Around the centre (60, 45) the upper left corner's offset (-50, -25) becomes (-25, 50),
    // which lands on (35, 95). Pivot (0, 0) is the lower left corner, because its y counts
    // upwards: in the second case the third vertex stays at (10, 70).
    for (const Case& c : cases) {
        TexturedRegion fixture;
        FrameRecord& bar = fixture.bar();
        bar.rotation = std::numbers::pi_v<float> / 2;
        bar.rotation_pivot = c.pivot;
        std::vector<Mesh> meshes = fixture.paint("Bar");
        ASSERT_EQ(meshes.size(), 1u);
        expect_near(positions_of(meshes[0]), c.corners);
    }
}

TEST(PaintTexture, RadialBarOutlineStartsAndEndsOnTheSquaresBorder) {
    struct Case {
        float percent;
        float start;
        bool reverse;
        PaintPoint first;
        PaintPoint last;
    };
    // Turn 0 points to the middle of the bottom edge, a quarter turn to the
    // middle of the left edge.
    const Case cases[] = {
        {0.25f, 0.0f, false, {0.5f, 1}, {0, 0.5f}},
        {0.125f, 0.0f, false, {0.5f, 1}, {0, 1}},
        {0.125f, 0.0f, true, {0.5f, 1}, {1, 1}},
        {0.25f, 0.5f, false, {0.5f, 0}, {1, 0.5f}},
    };
    for (const Case& c : cases) {
        // Outline points lie in a unit square whose y grows downwards, and the sweep runs
        // clockwise on screen unless reversed. Starting at 0.5, the top middle, a quarter more
        // ends at turn 0.75, the right middle (1, 0.5).
        const RadialOutline outline = radial_bar_outline(RadialState{c.percent, c.start, std::nullopt, c.reverse});
        // Stops the test on an empty outline, on which front() and back() below would be
        // undefined.
        ASSERT_GE(outline.points.size(), 2u) << c.percent << " " << c.start;
        EXPECT_NEAR(outline.points.front().x, c.first.x, 1e-5f) << c.percent << " " << c.start << " " << c.reverse;
        EXPECT_NEAR(outline.points.front().y, c.first.y, 1e-5f) << c.percent << " " << c.start << " " << c.reverse;
        EXPECT_NEAR(outline.points.back().x, c.last.x, 1e-5f) << c.percent << " " << c.start << " " << c.reverse;
        EXPECT_NEAR(outline.points.back().y, c.last.y, 1e-5f) << c.percent << " " << c.start << " " << c.reverse;
    }
}

TEST(PaintTexture, DrawsTheSweptPartOfARadialBar) {
    RadialState quarter;
    quarter.percent = 0.25f;
    const RadialOutline outline = radial_bar_outline(quarter);
    EXPECT_FALSE(outline.full);
    // The sweep from the bottom middle to the left middle passes a corner of the square, and that
    // corner must be a point of its own; without it the outline would cut straight across.
    expect_near(outline.points, {{0.5f, 1}, {0, 1}, {0, 0.5f}});

    struct Case {
        float percent;
        std::size_t vertices;
    };
    // A fan: the centre and the three outline points; the whole quad; nothing.
    for (const Case& c : {Case{0.25f, 4}, Case{1.0f, 4}, Case{0.0f, 0}}) {
        TexturedRegion fixture;
        fixture.bar().radial = RadialState{c.percent, 0.0f, std::nullopt, false};
        std::vector<Mesh> meshes = fixture.paint("Bar");
        ASSERT_EQ(meshes.size(), c.vertices == 0 ? 0u : 1u) << c.percent;
        if (c.vertices == 0) continue;
        EXPECT_EQ(meshes[0].vertices.size(), c.vertices);
        // A full bar has four vertices too, but they form the ordinary quad, so the fan's indices
        // and positions are checked for the partial bar alone.
        if (c.percent < 1.0f) {
            EXPECT_EQ(meshes[0].indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
            // Outline points are scaled to the bar's rectangle: (0.5, 1) becomes (10 + 50, 20 +
            // 50) = (60, 70). The first vertex is the centre (60, 45), which both triangles share.
            expect_near(positions_of(meshes[0]), {{60, 45}, {60, 70}, {10, 70}, {10, 45}});
        }
    }
}

TEST(PaintTexture, DrawsALineAcrossItsThickness) {
    // Half the thickness goes to each side of the line, so a thickness of 2 gives y from -1 to 1.
    const std::array<PaintPoint, 4> quad = line_quad({0, 0}, {100, 0}, 2);
    expect_near({quad.begin(), quad.end()}, {{0, -1}, {100, -1}, {0, 1}, {100, 1}});

    TexturedRegion fixture;
    FrameRecord& line = fixture.bar();
    line.placement = LinePlacement{"Frame", 0, 0, AnchorPoint::TopLeft, "Frame", 0, 0, AnchorPoint::TopRight, 4};
    // A line takes its ends from the anchor and target points of its layout entry, not from the
    // 100 × 50 rectangle that bar() gave it. From (10, 20) to (10, 60) at thickness 4 the corners
    // lie 2 units either side of x = 10.
    LayoutRect& rect = fixture.layout["Bar"];
    rect.anchor_x = 10;
    rect.anchor_y = 20;
    rect.target_x = 10;
    rect.target_y = 60;
    line.rotation = 1.0f;
    std::vector<Mesh> meshes = fixture.paint("Bar");
    ASSERT_EQ(meshes.size(), 1u);
    // Lines are not rotated; u runs along the line, which goes down here.
    expect_near(positions_of(meshes[0]), {{12, 20}, {12, 60}, {8, 20}, {8, 60}});
}

TEST(PaintTexture, BakesDesaturationPerPercentage) {
    struct Case {
        float strength;
        const char* uploaded;
    };
    // The strength becomes a whole percentage in the upload's name, so the library can keep one
    // baked copy for each percentage. 0.004 comes to 0 percent and uses the plain texture; 1.0 has
    // a name without a number.
    const Case cases[] = {
        {0.5f, "tex:desaturated50:Interface\\AddOns\\MyAddon\\Art\\Bar"},
        {1.0f, "tex:desaturated:Interface\\AddOns\\MyAddon\\Art\\Bar"},
        {0.004f, "tex:Interface\\AddOns\\MyAddon\\Art\\Bar"},
    };
    for (const Case& c : cases) {
        // A new fixture starts with an empty texture library and no recorded uploads, so the
        // single upload expected below belongs to this case.
        TexturedRegion fixture;
        fixture.bar().desaturation = c.strength;
        ASSERT_EQ(fixture.paint("Bar").size(), 1u);
        ASSERT_EQ(fixture.uploads.uploads.size(), 1u);
        EXPECT_EQ(fixture.uploads.uploads[0].name, c.uploaded);
    }
    // Red (255, 0, 0) at full strength is grey at its luma, 76.
    TexturedRegion grey;
    grey.bar().desaturation = 1.0f;
    ASSERT_EQ(grey.paint("Bar").size(), 1u);
    const auto& pixels = grey.uploads.uploads[0].pixels;
    EXPECT_EQ((std::vector<std::uint8_t>(pixels.begin(), pixels.begin() + 4)),
              (std::vector<std::uint8_t>{76, 76, 76, 255}));
}

// Builds a small game install with one blue 64 × 64 texture, mounts it beside the addon folder and
// draws an atlas entry that points into it. The lookup goes from the atlas name to the catalog
// entry, then by file number to the stored texture.
TEST(PaintTexture, DrawsAtlasesFromTheirFileWithinTheirRectangle) {
    TexturedRegion fixture;
    const std::string blp = testing::blp_file(64, 64, {0, 0, 255, 255});
    auto built =
        build_casc_install(fixture.temp.path() / "wow",
                           casc_files_from_map({{"Interface\\Atlas.blp", Bytes(blp.begin(), blp.end())}}, 100));
    ASSERT_TRUE(built) << built.error().text();
    auto storage = open_casc_storage(built->data_folder, built->build_key);
    ASSERT_TRUE(storage) << storage.error().text();
    // Starts from the roots in place and adds the storage, so the fixture's addon folder stays
    // mounted.
    AssetRoots roots = fixture.textures.roots();
    roots.storage = std::make_shared<const CascStorage>(std::move(*storage));
    fixture.textures.set_roots(std::move(roots));
    Db2GameCatalog catalog;
    // The number 100 must match the one given to casc_files_from_map above, as it ties the atlas
    // to its file. The entry covers the right half and the upper half of the texture and repeats
    // across but not down.
    catalog.atlases["gem"] = AtlasInfo{"Gem", 100, 32, 32, 0.5f, 1.0f, 0.0f, 0.5f, true, false};

    // \"GEM\" must find the entry kept under \"gem\", so case doesn't matter; an unknown name
    // draws nothing.
    for (const char* name : {"GEM", "Missing"}) {
        FrameRecord& bar = fixture.add(texture_record("Bar", TextureAtlas{name}), 10, 20, 100, 50);
        bar.tex_coords = std::array<float, 4>{1, 0, 0, 1};
        RecordingPaintTarget target;
        RegionPaintContext context = fixture.context();
        context.catalog = &catalog;
        paint_region(context, Painter(target, context.clip), bar);
        if (std::string_view(name) == "Missing") {
            EXPECT_TRUE(target.shapes.empty());
            continue;
        }
        ASSERT_EQ(target.meshes().size(), 1u);
        const Mesh& mesh = target.meshes()[0]->mesh;
        // The atlas tiles across: 64 texels × half the texture's width per tile.
        EXPECT_EQ(mesh.vertices.size(), 4u * 4u);
        EXPECT_EQ(fixture.uploads.uploads.back().name, "tex:100");
        // The region's coordinates apply within the atlas rectangle, not the whole texture.
        // Mirrored, the left edge gets u = 0.5 + 1 × 0.5 = 1.0 and the right edge 0.5, so
        // neighbouring art in the file never shows.
        EXPECT_EQ(mesh.vertices[0].uv, (PaintPoint{1.0f, 0.0f}));
        EXPECT_EQ(mesh.vertices[3].uv, (PaintPoint{0.5f, 0.5f}));
    }
}

TEST(PaintRegion, SkipsWhatIsNotVisible) {
    TexturedRegion fixture;
    fixture.bar();
    FrameRecord& glow = fixture.add(texture_record("Glow", TextureColor{}), 0, 0, 10, 10);
    // A highlight region shows while its parent is the top hovered frame, is among the other
    // hovered frames, or has its highlight locked. The checks below clear each state before
    // setting the next, so that one reason at a time makes it appear.
    glow.draw_layer = DrawLayer::Highlight;
    fixture.add(texture_record("Unplaced", TextureColor{}), 0, 0, 10, 10);
    // A region without a layout entry has no place on screen and is skipped, though its record is
    // still in the store.
    fixture.layout.erase("Unplaced");
    EXPECT_TRUE(fixture.paint("Glow").empty());
    EXPECT_TRUE(fixture.paint("Unplaced").empty());
    fixture.hover_top = "Frame";
    EXPECT_EQ(fixture.paint("Glow").size(), 1u);
    fixture.hover_top.clear();
    fixture.hover_rest = {"Frame"};
    EXPECT_EQ(fixture.paint("Glow").size(), 1u);
    fixture.hover_rest.clear();
    fixture.store.find("Frame")->highlight_locked = true;
    EXPECT_EQ(fixture.paint("Glow").size(), 1u);
    // An alpha this close to 0 counts as invisible, and the bar gets it from its parent.
    fixture.store.find("Frame")->alpha = 0.001f;
    EXPECT_TRUE(fixture.paint("Bar").empty());
}

TEST(PaintRegion, ClipsToTheClippingAncestor) {
    TexturedRegion fixture;
    fixture.store.find("Frame")->clips_children = true;
    fixture.bar();
    RecordingPaintTarget target;
    RegionPaintContext context = fixture.context();
    // An offset of (5, 6) and a scale of 2 take the parent's 100 × 50 rectangle to (5, 6) through
    // (205, 106). The clip is therefore in screen units and comes from the parent, not from the
    // bar, which reaches beyond it.
    context.transform = {5, 6, 2};
    paint_region(context, Painter(target, context.clip), *fixture.store.find("Bar"));
    ASSERT_EQ(target.meshes().size(), 1u);
    EXPECT_EQ(target.meshes()[0]->clip, (PaintRect{5, 6, 205, 106}));
}

TEST(PaintTexture, MissingFilesDrawNothingAndAreLoggedOnce) {
    TexturedRegion fixture;
    fixture.add(texture_record("Gone", TextureFile{"Interface\\AddOns\\MyAddon\\Gone"}), 0, 0, 10, 10);
    EXPECT_TRUE(fixture.paint("Gone").empty());
    // Repaints happen continually, so a second failed paint must not add another log entry.
    EXPECT_TRUE(fixture.paint("Gone").empty());
    ASSERT_EQ(fixture.log.entries.size(), 1u);
    EXPECT_EQ(fixture.log.entries[0].text,
              "Texture 'Interface\\AddOns\\MyAddon\\Gone' could not be loaded: not in any addon folder, and no WoW "
              "install is mounted to read it from");
}

// Text 10 points a byte and 12 high; it keeps what it was asked to draw.
struct TextDelegate final : RegionDelegate {
    void paint_font_string(const Painter&, const FontStringPaint& text) override { texts.push_back(text); }
    // Left and top alignment puts the text at the box's corner, which keeps the expected selection
    // and caret positions simple sums.
    EditBoxText edit_box_text_style(const FrameRecord&, const PaintRect& rect, float) override {
        TextStyle style;
        style.justify_h = JustifyH::Left;
        style.justify_v = JustifyV::Top;
        return {style, rect};
    }
    PaintPoint measure_font_string(std::string_view text, const TextStyle&, float) override {
        return {10.0f * static_cast<float>(text.size()), 12.0f};
    }
    void paint_stand_in_frame(const Painter&, const FrameRecord& record, const PaintRect&, float) override {
        stand_ins.push_back(record.name);
    }

    std::vector<FontStringPaint> texts;
    std::vector<std::string> stand_ins;
};

// One delegate serves four paints and collects what it is handed. A font string without text is
// dropped before it gets there, and a frame reaches paint_stand_in_frame when its name is a known
// one and no addon owns it, which is why TargetFrame, owned by MyAddon, is absent.
TEST(PaintRegion, HandsFontStringsAndStandInsToTheirDelegate) {
    CanvasFixture fixture;
    TextDelegate text;
    FrameRecord label = new_frame_record("Label", FrameType::FontString, std::nullopt);
    label.text = "Hi";
    // Anchors at opposite corners fix both width and height, which is what sets bounded_width and
    // bounded_height below.
    label.anchors = {{AnchorPoint::TopLeft, "UIParent", AnchorPoint::TopLeft, 0, 0},
                     {AnchorPoint::BottomRight, "UIParent", AnchorPoint::BottomRight, 0, 0}};
    fixture.add(label, 0, 0, 50, 20);
    FrameRecord bare = new_frame_record("Bare", FrameType::FontString, std::nullopt);
    fixture.add(bare, 0, 0, 50, 20);
    fixture.add(new_frame_record("PlayerFrame", FrameType::Frame, std::nullopt), 0, 0, 10, 10);
    FrameRecord addon_frame = new_frame_record("TargetFrame", FrameType::Frame, std::nullopt);
    addon_frame.addon = "MyAddon";
    fixture.add(addon_frame, 0, 0, 10, 10);

    for (const char* name : {"Label", "Bare", "PlayerFrame", "TargetFrame"}) {
        RecordingPaintTarget target;
        RegionPaintContext context = fixture.context();
        context.delegate = &text;
        paint_region(context, Painter(target, context.clip), *fixture.store.find(name));
    }
    ASSERT_EQ(text.texts.size(), 1u);
    EXPECT_EQ(text.texts[0].text, "Hi");
    EXPECT_TRUE(text.texts[0].bounded_width);
    EXPECT_TRUE(text.texts[0].bounded_height);
    EXPECT_FLOAT_EQ(text.texts[0].style->font_size, 12.0f);
    EXPECT_EQ(text.stand_ins, std::vector<std::string>{"PlayerFrame"});
}

TEST(PaintRegion, DrawsAnEditBoxsSelectionUnderItsTextAndABlinkingCaret) {
    struct Case {
        double time;
        std::string text;
        std::optional<std::pair<std::uint64_t, std::uint64_t>> selection;
        std::size_t fills;
        std::size_t carets;
    };
    // The caret is on for the first half of each second and off for the second half. At 3.2 it
    // shows and next changes at 3.5; at 3.7 it is hidden and changes at 4.0, so both ask for a
    // repaint in 0.3 seconds.
    const Case cases[] = {{3.2, "", std::nullopt, 0, 1}, {3.7, "", std::nullopt, 0, 0}, {3.2, "abcd", {{1, 3}}, 1, 1}};
    for (const Case& c : cases) {
        CanvasFixture fixture;
        TextDelegate text;
        FrameRecord box = new_frame_record("Box", FrameType::EditBox, std::nullopt);
        EditBoxState state;
        state.text = c.text;
        state.focus = true;
        state.cursor = c.text.size();
        state.highlight = c.selection;
        box.widget = state;
        fixture.add(box, 100, 50, 200, 30);
        RecordingPaintTarget target;
        RegionPaintContext context = fixture.context();
        context.delegate = &text;
        context.frame_time = c.time;
        std::vector<double> repaints;
        context.request_repaint_after = [&](double seconds) { repaints.push_back(seconds); };
        paint_region(context, Painter(target, context.clip), *fixture.store.find("Box"));
        // The next frame is asked for when the caret turns on or off.
        ASSERT_EQ(repaints.size(), 1u);
        EXPECT_NEAR(repaints[0], 0.3, 1e-9) << c.time;
        std::vector<RecordedRect> fills;
        std::vector<RecordedLine> carets;
        // Selections are recorded as rectangles and carets as lines, so the shape's type is enough
        // to tell them apart.
        for (const RecordedShape& shape : target.shapes) {
            if (const auto* fill = std::get_if<RecordedRect>(&shape)) fills.push_back(*fill);
            if (const auto* line = std::get_if<RecordedLine>(&shape)) carets.push_back(*line);
        }
        ASSERT_EQ(fills.size(), c.fills) << c.time;
        ASSERT_EQ(carets.size(), c.carets) << c.time;
        // The delegate is handed the text once even when it is empty.
        ASSERT_EQ(text.texts.size(), 1u);
        if (!fills.empty()) {
            // Bytes 1 to 3 at 10 units each run from 100 + 10 to 100 + 30, and the height is the
            // measured 12, not the box's 30.
            EXPECT_EQ(fills[0].rect, (PaintRect{110, 50, 130, 62}));
        }
        if (!carets.empty()) {
            // The caret stands 1 unit past the text before the cursor: x is 101 for an empty box
            // and 141 for \"abcd\".
            const float x = 100.0f + 10.0f * static_cast<float>(c.text.size()) + 1.0f;
            EXPECT_EQ(carets[0].from, (PaintPoint{x, 50}));
            EXPECT_EQ(carets[0].to, (PaintPoint{x, 62}));
        }
    }
}

// An input box's background is a BACKGROUND texture of the box: its text is
// painted over it and over the BORDER ones, then the box's other layers.
TEST(RegionPaintSteps, AnEditBoxsTextFollowsItsOwnBackgroundAndBorderRegions) {
    FrameLayoutDag store;
    // Hands back the address of the stored record. The expected steps compare these addresses, so
    // they must stay valid while later records are added.
    const auto add = [&](std::string name, FrameType type, std::optional<std::string> parent, DrawLayer layer) {
        FrameRecord record = new_frame_record(std::move(name), type, std::move(parent));
        record.draw_layer = layer;
        // Numbers the records from 1 in the order they are added.
        record.creation_index = store.frames().size() + 1;
        if (type == FrameType::EditBox) record.widget = EditBoxState{};
        return &store.upsert(std::move(record));
    };
    const FrameRecord* box = add("Box", FrameType::EditBox, std::nullopt, DrawLayer::Background);
    const FrameRecord* background = add("BoxLeft", FrameType::Texture, "Box", DrawLayer::Background);
    const FrameRecord* border = add("BoxEdge", FrameType::Texture, "Box", DrawLayer::Border);
    const FrameRecord* icon = add("BoxIcon", FrameType::Texture, "Box", DrawLayer::Overlay);
    const FrameRecord* next = add("Next", FrameType::Frame, std::nullopt, DrawLayer::Background);
    const FrameRecord* lone = add("LoneBox", FrameType::EditBox, std::nullopt, DrawLayer::Background);
    using enum RegionPart;
    struct Case {
        const char* name;
        std::vector<const FrameRecord*> entries;
        std::vector<RegionPaintStep> steps;
    };
    // A box is split into two steps, and its text waits for the run of its own background and
    // border regions that directly follows it. The run ends at an overlay region, at another frame
    // or at the end of the list. In the last case Next comes in between, so the text is painted
    // before it, and the background found later is an ordinary step.
    const Case cases[] = {
        {"regions below and above",
         {box, background, border, icon, next},
         {{box, WithoutEditBoxText}, {background, Whole}, {border, Whole}, {box, EditBoxText}, {icon, Whole},
          {next, Whole}}},
        {"no regions of its own", {box, next}, {{box, WithoutEditBoxText}, {box, EditBoxText}, {next, Whole}}},
        {"last in the list", {lone}, {{lone, WithoutEditBoxText}, {lone, EditBoxText}}},
        {"another frame's low region", {box, next, background}, 
         {{box, WithoutEditBoxText}, {box, EditBoxText}, {next, Whole}, {background, Whole}}},
    };
    for (const Case& c : cases) EXPECT_EQ(region_paint_steps(store, c.entries), c.steps) << c.name;
}

// The chains a repaint keeps are the walks by name: each parent the store
// has, up to the top, a missing parent or kMaxParentWalk records.
TEST(ParentChains, FollowTheStoreAsTheWalksByNameDo) {
    FrameLayoutDag store;
    store.upsert(new_frame_record("Root", FrameType::Frame, std::nullopt));
    store.upsert(new_frame_record("Mid", FrameType::Frame, "Root"));
    store.upsert(new_frame_record("Leaf", FrameType::Frame, "Mid"));
    store.upsert(new_frame_record("Tex", FrameType::Texture, "Leaf"));
    store.upsert(new_frame_record("Label", FrameType::FontString, "Leaf"));
    store.upsert(new_frame_record("Orphan", FrameType::Texture, "Gone"));
    std::string parent = "Root";
    // Nests Deep0 to Deep69 under Root, so that DeepTex has more ancestors than a walk may visit.
    for (int i = 0; i < 70; ++i) {
        store.upsert(new_frame_record(fmt::format("Deep{}", i), FrameType::Frame, parent));
        parent = fmt::format("Deep{}", i);
    }
    store.upsert(new_frame_record("DeepTex", FrameType::Texture, parent));
    auto names = [](const ParentChains::Chain& chain) {
        std::vector<std::string> out;
        for (const FrameRecord* record : chain.parents) out.push_back(record->name);
        return out;
    };
    ParentChains chains;
    struct Case {
        std::string name;
        bool found;
        std::vector<std::string> parents;
    };
    std::vector<std::string> deep;
    // The expected chain starts at the nearest parent, Deep69, and stops after kMaxParentWalk
    // names. This holds for limits up to 70; beyond that the loop would ask for a Deep-1, and the
    // nesting above would have to grow.
    for (int i = 69; i > 69 - kMaxParentWalk; --i) deep.push_back(fmt::format("Deep{}", i));
    // \"Tex\" comes twice: the same ParentChains answers all the cases, and after the others it
    // must still give the first answer. Orphan is found but has no parents, because the store has
    // no \"Gone\".
    const std::vector<Case> cases = {
        {"Tex", true, {"Leaf", "Mid", "Root"}},
        {"Label", true, {"Leaf", "Mid", "Root"}},
        {"Mid", true, {"Root"}},
        {"Root", true, {}},
        {"Orphan", true, {}},
        {"Missing", false, {}},
        {"DeepTex", true, deep},
        {"Tex", true, {"Leaf", "Mid", "Root"}},
    };
    for (const Case& c : cases) {
        const ParentChains::Chain chain = chains.of(store, c.name);
        // Compares addresses, so the chain must point at the store's own record and not at a copy;
        // for \"Missing\" both sides are null.
        EXPECT_EQ(chain.self, std::as_const(store).find(c.name)) << c.name;
        EXPECT_EQ(chain.self != nullptr, c.found) << c.name;
        EXPECT_EQ(names(chain), c.parents) << c.name;
    }
}

}  // namespace
}  // namespace skv
