#pragma once
// The program's version text, as reports, crash files and the updater show it.

#include <string_view>

namespace skv {

inline constexpr std::string_view kSkvVersion = "0.15.0";

}  // namespace skv
