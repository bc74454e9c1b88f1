/*
 * Checks civil_time, which turns seconds since the start of 1970 into a UTC date and time, at
 * points where the calendar is easy to get wrong.
 */
#include "skv/core/civil_time.h"

#include <tuple>

#include <gtest/gtest.h>

namespace skv {
namespace {

TEST(CivilTime, GivesTheUtcCalendarDateAndTime) {
    struct Case { std::uint64_t seconds; std::int64_t year; unsigned month, day, hour, minute, second; };
    // The year 2000 has a 29 February, but 2100 does not, so its day 59 counted from zero is
    // already 1 March.
    const Case cases[] = {
        {0, 1970, 1, 1, 0, 0, 0},
        {315'532'800, 1980, 1, 1, 0, 0, 0},
        {951'868'799, 2000, 2, 29, 23, 59, 59},
        {4'107'542'400, 2100, 3, 1, 0, 0, 0},
        {1'735'689'599, 2024, 12, 31, 23, 59, 59},
    };
    for (const Case& c : cases) {
        const CivilTime t = civil_time(c.seconds);
        EXPECT_EQ((std::tuple{t.year, t.month, t.day, t.hour, t.minute, t.second}),
                  (std::tuple{c.year, c.month, c.day, c.hour, c.minute, c.second}))
            << c.seconds;
    }
}

}  // namespace
}  // namespace skv
