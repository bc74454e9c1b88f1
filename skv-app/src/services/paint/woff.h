#pragma once
// WOFF 1.0 font files unpacked into the plain TrueType/OpenType form that the
// GUI toolkit's rasteriser reads: each table inflated with zlib and laid out
// behind a fresh sfnt table directory.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "skv/core/result.h"

namespace skv {

bool is_woff(std::span<const unsigned char> bytes);
// Fails with a sentence on a malformed file; never reads outside `bytes` and
// refuses a font that claims more than 64 MiB unpacked.
Result<std::vector<unsigned char>, std::string> woff_to_sfnt(std::span<const unsigned char> bytes);

}  // namespace skv
