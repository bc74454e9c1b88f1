/*
 * Checks the text form of an edit mode layout in both directions: structs are encoded and compared
 * with literal strings, and strings are decoded and compared with structs or error texts. Two
 * helpers turn a result into a plain string, so tables of cases can hold the expected text or
 * error directly. The later tests drive the cursor themselves. It hands out one field per read and
 * moves forward, so calls must follow the field order: version, then in cache text the layout's
 * name, then the system count and the systems.
 */
#include "skv/core/edit_mode_share_string.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace skv {
namespace {

// Settings are character pairs in which '#' (code 35) stands for 0. The first of a pair is the
// setting number, the second a base-90 digit of its value, lowest digit first. So "&-&$" is
// setting 3 with digits 10 and 1, which makes 10 + 1 * 90 = 100.
constexpr const char* kWorkedExample =
    "2 2 0 1 0 7 7 UIParent -12.3 45.0 -1 #$&-&$ 1 -1 1 4 4 UIParent 0.0 0.0 -1 #";

// The second anchor isn't a parameter and keeps its default; a test that needs one assigns it to
// the result.
EditModeSystemInfo make_system(std::uint32_t number, std::optional<std::uint32_t> index, bool default_position,
                               EditModeAnchor anchor, std::vector<EditModeSetting> settings = {}) {
    EditModeSystemInfo system;
    system.system = number;
    system.system_index = index;
    system.is_in_default_position = default_position;
    system.anchor = std::move(anchor);
    system.settings = std::move(settings);
    return system;
}

EditModeLayout layout_of(std::vector<EditModeSystemInfo> systems, std::string name = "Main") {
    EditModeLayout layout;
    layout.name = std::move(name);
    layout.systems = std::move(systems);
    return layout;
}

// Folds an error into the string, so an unexpected failure shows its text in the comparison
// instead of an empty result being dereferenced.
std::string encoded(const EditModeLayout& layout) {
    auto text = encode_edit_mode_share_string(layout);
    return text ? *text : "error: " + text.error().text();
}

std::string decode_error(std::string_view text) {
    auto systems = decode_edit_mode_share_string(text);
    return systems ? "ok" : systems.error().text();
}

// One system in default position at the centre of UIParent, with the given
// index and settings tokens.
std::string one_system(std::string_view index, std::string_view settings) {
    return "2 1 1 " + std::string(index) + " 1 4 4 UIParent 0.0 0.0 -1 " + std::string(settings);
}

TEST(EditModeShareString, EncodesAndDecodesTheWorkedExample) {
    // Systems and settings are given out of order, and the encoder sorts both by number, so system
    // 0 and setting 0 come first in the text. Index 2 is written as 1, one less than the field,
    // and a missing index as -1.
    const EditModeLayout layout = layout_of({
        make_system(1, std::nullopt, true, {4, "UIParent", 4, 0.0, 0.0}),
        make_system(0, 2, false, {7, "UIParent", 7, -12.34, 45.0}, {{3, 100}, {0, 1}}),
    });
    EXPECT_EQ(encoded(layout), kWorkedExample);

    auto systems = decode_edit_mode_share_string(kWorkedExample);
    // The streamed text is evaluated when the assertion fails, so error() isn't called on a good
    // result. A failed ASSERT also leaves the test before the dereference below.
    ASSERT_TRUE(systems) << systems.error().text();
    const std::vector<EditModeSystemInfo> expected = {
        make_system(0, 2, false, {7, "UIParent", 7, -12.3, 45.0}, {{0, 1}, {3, 100}}),
        make_system(1, std::nullopt, true, {4, "UIParent", 4, 0.0, 0.0}),
    };
    EXPECT_EQ(*systems, expected);
}

TEST(EditModeShareString, EncodesEdgeLayouts) {
    const EditModeAnchor centre{4, "UIParent", 4, 0.0, 0.0};
    auto with_offsets = [](double x, double y) {
        return layout_of({make_system(1, std::nullopt, true, {4, "UIParent", 4, x, y})});
    };
    struct Case { std::string name; EditModeLayout layout; std::string text; };
    // 0.25 and 0.75 are exact in binary, so they are true ties and go to the even digit: 0.2 and
    // 0.8. The value 8100 is 90 * 90, hence digits 0, 0, 1 in three pairs. Index 0 and index 1 are
    // both written as 0, so the text can't tell them apart. A missing index sorts before index 1,
    // and the equal entries D and E keep their input order.
    const Case cases[] = {
        {"no systems", layout_of({}), "2 0"},
        {"ties to even", with_offsets(0.25, 0.75), "2 1 1 -1 1 4 4 UIParent 0.2 0.8 -1 #"},
        {"small negative", with_offsets(-0.04, 1e-9), "2 1 1 -1 1 4 4 UIParent -0.0 0.0 -1 #"},
        {"not finite", with_offsets(-std::numeric_limits<double>::infinity(), std::nan("")),
         "2 1 1 -1 1 4 4 UIParent -inf NaN -1 #"},
        {"large", with_offsets(1e20, -123456.75), "2 1 1 -1 1 4 4 UIParent 100000000000000000000.0 -123456.8 -1 #"},
        {"index zero", layout_of({make_system(1, 0, false, centre)}), "2 1 1 0 0 4 4 UIParent 0.0 0.0 -1 #"},
        {"multi-digit values",
         layout_of({make_system(1, std::nullopt, true, centre, {{0, 8100}, {89, 4294967295u}})}),
         "2 1 1 -1 1 4 4 UIParent 0.0 0.0 -1 #####$|n|q|W|L|d"},
        {"same setting twice", layout_of({make_system(1, std::nullopt, true, centre, {{0, 1}, {0, 2}})}),
         "2 1 1 -1 1 4 4 UIParent 0.0 0.0 -1 #$#%"},
        {"empty relative_to", layout_of({make_system(1, std::nullopt, true, {4, "", 4, 0.0, 0.0})}),
         "2 1 1 -1 1 4 4  0.0 0.0 -1 #"},
        {"sorted by system then index, stable",
         layout_of({make_system(3, 2, true, {0, "A", 0, 0, 0}), make_system(3, std::nullopt, true, {0, "B", 0, 0, 0}),
                    make_system(1, 1, true, {0, "C", 0, 0, 0}), make_system(3, 1, true, {0, "D", 0, 0, 0}),
                    make_system(3, 1, true, {0, "E", 0, 0, 0})}),
         "2 5 1 0 1 0 0 C 0.0 0.0 -1 # 3 -1 1 0 0 B 0.0 0.0 -1 # 3 0 1 0 0 D 0.0 0.0 -1 # "
         "3 0 1 0 0 E 0.0 0.0 -1 # 3 1 1 0 0 A 0.0 0.0 -1 #"},
    };
    for (const Case& c : cases) EXPECT_EQ(encoded(c.layout), c.text) << c.name;
}

TEST(EditModeShareString, RefusesWhatTheFormatCannotHold) {
    EditModeSystemInfo second = make_system(5, std::nullopt, true, {4, "UIParent", 4, 0, 0});
    // The encoder fails here instead of leaving the anchor out, which would lose part of the
    // layout without notice.
    second.anchor2 = EditModeAnchor{0, "Minimap", 0, 0, 0};
    auto text = encode_edit_mode_share_string(layout_of({second}, "My \"L\""));
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().kind, ShareStringErrorKind::SecondAnchorUnwritable);
    EXPECT_EQ(text.error().text(), "system 5 of layout \"My \\\"L\\\"\" has a second anchor, which SKV can't write");

