#include "canvas/game_screen_lookups.h"

#include <gtest/gtest.h>

namespace skv {
namespace {

TEST(GameScreenLookups, FindsTheFirstSpanHoldingThePosition) {
    const std::vector<HyperlinkSpan> spans = {{"item:1", "Sword", 0, 4},
                                              {"item:2", "Shield", 4, 9},
                                              {"item:3", "Inner", 5, 7}};
    struct Case {
        std::size_t position;
        std::optional<std::string> link;
    };
    const Case cases[] = {{0, "item:1"}, {3, "item:1"}, {4, "item:2"}, {6, "item:2"}, {9, std::nullopt}};
    for (const Case& c : cases) {
        const auto found = find_hyperlink_at(spans, c.position);
        EXPECT_EQ(found ? std::optional(found->link) : std::nullopt, c.link) << c.position;
    }
    EXPECT_FALSE(find_hyperlink_at({}, 0));
}

TEST(GameScreenLookups, RegionRowsNameTypeAndSummary) {
    FrameRecord text = new_frame_record("Label", FrameType::FontString, "Parent");
    text.text = "|cffff0000Hi|r";
    FrameRecord texture = new_frame_record("Icon", FrameType::Texture, "Parent");
    texture.texture = TextureFile{"Interface\\Buttons\\WHITE8X8"};
    FrameRecord image_only = new_frame_record("Image", FrameType::FontString, "Parent");
    image_only.text = "|TInterface\\Icons\\Spell:16|t";
    image_only.texture = TextureAtlas{"services-icon"};
    const FrameRecord bare = new_frame_record("Mask", FrameType::MaskTexture, "Parent");

    const std::vector<RegionRow> rows = inspector_region_rows({&text, &texture, &image_only, &bare});
    const std::vector<RegionRow> expected = {
        {"Label", "FontString Hi"},
        {"Icon", "Texture Texture: Interface\\Buttons\\WHITE8X8"},
        {"Image", "FontString Atlas: services-icon"},
        {"Mask", "MaskTexture "},
    };
    EXPECT_EQ(rows, expected);
}

TEST(GameScreenLookups, RadialEdgePointsMeetTheSquaresBorder) {
    struct Case {
        float offset, start, direction;
        EdgePoint point;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 1.0f, {0.5f, 1.0f}},    {0.25f, 0.0f, 1.0f, {0.0f, 0.5f}}, {0.125f, 0.0f, 1.0f, {0.0f, 1.0f}},
        {0.125f, 0.0f, -1.0f, {1.0f, 1.0f}}, {0.0f, 0.5f, 1.0f, {0.5f, 0.0f}},
    };
    const std::vector<EdgePoint> points = radial_edge_points({0.0f, 0.25f}, 0.0f, 1.0f);
    ASSERT_EQ(points.size(), 2u);
    for (const Case& c : cases) {
        const EdgePoint p = radial_edge_points({c.offset}, c.start, c.direction).front();
        EXPECT_NEAR(p.x, c.point.x, 1e-5f) << c.offset << " " << c.start << " " << c.direction;
        EXPECT_NEAR(p.y, c.point.y, 1e-5f) << c.offset << " " << c.start << " " << c.direction;
    }
}

}  // namespace
}  // namespace skv
