#pragma once
// The Phosphor glyphs of the Agent tab, as UTF-8.

#include <string_view>

namespace skv::agent_panel::glyphs {

inline constexpr std::string_view kCaretOpen = "\xEE\x84\xB6";     // U+E136
inline constexpr std::string_view kCaretClosed = "\xEE\x84\xBA";   // U+E13A
inline constexpr std::string_view kTool = "\xEE\x97\x94";          // U+E5D4
inline constexpr std::string_view kRunning = "\xEE\xAD\x84";       // U+EB44
inline constexpr std::string_view kCross = "\xEE\x93\xB6";         // U+E4F6
inline constexpr std::string_view kCheck = "\xEE\x86\x82";         // U+E182
inline constexpr std::string_view kAsks = "\xEE\x8B\xBA";          // U+E2FA
inline constexpr std::string_view kStop = "\xEE\x91\xAC";          // U+E46C
inline constexpr std::string_view kSend = "\xEE\x81\xAC";          // U+E06C
inline constexpr std::string_view kNewChat = "\xEE\x8F\x94";       // U+E3D4
inline constexpr std::string_view kChats = "\xEE\x86\xA0";         // U+E1A0
inline constexpr std::string_view kResume = "\xEE\x8F\x90";        // U+E3D0
inline constexpr std::string_view kDelete = "\xEE\x92\xA6";        // U+E4A6
inline constexpr std::string_view kUndo = "\xEE\x80\xB8";          // U+E038
inline constexpr std::string_view kFile = "\xEE\x88\xBA";          // U+E23A
inline constexpr std::string_view kFrame = "\xEE\x98\xA6";         // U+E626
inline constexpr std::string_view kErrorItem = "\xEE\x93\xB8";     // U+E4F8
inline constexpr std::string_view kSavedVariable = "\xEE\x87\x9E"; // U+E1DE

}  // namespace skv::agent_panel::glyphs
