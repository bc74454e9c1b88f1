#include "canvas/font_string.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <thread>

#include "canvas/stand_in.h"
#include "skv/app/model/app.h"
#include "skv/frame_engine/font_store.h"

namespace skv {
namespace {

// Debian's fonts-dejavu-core, installed for the tests; it stands in for the game's fonts.
const std::filesystem::path kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Reads byte by byte through stream buffer iterators, which don't skip whitespace as formatted
// input would. A file that can't be opened gives an empty vector, not an error, so a missing font
// shows up later as a font that fails to parse.
std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One add_text call as the painter received it. An empty override_color means the galley keeps its
// own colours, which is how the tests tell the text itself from its outline and shadow copies.
struct TextCall {
    Vec2 position;
    std::optional<Rgba> override_color;
    float angle = 0;
    std::optional<Rect> clip;
    std::string text;
};

// Stands in for a real painter and keeps the calls in the order they came, since the paint order
// (copies below, text on top) is part of what is checked.
class RecordingPainter final : public TextPainter {
public:
    std::vector<TextCall> texts;
    std::vector<std::string> images;
    int lines = 0;

    void add_text(const TextGalley& galley, Vec2 position, std::optional<Rgba> override_color, float angle,
                  std::optional<Rect> clip) override {
        std::string text;
        // Flattens the galley so that it can be compared as a plain string: each row ends in '|'
        // and a character outside ASCII becomes '~'. One row "Hi" is recorded as "Hi|", and a row
        // "a" followed by an ellipsis as "a~|".
        for (const TextRow& row : galley.rows) {
            for (const TextGlyph& glyph : row.glyphs) text += glyph.character < 0x80 ? char(glyph.character) : '~';
            text += '|';
        }
        texts.push_back({position, override_color, angle, clip, text});
    }
    Result<void, std::string> add_image(std::string_view texture, Rect, Rect, Rgba) override {
        // Recorded before the failure below, so a texture that can't be loaded still counts as an
        // attempt to draw it.
        images.emplace_back(texture);
        if (texture.starts_with("missing")) return unexpected(std::string("no such file"));
        return {};
    }
    void add_line(Vec2, Vec2, float, Rgba) override { ++lines; }
};

// Holds the services and the state that successive layouts share. GoogleTest builds a new fixture
// for each test, so cached fonts and already reported problems don't carry over from one test to
// another.
class FontStringTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Keys must be in normalized form, lower case with backslashes, because the reader below
        // looks up the normalized path. A key written as "Fonts/FRIZQT__.ttf" would never be
        // found.
        files_["fonts\\frizqt__.ttf"] = read_file(kDejaVuSans);
        files_["fonts\\broken.ttf"] = {1, 2, 3, 4};
        services_.read_font = [this](std::string_view path) -> Result<FontBytes, std::string> {
            // Counted before the lookup, so reads that fail are included in the count.
            ++reads_;
            auto it = files_.find(normalize_font_path(path));
            if (it == files_.end()) return unexpected("no file '" + std::string(path) + "'");
            return std::make_shared<const std::vector<std::uint8_t>>(it->second);
        };
        services_.log = [this](std::string line) { log_.push_back(std::move(line)); };
        services_.frame = 1;
    }

    // Without a font path the layout uses the default game font, the one stored above as frizqt__.
    // Left and top justification are set so that tests of other settings start from the box's
    // corner.
    TextStyle style(float height = 12, std::optional<std::string> font = std::nullopt) {
        TextStyle s;
        s.font_path = std::move(font);
        s.font_size = height;
        s.justify_h = JustifyH::Left;
        s.justify_v = JustifyV::Top;
        return s;
    }