    // A setting number gets one character, so it must be 0 to 89. Setting 1 fits, but 90 fails the
    // whole encode and no partial text comes back.
    text = encode_edit_mode_share_string(
        layout_of({make_system(5, std::nullopt, true, {4, "UIParent", 4, 0, 0}, {{1, 1}, {90, 0}})}));
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().kind, ShareStringErrorKind::SettingPastFormat);
    EXPECT_EQ(text.error().text(), "setting 90 of system 5 is past what the format can hold");
}

TEST(EditModeShareString, ReportsDecodeFailures) {
    const std::string example = kWorkedExample;
    struct Case { std::string text; std::string error; };
    // Number fields are bounded by width: 32 bits for the version, 64 for the count, 8 for the
    // flag and the points, signed 64 for the index. The largest count still parses, and the
    // failure comes at the first missing system. The separator is the space alone, so a tab or
    // newline stays inside its token, while a trailing space adds one empty field past the last
    // system.
    const Case cases[] = {
        {"", "the version isn't a number: \"\""},
        {"2", "the text ends before a layout's system count"},
        {"5 0", "version 5 isn't one SKV reads (only 2)"},
        {"+2 0", "ok"},
        {"-2 0", "the version isn't a number: \"-2\""},
        {"4294967296 0", "the version isn't a number: \"4294967296\""},
        {example + " ", "the share string has values past its last system"},
        {example + "\n", "system 1 of layout \"the share string\" has settings SKV can't read: \"#\\n\""},
        {"2 0 x", "the share string has values past its last system"},
        {"2 18446744073709551615", "the text ends before a system"},
        {"2 18446744073709551616", "a layout's system count isn't a number: \"18446744073709551616\""},
        {"2 1 1 -1 1 4 4 UIParent 0.0", "the text ends before an anchor's offsetY"},
        {"2 1 1\t-1 1 4 4 UIParent 0.0 0.0 -1 #", "a system isn't a number: \"1\\t-1\""},
        {one_system("-", "#"), "a system index isn't a number: \"-\""},
        {one_system("9223372036854775808", "#"), "a system index isn't a number: \"9223372036854775808\""},
        {"2 1 1 -1 256 4 4 UIParent 0.0 0.0 -1 #", "isInDefaultPosition isn't a number: \"256\""},
        {"2 1 1 -1 1 9 300 UIParent 0.0 0.0 -1 #", "an anchor's relative point isn't a number: \"300\""},
        {"2 1 1 -1 1 4 4 UI Parent 0.0 0.0 -1 #", "an anchor's offsetX isn't a number: \"Parent\""},
        {"2 1 1 -1 1 4 4 UIParent 0.0 1.2.3 -1 #", "an anchor's offsetY isn't a number: \"1.2.3\""},
        {"2 1 7 -1 1 4 4 UIParent 0.0 0.0 0 #",
         "system 7 of layout \"the share string\" has a second anchor (\"0\"), which SKV doesn't read"},
        {one_system("-1", "#$#"), "system 1 of layout \"the share string\" has settings SKV can't read: \"#$#\""},
        {one_system("-1", "#$$$#%"), "system 1 of layout \"the share string\" has settings SKV can't read: \"#$$$#%\""},
        {one_system("-1", "#~"), "system 1 of layout \"the share string\" has settings SKV can't read: \"#~\""},
        {one_system("-1", "\"#"), "system 1 of layout \"the share string\" has settings SKV can't read: \"\\\"#\""},
    };
    // The settings rows fail for different reasons: "#$#" ends in half a pair, "#$$$#%" returns to
    // setting 0 after setting 1, '~' lies above '|', the character for 89, and the double quote
    // lies just below '#'.
    for (const Case& c : cases) EXPECT_EQ(decode_error(c.text), c.error) << c.text;
}

