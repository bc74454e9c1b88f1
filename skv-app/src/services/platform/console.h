#pragma once
// The parent's console for command-line use. On Windows the program is a
// GUI-subsystem executable and must attach to its parent's console for its
// lines to reach the terminal; elsewhere the streams are already there.

namespace skv::platform {

// Its outcome is ignored by the caller, so it reports nothing.
void attach_parent_console();

}  // namespace skv::platform