    LaidOutFontString layout(std::string_view text, const TextStyle& s, std::optional<Rect> box, float scale = 1) {
        // A missing box becomes an empty rectangle with both size flags off, so the text is
        // neither wrapped nor cut and takes its natural size. The 1.0f after the colour is the
        // opacity.
        return layout_font_string(state_, services_,
                                  {text, s, kWhiteTextColor, 1.0f, box.value_or(Rect{}), box.has_value(),
                                   box.has_value(), scale});
    }

    // Makes the game font current: read on one frame, in effect on the next.
    void register_game_font() {
        layout("x", style(), std::nullopt);
        // Without this step the second layout would still use the fallback face, and widths
        // measured afterwards could differ from those of later frames.
        ++services_.frame;
        layout("x", style(), std::nullopt);
    }

    // Kept as UTF-32 so that one element is one character and the ellipsis can be compared with
    // back().
    static std::u32string row_text(const TextRow& row) {
        std::u32string text;
        for (const TextGlyph& glyph : row.glyphs) text += glyph.character;
        return text;
    }

    std::map<std::string, std::vector<std::uint8_t>> files_;
    int reads_ = 0;
    std::vector<std::string> log_;
    GameTextServices services_;
    // Carries the font cache, the current font set and the record of reported problems between
    // calls; the tests of "once" and "next frame" depend on reusing it.
    FontStringState state_;
};

TEST_F(FontStringTest, GameFontTakesOverFromTheNextFrame) {
    const FontSet& theme = theme_font_set();
    ASSERT_TRUE(theme.families.contains(kFallbackFamily));
    // Faces are compared by address below, so the test sees which font object a glyph came from
    // and not merely whether the metrics agree.
    const FontFace* fallback = theme.fonts.at(theme.families.at(std::string(kFallbackFamily)).front()).get();

    const LaidOutFontString first = layout("Hello", style(), std::nullopt);
    EXPECT_EQ(first.galley.rows.front().glyphs.front().face, fallback);
    ASSERT_TRUE(state_.font_cache.contains("fonts\\frizqt__.ttf"));
    // The entry exists after the read but stays unconfirmed until a later frame lays out text with
    // it.
    EXPECT_FALSE(state_.font_cache.at("fonts\\frizqt__.ttf").confirmed);
    // Same frame, the same path written otherwise: still the fallback, no second read.
    layout("Hello", style(12, "fonts/FRIZQT__.ttf"), std::nullopt);
    EXPECT_EQ(reads_, 1);

    ++services_.frame;
    const LaidOutFontString second = layout("Hello", style(), std::nullopt);
    const FontFace* game = state_.font_set->fonts.at("wow:fonts\\frizqt__.ttf").get();
    EXPECT_EQ(second.galley.rows.front().glyphs.front().face, game);
    EXPECT_TRUE(state_.font_cache.at("fonts\\frizqt__.ttf").confirmed);
    // The game font must come first in its own family, so that it is preferred to any face listed
    // after it.
    EXPECT_EQ(state_.font_set->families.at("wow:fonts\\frizqt__.ttf").front(), "wow:fonts\\frizqt__.ttf");
    EXPECT_EQ(reads_, 1);
    EXPECT_TRUE(log_.empty());
}

// The two fonts fail at different stages: the broken one is read but can't be parsed, the missing
// one can't be read. Both failures are remembered, so three frames give two reads and two log
// lines, not six of each. The messages quote the path as the text wrote it, not its normalized
// form.
TEST_F(FontStringTest, UnusableFontsAreLoggedOnceAndFallBack) {
    for (int frame = 0; frame < 3; ++frame) {
        services_.frame = frame;
        layout("Hi", style(12, "Fonts\\Broken.ttf"), std::nullopt);
        layout("Hi", style(12, "Fonts\\Missing.ttf"), std::nullopt);
    }
    ASSERT_EQ(log_.size(), 2u);
    EXPECT_TRUE(log_[0].starts_with("Font 'Fonts\\Broken.ttf' could not be loaded: the file is not a font")) << log_[0];
    EXPECT_EQ(log_[1], "Font 'Fonts\\Missing.ttf' could not be loaded: no file 'Fonts\\Missing.ttf'");
    EXPECT_EQ(reads_, 2);
    // Nothing that failed reached the font set.
    EXPECT_FALSE(state_.font_set);
}

