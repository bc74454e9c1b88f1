#include "platform/user_data_folder.h"

#include <cstdlib>

namespace skv::platform {

namespace fs = std::filesystem;

std::optional<fs::path> user_data_root() {
    if (const char* appdata = std::getenv("APPDATA"); appdata != nullptr) return fs::path(appdata);
    // The XDG rules ignore a relative data home: it would depend on the folder the program was started in.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && fs::path(xdg).is_absolute()) {
        return fs::path(xdg);
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return fs::path(home) / ".local" / "share";
    }
    return std::nullopt;
}

}  // namespace skv::platform
