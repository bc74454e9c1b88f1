#pragma once
// Byte buffers of the storage layer: owned bytes, and views that read them
// without a copy.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace skv {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// A content or encoding key of the storage.
using Key16 = std::array<std::uint8_t, 16>;

}  // namespace skv