TEST_F(FontStringTest, NoFontIsReadWhileAnInstallMounts) {
    services_.install_mounting = true;
    layout("Hi", style(), std::nullopt);
    EXPECT_EQ(reads_, 0);
    // Nothing may be cached while mounting, not even a failure: a failed font isn't read again on
    // later frames, so an entry made now would keep the font from loading once the install is
    // ready.
    EXPECT_TRUE(state_.font_cache.empty());
    services_.install_mounting = false;
    layout("Hi", style(), std::nullopt);
    EXPECT_EQ(reads_, 1);
}

TEST_F(FontStringTest, OverflowIsCutWithAnEllipsis) {
    register_game_font();
    const std::string text = "A long line of text that overflows its box";
    // Measured without a box, this is the width of the whole text on one row; the box widths below
    // are derived from it so that they don't depend on the font's exact metrics.
    const float natural = layout(text, style(), std::nullopt).natural_size.x;
    ASSERT_GT(natural, 100);

    TextStyle single = style();
    single.word_wrap = false;
    const LaidOutFontString cut = layout(text, single, Rect{{0, 0}, {100, 100}});
    ASSERT_EQ(cut.galley.rows.size(), 1u);
    EXPECT_EQ(row_text(cut.galley.rows[0]).back(), U'\u2026');
    EXPECT_LE(cut.galley.size().x, 100.5f);
    // The natural size still describes the uncut text, so callers can tell how much room it would
    // need.
    EXPECT_FLOAT_EQ(cut.natural_size.x, natural);
    // A very long text is cut in one pass.
    EXPECT_EQ(layout(std::string(200000, 'x'), single, Rect{{0, 0}, {100, 100}}).galley.rows.size(), 1u);

    TextStyle two_lines = style();
    two_lines.max_lines = 2;
    // At natural / 3.5 the text needs more than three rows, so the limit of two does cut it. Only
    // the last row kept carries the ellipsis.
    const LaidOutFontString wrapped = layout(text, two_lines, Rect{{0, 0}, {natural / 3.5f, 200}});
    ASSERT_EQ(wrapped.galley.rows.size(), 2u);
    EXPECT_NE(row_text(wrapped.galley.rows[0]).back(), U'\u2026');
    EXPECT_EQ(row_text(wrapped.galley.rows[1]).back(), U'\u2026');
    // The space at a break ends no row and starts none.
    EXPECT_NE(row_text(wrapped.galley.rows[0]).back(), U' ');
    EXPECT_NE(row_text(wrapped.galley.rows[1]).front(), U' ');

    // Text less than half a unit too wide is not wrapped.
    const LaidOutFontString near = layout(text, style(), Rect{{0, 0}, {natural - 0.4f, 100}});
    EXPECT_EQ(near.galley.rows.size(), 1u);

    // A box too low for the rows keeps the rows that fit.
    const LaidOutFontString low = layout(text, style(), Rect{{0, 0}, {natural / 3.5f, 30}});
    // Two rows of the 12 unit font fit into a height of 30 and a third doesn't, so the second row
    // ends in the ellipsis although no line limit is set.
    ASSERT_EQ(low.galley.rows.size(), 2u);
    EXPECT_EQ(row_text(low.galley.rows[1]).back(), U'\u2026');

    // Explicit lines taller than the box but not wider are all kept.
    const LaidOutFontString lines = layout("a\nb\nc\nd", style(), Rect{{0, 0}, {100, 10}});
    EXPECT_EQ(lines.galley.rows.size(), 4u);
}

