#include "skv/core/ascii_text.h"

#include <gtest/gtest.h>

namespace skv {
namespace {

// Only A to Z change case; bytes of UTF-8 sequences and punctuation stay.
TEST(AsciiText, ChangesOnlyAsciiLetters) {
    EXPECT_EQ(ascii::lowered("MyAddon_2 \xC3\x84\xC3\xA4 @[`{"), "myaddon_2 \xC3\x84\xC3\xA4 @[`{");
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

}  // namespace
}  // namespace skv
