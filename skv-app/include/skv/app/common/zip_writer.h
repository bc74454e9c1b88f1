#pragma once
// The program's one archive writer: a ZIP archive built in memory from
// named buffers, the same bytes for the same entries and time.

#include <cstdint>
#include <string>
#include <vector>

#include "skv/core/result.h"

namespace skv {

struct ZipEntry {
    std::string name;  // '/'-separated, written byte for byte
    std::string data;
};

// The most entries and the largest size (of a file, a name's bytes aside)
// the archive's fields can hold.
inline constexpr std::size_t kMaxZipEntries = 0xFFFF;
inline constexpr std::uint64_t kMaxZipBytes = 0xFFFFFFFF;

// Deflate at level 6, UTF-8 names, one modification time for every entry
// (a year before 1980 is written as 1980). Fails, rather than write fields
// that wrap, past kMaxZipEntries entries, a name over 65,535 bytes, or an
// entry, offset or archive past kMaxZipBytes.
Result<std::string, std::string> write_zip(const std::vector<ZipEntry>& entries, std::uint64_t modified_at);

}  // namespace skv
