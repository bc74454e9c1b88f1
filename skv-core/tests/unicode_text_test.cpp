/*
 * Checks the UTF-8 helpers: repairing broken text, stepping forwards and backwards through it,
 * finding character boundaries, and splitting, lower-casing and trimming. Most tests are tables of
 * input and expected result, and broken bytes appear in them beside valid text because the helpers
 * must give a defined answer for both. The helpers do not group broken bytes alike: the steppers
 * move one byte past an ill-formed part, while the boundary functions attach stray continuation
 * bytes to what stands before them.
 */
#include "skv/core/unicode_text.h"

#include <gtest/gtest.h>

namespace skv {
namespace {

TEST(UnicodeText, ReplacesEachBrokenSequenceWithOneReplacementCharacter) {
    struct Case { std::string_view input; std::string_view output; bool valid; };
    // A prefix of a valid sequence that is cut short counts as one broken part, so `F0 9F 98`
    // gives one U+FFFD. A byte that cannot begin or continue a sequence is a part of its own:
    // after ED the byte A0 is not allowed, so `ED A0 80` gives three. In `C3 28` just the C3 is
    // replaced and the `(` survives.
    const Case cases[] = {
        {"plain", "plain", true},
        {"caf\xC3\xA9", "caf\xC3\xA9", true},
        {"\xF0\x9F\x98\x80 \xE6\xBC\xA2", "\xF0\x9F\x98\x80 \xE6\xBC\xA2", true},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", false},
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", false},
        {"\xC3\x28", "\xEF\xBF\xBD(", false},
        {"a\xF0\x9F\x98", "a\xEF\xBF\xBD", false},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", false},
        {"\xFF\xFE", "\xEF\xBF\xBD\xEF\xBF\xBD", false},
        // Longer texts pass whole words of ASCII at once.
        {"abcdefgh", "abcdefgh", true},
        {"abcdefg\xC3\xA9xyzabcdefgh", "abcdefg\xC3\xA9xyzabcdefgh", true},
        {"abcdefghijklmnop\xFF", "abcdefghijklmnop\xEF\xBF\xBD", false},
        {"abcdefghi\xC3", "abcdefghi\xEF\xBF\xBD", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unicode::utf8_lossy(c.input), c.output);
        EXPECT_EQ(unicode::is_valid_utf8(c.input), c.valid);
    }
    EXPECT_EQ(unicode::first_invalid_utf8("abcdefghijklmnop\xFF"), 16u);
    // The seven letters, the two bytes of the accented letter and `xyz` put the bad byte at 7 + 2
    // + 3 = 12, behind a valid multi-byte character and off any 8-byte boundary.
    EXPECT_EQ(unicode::first_invalid_utf8("abcdefg\xC3\xA9xyz\xFF" "abcdefgh"), 12u);
    EXPECT_EQ(unicode::first_invalid_utf8("abcdefghabcdefgh"), std::nullopt);
}

TEST(UnicodeText, RepairsABrokenRunWithOneReplacementCharacterWhenAsked) {
    struct Case { std::string_view input; std::string_view each_part; std::string_view each_run; };
    // A broken run takes in the continuation bytes (80 to BF) that follow its first byte, so `80
    // 80` becomes one replacement character instead of two. FF and FE stay two in both modes, as
    // neither is a continuation byte.
    const Case cases[] = {
        {"ok", "ok", "ok"},
        {"\xED\xA0\x80x", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx", "\xEF\xBF\xBDx"},
        {"\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD"},
        {"\xFF\xFE", "\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"a\xF0\x9F\x98", "a\xEF\xBF\xBD", "a\xEF\xBF\xBD"},
        {"\xC3\x28\xC3\xA9", "\xEF\xBF\xBD(\xC3\xA9", "\xEF\xBF\xBD(\xC3\xA9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unicode::utf8_lossy(c.input, unicode::Utf8Repair::EachIllFormedPart), c.each_part);
        EXPECT_EQ(unicode::utf8_lossy(c.input, unicode::Utf8Repair::EachBrokenRun), c.each_run);
        // The mark in front shows that the function adds to the string and does not overwrite it.
        std::string appended = "<";
        unicode::append_utf8_lossy(appended, c.input, unicode::Utf8Repair::EachBrokenRun);
        EXPECT_EQ(appended, "<" + std::string(c.each_run));
    }
}

TEST(UnicodeText, ReadsEachUtf8SequenceAsItsLeadByteAnnounces) {
    struct Case {
        std::string_view input;
        std::size_t length;
        bool complete;
        char32_t bits;
        bool well_formed;
    };
    // The length comes from the lead byte alone: `E2 82` reports 3 although two bytes are there.
    // `complete` says that the announced continuation bytes are present, and being well formed
    // also requires the shortest form of a scalar value. `C0 AF` is complete with bits 0x2F, yet
    // that value fits in one byte. F8 and FF announce nothing and get length 1.
    const Case cases[] = {
        {"A", 1, true, U'A', true},
        {"\xC3\xA9", 2, true, 0xE9, true},
        {"\xE2\x82\xAC", 3, true, 0x20AC, true},
        {"\xF0\x9F\x98\x80", 4, true, 0x1F600, true},
        {"\xF4\x8F\xBF\xBF", 4, true, 0x10FFFF, true},
        // Complete but not the shortest form of a scalar value: the bits
        // stay readable for the readers that draw them.
        {"\xC0\xAF", 2, true, 0x2F, false},
        {"\xE0\x80\xAF", 3, true, 0x2F, false},
        {"\xED\xA0\x80", 3, true, 0xD800, false},
        {"\xF4\x90\x80\x80", 4, true, 0x110000, false},
        {"\xF7\xBF\xBF\xBF", 4, true, 0x1FFFFF, false},
        // Cut short, broken by a byte that continues nothing, or no lead.
        {"\xE2\x82", 3, false, 0, false},
        {"\xE2" "A\xAC", 3, false, 0, false},
        {"\xA9", 1, false, 0, false},
        {"\xF8\x88\x80\x80\x80", 1, false, 0, false},
        {"\xFF", 1, false, 0, false},
    };
    for (const Case& c : cases) {
        const unicode::Utf8Sequence sequence = unicode::read_utf8_sequence(c.input, 0);
        EXPECT_EQ(sequence.length, c.length) << c.input;
        EXPECT_EQ(sequence.complete, c.complete) << c.input;
        // The bits are compared for complete sequences alone; the 0 in the other rows is a filler.
        if (c.complete) {
            EXPECT_EQ(sequence.bits, c.bits) << c.input;
        }
        EXPECT_EQ(sequence.well_formed(), c.well_formed) << c.input;
        const auto [length, character] = unicode::next_utf8(c.input, 0);
        // An ill-formed sequence moves the reader by one byte and yields no character, whatever
        // length its lead announced, so a scanning loop still advances and can pick up a character
        // that starts inside the broken part.
        EXPECT_EQ(length, c.well_formed ? c.length : 1) << c.input;
        EXPECT_EQ(character, c.well_formed ? std::optional<char32_t>(c.bits) : std::nullopt) << c.input;
    }
}

TEST(UnicodeText, ReadsTheWellFormedSequenceBeforeAnOffset) {
    struct Case {
        std::string_view input;
        std::size_t end;
        std::size_t length;
        std::optional<char32_t> character;
    };
    // Bytes at or after `end` do not count. With `a C3 A9`, end 3 finds the two-byte character,
    // but end 2 cuts it and gives one byte without a character. The sequence must also finish
    // exactly at `end`: in `C3 A9 80` with end 3 the last byte stands alone, although a valid
    // character lies just before it.
    const Case cases[] = {
        {"A", 1, 1, U'A'},
        {"a\xC3\xA9", 3, 2, 0xE9},
        {"a\xC3\xA9", 2, 1, std::nullopt},
        {"\xE2\x82\xAC", 3, 3, 0x20AC},
        {"\xE2\x82\xAC", 2, 1, std::nullopt},
        {"\xE2\x82\xAC", 1, 1, std::nullopt},
        {"\xF0\x9F\x98\x80", 4, 4, 0x1F600},
        {"\xF0\x9F\x98\x80", 3, 1, std::nullopt},
        {"\xF0\x9F\x98\x80", 2, 1, std::nullopt},
        {"\xF0\x9F\x98\x80", 1, 1, std::nullopt},
        // Continuation bytes in front of a character are not part of it.
        {"\x80\x80\x80\xC3\xA9", 5, 2, 0xE9},
        // A stray continuation byte, a cut sequence, an overlong form, a
        // surrogate, and more continuation bytes than any sequence has.
        {"\x80", 1, 1, std::nullopt},
        {"\xC3\xA9\x80", 3, 1, std::nullopt},
        {"a\xE2\x82", 3, 1, std::nullopt},
        {"\xC0\xAF", 2, 1, std::nullopt},
        {"\xED\xA0\x80", 3, 1, std::nullopt},
        {"\xF0\x9F\x98\x80\x80", 5, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto [length, character] = unicode::previous_utf8(c.input, c.end);
        EXPECT_EQ(length, c.length) << c.input << " at " << c.end;
        EXPECT_EQ(character, c.character) << c.input << " at " << c.end;
    }
}

TEST(UnicodeText, FindsTheCharacterStartsAroundAnOffset) {
    struct Case {
        std::string_view input;
        std::size_t offset;
        bool is_start;
        std::size_t at_or_before;
        std::size_t at_or_after;
    };
    // An offset past the text is treated as its end, so 9 in `ab` becomes 2. When the offset is a
    // start, both neighbours equal it; inside a character they are its two edges, as offset 2 in
    // `a C3 A9 b` gives 1 and 3. Any number of continuation bytes is stepped over, not just the
    // three that a valid sequence can have.
    const Case cases[] = {
        {"", 0, true, 0, 0},
        {"", 5, true, 0, 0},
        {"ab", 1, true, 1, 1},
        {"ab", 2, true, 2, 2},
        {"ab", 9, true, 2, 2},
        {"a\xC3\xA9" "b", 1, true, 1, 1},
        {"a\xC3\xA9" "b", 2, false, 1, 3},
        {"a\xC3\xA9" "b", 3, true, 3, 3},
        {"\xE2\x82\xAC", 0, true, 0, 0},
        {"\xE2\x82\xAC", 1, false, 0, 3},
        {"\xE2\x82\xAC", 2, false, 0, 3},
        {"\xE2\x82\xAC", 3, true, 3, 3},
        {"\xF0\x9F\x98\x80!", 1, false, 0, 4},
        {"\xF0\x9F\x98\x80!", 2, false, 0, 4},
        {"\xF0\x9F\x98\x80!", 3, false, 0, 4},
        {"\xF0\x9F\x98\x80!", 4, true, 4, 4},
        // A stray continuation byte belongs to the character before it; at
        // the text's start it belongs to none, and the start stays a cut.
        {"\x80\x80" "a", 0, false, 0, 2},
        {"\x80\x80" "a", 1, false, 0, 2},
        {"a\x80\x80", 2, false, 0, 3},
        {"\xC3\xA9\x80\x80", 3, false, 0, 4},
        // A cut sequence is a character of the bytes that are there.
        {"a\xE2\x82", 2, false, 1, 3},
        {"\xE2\x82" "A", 2, true, 2, 2},
        {"\xFF\xFE", 1, true, 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unicode::is_char_start(c.input, c.offset), c.is_start) << c.input << " at " << c.offset;
        EXPECT_EQ(unicode::char_start_at_or_before(c.input, c.offset), c.at_or_before) << c.input << " at " << c.offset;
        EXPECT_EQ(unicode::char_start_at_or_after(c.input, c.offset), c.at_or_after) << c.input << " at " << c.offset;
    }
}

TEST(UnicodeText, MeasuresTheFirstCharactersInBytes) {
    struct Case {
        std::string_view input;
        std::size_t count;
        std::size_t length;
    };
    // The characters of the long text take 1, 2, 3 and 4 bytes, which gives the lengths 1, 3, 6
    // and 10. A count beyond the text returns its full length. Two stray continuation bytes count
    // as two characters here, although `char_start_at_or_after` passes over both at once.
    const Case cases[] = {
        {"", 0, 0},
        {"", 3, 0},
        {"abc", 0, 0},
        {"abc", 2, 2},
        {"abc", 9, 3},
        {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 1, 1},
        {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 2, 3},
        {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 3, 6},
        {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 4, 10},
        {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 5, 10},
        // Broken UTF-8 counts as next_char_offset steps it: a cut sequence
        // is one character, each byte that begins none another.
        {"\xE2\x82" "A", 1, 2},
        {"\xE2\x82" "A", 2, 3},
        {"\x80\x80", 1, 1},
        {"\xFF\xFE" "A", 2, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unicode::first_chars_length(c.input, c.count), c.length) << c.input << " first " << c.count;
    }
}

TEST(UnicodeText, AppendsEachCodePointAsUtf8) {
    // 0x7F and 0xFFFF are the last values that fit in one and three bytes, and 0x10FFFF is the
    // highest code point, so an encoder with a wrong limit fails on one of them.
    const std::pair<char32_t, std::string_view> cases[] = {
        {U'A', "A"},
        {0x7F, "\x7F"},
        {0xE9, "\xC3\xA9"},
        {0x20AC, "\xE2\x82\xAC"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        // Past the last code point: the replacement character.
        {0x110000, "\xEF\xBF\xBD"},
    };
    for (const auto& [code, encoded] : cases) {
        std::string out = "x";
        unicode::append_code_point(out, code);
        // C++20 deletes stream output of `char32_t`, so the code is shown as a plain number.
        EXPECT_EQ(out, "x" + std::string(encoded)) << static_cast<std::uint32_t>(code);
    }
}

TEST(UnicodeText, SplitsAndJoins) {
    using Pieces = std::vector<std::string>;
    // Empty pieces are kept: three separators make four pieces, the last one empty. Empty text is
    // one empty piece, not none.
    EXPECT_EQ(unicode::split("a//b/", '/'), (Pieces{"a", "", "b", ""}));
    EXPECT_EQ(unicode::split("", '/'), (Pieces{""}));
    EXPECT_EQ(unicode::join({"a", "", "b"}, ", "), "a, , b");
    EXPECT_EQ(unicode::join({}, ", "), "");

    using Lines = std::vector<std::string_view>;
    // A `\r` is dropped just in front of `\n`, so the one at the end of the text stays. A final
    // `\n` closes its line and opens no further one, and empty text has no lines, unlike `split`.
    // The lines are views, so the text must outlive them.
    EXPECT_EQ(unicode::split_lines("a\r\n\nb\r"), (Lines{"a", "", "b\r"}));
    EXPECT_EQ(unicode::split_lines("a\n"), (Lines{"a"}));
    EXPECT_EQ(unicode::split_lines(""), Lines{});

    EXPECT_EQ(unicode::replace_all("a\r\nb\r\n", "\r\n", "\n"), "a\nb\n");
    // Matches are taken from the left and do not overlap: the first two letters become `b` and the
    // third remains.
    EXPECT_EQ(unicode::replace_all("aaa", "aa", "b"), "ba");
    // An empty search text matches nothing and leaves the input as it is.
    EXPECT_EQ(unicode::replace_all("abc", "", "x"), "abc");
}

TEST(UnicodeText, LowerCasesWithTheFullMapping) {
    EXPECT_EQ(unicode::to_lower_full("MyAddon"), "myaddon");
    // A capital sigma becomes the final form at the end of a word and the ordinary form elsewhere,
    // so the mapping has to look at the neighbouring letters.
    EXPECT_EQ(unicode::to_lower_full("ΟΔΟΣ ΣΑ"), "οδος σα");
    // U+0130 turns into `i` and a combining dot, three bytes from two, so the result can be longer
    // than the input.
    EXPECT_EQ(unicode::to_lower_full("\xC4\xB0"), "i\xCC\x87");
    // Broken bytes come out as U+FFFD rather than unchanged.
    EXPECT_EQ(unicode::to_lower_full("\xC3\x84\xFF"), "\xC3\xA4\xEF\xBF\xBD");
}

TEST(UnicodeText, TrimsUnicodeWhiteSpaceOnly) {
    EXPECT_EQ(unicode::trim("\u3000\u00a0 \t\r\nx y\u2028\u0085"), "x y");
    // The byte order mark is not Unicode white space and stays.
    EXPECT_EQ(unicode::trim("\xEF\xBB\xBFx"), "\xEF\xBB\xBFx");
    EXPECT_EQ(unicode::trim_start("  x  "), "x  ");
    // A broken byte at the end is not white space, so it stops the trimming and protects the
    // spaces before it.
    EXPECT_EQ(unicode::trim_end("  x \xFF"), "  x \xFF");
    EXPECT_EQ(unicode::trim(""), "");
}

TEST(UnicodeText, CutsEverythingBeforeTheFirstLetter) {
    struct Case { const char* text; const char* kept; };
    const Case cases[] = {
        {"\U0001F3B2 Need", "Need"},  {"  greed", "greed"},        {"\u00A9\u00AA x", "\u00AA x"},
        {"12 \u00E9t\u00E9", "\u00E9t\u00E9"}, {"\xFF\u2694 Pass", "Pass"}, {"\U0001F3B2 1", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(unicode::from_first_letter(c.text), c.kept) << c.text;
}

}  // namespace
}  // namespace skv
