/*
 * Builds small frame trees in a FrameLayoutDag and checks what the drawing helpers derive from
 * them: paint order, animated rectangles, clip rectangles, gradient chains and wrapped texture
 * coordinates. The tests add records by name, adjust them through the returned reference, then
 * pass the store to the function under test, along with hand-written rectangles where geometry
 * matters, so no layout pass runs. Parents are plain names and may be added later than their
 * children or be absent from the store.
 */
#include "skv/frame_engine/draw_list.h"

#include <gtest/gtest.h>

#include <string>

namespace skv {
namespace {

using Names = std::set<std::string, std::less<>>;
using Rects = std::map<std::string, LayoutRect, std::less<>>;

// The reference points at the stored record, so fields set through it change the store. The tests
// finish with one reference before the next add, so they don't depend on it surviving a later
// upsert.
FrameRecord& add(FrameLayoutDag& store, const std::string& name, std::optional<std::string> parent,
                 FrameType type = FrameType::Frame) {
    return store.upsert(new_frame_record(name, type, std::move(parent)));
}

std::vector<std::string> names_of(const std::vector<const FrameRecord*>& list) {
    std::vector<std::string> names;
    for (const FrameRecord* record : list) names.push_back(record->name);
    return names;
}

LayoutRect rect(float left, float top, float width, float height, float scale = 1.0f) {
    LayoutRect r;
    r.left = left;
    r.top = top;
    r.width = width;
    r.height = height;
    r.scale = scale;
    return r;
}

// Low precedes High because level 4 sorts below level 5, although Low has the later creation
// index. Among High's textures the draw layer decides first, then the sub-level, then creation:
// HighBack is in Background, HighArtDeep has sub-level -8, and HighArt comes last despite its
// index of 1.
TEST(DrawListTest, RegionsDrawWithTheirOwningFrameInLayerOrder) {
    FrameLayoutDag store;
    add(store, "UIParent", std::nullopt);
    FrameRecord& high = add(store, "High", "UIParent");
    high.level = 5;
    high.creation_index = 10;
    FrameRecord& low = add(store, "Low", "UIParent");
    low.level = 4;
    low.creation_index = 20;
    FrameRecord& art = add(store, "HighArt", "High", FrameType::Texture);
    art.creation_index = 1;
    FrameRecord& back = add(store, "HighBack", "High", FrameType::Texture);
    back.draw_layer = DrawLayer::Background;
    back.creation_index = 2;
    FrameRecord& deep = add(store, "HighArtDeep", "High", FrameType::Texture);
    deep.sub_level = -8;
    deep.creation_index = 3;
    // Added before its parent exists, and given a lower strata than Dialog. It still draws after
    // Dialog, since a region takes its place from the owning frame and not from its own strata.
    FrameRecord& dialog_text = add(store, "DialogText", "Dialog", FrameType::FontString);
    dialog_text.strata = FrameStrata::Medium;
    add(store, "Dialog", "UIParent").strata = FrameStrata::Dialog;

    // Missing is not in the store and is skipped without an error. UIParent is in the store but
    // does not appear in the draw list either.
    const Names names = {"UIParent", "High", "Low", "HighArt", "HighBack", "HighArtDeep", "DialogText", "Dialog",
                         "Missing"};
    EXPECT_EQ(names_of(build_draw_list(store, names)),
              (std::vector<std::string>{"Low", "High", "HighBack", "HighArtDeep", "HighArt", "Dialog", "DialogText"}));
}

// b and c share creation index 1, so the name settles their order; a has index 2 and comes last
// although its name sorts first.
TEST(DrawListTest, EqualFramesDrawInCreationOrderThenByName) {
    FrameLayoutDag store;
    add(store, "b", std::nullopt).creation_index = 1;
    add(store, "a", std::nullopt).creation_index = 2;
    add(store, "c", std::nullopt).creation_index = 1;
    EXPECT_EQ(names_of(build_draw_list(store, {"a", "b", "c"})), (std::vector<std::string>{"b", "c", "a"}));
}

// Frame halves around its own centre: 200 by 100 at (100, 100) has centre (200, 150), so it
// becomes 100 by 50 at (150, 125). Mover is only shifted. Kid and Rider have no transform of their
// own and show what is inherited.
TEST(DrawListTest, AnimationTransformsApplyToTheFrameAndItsDescendants) {
    FrameLayoutDag store;
    add(store, "Frame", "UIParent").anim_transform = AnimTransform{0, 0, 0.5f, 0.5f, 0, 0, AnchorPoint::Center};
    add(store, "Kid", "Frame");
    add(store, "Mover", "UIParent").anim_transform = AnimTransform{10, 10, 1, 1, 0, 0, AnchorPoint::Center};
    add(store, "Rider", "Mover");
    LayoutResult layout;
    layout.rects = {{"Frame", rect(100, 100, 200, 100)},
                    {"Kid", rect(100, 100, 100, 50)},
                    {"Mover", rect(0, 0, 10, 10, 2)},
                    {"Rider", rect(5, 5, 2, 2)}};
    const auto moved = apply_anim_transforms(store, layout);
    ASSERT_TRUE(moved.has_value());
    const LayoutRect& frame = moved->at("Frame");
    EXPECT_FLOAT_EQ(frame.left, 150);
    EXPECT_FLOAT_EQ(frame.top, 125);
    EXPECT_FLOAT_EQ(frame.width, 100);
    EXPECT_FLOAT_EQ(frame.height, 50);
    // The child shrinks towards the parent's centre (200, 150). "Frame" sorts
    // before "Kid", so the reference is the already transformed parent,
    // whose centre is unchanged.
    const LayoutRect& kid = moved->at("Kid");
    // Kid's left edge was 100 short of the centre at 200 and is now 50 short, giving 150; its top
    // goes from 50 to 25 above 150, giving 125.
    EXPECT_FLOAT_EQ(kid.left, 150);
    EXPECT_FLOAT_EQ(kid.top, 125);
    EXPECT_FLOAT_EQ(kid.width, 50);
    EXPECT_FLOAT_EQ(kid.height, 25);
    // Offsets are scaled by the reference's scale, y upwards.
    EXPECT_FLOAT_EQ(moved->at("Mover").left, 20);
    // Mover has scale 2, so the offset of 10 becomes 20, subtracted from top because layout tops
    // grow downwards. Rider moves by the same 20 although its own scale is 1: 5 + 20 is 25 and 5 -
    // 20 is -15.
    EXPECT_FLOAT_EQ(moved->at("Mover").top, -20);
    EXPECT_FLOAT_EQ(moved->at("Rider").left, 25);
    EXPECT_FLOAT_EQ(moved->at("Rider").top, -15);

    // With no transform in the store the result is empty instead of a copy of the layout.
    FrameLayoutDag plain;
    add(plain, "Frame", std::nullopt);
    LayoutResult plain_layout;
    plain_layout.rects = {{"Frame", rect(0, 0, 1, 1)}};
    EXPECT_FALSE(apply_anim_transforms(plain, plain_layout).has_value());
}

// Outer spans 0 to 100 and Inner 50 to 200 across, so Grandchild is left with 50 to 100, a width
// of 50.
TEST(DrawListTest, ClipRectIntersectsClippingAncestorsButNotTheFrameItself) {
    FrameLayoutDag store;
    add(store, "Outer", "UIParent").clips_children = true;
    add(store, "Inner", "Outer").clips_children = true;
    add(store, "Grandchild", "Inner");
    Rects rects = {{"Outer", rect(0, 0, 100, 100)}, {"Inner", rect(50, 0, 150, 100)}};
    const auto clip = frame_clip_rect(store, "Grandchild", rects);
    ASSERT_TRUE(clip.has_value());
    EXPECT_FLOAT_EQ(clip->left, 50);
    EXPECT_FLOAT_EQ(clip->width, 50);
    EXPECT_FLOAT_EQ(clip->height, 100);

    // A clipping ancestor without a rectangle clips everything away. That gives a present
    // rectangle of zero size, which differs from an empty result, where no clipping applies.
    rects.erase("Outer");
    const auto nothing = frame_clip_rect(store, "Grandchild", rects);
    ASSERT_TRUE(nothing.has_value());
    EXPECT_FLOAT_EQ(nothing->width, 0);
    EXPECT_FLOAT_EQ(nothing->height, 0);

    // Outer's own clips_children affects its children only, so Outer itself is unclipped; a name
    // not in the store is unclipped too.
    EXPECT_FALSE(frame_clip_rect(store, "Outer", rects).has_value());
    EXPECT_FALSE(frame_clip_rect(store, "Unknown", rects).has_value());
}

// Row has no gradient and is passed over without ending the walk. Root has one, but it lies above
// UIParent and is left out, so three entries remain, innermost first.
TEST(DrawListTest, AlphaGradientsAreCollectedOutwardsUntilParentAlphaIsIgnored) {
    FrameLayoutDag store;
    add(store, "UIParent", "Root").alpha_gradient = std::array<float, 4>{1, 1, 1, 1};
    add(store, "Root", std::nullopt).alpha_gradient = std::array<float, 4>{9, 9, 9, 9};
    add(store, "Panel", "UIParent").alpha_gradient = std::array<float, 4>{0, 1, 0, 1};
    add(store, "Row", "Panel");
    add(store, "Cell", "Row").alpha_gradient = std::array<float, 4>{0.5f, 0.5f, 0.5f, 0.5f};
    auto chain = alpha_gradient_chain(store, "Cell");
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(chain[0].first, "Cell");
    EXPECT_EQ(chain[1].first, "Panel");
    EXPECT_EQ(chain[2].first, "UIParent");
    // The walk now stops at Row, which cuts off Panel and UIParent and leaves Cell alone.
    store.find("Row")->ignore_parent_alpha = true;
    EXPECT_EQ(alpha_gradient_chain(store, "Cell").size(), 1u);
}

TEST(DrawListTest, TextureCoordinatesWrapByMode) {
    struct Case {
        WrapMode mode;
        float in;
        std::optional<float> out;
    };
    // Repeat keeps the fraction above the floor, so -0.25 becomes 0.75. Mirror runs backwards in
    // every second tile, so 1.25 becomes 2 - 1.25 = 0.75, and exactly 1.0 stays 1.0 instead of
    // folding to 0. The last two clamp modes give no coordinate outside 0 to 1.
    const Case cases[] = {
        {WrapMode::Repeat, 1.25f, 0.25f},        {WrapMode::Repeat, -0.25f, 0.75f},
        {WrapMode::Mirror, 1.25f, 0.75f},        {WrapMode::Mirror, -0.25f, 0.25f},
        {WrapMode::Clamp, -3.0f, 0.0f},          {WrapMode::Clamp, 7.0f, 1.0f},
        {WrapMode::ClampToWhite, 0.5f, 0.5f},    {WrapMode::ClampToWhite, 1.5f, std::nullopt},
        {WrapMode::ClampToBlackAdditive, -0.1f, std::nullopt}, {WrapMode::Mirror, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        const auto got = wrap_texture_coordinate(c.mode, c.in);
        // An assertion, not an expectation, because the comparison below dereferences both
        // optionals.
        ASSERT_EQ(got.has_value(), c.out.has_value()) << static_cast<int>(c.mode) << " " << c.in;
        if (got) {
            EXPECT_FLOAT_EQ(*got, *c.out) << static_cast<int>(c.mode) << " " << c.in;
        }
    }
}

}  // namespace
}  // namespace skv
