/*
 * Checks how FontStore loads fonts by path, measures text and caches both, and how FontFace parses
 * and renders. The fixture feeds the store from an in-memory source that counts requests, so tests
 * can tell a cached answer from a fresh load. Text is measured with the font at the style's path,
 * then with fallback fonts, and at last with an estimate that needs no font. Expected sizes come
 * from the face's own metrics or from comparing two measurements, which keeps most checks
 * independent of the exact font build.
 */
#include "skv/frame_engine/font_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace skv {
namespace {

// Debian's fonts-dejavu-core, installed for the tests.
const std::filesystem::path kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::filesystem::path kDejaVuMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// A file that can't be opened yields an empty vector, not an error.
std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A font source over files in memory that counts the questions it gets.
struct CountingSource {
    // Keys must be in normalised form, because the reader normalises the requested path before
    // looking it up.
    std::map<std::string, std::vector<std::uint8_t>> files;
    int calls = 0;

    // The reader captures this, so the source must outlive every store that holds the reader.
    std::shared_ptr<const AssetFileReader> reader() {
        return std::make_shared<const AssetFileReader>(
            [this](std::string_view path) -> Result<std::vector<std::uint8_t>, std::string> {
                // Counted before the lookup, so failed requests count as well.
                ++calls;
                auto it = files.find(normalize_font_path(path));
                // The message repeats the path as it was asked for, not the normalised key, and a
                // test below compares it word for word.
                if (it == files.end()) return unexpected("no file '" + std::string(path) + "'");
                return it->second;
            });
    }
};

class FontStoreTest : public ::testing::Test {
protected:
    // Skipping here keeps the test body from running. DejaVu Sans stands under the default font
    // path, so a style without a font measures with it; the four-byte file is found by the source
    // but fails to parse.
    void SetUp() override {
        if (!std::filesystem::exists(kDejaVuSans)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
        source.files[normalize_font_path(kDefaultFontPath)] = read_file(kDejaVuSans);
        source.files["fonts\\mono.ttf"] = read_file(kDejaVuMono);
        source.files["fonts\\broken.ttf"] = {1, 2, 3, 4};
        store.set_font_source(source.reader());
    }

    // Leaving the font out selects the store's default path.
    TextStyle style(float size, std::optional<std::string> font = std::nullopt) {
        TextStyle s;
        s.font_size = size;
        s.font_path = std::move(font);
        return s;
    }

    // Declared before the store, so it is destroyed after it and the reader's captured pointer
    // stays valid for the store's whole life.
    CountingSource source;
    FontStore store;
};

TEST(FontPathTest, NormalisingUsesBackslashesAndLowerCase) {
    EXPECT_EQ(normalize_font_path("Fonts/FRIZQT__.TTF"), "fonts\\frizqt__.ttf");
    EXPECT_EQ(normalize_font_path("FONTS/FRIZQT__.TTF"), normalize_font_path("fonts\\frizqt__.ttf"));
}

// An empty path resolves to the default font, the same one the style without a path uses, so the
// expected height can be worked out from that face.
TEST_F(FontStoreTest, MeasuresWithTheFontsOwnMetrics) {
    auto font = store.font_for_path("");
    ASSERT_TRUE(font.has_value());
    const FontFace& face = *font->face;
    ASSERT_TRUE(face.units_per_em().has_value());
    // Converts font units to pixels at size 20. Descent is negative below the baseline, so
    // subtracting it adds to the line height.
    const float scale = 20.0f / *face.units_per_em();
    const float line_height = (face.ascent() - face.descent() + face.line_gap()) * scale;

    const TextSize one = store.measure_text_size("Hello", style(20), std::nullopt);
    EXPECT_GT(one.width, 0.0f);
    // The estimate would be 5 characters times half of 20, which is 50; any other width shows that
    // real glyph advances were used.
    EXPECT_NE(one.width, 50.0f);  // not the font-free estimate
    EXPECT_FLOAT_EQ(one.height, line_height);
    EXPECT_EQ(one.lines, 1u);

    const TextSize doubled = store.measure_text_size("Hello", style(40), std::nullopt);
    EXPECT_NEAR(doubled.width, one.width * 2.0f, 0.01f);

    // Spacing switches to 1.15 times the size plus the spacing.
    TextStyle spaced = style(20);
    spaced.spacing = 3.0f;
    // 20 times 1.15 is 23, plus 3 gives 26; the face's own line height plays no part here.
    EXPECT_FLOAT_EQ(store.measure_text_size("Hello", spaced, std::nullopt).height, 26.0f);

    // "i" is narrower than "W" in a proportional face.
    EXPECT_LT(store.measure_text_size("iiii", style(20), std::nullopt).width,
              store.measure_text_size("WWWW", style(20), std::nullopt).width);
    // A tab is four spaces; zero-width characters take no room.
    EXPECT_FLOAT_EQ(store.measure_text_size("a\tb", style(20), std::nullopt).width,
                    store.measure_text_size("a    b", style(20), std::nullopt).width);
    EXPECT_FLOAT_EQ(store.measure_text_size("a\u200Bb\u200D", style(20), std::nullopt).width,
                    store.measure_text_size("ab", style(20), std::nullopt).width);
    // Text with nothing visible counts as no text at all: zero lines and zero height, not one
    // empty line.
    const TextSize invisible = store.measure_text_size("\u200B\uFEFF", style(20), std::nullopt);
    EXPECT_EQ(invisible.width, 0.0f);
    EXPECT_EQ(invisible.height, 0.0f);
    EXPECT_EQ(invisible.lines, 0u);
}

TEST_F(FontStoreTest, KerningPullsPairsTogether) {
    auto font = store.font_for_path("");
    ASSERT_TRUE(font.has_value());
    const FontFace& face = *font->face;
    const float kern = face.kerning(face.glyph_index(U'A'), face.glyph_index(U'V'));
    // Without a kerning value for this pair the widths would be equal and the comparison below
    // would fail, so the test is skipped.
    if (kern == 0.0f) GTEST_SKIP() << "this DejaVu build has no legacy kerning table";
    const float pair = store.measure_text_size("AV", style(20), std::nullopt).width;
    const float apart = store.measure_text_size("A", style(20), std::nullopt).width +
                        store.measure_text_size("V", style(20), std::nullopt).width;
    EXPECT_LT(pair, apart);
    // Kerning does not cross runs: a colour code splits them.
    const float split = store.measure_text_size("A|cffff0000V", style(20), std::nullopt).width;
    // The colour code has no width of its own, so the two runs add up to exactly the separate
    // widths.
    EXPECT_FLOAT_EQ(split, apart);
}

// The three spellings reach the same face, so exact equality is right here. The mono font shows
// that the path really is used and not ignored.
TEST_F(FontStoreTest, DefaultFontPathAndExplicitOneMeasureAlike) {
    const TextSize implicit = store.measure_text_size("Quest log", style(14), std::nullopt);
    const TextSize named = store.measure_text_size("Quest log", style(14, "Fonts\\FRIZQT__.TTF"), std::nullopt);
    const TextSize slashes = store.measure_text_size("Quest log", style(14, "fonts/frizqt__.ttf"), std::nullopt);
    EXPECT_EQ(implicit.width, named.width);
    EXPECT_EQ(implicit.width, slashes.width);
    const TextSize mono = store.measure_text_size("Quest log", style(14, "Fonts/mono.ttf"), std::nullopt);
    EXPECT_NE(mono.width, implicit.width);
    // Size 0 measures like size 1.
    EXPECT_EQ(store.measure_text_size("ab", style(0), std::nullopt).width,
              store.measure_text_size("ab", style(1), std::nullopt).width);
}

// The lookup key is the normalised path, so the second spelling of the missing font finds the
// remembered failure and leaves the call count alone.
TEST_F(FontStoreTest, FailedLoadsAreCachedUntilTheSourceChanges) {
    auto missing = store.font_data("Fonts\\Missing.ttf");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), "no file 'Fonts\\Missing.ttf'");
    const int calls = source.calls;
    EXPECT_FALSE(store.font_data("fonts/missing.TTF").has_value());
    EXPECT_EQ(source.calls, calls);

