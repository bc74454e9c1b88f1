#pragma once
// The values of the packager's keywords (`@project-version@`,
// `@file-hash@`, `@build-date@` …).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "skv/app/package/git_state.h"

namespace skv {

struct KeywordValue {
    std::string keyword;
    // Absent: the keyword stays as written and is reported as not replaced.
    std::optional<std::string> value;
};

using KeywordTable = std::vector<KeywordValue>;

KeywordTable project_keywords(const std::string& version, const std::optional<GitState>& git,
                              std::uint64_t build_time);
KeywordTable file_keywords(const std::filesystem::path& folder, const std::string& path);
KeywordTable file_keywords_without_git();

// UTC time forms: 1970-01-01T00:00:00Z, 19700101000000, 1970-01-01.
std::string format_iso_time(std::uint64_t seconds);
std::string format_integer_time(std::uint64_t seconds);
std::string format_date(std::uint64_t seconds);

}  // namespace skv
