#include "platform/user_data_folder.h"

#include <cstdlib>
#include <string>


namespace skv::platform {

namespace fs = std::filesystem;

#ifdef _WIN32

namespace {

// A process started with a pared-down environment (a service, a scheduled
// task, a script that passes only some variables) may lack APPDATA while
// naming the profile; a relative profile folder would be the current one.
std::optional<fs::path> profile_folder() {
    std::optional<fs::path> profile = folder_from_environment("USERPROFILE");
    if (!profile || !profile->is_absolute()) return std::nullopt;
    return profile;
}

}  // namespace

Result<fs::path, std::string> user_data_root() {
    // Read as UTF-16: the narrow environment holds only the code page's
    // characters, and a user's name often has others.
    if (const wchar_t* appdata = _wgetenv(L"APPDATA"); appdata != nullptr) return fs::path(appdata);
    if (std::optional<fs::path> profile = profile_folder()) return *profile / "AppData" / "Roaming";
    return unexpected(std::string(
        "SKV doesn't know where to keep its data: APPDATA isn't set, nor USERPROFILE as a full path; set APPDATA, "
        "or SKV_SANDBOX_DIR to the folder SKV should use"));
}

std::optional<fs::path> user_cache_root() {
    if (std::optional<fs::path> local = folder_from_environment("LOCALAPPDATA")) return local;
    if (std::optional<fs::path> profile = profile_folder()) return *profile / "AppData" / "Local";
    return std::nullopt;
}

std::optional<fs::path> folder_from_environment(const char* name) {
    std::wstring wide_name;
    for (const char* c = name; *c != '\0'; ++c) wide_name.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*c)));
    const wchar_t* value = _wgetenv(wide_name.c_str());
    if (value == nullptr || *value == L'\0') return std::nullopt;
    return fs::path(value);
}

#else

Result<fs::path, std::string> user_data_root() {
    if (const char* appdata = std::getenv("APPDATA"); appdata != nullptr) return fs::path(appdata);
    // The XDG rules ignore a relative data home: it would depend on the folder the program was started in.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && fs::path(xdg).is_absolute()) {
        return fs::path(xdg);
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return fs::path(home) / ".local" / "share";
    }
    return unexpected(std::string(
        "SKV doesn't know where to keep its data: HOME isn't set, nor XDG_DATA_HOME as a full path; set HOME, or "
        "SKV_SANDBOX_DIR to the folder SKV should use"));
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
