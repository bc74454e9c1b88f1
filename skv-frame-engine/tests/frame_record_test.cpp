/*
 * These tests check the value-level helpers that need no frame store: the parsers from UI text to
 * enums, the names printed back from those enums, the defaults of a fresh record, and the geometry
 * and text form of an anchor. Each case calls a free function and compares the result exactly, so
 * no state passes from one test to the next.
 */
#include "skv/frame_engine/frame_record.h"

#include <gtest/gtest.h>

namespace skv {
namespace {

// An unknown or empty word never fails; it yields the default of that parser, here Center for
// anchor points. The second case has an ideographic space in front and a no-break space behind, so
// trimming only ASCII blanks would turn TopLeft into Center.
TEST(FrameRecordTest, ParsersTrimFoldCaseAndFallBackToTheirDefault) {
    EXPECT_EQ(parse_anchor_point("  bottomright\t"), AnchorPoint::BottomRight);
    EXPECT_EQ(parse_anchor_point("\u3000topleft\u00a0"), AnchorPoint::TopLeft);
    EXPECT_EQ(parse_anchor_point("Centre"), AnchorPoint::Center);
    EXPECT_EQ(parse_anchor_point(""), AnchorPoint::Center);
    EXPECT_EQ(parse_anchor_point("LEFT"), AnchorPoint::Left);

    EXPECT_EQ(parse_draw_layer("ARTWORK"), DrawLayer::Artwork);
    EXPECT_EQ(parse_draw_layer("artwork"), DrawLayer::Artwork);
    EXPECT_EQ(parse_draw_layer("Foreground"), DrawLayer::Artwork);
    EXPECT_EQ(parse_draw_layer("highlight"), DrawLayer::Highlight);
    EXPECT_EQ(parse_draw_layer("Background"), DrawLayer::Background);

    // The short and long spellings give the same mode, while an unlisted word such as "wrap" falls
    // back to Clamp.
    EXPECT_EQ(parse_texture_wrap_mode("clampToBlack"), WrapMode::ClampToBlackAdditive);
    EXPECT_EQ(parse_texture_wrap_mode("CLAMPTOBLACKADDITIVE"), WrapMode::ClampToBlackAdditive);
    EXPECT_EQ(parse_texture_wrap_mode("Clamp"), WrapMode::Clamp);
    EXPECT_EQ(parse_texture_wrap_mode("wrap"), WrapMode::Clamp);
    EXPECT_EQ(parse_texture_wrap_mode("mirror"), WrapMode::Mirror);

    // Line has no type of its own and becomes a Texture; ModelScene comes out as a plain Frame.
    EXPECT_EQ(parse_frame_type("Line"), FrameType::Texture);
    EXPECT_EQ(parse_frame_type("ModelScene"), FrameType::Frame);
    EXPECT_EQ(parse_frame_type("SCROLLINGMESSAGEFRAME"), FrameType::ScrollingMessageFrame);
    EXPECT_EQ(parse_frame_type(" maskTexture "), FrameType::MaskTexture);

    // The underscore is part of the name: with a space instead, the word is unknown and gives
    // Medium.
    EXPECT_EQ(parse_frame_strata("fullscreen_dialog"), FrameStrata::FullscreenDialog);
    EXPECT_EQ(parse_frame_strata("fullscreen dialog"), FrameStrata::Medium);
    EXPECT_EQ(parse_frame_strata("world"), FrameStrata::World);

    EXPECT_EQ(parse_justify_h("left"), JustifyH::Left);
    EXPECT_EQ(parse_justify_h("middle"), JustifyH::Center);
    EXPECT_EQ(parse_justify_v("Bottom"), JustifyV::Bottom);
    EXPECT_EQ(parse_justify_v("CENTER"), JustifyV::Middle);
}

TEST(FrameRecordTest, DisplayNamesAreTheClientNames) {
    EXPECT_EQ(frame_type_name(FrameType::ScrollingMessageFrame), "ScrollingMessageFrame");
    EXPECT_EQ(frame_strata_name(FrameStrata::FullscreenDialog), "FULLSCREEN_DIALOG");
    EXPECT_EQ(anchor_point_name(AnchorPoint::BottomRight), "BOTTOMRIGHT");
    // Round trip over the values 0 to 11: each display name must parse back to its own type. The
    // bound is written by hand, so a type numbered above 11 is not covered until it is raised.
    for (int i = 0; i <= 11; ++i) {
        const auto type = static_cast<FrameType>(i);
        EXPECT_EQ(parse_frame_type(frame_type_name(type)), type);
    }
}

TEST(FrameRecordTest, NewRecordHasTheDocumentedDefaults) {
    const FrameRecord record = new_frame_record("Foo", FrameType::FontString, "Bar");
    EXPECT_EQ(record.name, "Foo");
    EXPECT_EQ(record.parent, "Bar");
    EXPECT_TRUE(record.shown);
    EXPECT_EQ(record.strata, FrameStrata::Medium);
    EXPECT_EQ(record.level, 1u);
    EXPECT_EQ(record.scale, 1.0f);
    EXPECT_EQ(record.draw_layer, DrawLayer::Artwork);
    EXPECT_FALSE(record.text.has_value());
    EXPECT_EQ(record.rotation_pivot[0], 0.5f);
    EXPECT_EQ(TextStyle{}.font_size, 12.0f);
    EXPECT_TRUE(TextStyle{}.word_wrap);
}

TEST(FrameRecordTest, AnchorPointPositionsCoverTheNinePoints) {
    // Screen y grows downward, so Top keeps y = 20 and Bottom is 20 + 50 = 70. The centre is 10 +
    // 100/2 = 60 by 20 + 50/2 = 45; these values are exact in a float, which allows plain
    // equality.
    const ScreenRect rect{10, 20, 100, 50};
    const std::pair<AnchorPoint, ScreenPoint> cases[] = {
        {AnchorPoint::TopLeft, {10, 20}},      {AnchorPoint::Top, {60, 20}},       {AnchorPoint::TopRight, {110, 20}},
        {AnchorPoint::Left, {10, 45}},         {AnchorPoint::Center, {60, 45}},    {AnchorPoint::Right, {110, 45}},
        {AnchorPoint::BottomLeft, {10, 70}},   {AnchorPoint::Bottom, {60, 70}},    {AnchorPoint::BottomRight, {110, 70}},
    };
    for (const auto& [point, expected] : cases) {
        const ScreenPoint got = anchor_point_position(rect, point);
        EXPECT_EQ(got.x, expected.x) << anchor_point_name(point);
        EXPECT_EQ(got.y, expected.y) << anchor_point_name(point);
    }
}

TEST(FrameRecordTest, FormatAnchorRoundsOffsetsToWholeUnits) {
    EXPECT_EQ(format_anchor(Anchor{AnchorPoint::TopLeft, "UIParent", AnchorPoint::TopLeft, 16, -16}),
              "TOPLEFT -> UIParent:TOPLEFT (16, -16)");
    EXPECT_EQ(format_anchor(Anchor{AnchorPoint::Center, "Foo", AnchorPoint::Center, 0.4f, -0.6f}),
              "CENTER -> Foo:CENTER (0, -1)");
    // Nothing reads "-0": an offset of minus zero, or one that rounds to
    // zero from below, is no offset.
    EXPECT_EQ(format_anchor(Anchor{AnchorPoint::TopLeft, "UIParent", AnchorPoint::TopLeft, 0.0f, -0.0f}),
              "TOPLEFT -> UIParent:TOPLEFT (0, 0)");
    EXPECT_EQ(format_anchor(Anchor{AnchorPoint::Center, "Foo", AnchorPoint::Center, -0.4f, -0.5f}),
              "CENTER -> Foo:CENTER (0, 0)");
    // Halves go to the even neighbour: 2.5 gives 2 and -1.5 gives -2, just as -0.5 above gives 0.
    // Rounding halves away from zero would print 3 here.
    EXPECT_EQ(format_anchor(Anchor{AnchorPoint::Center, "Foo", AnchorPoint::Center, 2.5f, -1.5f}),
              "CENTER -> Foo:CENTER (2, -2)");
}

}  // namespace
}  // namespace skv
