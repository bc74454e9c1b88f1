#pragma once
// Showing a file to the developer in the system's file manager. On Windows
// the explorer opens with the file selected; here the file manager opens the
// folder that holds it. Neither waits for the file manager, and a failure to
// start it is not reported.

#include <filesystem>
#include <string>
#include <string_view>

namespace skv::platform {

void show_file_in_file_manager(const std::filesystem::path& file);

// Opens a web page in the system's browser; anything but an https address
// is ignored, so no text can reach the opener as an option or a file.
void open_in_browser(std::string_view url);

// The one argument, passed verbatim, with which the Windows explorer selects
// a file: /select,"<path>". The quotes keep a path with spaces whole.
std::string explorer_select_argument(std::string_view path);

}  // namespace skv::platform
