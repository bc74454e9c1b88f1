#pragma once
// The calendar date and time of a moment, for the texts and archive fields
// that show one.

#include <cstdint>

namespace skv {

// Proleptic Gregorian, UTC.
struct CivilTime {
    std::int64_t year = 1970;
    unsigned month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

CivilTime civil_time(std::uint64_t seconds_since_1970);

}  // namespace skv
