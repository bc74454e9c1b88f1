#pragma once
// A program started in a terminal window of its own, for what the user must
// type into it (a sign-in). Skarvel neither waits for it nor keeps a handle.
// On Windows the window is a console of the program's own; here it is a
// terminal emulator found on the environment's PATH.

#include <string>
#include <utility>
#include <vector>

#include "skv/core/result.h"

namespace skv::platform {

// The terminal programs tried here, in order; each takes "-e program".
inline constexpr const char* kTerminalPrograms[] = {"x-terminal-emulator", "xterm", "konsole"};

// Starts `program` without arguments in a new terminal window, with exactly
// this environment and working folder. The error is a sentence fragment
// ("no terminal program was found ...", or the system's text).
Result<void, std::string> start_in_terminal_window(const std::string& program,
                                                   const std::vector<std::pair<std::string, std::string>>& env,
                                                   const std::string& folder);

}  // namespace skv::platform
