#pragma once
// The program's version text, as reports, crash files and the updater show it,
// and the name of the companion addon this version carries, which the load's
// messages name too.

#include <string_view>

namespace skv {

inline constexpr std::string_view kSkvVersion = "0.15.0";

inline constexpr std::string_view kCompanionName = "SKV_Companion";

}  // namespace skv
