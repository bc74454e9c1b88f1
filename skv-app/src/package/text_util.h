#pragma once
// Small text helpers shared by the packaging modules.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skv::text {

bool is_space(char c);
std::string_view trim(std::string_view text);
std::string_view trim_end(std::string_view text);
std::string_view trim_start(std::string_view text);
bool contains(std::string_view text, std::string_view part);
std::string replace_all(std::string_view text, std::string_view find, std::string_view with);
// Splits at every separator; empty pieces are kept.
std::vector<std::string> split(std::string_view text, char separator);
// Lines split at '\n' with a '\r' before it dropped.
std::vector<std::string> lines(std::string_view text);
// Valid UTF-8 stays as it is; each invalid sequence becomes U+FFFD.
std::string lossy_utf8(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);
// An unsigned decimal with an optional leading '+'; nothing on any other text or overflow.
std::optional<std::uint64_t> parse_u64(std::string_view text);
// Civil date and time of seconds since 1970 (UTC, proleptic Gregorian).
struct CivilTime {
    std::int64_t year = 1970;
    unsigned month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
CivilTime civil_time(std::uint64_t seconds);
std::string hex_lower(const unsigned char* bytes, std::size_t size);

}  // namespace skv::text
