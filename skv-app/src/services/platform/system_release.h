#pragma once
// What the problem report says about the machine: the operating system's
// name and release, and the user's home folder that its texts must not
// show.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace skv::platform {

// "Linux 6.1.0-18-amd64 (x86_64)"; "linux (x86_64)" when the release can't
// be read.
std::string operating_system_text();

// The user's home folder (HOME here, the profile folder on Windows), when it
// is set to a full path of more than a root.
std::optional<std::string> home_folder_text();

// What a report writes in place of the home folder, in the system's own
// words: "%USERPROFILE%" on Windows, "~" elsewhere, so a path under it still
// reads as this system's ("~/Games/...", not "%USERPROFILE%/Games/...").
std::string_view home_folder_placeholder();

}  // namespace skv::platform