TEST(EditModeShareString, DecodesTokenVariants) {
    struct Case { std::string text; std::optional<std::uint32_t> index; bool default_position;
                  std::vector<EditModeSetting> settings; };
    // A negative index reads as none and the others gain one, so 3 becomes 4. The sum wraps at 32
    // bits, which turns 4294967295 into 0, while 4294967296 reads as none. Neighbouring pairs of
    // one setting are digits of one value: "#$#%" is 1 + 2 * 90 = 181. Six digits of 89 make 90^6
    // - 1, which is 3160022591 modulo 2^32. A flag of 2 reads as false.
    const Case cases[] = {
        {one_system("-1", "#"), std::nullopt, true, {}},
        {one_system("-7", "#"), std::nullopt, true, {}},
        {one_system("0", "#"), 1, true, {}},
        {one_system("+3", "#"), 4, true, {}},
        {one_system("4294967295", "#"), 0, true, {}},
        {one_system("4294967296", "#"), std::nullopt, true, {}},
        {one_system("-1", "##"), std::nullopt, true, {{0, 0}}},
        {one_system("-1", ""), std::nullopt, true, {}},
        {one_system("-1", "#$#%"), std::nullopt, true, {{0, 181}}},
        {one_system("-1", "&-&$#$"), std::nullopt, true, {{3, 100}, {0, 1}}},
        {one_system("-1", "#|#|#|#|#|#|"), std::nullopt, true, {{0, 3160022591u}}},
        {"2 1 1 -1 2 4 4 UIParent 0.0 0.0 -1 #", std::nullopt, false, {}},
    };
    for (const Case& c : cases) {
        auto systems = decode_edit_mode_share_string(c.text);
        ASSERT_TRUE(systems) << c.text << ": " << systems.error().text();
        ASSERT_EQ(systems->size(), 1u) << c.text;
        const EditModeSystemInfo& system = (*systems)[0];
        EXPECT_EQ(system.system_index, c.index) << c.text;
        EXPECT_EQ(system.is_in_default_position, c.default_position) << c.text;
        // Vector equality checks order too, so {3, 100} ahead of {0, 1} shows that decoding keeps
        // the order of the text.
        EXPECT_EQ(system.settings, c.settings) << c.text;
        EXPECT_FALSE(system.anchor2) << c.text;
    }
}

