#pragma once
// Glyphs of the Phosphor icon font that the workspace menu and dialog
// share, by their code points.

namespace skv::shell_icons {

inline constexpr const char* kFolderOpen = "\xEE\x89\x96";  // U+E256
inline constexpr const char* kFilePlus = "\xEE\x88\xB6";    // U+E236
inline constexpr const char* kClose = "\xEE\x93\xB6";       // U+E4F6
inline constexpr const char* kCreate = "\xEE\x9A\xA2";      // U+E6A2

}  // namespace skv::shell_icons
