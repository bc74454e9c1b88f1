#pragma once
// Where this user's programs keep their data. On Windows that is APPDATA;
// on Linux it is the XDG data folder, so that a program run inside an
// addon's repository never leaves its data there.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/path_rules.h"
#include "skv/core/result.h"

namespace skv::platform {

// Every variable below counts only when it names a full path
// (user_folder_from_environment): an empty or relative one is taken as
// unset, since it would make the folder the one the program was started in.
// Windows: APPDATA; else the profile's own roaming folder,
// USERPROFILE\AppData\Roaming. Elsewhere: APPDATA; else $XDG_DATA_HOME;
// else $HOME/.local/share. With none of these, the sentence that names the
// variables: the current folder is never taken in their place.
Result<std::filesystem::path, std::string> user_data_root();

// Where this user's programs keep caches of this machine alone: on Windows
// LOCALAPPDATA, else USERPROFILE\AppData\Local (APPDATA roams, copied
// between machines at every sign-in), each only as a full path; elsewhere
// none, the data folder serving.
std::optional<std::filesystem::path> user_cache_root();

// The folder an environment variable names (its name is ASCII), or none
// when it is unset or empty. On Windows it is read as UTF-16, as APPDATA is.
std::optional<std::filesystem::path> folder_from_environment(const char* name);

// Whether a variable's value can name one of the user's own folders: a full
// path by the system's rules ("C:\x", "\\server\share" on Windows; "/x"
// elsewhere). An empty value, "x", "C:x" or "\x" can't.
bool names_user_folder(std::string_view value, PathRules rules = kNativePathRules);

// The folder of a variable that names one of the user's folders (APPDATA,
// LOCALAPPDATA, USERPROFILE, HOME, the XDG ones), or none when it is unset,
// empty or relative.
std::optional<std::filesystem::path> user_folder_from_environment(const char* name);

}  // namespace skv::platform
