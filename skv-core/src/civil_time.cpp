/*
 * Splits seconds since 1970 into a UTC date and time by integer arithmetic, with no time zone or C
 * library call.
 */
#include "skv/core/civil_time.h"

namespace skv {

CivilTime civil_time(std::uint64_t seconds_since_1970) {
    CivilTime t;
    const auto days = static_cast<std::int64_t>(seconds_since_1970 / 86400);
    const std::uint64_t rest = seconds_since_1970 % 86400;
    t.hour = static_cast<unsigned>(rest / 3600);
    t.minute = static_cast<unsigned>((rest / 60) % 60);
    t.second = static_cast<unsigned>(rest % 60);
    // Days to civil date with 400-year eras of 146,097 days, years starting in March.
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = yoe + era * 400;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0. Day 306 of such a year gives mp 10, which is January 1, so the
    // calendar year is one more than y.
    const std::int64_t mp = (5 * doy + 2) / 153;
    t.day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    t.year = t.month <= 2 ? y + 1 : y;
    return t;
}

}  // namespace skv
