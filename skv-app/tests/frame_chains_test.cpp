/*
 * Tests how pointer input passes down through stacked frames and how laid-out text becomes painted
 * meshes. The first part gives walk_frame_chain a hit test over a plain list of frames, so the
 * expected chain depends on the flags set in each test. The second part paints a galley of
 * one-quad sections into a recording target and reads back vertex positions and colours.
 */
#include "skv/app/canvas/frame_chains.h"

#include <gtest/gtest.h>

#include "skv/app/canvas/recording_painter.h"
#include "skv/app/canvas/text_galley.h"

namespace skv {
namespace {

// Frames under the pointer, topmost first.
struct PointerStack {
    // Holds the records, while `under` holds their order. Only `add` fills the two, so each name
    // in `under` can be found here and `chain` may dereference the result.
    FrameLayoutDag store;
    std::vector<std::string> under;

    void add(std::string name, bool mouse, bool motion, bool clicks) {
        FrameRecord record = new_frame_record(name, FrameType::Frame, std::nullopt);
        record.mouse_enabled = mouse;
        record.propagate_mouse_motion = motion;
        record.propagate_mouse_clicks = clicks;
        store.upsert(std::move(record));
        // The name is moved last, because the record above is built from it.
        under.push_back(std::move(name));
    }

    std::vector<std::string> chain(ChainPropagation propagation) const {
        // Each call starts again at the top and returns the first frame the filter accepts, so the
        // walk gets below a frame only with a filter that rejects it. Null tells it that nothing
        // is left.
        FrameHitTest hit = [this](const FrameFilter& filter) -> const FrameRecord* {
            for (const std::string& name : under) {
                if (filter(*store.find(name))) return store.find(name);
            }
            return nullptr;
        };
        return walk_frame_chain(store, hit, propagation);
    }
};

using Names = std::vector<std::string>;

// A frame that doesn't take the mouse is passed over whatever its propagate flags say. The frame
// that stops the walk is still part of the chain: for motion, A passes on, a stops, and B is never
// reached; for clicks, A already stops. A and a differ in case alone, so the store must also keep
// such names apart.
TEST(WalkFrameChain, GoesDownWhileFramesPropagateAndEndsWithTheOneThatStops) {
    PointerStack stack;
    stack.add("Deaf", false, true, true);
    stack.add("A", true, true, false);
    stack.add("a", true, false, true);
    stack.add("B", true, true, true);
    EXPECT_EQ(stack.chain(ChainPropagation::Motion), (Names{"A", "a"}));
    EXPECT_EQ(stack.chain(ChainPropagation::Clicks), (Names{"A"}));

    PointerStack none;
    none.add("Deaf", false, true, true);
    EXPECT_EQ(none.chain(ChainPropagation::Motion), Names{});

    PointerStack all;
    all.add("A", true, true, true);
    all.add("B", true, true, true);
    // Every frame passes clicks on here, so the chain ends because the stack runs out.
    EXPECT_EQ(all.chain(ChainPropagation::Clicks), (Names{"A", "B"}));

    // Taking the wheel is separate from taking clicks: setting the wheel flag alone must not make
    // the frame a click target.
    FrameRecord wheel = new_frame_record("W", FrameType::Frame, std::nullopt);
    wheel.mouse_wheel_enabled = true;
    EXPECT_TRUE(wheel_filter(wheel));
    EXPECT_FALSE(click_filter(wheel));
}

TEST(AddTextGalley, PlacesTheTextTurnedAboutThePivot) {
    TextGalley galley;
    GalleySection plain;
    // The corners go in as top left, top right, bottom left, bottom right, which is why vertex 3
    // is (10, 10) and vertex 1 is (10, 0) in the checks below.
    add_quad(plain.glyphs, {{{0, 0}, {10, 0}, {0, 10}, {10, 10}}}, {}, {});
    GalleySection coloured = plain;
    coloured.color = Rgba8{0, 255, 0, 255};
    galley.sections = {plain, coloured};
    const Rgba8 red = {255, 0, 0, 255};

    RecordingPaintTarget target;
    const Painter painter(target, {0, 0, 100, 100});
    // A galley without sections must leave no shape behind, not even an empty mesh.
    add_text_galley(painter, 0.0f, {0, 0})({5, 5}, TextGalley{}, red, false);
    EXPECT_TRUE(target.shapes.empty());
    add_text_galley(painter, 0.0f, {0, 0})({5, 5}, galley, red, false);
    ASSERT_EQ(target.meshes().size(), 2u);
    // With no turn the galley is just moved: corner (10, 10) plus position (5, 5) is (15, 15).
    EXPECT_EQ(target.meshes()[0]->mesh.vertices[3].position, (PaintPoint{15, 15}));
    // A section without its own colour takes the one passed in, and a section with one keeps it.
    // The last argument, when true, paints over that colour too, as checked further down.
    EXPECT_EQ(target.meshes()[0]->mesh.vertices[0].color, red);
    EXPECT_EQ(target.meshes()[1]->mesh.vertices[0].color, (Rgba8{0, 255, 0, 255}));

    target.shapes.clear();
    add_text_galley(painter, 0.0f, {0, 0})({5, 5}, galley, red, true);
    EXPECT_EQ(target.meshes()[1]->mesh.vertices[0].color, red);

    target.shapes.clear();
    // A quarter turn about (0, 0): d = (5, 0) goes to (0, 5), and the
    // glyph's (10, 0) corner to (0, 10) from there.
    add_text_galley(painter, 1.5707964f, {0, 0})({5, 0}, galley, red, false);
    ASSERT_EQ(target.meshes().size(), 2u);
    // The turned position (0, 5) plus the turned corner (0, 10) gives (0, 15). The comparison
    // needs a tolerance since the angle is a rounded quarter turn, whose cosine isn't exactly
    // zero.
    const PaintPoint corner = target.meshes()[0]->mesh.vertices[1].position;
    EXPECT_NEAR(corner.x, 0, 1e-4);
    EXPECT_NEAR(corner.y, 15, 1e-4);
}

}  // namespace
}  // namespace skv
