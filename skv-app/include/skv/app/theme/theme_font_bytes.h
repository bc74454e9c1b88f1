#pragma once
// The bytes of the window's default proportional family, for code that
// reads fonts with its own engine (the frame engine's fallback fonts) and so
// must not see the toolkit's font types that theme.h names.

#include <span>
#include <vector>

namespace skv {

// Each face of the proportional family as TrueType bytes, in the family's
// order; the bytes live as long as the process.
std::vector<std::span<const unsigned char>> proportional_family_font_bytes();

}  // namespace skv
