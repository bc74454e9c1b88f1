#include "platform/platform_texts.h"

#include <cstdlib>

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

// $HOME when it is an absolute path; a stand-in that reads as one else.
std::string home_folder_text() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        std::string text(home);
        while (text.size() > 1 && text.back() == '/') text.pop_back();
        return text;
    }
    return "/home/you";
}

}  // namespace

std::string_view show_in_file_manager_label() { return "Show in File Manager"; }

std::string example_projects_folder(std::string_view name) {
    std::string path = home_folder_text() + "/Projects";
    if (!name.empty()) path.append("/").append(name);
    return path;
}

std::string default_game_install_path() {
    return home_folder_text() + "/Games/world-of-warcraft/drive_c/Program Files (x86)/World of Warcraft";
}

#endif

}  // namespace skv::platform
