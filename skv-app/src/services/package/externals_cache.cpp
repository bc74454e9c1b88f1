/*
 * Stores and reloads the description of a cached external, kept as a JSON file in that external's
 * cache folder. Reading treats a missing or unparsable file, or an absent folder of files, as
 * nothing cached, so a caller gets an entry back only when its folders were there too.
 */
#include "skv/app/package/externals_cache.h"

#include <system_error>

#include "skv/app/package/externals.h"
#include "skv/app/package/externals_cache_json.h"

namespace skv {

JsonResult<CacheEntry> deserialize_cache_entry(std::string_view text) { return read_json_text<CacheEntry>(text); }

Result<void, FileError> write_cache_entry_file(const std::filesystem::path& folder, const CacheEntry& entry) {
    return write_file_atomically(folder / kCacheEntryFileName, write_json_pretty(entry));
}

std::optional<CacheEntry> read_cache_entry(const std::filesystem::path& cache_folder) {
    auto text = read_text_file(cache_folder / kCacheEntryFileName);
    if (!text) return std::nullopt;
    auto entry = deserialize_cache_entry(*text);
    if (!entry) return std::nullopt;
    std::error_code ec;
    // The overload with an error code returns false instead of throwing, so a folder that can't be
    // examined counts as a miss.
    if (!std::filesystem::is_directory(cache_folder / kCacheFilesFolderName, ec)) return std::nullopt;
    // The entry's subdir comes from the file; it must name a folder inside "files".
    if (!entry->subdir.empty()) {
        if (!is_contained_relative_path(entry->subdir)) return std::nullopt;
        if (!std::filesystem::is_directory(cache_folder / kCacheFilesFolderName / entry->subdir, ec)) return std::nullopt;
    }
    return std::move(*entry);
}

}  // namespace skv
