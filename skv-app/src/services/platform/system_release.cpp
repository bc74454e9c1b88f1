#include "platform/system_release.h"

#include "platform/user_data_folder.h"

#ifdef _WIN32
#include "platform/windows_api.h"

#include "skv/core/utf8_path.h"
#else
#include <sys/utsname.h>
#endif

namespace skv::platform {

#ifdef _WIN32

namespace {

// ntdll's RtlGetVersion tells the release as it is; GetVersionEx answers
// what the program's manifest claims to support.
using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);

}  // namespace

std::string operating_system_text() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) return "windows (x86_64)";
    const auto get_version =
        reinterpret_cast<RtlGetVersionFunction>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (get_version == nullptr || get_version(&version) != 0) return "windows (x86_64)";
    return "Windows " + std::to_string(version.dwMajorVersion) + "." + std::to_string(version.dwMinorVersion) + "." +
           std::to_string(version.dwBuildNumber) + " (x86_64)";
}

std::optional<std::string> home_folder_text() {
    const std::optional<std::filesystem::path> profile = user_folder_from_environment("USERPROFILE");
    if (!profile) return std::nullopt;
    std::string text = utf8_of_path(*profile);
    while (text.size() > 1 && (text.back() == '\\' || text.back() == '/')) text.pop_back();
    // A drive's root ("C:") is no folder of the user's.
    if (text.size() < 3) return std::nullopt;
    return text;
}

std::string_view home_folder_placeholder() { return "%USERPROFILE%"; }

#else

std::string operating_system_text() {
    utsname names{};
    if (uname(&names) != 0 || names.release[0] == '\0') return "linux (x86_64)";
    return std::string(names.sysname) + " " + names.release + " (x86_64)";
}

std::optional<std::string> home_folder_text() {
    const std::optional<std::filesystem::path> home = user_folder_from_environment("HOME");
    if (!home) return std::nullopt;
    std::string text = home->string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    // The root is no folder of the user's.
    if (text.size() < 2) return std::nullopt;
    return text;
}

std::string_view home_folder_placeholder() { return "~"; }

#endif

}  // namespace skv::platform
