#include "skv/frame_engine/text_layout.h"

#include <gtest/gtest.h>

#include "skv/frame_engine/text_markup.h"

namespace skv {
namespace {

TextStyle style_of(float size, float spacing = 0.0f) {
    TextStyle style;
    style.font_size = size;
    style.spacing = spacing;
    return style;
}

TEST(TextLayoutTest, EstimateGivesHalfTheSizePerCharacter) {
    struct Case {
        std::string_view text;
        float size;
        float spacing;
        float width;
        float height;
        std::uint32_t lines;
    };
    const Case cases[] = {
        {"abcd", 10, 0, 20, 10, 1},
        {"abcd", 10, 2, 20, 13.5f, 1},
        {"abcd", 0, 0, 2, 1, 1},
        {"a\nb", 10, 0, 5, 20, 2},
        {"a\n", 10, 0, 5, 20, 2},
        {"", 10, 0, 0, 0, 0},
        {"|cffff0000ab|r|Hx|hc|h", 10, 0, 15, 10, 1},
    };
    for (const Case& c : cases) {
        const TextSize size = estimate_text_size(c.text, style_of(c.size, c.spacing), std::nullopt);
        EXPECT_FLOAT_EQ(size.width, c.width) << c.text;
        EXPECT_FLOAT_EQ(size.height, c.height) << c.text;
        EXPECT_EQ(size.lines, c.lines) << c.text;
    }
}

TEST(TextLayoutTest, WrapsAfterWhiteSpaceHyphenOrPunctuation) {
    // Every glyph is 5 wide at size 10 without fonts.
    const TextStyle style = style_of(10);
    TextMeasure measure = measure_text({}, "aaa bbb", style, 25.0f);
    EXPECT_EQ(*measure.line_breaks, std::vector<std::size_t>{4});
    EXPECT_EQ(measure.lines, 2u);
    EXPECT_FLOAT_EQ(measure.width, 35);
    EXPECT_FLOAT_EQ(measure.height, 20);

    EXPECT_EQ(*measure_text({}, "aa-bbb", style, 20.0f).line_breaks, std::vector<std::size_t>{3});
    EXPECT_EQ(*measure_text({}, "aa,bbb", style, 20.0f).line_breaks, std::vector<std::size_t>{3});
    EXPECT_EQ(*measure_text({}, "abcdefg", style, 20.0f).line_breaks, (std::vector<std::size_t>{4}));
    // A no-break space is no break point.
    EXPECT_EQ(*measure_text({}, "aa\u00a0bbb", style, 20.0f).line_breaks, std::vector<std::size_t>{4});
    // A line's breaks are counted in displayed characters across hard lines.
    EXPECT_EQ(*measure_text({}, "x\naaa bbb", style, 25.0f).line_breaks, std::vector<std::size_t>{6});
}

TEST(TextLayoutTest, WrappingLimits) {
    TextStyle style = style_of(10);
    // Wider than the width with word wrap off: one line.
    style.word_wrap = false;
    TextMeasure measure = measure_text({}, "aaa bbb ccc", style, 20.0f);
    EXPECT_EQ(measure.lines, 1u);
    EXPECT_FLOAT_EQ(measure.height, 10);
    style.word_wrap = true;
    // A width of 1 or less, or a text at most half a unit too wide, never wraps.
    EXPECT_EQ(measure_text({}, "aaa bbb", style, 1.0f).lines, 1u);
    EXPECT_EQ(measure_text({}, "aaa bbb", style, 34.6f).lines, 1u);
    EXPECT_EQ(measure_text({}, "aaa bbb", style, 34.4f).lines, 2u);
    // Five lines cut to two.
    style.max_lines = 2;
    measure = measure_text({}, "aa bb cc dd ee", style, 15.0f);
    EXPECT_EQ(measure.lines, 2u);
    EXPECT_FLOAT_EQ(measure.height, 20);
    EXPECT_EQ(measure.line_breaks->size(), 4u);
}

TEST(TextLayoutTest, ASingleWideGlyphGetsALineOfItsOwn) {
    // Images as wide glyphs: 30, 30, 5 at a width of 20.
    const TextStyle style = style_of(10);
    const TextMeasure measure = measure_text({}, "|Tx:0:30|t|Tx:0:30|ta", style, 20.0f);
    EXPECT_EQ(*measure.line_breaks, (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(measure.lines, 3u);
}

TEST(TextLayoutTest, ImagesAdvanceByWidthThenHeightThenSize) {
    EXPECT_FLOAT_EQ(estimate_text_size("|TInterface\\Icons\\X:0:0|t", style_of(14), std::nullopt).width, 14);
    EXPECT_FLOAT_EQ(estimate_text_size("|TInterface\\Icons\\X:20:0|t", style_of(14), std::nullopt).width, 20);
    EXPECT_FLOAT_EQ(estimate_text_size("|TInterface\\Icons\\X:20:8|t", style_of(14), std::nullopt).width, 8);
}

TEST(TextLayoutTest, BrokenUtf8CountsOneCharacterPerBadByte) {
    // Links and glyphs must number characters alike even in broken text.
    const std::string text = "a\xff\xe2\x82|Hl|hb|h";
    EXPECT_FLOAT_EQ(estimate_text_size(text, style_of(10), std::nullopt).width, 25);
    const TextLayout layout = layout_text_lines({}, text, 10, 0);
    ASSERT_EQ(layout.lines.size(), 1u);
    ASSERT_EQ(layout.lines[0].size(), 5u);
    EXPECT_EQ(layout.lines[0][1].character, U'\uFFFD');
    EXPECT_EQ(layout.lines[0][4].char_index, 4u);
    const auto links = parse_text_links(text);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].start, 4u);
    EXPECT_EQ(links[0].end, 5u);
}

TEST(TextLayoutTest, HitTestFindsTheCharacterUnderThePoint) {
    TextStyle style = style_of(10);
    style.justify_h = JustifyH::Left;
    style.justify_v = JustifyV::Top;
    auto hit = hit_test_text({}, "abcd", style, 100, 50, 12, 3);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->hit_index, 2u);
    EXPECT_FLOAT_EQ(hit->top, 0);
    EXPECT_FLOAT_EQ(hit->line_height, 10);
    ASSERT_EQ(hit->glyphs.size(), 4u);

