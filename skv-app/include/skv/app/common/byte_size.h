#pragma once

#include <cstdint>
#include <string>

namespace skv {

// "1023 B", "1.5 KB", "1.0 MB" (one decimal, ties to even; no unit past MB).
std::string format_byte_size(std::uint64_t bytes);

}  // namespace skv
