#include "skv/lua/frames/locked_font_measurer.h"

#include <gtest/gtest.h>

namespace skv::lua {
namespace {

// Layout keeps measured rectangles only while the measurer's stamp holds, so
// the locked measurer must show the cache's stamp and follow its changes.
TEST(LockedFontMeasurer, ShowsTheFontCacheStampAndFollowsItsChanges) {
    RwStore<FontStore> fonts;
    LockedFontMeasurer measurer(fonts);
    const auto stamp_of_cache = [&] { return fonts.read([](const FontStore& s) { return s.answers_revision(); }); };

    const std::optional<std::uint64_t> first = measurer.answers_revision();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first, stamp_of_cache());
    EXPECT_EQ(measurer.answers_revision(), first);

    fonts.write([](FontStore& s) { s.set_fallback_fonts({}); });
    EXPECT_NE(measurer.answers_revision(), first);
    EXPECT_EQ(measurer.answers_revision(), stamp_of_cache());

    const std::optional<std::uint64_t> second = measurer.answers_revision();
    fonts.write([](FontStore& s) { s.set_font_source(nullptr); });
    EXPECT_NE(measurer.answers_revision(), second);
}

}  // namespace
}  // namespace skv::lua