TEST(EditModeShareString, EmptySettingsTokenBetweenSystemsMeansNoSettings) {
    // The two spaces in a row enclose an empty token, which the first system takes as its
    // settings. If repeated spaces were skipped, the 2 that starts the second system would be read
    // as settings instead.
    auto systems = decode_edit_mode_share_string("2 2 1 -1 1 4 4 UIParent 0.0 0.0 -1  2 -1 0 0 0 A 1.0 2.0 -1 #$");
    ASSERT_TRUE(systems) << systems.error().text();
    ASSERT_EQ(systems->size(), 2u);
    EXPECT_TRUE((*systems)[0].settings.empty());
    EXPECT_EQ((*systems)[1].settings, (std::vector<EditModeSetting>{{0, 1}}));

    auto empty_name = decode_edit_mode_share_string("2 1 1 -1 1 4 4  0.0 0.0 -1 #");
    ASSERT_TRUE(empty_name) << empty_name.error().text();
    EXPECT_EQ((*empty_name)[0].anchor.relative_to, "");
}

TEST(EditModeShareString, RoundTripsKeepingOneTenthOfTheOffsets) {
    const EditModeLayout layout = layout_of({
        make_system(20, 8, false, {2, "MinimapCluster", 8, -12.34, 1234.56}, {{0, 7}, {89, 4294967295u}, {1, 90}}),
        make_system(4, std::nullopt, true, {6, "UIParent", 6, 0.05, -0.15}),
    });
    auto text = encode_edit_mode_share_string(layout);
    ASSERT_TRUE(text);
    auto systems = decode_edit_mode_share_string(*text);
    ASSERT_TRUE(systems) << systems.error().text();
    ASSERT_EQ(systems->size(), 2u);
    EXPECT_EQ((*systems)[0].system, 4u);
    // 0.05 is stored slightly above the tie and rounds to 0.1, while -0.15 is stored slightly
    // nearer zero and rounds to -0.1.
    EXPECT_EQ((*systems)[0].anchor.offset_x, 0.1);
    EXPECT_EQ((*systems)[0].anchor.offset_y, -0.1);
    EXPECT_EQ((*systems)[1].system_index, 8u);
    EXPECT_EQ((*systems)[1].anchor.offset_x, -12.3);
    EXPECT_EQ((*systems)[1].anchor.offset_y, 1234.6);
    EXPECT_EQ((*systems)[1].settings, (std::vector<EditModeSetting>{{0, 7}, {1, 90}, {89, 4294967295u}}));
}

TEST(EditModeShareString, ReadsFloatTokens) {
    struct Case { const char* token; double value; };
    const double inf = std::numeric_limits<double>::infinity();
    // Exponents out of range aren't errors: 1e400 becomes infinity and 0.0001e-400 becomes zero.
    for (const Case& c : {Case{"1e3", 1000.0}, Case{"-.5", -0.5}, Case{"+2.", 2.0}, Case{"2.5E-1", 0.25},
                          Case{"INF", inf}, Case{"-Infinity", -inf}, Case{"1e400", inf}, Case{"-1e400", -inf},
                          Case{"0.0001e-400", 0.0}, Case{"00012", 12.0}, Case{"0e999", 0.0}}) {
        ShareStringCursor cursor = new_edit_mode_cache_cursor(c.token);
        auto value = next_share_string_f64(cursor, "an anchor's offsetX");
        ASSERT_TRUE(value) << c.token << ": " << value.error().text();
        EXPECT_EQ(*value, c.value) << c.token;
    }
    // NaN is unequal to itself, so it can't be a row of the table above.
    ShareStringCursor nan = new_edit_mode_cache_cursor("nAn");
    auto nan_value = next_share_string_f64(nan, "x");
    ASSERT_TRUE(nan_value);
    EXPECT_TRUE(std::isnan(*nan_value));
    // The whole token must be a decimal number. " 1" fails because the cursor splits at its space,
    // which leaves an empty first field.
    for (const char* token : {"", "-", ".", "e5", "1e", "1e+", "0x10", "1,5", "infinit", " 1", "1f"}) {
        ShareStringCursor cursor = new_edit_mode_cache_cursor(token);
        EXPECT_FALSE(next_share_string_f64(cursor, "x")) << '"' << token << '"';
    }
}

