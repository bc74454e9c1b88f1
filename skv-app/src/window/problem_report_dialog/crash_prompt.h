#pragma once
// The prompt at start after the previous run crashed: the crash file's
// first line and three ways on (a problem report around the crash file, the
// coding agent, or dismiss). The frame carries the answer out.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace skv {

enum class CrashDialogAnswer : std::uint8_t { Dismiss, Report, AskAgent };

// Draws the modal for this frame; the answer once one is clicked.
std::optional<CrashDialogAnswer> crash_prompt(std::string_view first_line, std::string_view agent);

// What the coding agent gets for "Fix with": the instructions, then the
// crash file's text (redacted by the caller, trimmed and cut to 12,000
// characters with a note) in a fenced block.
std::string crash_fix_message(std::string_view crash_text);

}  // namespace skv
