#pragma once
// The program's one archive writer: a ZIP archive built in memory from
// named buffers, the same bytes for the same entries and time.

#include <cstdint>
#include <string>
#include <vector>

namespace skv {

struct ZipEntry {
    std::string name;  // '/'-separated, written byte for byte
    std::string data;
};

// Deflate at level 6, UTF-8 names, one modification time for every entry
// (a year before 1980 is written as 1980). Cannot fail.
std::string write_zip(const std::vector<ZipEntry>& entries, std::uint64_t modified_at);

}  // namespace skv
