#include "platform/user_data_folder.h"

#include <cstdlib>
#include <string>

#include "skv/core/utf8_path.h"

namespace skv::platform {

namespace fs = std::filesystem;

bool names_user_folder(std::string_view value, PathRules rules) { return is_absolute_path_text(value, rules); }

std::optional<fs::path> user_folder_from_environment(const char* name) {
    std::optional<fs::path> folder = folder_from_environment(name);
    if (!folder || !names_user_folder(utf8_of_path(*folder))) return std::nullopt;
    return folder;
}

#ifdef _WIN32

namespace {

// A process started with a pared-down environment (a service, a scheduled
// task, a script that passes only some variables) may lack APPDATA while
// naming the profile.
std::optional<fs::path> profile_folder() { return user_folder_from_environment("USERPROFILE"); }

}  // namespace

Result<fs::path, std::string> user_data_root() {
    if (std::optional<fs::path> appdata = user_folder_from_environment("APPDATA")) return *appdata;
    if (std::optional<fs::path> profile = profile_folder()) return *profile / "AppData" / "Roaming";
    return unexpected(std::string(
        "SKV doesn't know where to keep its data: neither APPDATA nor USERPROFILE is set to a full path; set "
        "APPDATA, or SKV_SANDBOX_DIR to the folder SKV should use"));
}

std::optional<fs::path> user_cache_root() {
    if (std::optional<fs::path> local = user_folder_from_environment("LOCALAPPDATA")) return local;
    if (std::optional<fs::path> profile = profile_folder()) return *profile / "AppData" / "Local";
    return std::nullopt;
}

// Read as UTF-16: the narrow environment holds only the code page's
// characters, and a user's name often has others.
std::optional<fs::path> folder_from_environment(const char* name) {
    std::wstring wide_name;
    for (const char* c = name; *c != '\0'; ++c) wide_name.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*c)));
    const wchar_t* value = _wgetenv(wide_name.c_str());
    if (value == nullptr || *value == L'\0') return std::nullopt;
    return fs::path(value);
}

#else

Result<fs::path, std::string> user_data_root() {
    if (std::optional<fs::path> appdata = user_folder_from_environment("APPDATA")) return *appdata;
    // The XDG rules ignore a relative data home: it would depend on the folder the program was started in.
    if (std::optional<fs::path> xdg = user_folder_from_environment("XDG_DATA_HOME")) return *xdg;
    if (std::optional<fs::path> home = user_folder_from_environment("HOME")) return *home / ".local" / "share";
    return unexpected(std::string(
        "SKV doesn't know where to keep its data: neither HOME nor XDG_DATA_HOME is set to a full path; set HOME, "
        "or SKV_SANDBOX_DIR to the folder SKV should use"));
}

// The XDG data folder is the machine's own already, and no roaming copies it.
std::optional<fs::path> user_cache_root() { return std::nullopt; }

std::optional<fs::path> folder_from_environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return fs::path(value);
}

#endif

}  // namespace skv::platform
