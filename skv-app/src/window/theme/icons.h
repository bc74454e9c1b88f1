#pragma once
// Glyphs of the theme's Phosphor icon font that more than one part of the
// window draws, named as the font names them. A glyph only one file draws
// stays beside its use.

namespace skv::icons {

inline constexpr const char* kArrowClockwise = "\xEE\x80\xB6";         // U+E036
inline constexpr const char* kChatCircleDots = "\xEE\x85\xAC";         // U+E16C
inline constexpr const char* kCheckCircle = "\xEE\x86\x84";            // U+E184
inline constexpr const char* kCircleNotch = "\xEE\xAD\x84";            // U+EB44
inline constexpr const char* kClockCounterClockwise = "\xEE\x86\xA0";  // U+E1A0
inline constexpr const char* kCrosshairSimple = "\xEE\x87\x98";        // U+E1D8
inline constexpr const char* kFilePlus = "\xEE\x88\xB6";               // U+E236
inline constexpr const char* kFileText = "\xEE\x88\xBA";               // U+E23A
inline constexpr const char* kFlask = "\xEE\x9E\x9E";                  // U+E79E
inline constexpr const char* kFolderOpen = "\xEE\x89\x96";             // U+E256
inline constexpr const char* kFolderSimple = "\xEE\x89\x9A";           // U+E25A
inline constexpr const char* kFolders = "\xEE\x89\xA0";                // U+E260
inline constexpr const char* kFrameCorners = "\xEE\x98\xA6";           // U+E626
inline constexpr const char* kGearSix = "\xEE\x89\xB2";                // U+E272
inline constexpr const char* kMinusCircle = "\xEE\x8C\xAC";            // U+E32C
inline constexpr const char* kPackage = "\xEE\x8E\x90";                // U+E390
inline constexpr const char* kPlay = "\xEE\x8F\x90";                   // U+E3D0
inline constexpr const char* kPlus = "\xEE\x8F\x94";                   // U+E3D4
inline constexpr const char* kSparkle = "\xEE\x9A\xA2";                // U+E6A2
inline constexpr const char* kStack = "\xEE\x91\xA6";                  // U+E466
inline constexpr const char* kWarning = "\xEE\x93\xA0";                // U+E4E0
inline constexpr const char* kX = "\xEE\x93\xB6";                      // U+E4F6
inline constexpr const char* kXCircle = "\xEE\x93\xB8";                // U+E4F8

}  // namespace skv::icons
