#include "platform/system_release.h"

#include <sys/utsname.h>

#include <cstdlib>
#include <string_view>

namespace skv::platform {

std::string operating_system_text() {
    utsname names{};
    if (uname(&names) != 0 || names.release[0] == '\0') return "linux (x86_64)";
    return std::string(names.sysname) + " " + names.release + " (x86_64)";
}

std::optional<std::string> home_folder_text() {
    const char* home = std::getenv("HOME");
    if (home == nullptr) return std::nullopt;
    std::string_view text(home);
    while (text.size() > 1 && text.back() == '/') text.remove_suffix(1);
    if (text.size() < 2) return std::nullopt;
    return std::string(text);
}

}  // namespace skv::platform
