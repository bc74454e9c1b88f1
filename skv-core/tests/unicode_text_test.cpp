#include "skv/core/unicode_text.h"

#include <gtest/gtest.h>

namespace skv {
namespace {

TEST(UnicodeText, ReplacesEachBrokenSequenceWithOneReplacementCharacter) {
    struct Case { std::string_view input; std::string_view output; bool valid; };
    const Case cases[] = {
        {"plain", "plain", true},
        {"caf\xC3\xA9", "caf\xC3\xA9", true},
        {"\xC3\x28", "\xEF\xBF\xBD(", false},
        {"a\xF0\x9F\x98", "a\xEF\xBF\xBD", false},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", false},
        {"\xFF\xFE", "\xEF\xBF\xBD\xEF\xBF\xBD", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unicode::utf8_lossy(c.input), c.output);
        EXPECT_EQ(unicode::is_valid_utf8(c.input), c.valid);
    }
}

TEST(UnicodeText, LowerCasesWithTheFullMapping) {
    EXPECT_EQ(unicode::to_lower_full("MyAddon"), "myaddon");
    EXPECT_EQ(unicode::to_lower_full("ΟΔΟΣ ΣΑ"), "οδος σα");
    EXPECT_EQ(unicode::to_lower_full("\xC4\xB0"), "i\xCC\x87");
    EXPECT_EQ(unicode::to_lower_full("\xC3\x84\xFF"), "\xC3\xA4\xEF\xBF\xBD");
}

TEST(UnicodeText, TrimsUnicodeWhiteSpaceOnly) {
    EXPECT_EQ(unicode::trim("\u3000\u00a0 \t\r\nx y\u2028\u0085"), "x y");
    EXPECT_EQ(unicode::trim("\xEF\xBB\xBFx"), "\xEF\xBB\xBFx");
    EXPECT_EQ(unicode::trim_start("  x  "), "x  ");
    EXPECT_EQ(unicode::trim_end("  x \xFF"), "  x \xFF");
    EXPECT_EQ(unicode::trim(""), "");
}

}  // namespace
}  // namespace skv