    // The source delivers these bytes, so the error comes from parsing, unlike the source's own
    // message above.
    auto broken = store.font_data("Fonts\\broken.ttf");
    ASSERT_FALSE(broken.has_value());
    EXPECT_EQ(broken.error(), "InvalidFont");

    auto bytes = store.font_data("Fonts\\FRIZQT__.TTF");
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ((*bytes)->size(), source.files.at("fonts\\frizqt__.ttf").size());

    // Setting a source drops remembered results, even when it serves the same files.
    store.set_font_source(source.reader());
    EXPECT_FALSE(store.font_data("Fonts\\Missing.ttf").has_value());
    // The three calls since the snapshot are the broken font, the default font and the missing
    // font asked for again.
    EXPECT_EQ(source.calls, calls + 3);

    FontStore bare;
    auto none = bare.font_data("Fonts\\FRIZQT__.TTF");
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(none.error(), "no font source is set up");
}

TEST_F(FontStoreTest, UnloadableFontsFallBackToFallbacksOrTheEstimate) {
    // No fallbacks: the estimate, half the size per character.
    const TextSize estimated = store.measure_text_size("abcd", style(10, "Fonts\\broken.ttf"), std::nullopt);
    // Four characters at half of 10 make 20, and the single line is as high as the font size.
    EXPECT_FLOAT_EQ(estimated.width, 20.0f);
    EXPECT_FLOAT_EQ(estimated.height, 10.0f);

    auto mono_face = FontFace::parse(std::make_shared<const std::vector<std::uint8_t>>(read_file(kDejaVuMono)));
    ASSERT_TRUE(mono_face.has_value());
    store.set_fallback_fonts({*mono_face});
    // New fallbacks must empty the measure cache, or the estimate stored above would be returned
    // again for the same text, style and path.
    EXPECT_EQ(store.measure_cache_size(), 0u);
    const TextSize fallback = store.measure_text_size("abcd", style(10, "Fonts\\broken.ttf"), std::nullopt);
    EXPECT_EQ(fallback.width, store.measure_text_size("abcd", style(10, "Fonts\\mono.ttf"), std::nullopt).width);
}

