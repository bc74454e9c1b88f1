// Eliding a label from its front: what fits is kept whole, a character is
// never cut, and nothing fits gives the ellipsis alone.

#include "theme/label_elide.h"

#include <gtest/gtest.h>

#include "skv/core/unicode_text.h"

namespace skv {
namespace {

// Every character one unit wide, so widths count characters.
float characters(std::string_view text) {
    float width = 0;
    for (std::size_t at = 0; at < text.size(); at = unicode::next_char_offset(text, at)) width += 1;
    return width;
}

TEST(LabelElide, KeepsTheLongestEndThatFitsBehindTheEllipsis) {
    struct Case {
        std::string text;
        float width;
        std::string elided;
    };
    const Case cases[] = {
        {"", 0, ""},
        {"abc", 3, "abc"},
        {"abcdef", 4, "\xE2\x80\xA6" "def"},
        {"a", 0.5f, "\xE2\x80\xA6"},
        {"abcdef", 0.5f, "\xE2\x80\xA6"},
        // Two-byte and four-byte characters are never cut.
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 3, "\xE2\x80\xA6\xC3\xA9\xC3\xA9"},
        {"\xF0\x9F\x98\x80x\xF0\x9F\x98\x80y", 3, "\xE2\x80\xA6\xF0\x9F\x98\x80y"},
    };
    for (const Case& c : cases) {
        const std::string elided = elide_text_to_width(c.text, c.width, characters);
        EXPECT_EQ(elided, c.elided) << c.text;
        EXPECT_TRUE(unicode::is_valid_utf8(elided)) << c.text;
    }
}

TEST(LabelElide, SearchesInAboutLogNLayouts) {
    const std::string text(1024, 'x');
    int layouts = 0;
    const auto counted = [&](std::string_view line) {
        ++layouts;
        return characters(line);
    };
    EXPECT_EQ(elide_text_to_width(text, 11, counted), "\xE2\x80\xA6" + std::string(10, 'x'));
    EXPECT_LE(layouts, 13);
}

}  // namespace
}  // namespace skv