    style.justify_h = JustifyH::Center;
    style.justify_v = JustifyV::Middle;
    hit = hit_test_text({}, "abcd", style, 100, 50, 42, 22);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->hit_index, 0u);
    EXPECT_FLOAT_EQ(hit->top, 20);
    EXPECT_FALSE(hit_test_text({}, "abcd", style, 100, 50, 42, 5).has_value());
    hit = hit_test_text({}, "abcd", style, 100, 50, 5, 22);
    ASSERT_TRUE(hit.has_value());
    EXPECT_FALSE(hit->hit_index.has_value());
    EXPECT_FALSE(hit_test_text({}, "", style, 100, 50, 0, 0).has_value());

    // Wrapped: the second line of "aaa bbb" in a 25-wide box.
    style.justify_h = JustifyH::Left;
    style.justify_v = JustifyV::Top;
    hit = hit_test_text({}, "aaa bbb", style, 25, 50, 7, 15);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->hit_index, 5u);
    EXPECT_FLOAT_EQ(hit->top, 10);

    const auto box = text_range_bounds(*hit, 5, 7);
    ASSERT_TRUE(box.has_value());
    EXPECT_FLOAT_EQ(box->x, 5);
    EXPECT_FLOAT_EQ(box->width, 10);
    EXPECT_FLOAT_EQ(box->y, 10);
    EXPECT_FALSE(text_range_bounds(*hit, 0, 3).has_value());
}

}  // namespace
}  // namespace skv