TEST_F(FontStoreTest, FallbacksGivenWhenNeededAreMadeAtTheFirstMeasureOnly) {
    int made = 0;
    // The callback runs on the first measurement that needs a fallback, not when it is set. A
    // second, different text follows so that the count of one can't be explained by a hit in the
    // measure cache.
    store.set_fallback_fonts_when_needed([&made] {
        ++made;
        auto face = FontFace::parse(std::make_shared<const std::vector<std::uint8_t>>(read_file(kDejaVuMono)));
        return face ? std::vector<FontFaceHandle>{*face} : std::vector<FontFaceHandle>{};
    });
    EXPECT_EQ(made, 0);
    const TextSize fallback = store.measure_text_size("abcd", style(10, "Fonts\\broken.ttf"), std::nullopt);
    (void)store.measure_text_size("abcde", style(10, "Fonts\\broken.ttf"), std::nullopt);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(fallback.width, store.measure_text_size("abcd", style(10, "Fonts\\mono.ttf"), std::nullopt).width);
}

TEST_F(FontStoreTest, MeasureCacheIsEmptiedWholeWhenFull) {
    const TextStyle s = style(12);
    // Empty text is answered without taking a cache entry, so the count below starts from zero.
    EXPECT_EQ(store.measure_text_cached("", s, std::nullopt).lines, 0u);
    EXPECT_EQ(store.measure_cache_size(), 0u);
    // The texts differ by number, so each pass adds one entry and the cache ends exactly at its
    // limit.
    for (std::size_t i = 0; i < kMeasureCacheLimit; ++i) {
        (void)store.measure_text_size("text " + std::to_string(i), s, std::nullopt);
    }
    EXPECT_EQ(store.measure_cache_size(), kMeasureCacheLimit);
    (void)store.measure_text_size("text 0", s, std::nullopt);  // a hit adds nothing
    EXPECT_EQ(store.measure_cache_size(), kMeasureCacheLimit);
    (void)store.measure_text_size("one more", s, std::nullopt);
    // The new text finds the cache full, so all entries go and only this one is stored; dropping a
    // single old entry would have left the count at the limit.
    EXPECT_EQ(store.measure_cache_size(), 1u);
    // The wrap width is part of the key only when wrapping is asked for.
    (void)store.measure_text_size("one more", s, 50.0f);
    EXPECT_EQ(store.measure_cache_size(), 2u);
}

// The width reported is that of the text on one line, even though the wrapped lines are narrower.
// Callers that need the wrapped extent can't take it from this field. Height does follow wrapping,
// as line height times line count.
TEST_F(FontStoreTest, WrappedMeasureKeepsTheUnwrappedWidth) {
    const TextStyle s = style(12);
    const TextMeasure unwrapped = store.measure_text_cached("The quick brown fox jumps", s, std::nullopt);
    const TextMeasure wrapped = store.measure_text_cached("The quick brown fox jumps", s, unwrapped.width / 2.0f);
    EXPECT_EQ(wrapped.width, unwrapped.width);
    EXPECT_GE(wrapped.lines, 2u);
    EXPECT_FLOAT_EQ(wrapped.height, unwrapped.height * static_cast<float>(wrapped.lines));
    ASSERT_FALSE(wrapped.line_breaks->empty());
    // Breaks fall after a blank: the glyph before each is a space.
    const std::string text = "The quick brown fox jumps";
    // The text is plain ASCII, so characters and bytes share the same index and a break position
    // can be used on the string directly.
    for (std::size_t at : *wrapped.line_breaks) EXPECT_EQ(text[at - 1], ' ');

    const auto hit = store.hit_test_text(text, s, unwrapped.width / 2.0f, 100, unwrapped.width / 4.0f, 50);
    ASSERT_TRUE(hit.has_value());
}