TEST_F(FontStringTest, OutlineAndShadowOffsets) {
    struct Case {
        std::string flags;
        float scale;
        std::size_t outline_paints;
        float offset;
    };
    // The offsets fit one unit times the scale for OUTLINE and two for THICKOUTLINE, with floors
    // of 0.75 and 1.5. At scale 0.25 a thick outline would come to 0.5, so 1.5 is expected. The
    // flags are found in any letter case and within a comma separated list.
    const Case cases[] = {
        {"OUTLINE", 0.5f, 8, 0.75f},
        {"OUTLINE", 2.0f, 8, 2.0f},
        {"thickoutline", 1.0f, 8, 2.0f},
        {"MONOCHROME, THICKOUTLINE", 0.25f, 8, 1.5f},
        {"", 1.0f, 0, 0.0f},
    };
    for (const Case& c : cases) {
        TextStyle s = style();
        s.font_flags = c.flags;
        RecordingPainter painter;
        paint_font_string(state_, services_, painter,
                          {"Hi", s, kWhiteTextColor, 1.0f, {{10, 10}, {200, 50}}, true, true, c.scale}, 0.0f);
        // Eight copies surround the text, which is painted last so that it covers them.
        ASSERT_EQ(painter.texts.size(), c.outline_paints + 1) << c.flags;
        const TextCall& text = painter.texts.back();
        EXPECT_FALSE(text.override_color);
        if (c.outline_paints == 0) continue;
        // The first copy is the one up and to the left, moved by the full offset on both axes.
        EXPECT_NEAR(painter.texts.front().position.x, text.position.x - c.offset, 1e-4f) << c.flags;
        EXPECT_NEAR(painter.texts.front().position.y, text.position.y - c.offset, 1e-4f) << c.flags;
        EXPECT_EQ(painter.texts.front().override_color, (Rgba{0, 0, 0, 255}));
    }

    TextStyle shadowed = style();
    shadowed.shadow_color = {0, 0, 0, 1};
    // Game offsets count y upwards and the painter counts it downwards, so {1, -1} puts the shadow
    // one unit right and one unit down.
    shadowed.shadow_offset = {1, -1};
    RecordingPainter painter;
    paint_font_string(state_, services_, painter,
                      {"Hi", shadowed, kWhiteTextColor, 0.5f, {{10, 10}, {200, 50}}, true, true, 1.0f}, 0.0f);
    ASSERT_EQ(painter.texts.size(), 2u);
    EXPECT_FLOAT_EQ(painter.texts[0].position.x, painter.texts[1].position.x + 1);
    EXPECT_FLOAT_EQ(painter.texts[0].position.y, painter.texts[1].position.y + 1);
    // The shadow takes on the text's opacity: 1 * 0.5 * 255 is 127.5, which rounds to 128.
    EXPECT_EQ(painter.texts[0].override_color, (Rgba{0, 0, 0, 128}));

    // A zero offset turns the shadow off even though its colour is opaque.
    shadowed.shadow_offset = {0, 0};
    RecordingPainter unshadowed;
    paint_font_string(state_, services_, unshadowed,
                      {"Hi", shadowed, kWhiteTextColor, 1.0f, {{10, 10}, {200, 50}}, true, true, 1.0f}, 0.0f);
    EXPECT_EQ(unshadowed.texts.size(), 1u);
}