TEST(EditModeShareString, CursorSplitsAtEverySpaceAndConsumesFailedReads) {
    // Six spaces give seven fields: empty, a, empty, 7, x, 9, empty.
    ShareStringCursor cursor = new_edit_mode_cache_cursor(" a  7 x 9 ");
    EXPECT_EQ(cursor.remaining(), 7u);
    EXPECT_EQ(*next_share_string_field(cursor, "f"), "");
    EXPECT_EQ(*next_share_string_field(cursor, "f"), "a");
    // A failed read still uses up its field: the empty one is gone and the next call gets 7. A
    // caller therefore can't retry a field as another type.
    EXPECT_EQ(next_share_string_u8(cursor, "a point").error().text(), "a point isn't a number: \"\"");
    EXPECT_EQ(*next_share_string_u32(cursor, "n"), 7u);
    EXPECT_EQ(next_share_string_u32(cursor, "n").error().kind, ShareStringErrorKind::NotANumber);
    EXPECT_EQ(*next_share_string_u8(cursor, "n"), 9u);
    EXPECT_EQ(*next_share_string_field(cursor, "f"), "");
    auto end = next_share_string_field(cursor, "the second anchor");
    ASSERT_FALSE(end);
    EXPECT_EQ(end.error().kind, ShareStringErrorKind::TextEnds);
    EXPECT_EQ(end.error().text(), "the text ends before the second anchor");
}

TEST(EditModeShareString, CacheReadersAcceptVersionsTwoAndFive) {
    struct Case { const char* text; const char* result; };
    // This reader accepts 5, which decode_edit_mode_share_string refuses, so their messages list
    // different versions.
    for (const Case& c : {Case{"2", "2"}, Case{"5", "5"}, Case{"+5", "5"},
                          Case{"3", "version 3 isn't one SKV reads (only 2 and 5)"},
                          Case{"v5", "the version isn't a number: \"v5\""}}) {
        ShareStringCursor cursor = new_edit_mode_cache_cursor(c.text);
        auto version = read_share_string_version(cursor);
        EXPECT_EQ(version ? std::to_string(*version) : version.error().text(), c.result) << c.text;
    }

    // A cache reader reads the name itself, then the systems of the layout.
    ShareStringCursor cursor = new_edit_mode_cache_cursor("5 Healer 1 12 3 0 4 4 UIParent 1.5 -2 -1 ##");
    ASSERT_EQ(*read_share_string_version(cursor), 5u);
    ASSERT_EQ(*next_share_string_field(cursor, "a layout's name"), "Healer");
    // Reading starts at the system count, so the version and the name must be consumed first. The
    // name is passed in because error messages quote it.
    auto systems = read_layout_system_count(cursor, "Healer");
    ASSERT_TRUE(systems) << systems.error().text();
    ASSERT_EQ(systems->size(), 1u);
    EXPECT_EQ((*systems)[0], make_system(12, 4, false, {4, "UIParent", 4, 1.5, -2.0}, {{0, 0}}));
    EXPECT_EQ(cursor.remaining(), 0u);

    ShareStringCursor second = new_edit_mode_cache_cursor("1 3 -1 1 0 0 A 0 0 5 #");
    EXPECT_EQ(read_layout_system_count(second, "Tank\tset").error().text(),
              "system 3 of layout \"Tank\\tset\" has a second anchor (\"5\"), which SKV doesn't read");
}

TEST(EditModeShareString, QuotesTextsForMessages) {
    struct Case { std::string text; std::string quoted; };
    // Visible text such as the accented letter stays as it is, the invisible U+200B is escaped by
    // code point, and bytes that aren't valid UTF-8 by byte value. The row holding a NUL passes
    // its length, 6, because a constructor given just the pointer would stop after three
    // characters.
    const Case cases[] = {
        {"", "\"\""},
        {"plain", "\"plain\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {std::string("\n\r\t\0\x01\x7f", 6), "\"\\n\\r\\t\\0\\u{1}\\u{7f}\""},
        {"caf\xC3\xA9 \xE2\x80\x8B", "\"caf\xC3\xA9 \\u{200b}\""},
        {"\xFF\xC3", "\"\\xff\\xc3\""},
    };
    for (const Case& c : cases) EXPECT_EQ(quote_share_string_text(c.text), c.quoted) << c.text;
}

}  // namespace
}  // namespace skv