TEST_F(FontStoreTest, BrokenUtf8MeasuresAsTheReplacementCharacter) {
    // Addons set any bytes as text; each broken byte is drawn as U+FFFD.
    const TextStyle s = style(12);
    const TextMeasure replaced = store.measure_text_cached("\xEF\xBF\xBDx \xEF\xBF\xBD\xEF\xBF\xBD", s, std::nullopt);
    // The lone FF gives one replacement and the cut-off pair E2 82 gives two, matching the three
    // written out above. The hex escape ends at x because x is not a hex digit; a letter from a to
    // f there would be read into the byte.
    const TextMeasure broken = store.measure_text_cached("\xFFx \xE2\x82", s, std::nullopt);
    EXPECT_GT(replaced.width, 0.0f);
    EXPECT_FLOAT_EQ(broken.width, replaced.width);
    EXPECT_EQ(broken.lines, 1u);
    // Stray bytes, an overlong form and a sequence beyond the Unicode range, seven broken bytes in
    // all. The space between them gives wrapping a place to break, so half the width needs at
    // least two lines.
    const std::string text = "\xFF\xFE\xFD \xC0\x80\xF4\x90";
    const TextMeasure whole = store.measure_text_cached(text, s, std::nullopt);
    const TextMeasure wrapped = store.measure_text_cached(text, s, whole.width / 2.0f);
    EXPECT_GE(wrapped.lines, 2u);
    EXPECT_TRUE(store.hit_test_text(text, s, whole.width / 2.0f, 100, whole.width / 4.0f, 50).has_value());
}

// Uses no fixture, so it runs without the DejaVu fonts. In the wrapped case each character is 5
// wide: the full text needs 35, more than 25, and breaks at the blank.
TEST(FontStoreWithoutSourceTest, MeasuresWithTheEstimate) {
    FontStore store;
    TextStyle style;
    style.font_size = 10;
    const TextSize size = store.measure_text_size("abcd", style, std::nullopt);
    EXPECT_FLOAT_EQ(size.width, 20.0f);
    EXPECT_FLOAT_EQ(size.height, 10.0f);
    EXPECT_EQ(size.lines, 1u);
    const TextSize wrapped = store.measure_text_size("aaa bbb", style, 25.0f);
    EXPECT_EQ(wrapped.lines, 2u);
}

// Covers an empty buffer, with no header to read, and 64 bytes of filler, long enough to read but
// not a font.
TEST(FontFaceTest, RefusesBytesThatAreNoFont) {
    EXPECT_FALSE(FontFace::parse(std::make_shared<const std::vector<std::uint8_t>>()).has_value());
    EXPECT_FALSE(
        FontFace::parse(std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>(64, 0xAB)))
            .has_value());
}

TEST(FontFaceTest, RendersGlyphsWithinTheSizeLimit) {
    auto face = FontFace::parse(std::make_shared<const std::vector<std::uint8_t>>(read_file(kDejaVuSans)));
    ASSERT_TRUE(face.has_value());
    const std::uint32_t h = (*face)->glyph_index(U'H');
    const auto small = (*face)->rasterize(h, 16.0f);
    ASSERT_TRUE(small);
    EXPECT_GT(small->width, 0);
    // The capital sits on the baseline and rises about three quarters of the size.
    EXPECT_NEAR(small->top, 12, 1);
    // Coverage holds one entry per pixel, with no padding at the row ends.
    EXPECT_EQ(small->coverage.size(), static_cast<std::size_t>(small->width * small->height));
    // A space renders successfully with no coverage, which callers must tell apart from the empty
    // result for an unusable size.
    const auto space = (*face)->rasterize((*face)->glyph_index(U' '), 16.0f);
    ASSERT_TRUE(space);
    EXPECT_TRUE(space->coverage.empty());
    // Huge sizes are rendered at the limit; no size at all renders nothing.
    EXPECT_EQ((*face)->rasterize(h, 1e9f)->height, (*face)->rasterize(h, kMaxGlyphPixels)->height);
    EXPECT_FALSE((*face)->rasterize(h, 0.0f));
    // NaN compares false with everything, so a check for sizes at or below zero would not catch it
    // by itself.
    EXPECT_FALSE((*face)->rasterize(h, std::nanf("")));
}

}  // namespace
}  // namespace skv