TEST_F(FontStringTest, JustifiesAndRotatesAboutTheBox) {
    TextStyle s = style();
    s.justify_h = JustifyH::Right;
    s.justify_v = JustifyV::Bottom;
    const Rect box{{0, 0}, {200, 100}};
    RecordingPainter painter;
    paint_font_string(state_, services_, painter, {"Hi", s, kWhiteTextColor, 1.0f, box, true, true, 1.0f}, 0.0f);
    const LaidOutFontString laid_out = layout("Hi", s, box);
    const Vec2 at = painter.texts.back().position;
    // The galley's rectangle is relative to the paint position, so position plus its maximum must
    // land on the box's bottom right corner (200, 100).
    EXPECT_NEAR(at.x + laid_out.galley.rect.max.x, 200, 1e-3f);
    EXPECT_NEAR(at.y + laid_out.galley.rect.max.y, 100, 1e-3f);

    // With y pointing down, an offset (dx, dy) from the centre turns into (dy, -dx). A position of
    // (190, 90) has the offset (90, 40) and would move to (140, -40). The painter receives the
    // angle with its sign reversed.
    RecordingPainter turned;
    paint_font_string(state_, services_, turned, {"Hi", s, kWhiteTextColor, 1.0f, box, true, true, 1.0f},
                      std::numbers::pi_v<float> / 2);
    // A quarter turn counter-clockwise about the centre (100, 50).
    EXPECT_NEAR(turned.texts.back().position.x, 100 + (at.y - 50), 1e-3f);
    EXPECT_NEAR(turned.texts.back().position.y, 50 - (at.x - 100), 1e-3f);
    EXPECT_FLOAT_EQ(turned.texts.back().angle, -std::numbers::pi_v<float> / 2);
}

TEST_F(FontStringTest, MissingNamesAndTexturesAreReportedOnce) {
    services_.find_atlas = [](std::string_view name) -> std::optional<InlineAtlas> {
        if (name == "known") return InlineAtlas{1234, {0, 0, 0.5f, 0.5f}};
        return std::nullopt;
    };
    // Painted twice with a new painter but the same state: the drawing must repeat, the log lines
    // must not.
    for (int i = 0; i < 2; ++i) {
        RecordingPainter painter;
        paint_font_string(state_, services_, painter,
                          {"|cnNO_SUCH_COLOR:x|r |A:gone:16:16|a |A:known:16:16|a |Tmissing\\tex:0|t",
                           style(),
                           kWhiteTextColor,
                           1.0f,
                           {{0, 0}, {400, 40}},
                           true,
                           true,
                           1.0f},
                          0.0f);
        // The known atlas reaches the painter as its file number in text form. The unknown atlas
        // is dropped before any draw call, while the missing texture is tried on both passes.
        EXPECT_EQ(painter.images, (std::vector<std::string>{"1234", "missing\\tex"}));
    }
    EXPECT_EQ(log_, (std::vector<std::string>{
                        "Text color |cnNO_SUCH_COLOR: names no GlobalColor in the install; the text keeps its color",
                        "Inline atlas |A:gone| isn't in the install; it isn't drawn",
                        "Inline texture 'missing\\tex' could not be loaded: no such file"}));
}

TEST_F(FontStringTest, MeasuresNaturalSize) {
    EXPECT_EQ(measure_font_string(state_, services_, "", style(), 1.0f).x, 0.0f);
    const Vec2 one = measure_font_string(state_, services_, "Hi", style(), 1.0f);
    const Vec2 two = measure_font_string(state_, services_, "Hi", style(), 2.0f);
    EXPECT_GT(one.x, 0);
    // The result is in scaled units, so doubling the scale doubles the width, give or take half a
    // unit.
    EXPECT_NEAR(two.x, 2 * one.x, 0.5f);
    // An inline texture with neither size takes a square of the font height.
    const Vec2 image = measure_font_string(state_, services_, "|Tx:0|t", style(10), 1.0f);
    EXPECT_FLOAT_EQ(image.x, 10);
    // A single number gives the height and the width follows it, so 20 makes a square of 20
    // instead of the font's 10. Measuring takes no painter, so the texture need not exist.
    const Vec2 tall = measure_font_string(state_, services_, "|Tx:20|t", style(10), 1.0f);
    EXPECT_FLOAT_EQ(tall.x, 20);
}

