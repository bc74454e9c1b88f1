#pragma once
// The record beside each fetched external library in its cache folder:
// "fetched.json" says what was fetched, from where, at which revision and
// when; the library's files sit in the sibling folder "files".

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/app/settings/record_files.h"
#include "skv/core/json_fwd.h"

namespace skv {

struct CacheEntry {
    std::string url;
    std::string version;
    std::string revision;
    std::string subdir;
    std::vector<std::string> ignore;
    std::vector<std::string> plain_copy;
    bool plain = false;
    std::optional<std::string> tag;
    std::optional<std::string> describe;
    std::string hash;
    std::string author;
    std::uint64_t timestamp = 0;
    std::uint64_t fetched_at = 0;
    std::optional<std::string> warning;

    bool operator==(const CacheEntry&) const = default;
};

inline constexpr std::string_view kCacheEntryFileName = "fetched.json";
inline constexpr std::string_view kCacheFilesFolderName = "files";

JsonResult<CacheEntry> deserialize_cache_entry(std::string_view text);
// Writes "fetched.json" into the folder.
Result<void, FileError> write_cache_entry_file(const std::filesystem::path& folder, const CacheEntry& entry);
// The folder's entry, only when it reads and a "files" folder stands beside
// it; a half-removed cache counts as empty.
std::optional<CacheEntry> read_cache_entry(const std::filesystem::path& cache_folder);

}  // namespace skv
