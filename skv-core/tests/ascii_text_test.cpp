/*
 * Pins the ASCII-only text helpers: case changes, caseless comparison, trimming, decimal parsing
 * and hex output. Each check calls a pure function on literals, so the tests share no state and
 * can run in any order.
 */
#include "skv/core/ascii_text.h"

#include <gtest/gtest.h>

namespace skv {
namespace {

// Only A to Z change case; bytes of UTF-8 sequences and punctuation stay.
TEST(AsciiText, ChangesOnlyAsciiLetters) {
    EXPECT_EQ(ascii::lowered("MyAddon_2 \xC3\x84\xC3\xA4 @[`{"), "myaddon_2 \xC3\x84\xC3\xA4 @[`{");
    // Both ends of the letter range are tested with their outer neighbours: '`' and '{' sit just
    // outside a to z, '@' and '[' just outside A to Z, so an off-by-one in either range fails
    // here.
    EXPECT_EQ(ascii::to_upper('a'), 'A');
    EXPECT_EQ(ascii::to_upper('z'), 'Z');
    EXPECT_EQ(ascii::to_upper('`'), '`');
    EXPECT_EQ(ascii::to_upper('{'), '{');
    EXPECT_EQ(ascii::to_upper('\xE4'), '\xE4');
    EXPECT_EQ(ascii::to_lower('@'), '@');
    EXPECT_EQ(ascii::to_lower('['), '[');
}

TEST(AsciiText, ComparesIgnoringAsciiCase) {
    EXPECT_TRUE(ascii::equals_ignoring_case("WARRIOR", "warrior"));
    EXPECT_FALSE(ascii::equals_ignoring_case("WARRIOR", "warriors"));
    EXPECT_FALSE(ascii::equals_ignoring_case("\xC3\x84", "\xC3\xA4"));
    EXPECT_TRUE(ascii::starts_with_ignoring_case("Interface\\AddOns", "interface"));
    EXPECT_FALSE(ascii::starts_with_ignoring_case("Int", "interface"));
}

// Only the C locale's white space: a no-break space is text here.
TEST(AsciiText, TrimsAsciiWhiteSpaceOnly) {
    EXPECT_EQ(ascii::trim(" \t\r\n\f\vx y\v "), "x y");
    EXPECT_EQ(ascii::trim("\xC2\xA0x\xC2\xA0"), "\xC2\xA0x\xC2\xA0");
    EXPECT_EQ(ascii::trim_start("  x  "), "x  ");
    EXPECT_EQ(ascii::trim_end("  x  "), "  x");
    EXPECT_EQ(ascii::trim("   "), "");
}

TEST(AsciiText, ReadsUnsignedDecimals) {
    struct Case { std::string_view text; std::optional<std::uint64_t> value; };
    // The largest 64-bit value parses and one more gives no value instead of wrapping. A leading
    // plus is accepted, but a sign alone, a minus or a trailing space is refused.
    const Case cases[] = {
        {"0", 0}, {"+42", 42}, {"18446744073709551615", UINT64_MAX}, {"18446744073709551616", std::nullopt},
        {"", std::nullopt}, {"+", std::nullopt}, {"-1", std::nullopt}, {"1 ", std::nullopt}, {"0x1", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ascii::parse_u64(c.text), c.value) << c.text;
}

TEST(AsciiText, WritesLowerCaseHex) {
    const unsigned char bytes[] = {0x00, 0x0f, 0xa5, 0xff};
    EXPECT_EQ(ascii::hex_lower(bytes, sizeof bytes), "000fa5ff");
}

}  // namespace
}  // namespace skv