TEST(FontStringBreaks, LineFeedsGoWhereLinesStart) {
    const auto text_run = [](std::string text) { return TextRun{std::nullopt, std::move(text), kWhiteTextColor}; };
    const TextRun image{InlineImage{}, std::string(kImageRunText), kWhiteTextColor};
    struct Case {
        std::vector<TextRun> runs;
        std::vector<std::size_t> starts;
        std::vector<std::string> texts;
    };
    // Starts count characters across all runs together, and a line feed goes in front of each. A
    // start on the border between two runs is added to the end of the earlier one: with "ab " and
    // "cd", start 3 gives "ab\n" after the space is replaced, and an image run keeps its text
    // untouched. Starts at 0 or past the end, such as 9 in a text of two characters, add nothing.
    const Case cases[] = {
        {{text_run("one two three")}, {4, 8}, {"one\ntwo\nthree"}},
        {{text_run("abcdef")}, {3}, {"abc\ndef"}},
        {{text_run("ab "), text_run("cd")}, {3}, {"ab\n", "cd"}},
        {{text_run("ab"), image, text_run("cd")}, {2}, {"ab\n", std::string(kImageRunText), "cd"}},
        {{text_run("ab")}, {0, 9}, {"ab"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> texts;
        for (const TextRun& run : insert_wrap_breaks(c.runs, c.starts)) texts.push_back(run.text);
        EXPECT_EQ(texts, c.texts);
    }
}

TEST(FontStringEditBox, UsesItsStyleWithoutWrapOrTheDefault) {
    FrameRecord box = new_frame_record("Box", FrameType::EditBox, "UIParent");
    // Without a style of its own the box gets a fixed default font, centred on one line.
    const auto [plain, plain_box] = edit_box_text_style(box, {{0, 0}, {100, 20}}, 2.0f);
    EXPECT_EQ(plain.font_path, "Fonts\\ARIALN.TTF");
    EXPECT_EQ(plain.font_size, 14);
    EXPECT_FALSE(plain.word_wrap);
    EXPECT_EQ(plain.justify_h, JustifyH::Center);

    TextStyle own;
    // The order is left, right, top, bottom, and each inset is multiplied by the scale of 2. The
    // 100 by 20 box shrinks to x from 2 * 2 = 4 to 100 - 3 * 2 = 94, and y from 1 * 2 = 2 to 20 -
    // 4 * 2 = 12.
    own.text_insets = {2, 3, 1, 4};
    box.text_style = own;
    const auto [styled, inset] = edit_box_text_style(box, {{0, 0}, {100, 20}}, 2.0f);
    // The style leaves word wrap at its default, which wraps in the layouts above; an edit box
    // turns it off all the same.
    EXPECT_FALSE(styled.word_wrap);
    EXPECT_FLOAT_EQ(inset.min.x, 4);
    EXPECT_FLOAT_EQ(inset.min.y, 2);
    EXPECT_FLOAT_EQ(inset.max.x, 94);
    EXPECT_FLOAT_EQ(inset.max.y, 12);
}

TEST(GlyphAtlasTest, PlacesRenderedGlyphsInTheAtlas) {
    auto face = FontFace::parse(std::make_shared<const std::vector<std::uint8_t>>(read_file(kDejaVuSans)));
    ASSERT_TRUE(face.has_value());
    TextLayoutRequest request;
    request.fonts = {*face};
    request.sections.push_back({"Hi there", 0, 16, std::nullopt, Rgba{255, 255, 255, 255}});
    const TextGalley galley = lay_out_text(request);

    GlyphAtlas atlas;
    // The revision rises when new glyphs are rendered into the pixels, so it tells whether the
    // atlas changed.
    const std::uint64_t before = atlas.revision();
    const std::vector<GlyphQuad> quads = atlas.quads(galley, {10, 20}, std::nullopt, 0.0f, 1.0f);
    EXPECT_EQ(quads.size(), 7u);  // the space has no ink
    EXPECT_GT(atlas.revision(), before);
    const GlyphQuad& h = quads.front();
    EXPECT_GE(h.corners[0].x, 10);
    EXPECT_LT(h.corners[0].y, 20 + galley.rows[0].baseline);
    // Corner 0 is the top left and corner 2 the bottom right. An "H" has no descender, so its
    // bottom edge sits on the baseline to within a pixel of rounding.
    EXPECT_NEAR(h.corners[2].y, 20 + galley.rows[0].baseline, 1.0f);
    std::size_t inked = 0;
    // Pixels are four bytes each; starting at 3 and stepping by 4 looks at alpha alone.
    for (std::size_t i = 3; i < atlas.pixels().size(); i += 4) inked += atlas.pixels()[i] != 0;
    EXPECT_GT(inked, 50u);

    // The same glyphs again render nothing new; a turn moves the corners.
    const std::uint64_t rendered = atlas.revision();
    const std::vector<GlyphQuad> turned =
        atlas.quads(galley, {10, 20}, Rgba{1, 2, 3, 4}, std::numbers::pi_v<float> / 2, 1.0f);
    EXPECT_EQ(atlas.revision(), rendered);
    EXPECT_EQ(turned.front().color, (Rgba{1, 2, 3, 4}));
    // The quad turns about the paint position (10, 20), where an offset (dx, dy) becomes (-dy,
    // dx). A corner at (11, 24) would move to x = 10 - 4 = 6.
    EXPECT_NEAR(turned.front().corners[0].x, 10 - (h.corners[0].y - 20), 1e-3f);
}

// Reuses the text fixture under a suite name of its own.
class StandInTest : public FontStringTest {};

TEST_F(StandInTest, ChatLinesDrawAlwaysAndOutlinesOnlyWhenAsked) {
    std::vector<ChatLine> chat = {{"oldest", {255, 255, 255, 255}},
                                  {"middle", {255, 0, 0, 255}},
                                  {"newest", {0, 255, 0, 255}}};
    // PlayerFrame isn't a chat frame, so the chat lines passed to it aren't drawn; its label and
    // dashed outline appear only when asked for.
    for (bool show : {false, true}) {
        RecordingPainter painter;
        paint_stand_in_frame(state_, services_, painter, "PlayerFrame", {{0, 0}, {200, 80}}, 1.0f, show, chat);
        EXPECT_EQ(painter.texts.size(), show ? 1u : 0u);
        EXPECT_EQ(painter.lines > 0, show);
        if (show) {
            EXPECT_EQ(painter.texts[0].text, "PlayerFrame (Blizzard UI not loaded)|");
            EXPECT_EQ(painter.texts[0].clip->max.x, 200);
        }
    }

    // Two lines fit; each is painted as shadow and text, newest at the bottom.
    RecordingPainter painter;
    // Chat lines are painted from the newest upwards, each as shadow then text, so entries 1 and 3
    // are the texts. A height of 40 has no room for "oldest", and the lines appear although
    // outlines are off.
    paint_stand_in_frame(state_, services_, painter, "ChatFrame1", {{0, 0}, {300, 40}}, 1.0f, false, chat);
    ASSERT_EQ(painter.texts.size(), 4u);
    EXPECT_EQ(painter.texts[1].text, "newest|");
    EXPECT_EQ(painter.texts[3].text, "middle|");
    EXPECT_GT(painter.texts[1].position.y, painter.texts[3].position.y);

    // Shorter than a line still shows the newest; no lines show nothing.
    RecordingPainter short_frame;
    paint_stand_in_frame(state_, services_, short_frame, "ChatFrame1", {{0, 0}, {300, 5}}, 1.0f, false, chat);
    EXPECT_EQ(short_frame.texts.size(), 2u);
    RecordingPainter empty;
    // With outlines asked for but no lines, a chat frame still paints no text, not even a label.
    paint_stand_in_frame(state_, services_, empty, "ChatFrame1", {{0, 0}, {300, 40}}, 1.0f, true, {});
    EXPECT_TRUE(empty.texts.empty());
}

TEST(StandInOutline, DashesRunAroundTheCornersFromTheTopLeft) {
    const auto dashes = dashed_outline({{0, 0}, {20, 10}}, 6, 4);
    ASSERT_FALSE(dashes.empty());
    EXPECT_EQ(dashes.front().first.x, 0);
    EXPECT_EQ(dashes.front().second.x, 6);
    // The top holds dashes at 0-6 and 10-16; the right side starts with the next.
    EXPECT_EQ(dashes[1].first.x, 10);
    EXPECT_EQ(dashes[1].second.x, 16);
    // A rectangle of this size would need some 4e29 dashes, so it must give none at all, as must
    // one without any extent.
    EXPECT_TRUE(dashed_outline({{0, 0}, {1e30f, 1e30f}}, 6, 4).empty());
    EXPECT_TRUE(dashed_outline({{0, 0}, {0, 0}}, 6, 4).empty());
}

using Dashes = std::vector<std::pair<Vec2, Vec2>>;

// The outline is drawn on a thread of its own, so that a walk that never
// ends fails its case instead of stopping the suite.
std::optional<Dashes> outline_within_a_second(Rect rect) {
    // The task is shared with the thread and the rectangle is captured by value, because after a
    // timeout this function returns while the thread may still be running. A future from a
    // packaged task doesn't wait in its destructor; one from std::async would, and the timeout
    // would then have no effect.
    auto task = std::make_shared<std::packaged_task<Dashes()>>([rect] { return dashed_outline(rect, 6, 4); });
    std::future<Dashes> dashes = task->get_future();
    std::thread([task] { (*task)(); }).detach();
    if (dashes.wait_for(std::chrono::seconds(1)) != std::future_status::ready) return std::nullopt;
    return dashes.get();
}

TEST(StandInOutline, EveryRectangleEndsWithItsWholeDashPattern) {
    std::vector<Rect> rects = {
        {{351.099365f, 91.2998047f}, {633.385986f, 212.793076f}},
        {{0, 0}, {20, 10}},
        {{-8191.25f, 4096.5f}, {16383.75f, 9000.125f}},
    };
    // The fixed seed gives the same rectangles on each run of a build, so a failure can be
    // repeated.
    std::mt19937 random(20240611);
    std::uniform_real_distribution<float> corner(-100.0f, 1900.0f);
    std::uniform_real_distribution<float> extent(1.0f, 900.0f);
    for (int i = 0; i < 200; ++i) {
        const Vec2 min{corner(random), corner(random)};
        rects.push_back({min, {min.x + extent(random), min.y + extent(random)}});
    }
    for (const Rect& rect : rects) {
        SCOPED_TRACE(testing::Message() << rect.min.x << ", " << rect.min.y << " to " << rect.max.x << ", "
                                        << rect.max.y);
        const std::optional<Dashes> dashes = outline_within_a_second(rect);
        // Ends the test at the first outline that doesn't finish, so at most one stuck thread is
        // left behind.
        ASSERT_TRUE(dashes) << "the outline never ended";
        double drawn = 0;
        // Sums the pieces' straight lengths, so a dash that cut across a corner instead of
        // following it would come out too short.
        for (const auto& [from, to] : *dashes) drawn += std::hypot(to.x - from.x, to.y - from.y);
        const double perimeter = 2.0 * (static_cast<double>(rect.width()) + rect.height());
        const double periods = std::floor(perimeter / 10);
        // Each period is a dash of 6 and a gap of 4, and the rest at the end holds at most one
        // more dash. The 20 by 10 rectangle has a perimeter of 60, so 6 * 6 = 36; the first one
        // has about 807.56, so 80 * 6 + 6 = 486. The tolerance grows with the perimeter to allow
        // for float rounding.
        EXPECT_NEAR(drawn, periods * 6 + std::min(6.0, perimeter - periods * 10), 1e-4 * perimeter);
    }
}

}  // namespace
}  // namespace skv
