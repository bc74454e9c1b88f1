#pragma once
// The JSON names and field tables of the records in externals_cache.h, kept apart
// from the records so that only code which reads or writes them compiles
// the record machinery.

#include <string_view>
#include <tuple>

#include "skv/app/package/externals_cache.h"
#include "skv/core/json_record.h"

namespace skv {

template <>
struct JsonFields<CacheEntry> {
    static constexpr std::string_view kName = "CacheEntry";
    static auto fields() {
        return std::tuple{json_required("url", &CacheEntry::url),
                          json_required("version", &CacheEntry::version),
                          json_required("revision", &CacheEntry::revision),
                          json_required("subdir", &CacheEntry::subdir),
                          json_required("ignore", &CacheEntry::ignore),
                          json_required("plain_copy", &CacheEntry::plain_copy),
                          json_required("plain", &CacheEntry::plain),
                          json_defaulted("tag", &CacheEntry::tag),
                          json_defaulted("describe", &CacheEntry::describe),
                          json_defaulted("hash", &CacheEntry::hash),
                          json_defaulted("author", &CacheEntry::author),
                          json_defaulted("timestamp", &CacheEntry::timestamp),
                          json_required("fetched_at", &CacheEntry::fetched_at),
                          json_defaulted("warning", &CacheEntry::warning)};
    }
};

}  // namespace skv
