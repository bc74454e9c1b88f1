#include "skv/frame_engine/text_markup.h"

#include <gtest/gtest.h>

namespace skv {
namespace {

constexpr TextColor kDefault = {1.0f, 1.0f, 1.0f, 0.5f};
constexpr TextColor kRed = {1.0f, 0.0f, 0.0f, 0.5f};
constexpr TextColor kGreen = {0.0f, 1.0f, 0.0f, 0.5f};

ParsedText parse(std::string_view text) { return parse_text_markup(text, kDefault, no_named_colors); }

std::string joined(const ParsedText& parsed) {
    std::string out;
    for (const TextRun& run : parsed.runs) out += run.image ? "[img]" : run.text;
    return out;
}

TEST(TextMarkupTest, PlainTextAndEscapes) {
    struct Case {
        std::string_view input;
        std::string_view shown;
    };
    const Case cases[] = {
        {"", ""},           {"abc", "abc"},       {"|r", ""},           {"|h", ""},
        {"|q", "|q"},       {"a|", "a|"},         {"a||b", "a|b"},      {"a|nb", "a\nb"},
        {"|Kq12|k", ""},    {"|4hour:hours;", ""}, {"x|Kq12", "x"},      {"|cffzz0000x", "|cffzz0000x"},
        {"|cff00ff", "|cff00ff"},                 {"caf\u00e9", "caf\u00e9"},
    };
    for (const Case& c : cases) EXPECT_EQ(joined(parse(c.input)), c.shown) << c.input;
    EXPECT_TRUE(parse("").runs.empty());
    EXPECT_EQ(parse("abc").runs.size(), 1u);
    EXPECT_EQ(parse("abc").runs[0].color, kDefault);
}

TEST(TextMarkupTest, ColourCodesPushAndResetPops) {
    ParsedText parsed = parse("|cffff0000red|r plain");
    ASSERT_EQ(parsed.runs.size(), 2u);
    EXPECT_EQ(parsed.runs[0].text, "red");
    EXPECT_EQ(parsed.runs[0].color, kRed);
    EXPECT_EQ(parsed.runs[1].text, " plain");
    EXPECT_EQ(parsed.runs[1].color, kDefault);

    // The alpha pair is not read.
    parsed = parse("|c00ff0000red");
    ASSERT_EQ(parsed.runs.size(), 1u);
    EXPECT_EQ(parsed.runs[0].color, kRed);

    parsed = parse("|cff00ff00a|cffff0000b|rc|r|r|rd");
    ASSERT_EQ(parsed.runs.size(), 4u);
    EXPECT_EQ(parsed.runs[0].color, kGreen);
    EXPECT_EQ(parsed.runs[1].color, kRed);
    EXPECT_EQ(parsed.runs[2].text, "c");
    EXPECT_EQ(parsed.runs[2].color, kGreen);
    EXPECT_EQ(parsed.runs[3].text, "d");
    EXPECT_EQ(parsed.runs[3].color, kDefault);

    // A colour whose end falls inside a multi-byte character is no colour.
    EXPECT_EQ(joined(parse("|cffff0000\u00e9")), "\u00e9");
    EXPECT_EQ(joined(parse("|cffff00\u00e9x")), "|cffff00\u00e9x");
}

TEST(TextMarkupTest, NamedColoursAskTheResolver) {
    const NamedColorResolver resolver = [](std::string_view name) -> std::optional<std::array<float, 3>> {
        if (name == "RED_FONT") return std::array<float, 3>{1, 0, 0};
        return std::nullopt;
    };
    ParsedText parsed = parse_text_markup("|cnRED_FONT:x|r|cnUNKNOWN:y", kDefault, resolver);
    ASSERT_EQ(parsed.runs.size(), 2u);
    EXPECT_EQ(parsed.runs[0].color, kRed);
    EXPECT_EQ(parsed.runs[1].text, "y");
    EXPECT_EQ(parsed.runs[1].color, kDefault);
}

TEST(TextMarkupTest, HyperlinksAreCharacterRanges) {
    ParsedText parsed = parse("x|Hitem:1|h[Sword]|hy");
    ASSERT_EQ(parsed.runs.size(), 1u);
    EXPECT_EQ(parsed.runs[0].text, "x[Sword]y");
    ASSERT_EQ(parsed.links.size(), 1u);
    EXPECT_EQ(parsed.links[0].link, "item:1");
    EXPECT_EQ(parsed.links[0].raw, "|Hitem:1|h[Sword]|h");
    EXPECT_EQ(parsed.links[0].start, 1u);
    EXPECT_EQ(parsed.links[0].end, 8u);

    parsed = parse("ab|Hitem:1");
    EXPECT_EQ(joined(parsed), "ab");
    EXPECT_TRUE(parsed.links.empty());

    // An open link at the end is discarded; an image counts one character.
    parsed = parse("|Ta:1|t|Hl|h\u00e9|h|Hopen|hz");
    ASSERT_EQ(parsed.links.size(), 1u);
    EXPECT_EQ(parsed.links[0].start, 1u);
    EXPECT_EQ(parsed.links[0].end, 2u);
    EXPECT_EQ(parse_text_links("|Hl|hq|h").size(), 1u);
}

TEST(TextMarkupTest, TexturesAndAtlasesBecomeImageRuns) {
    ParsedText parsed = parse("|TInterface\\Icons\\Spell:16|t");
    ASSERT_EQ(parsed.runs.size(), 1u);
    ASSERT_TRUE(parsed.runs[0].image.has_value());
    const InlineImage& image = *parsed.runs[0].image;
    EXPECT_EQ(image.kind, InlineImage::Kind::Texture);
    EXPECT_EQ(image.path, "Interface\\Icons\\Spell");
    EXPECT_EQ(image.height, 16.0f);
    EXPECT_EQ(image.width, 0.0f);
    EXPECT_EQ(parsed.runs[0].text, "\u200B");
    EXPECT_EQ(strip_text_markup("|TInterface\\Icons\\Spell:16|t"), "");

    const ParsedText with_colon = parse("|A:coin-gold:12:12|a");
    const ParsedText without = parse("|Acoin-gold:12:12|a");
    ASSERT_EQ(with_colon.runs.size(), 1u);
    ASSERT_EQ(without.runs.size(), 1u);
    EXPECT_EQ(with_colon.runs[0].image->kind, InlineImage::Kind::Atlas);
    EXPECT_EQ(with_colon.runs[0].image->path, "coin-gold");
    EXPECT_EQ(without.runs[0].image->path, "coin-gold");
    EXPECT_EQ(with_colon.runs[0].image->width, 12.0f);
    EXPECT_TRUE(parse("|T :16|t").runs.empty());
    EXPECT_EQ(joined(parse("a|Tnever closed")), "a");

    const ParsedText eleven = parse("|Tx:1:2:3:4:0:64:0:32:0:64|t");
    EXPECT_FALSE(eleven.runs[0].image->tex_coords.has_value());
    const ParsedText coords = parse("|Tx:1:2:3:4:64:32:16:48: 8 :32|t");
    ASSERT_TRUE(coords.runs[0].image->tex_coords.has_value());
    EXPECT_EQ(*coords.runs[0].image->tex_coords, (std::array<float, 4>{0.25f, 0.75f, 0.25f, 1.0f}));
    EXPECT_EQ(coords.runs[0].image->offset_x, 3.0f);
    const ParsedText thirteen = parse("|Tx:1:2:3:4:64:32:16:48:8:32:255:0|t");
    EXPECT_FALSE(thirteen.runs[0].image->tint.has_value());
    const ParsedText tinted = parse("|Tx:1:2:3:4:64:32:16:48:8:32:255:0:51|t");
    ASSERT_TRUE(tinted.runs[0].image->tint.has_value());
    EXPECT_EQ(*tinted.runs[0].image->tint, (std::array<float, 3>{1.0f, 0.0f, 0.2f}));
    const ParsedText atlas_tint = parse("|Aname:0:0:0:0:255:255:255|a");
    ASSERT_TRUE(atlas_tint.runs[0].image->tint.has_value());
    EXPECT_FALSE(atlas_tint.runs[0].image->tex_coords.has_value());
}

TEST(TextMarkupTest, ImagesSeparateRunsOfOneColour) {
    const ParsedText parsed = parse("a|Tx|tb|cffff0000|rc");
    ASSERT_EQ(parsed.runs.size(), 3u);
    EXPECT_EQ(parsed.runs[0].text, "a");
    EXPECT_TRUE(parsed.runs[1].image.has_value());
    EXPECT_EQ(parsed.runs[2].text, "bc");
    EXPECT_EQ(strip_text_markup("|cff00ff00Hi|r |Hx|h[there]|h"), "Hi [there]");
}

}  // namespace
}  // namespace skv
