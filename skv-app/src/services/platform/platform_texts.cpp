#include "platform/platform_texts.h"

#include "platform/system_release.h"

namespace skv::platform {

#ifdef _WIN32

std::string_view show_in_file_manager_label() { return "Show in Explorer"; }

std::string example_projects_folder(std::string_view name) {
    std::string path = "C:\\Projects";
    if (!name.empty()) path.append("\\").append(name);
    return path;
}

std::string default_game_install_path() { return "C:\\Program Files (x86)\\World of Warcraft"; }

#else

namespace {

// The home folder, or a stand-in that reads as a full path.
std::string posix_home_folder_text() { return home_folder_text().value_or("/home/you"); }

}  // namespace

std::string_view show_in_file_manager_label() { return "Show in File Manager"; }

std::string example_projects_folder(std::string_view name) {
    std::string path = posix_home_folder_text() + "/Projects";
    if (!name.empty()) path.append("/").append(name);
    return path;
}

std::string default_game_install_path() {
    return posix_home_folder_text() + "/Games/world-of-warcraft/drive_c/Program Files (x86)/World of Warcraft";
}

#endif

}  // namespace skv::platform
