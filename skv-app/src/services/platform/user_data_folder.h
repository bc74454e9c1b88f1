#pragma once
// Where this user's programs keep their data. On Windows that is APPDATA;
// on Linux it is the XDG data folder, so that a program run inside an
// addon's repository never leaves its data there.

#include <filesystem>
#include <optional>
#include <string>

#include "skv/core/result.h"

namespace skv::platform {

// Windows: APPDATA when it is set; else the profile's own roaming folder,
// USERPROFILE\AppData\Roaming, when USERPROFILE is an absolute path.
// Elsewhere: APPDATA when it is set; else $XDG_DATA_HOME when it is an
// absolute path; else $HOME/.local/share when HOME is set and not empty.
// With none of these, the sentence that names the variable that is missing:
// the current folder is never taken in its place.
Result<std::filesystem::path, std::string> user_data_root();

// Where this user's programs keep caches of this machine alone: on Windows
// LOCALAPPDATA when it is set and not empty, else USERPROFILE\AppData\Local
// (APPDATA roams, copied between machines at every sign-in); elsewhere
// none, the data folder serving.
std::optional<std::filesystem::path> user_cache_root();

// The folder an environment variable names (its name is ASCII), or none
// when it is unset or empty. On Windows it is read as UTF-16, as APPDATA is.
std::optional<std::filesystem::path> folder_from_environment(const char* name);

}  // namespace skv::platform
