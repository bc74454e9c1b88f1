/*
 * Checks two lookups that work on plain values, so no window or Lua world is set up: a text
 * position to the link there, and a list of regions to the rows that describe them.
 */
#include "canvas/game_screen_lookups.h"

#include <gtest/gtest.h>

namespace skv {
namespace {

TEST(GameScreenLookups, FindsTheFirstLinkHoldingThePosition) {
    // The last two numbers are a half-open range: 4 belongs to the second link and not to the
    // first, and 9 is past both. The third range lies inside the second, so position 6 fits both
    // and the earlier entry wins.
    const std::vector<TextLink> links = {{"item:1", "|Hitem:1|h[Sword]|h", 0, 4},
                                         {"item:2", "|Hitem:2|h[Shield]|h", 4, 9},
                                         {"item:3", "|Hitem:3|h[Inner]|h", 5, 7}};
    struct Case {
        std::size_t position;
        std::optional<std::string> link;
    };
    const Case cases[] = {{0, "item:1"}, {3, "item:1"}, {4, "item:2"}, {6, "item:2"}, {9, std::nullopt}};
    for (const Case& c : cases) {
        const TextLink* found = find_hyperlink_at(links, c.position);
        EXPECT_EQ(found != nullptr ? std::optional(found->link) : std::nullopt, c.link) << c.position;
    }
    EXPECT_EQ(find_hyperlink_at({}, 0), nullptr);
}

TEST(GameScreenLookups, RegionRowsNameTypeAndSummary) {
    FrameRecord text = new_frame_record("Label", FrameType::FontString, "Parent");
    text.text = "|cffff0000Hi|r";
    FrameRecord texture = new_frame_record("Icon", FrameType::Texture, "Parent");
    texture.texture = TextureFile{"Interface\\Buttons\\WHITE8X8"};
    FrameRecord image_only = new_frame_record("Image", FrameType::FontString, "Parent");
    // Markup alone leaves no words to show, so the row falls back to the image; the label above
    // keeps "Hi" once its colour codes are gone.
    image_only.text = "|TInterface\\Icons\\Spell:16|t";
    image_only.texture = TextureAtlas{"services-icon"};
    const FrameRecord bare = new_frame_record("Mask", FrameType::MaskTexture, "Parent");

    // A region with neither text nor image keeps an empty summary, hence the trailing space after
    // "MaskTexture".
    const std::vector<RegionRow> rows = inspector_region_rows({&text, &texture, &image_only, &bare});
    const std::vector<RegionRow> expected = {
        {"Label", "FontString Hi"},
        {"Icon", "Texture Texture: Interface\\Buttons\\WHITE8X8"},
        {"Image", "FontString Atlas: services-icon"},
        {"Mask", "MaskTexture "},
    };
    EXPECT_EQ(rows, expected);
}

}  // namespace
}  // namespace skv
