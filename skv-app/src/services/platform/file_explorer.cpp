#include "platform/file_explorer.h"

#include "skv/core/utf8_path.h"

#ifdef _WIN32
#include "platform/windows_api.h"
#include <shellapi.h>

namespace skv::platform {

void show_file_in_file_manager(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    if (ec || absolute.empty()) return;
    absolute.make_preferred();
    // The shell hands the parameters over as they are: the explorer reads
    // its own command line and takes no C runtime quoting.
    const std::wstring parameters = wide_of_utf8(explorer_select_argument(utf8_of_path(absolute)));
    ShellExecuteW(nullptr, L"open", L"explorer.exe", parameters.c_str(), nullptr, SW_SHOWNORMAL);
}

void open_in_browser(std::string_view url) {
    if (!url.starts_with("https://")) return;
    // The shell opens an address with the user's default browser.
    const std::wstring address = wide_of_utf8(url);
    ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace skv::platform

#else

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace skv::platform {

namespace {

// The shell puts the opener in the background and ends at once, so the
// wait below is short and the opener, left to init, leaves no zombie.
void start_opener(const std::string& target) {
    const std::string script = "xdg-open \"$1\" >/dev/null 2>&1 </dev/null &";
    char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(script.c_str()),
                    const_cast<char*>("sh"), const_cast<char*>(target.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) != 0) return;
    int status = 0;
    waitpid(pid, &status, 0);
}

}  // namespace

void show_file_in_file_manager(const std::filesystem::path& file) {
    // An absolute folder never begins with '-', so the opener cannot take
    // it for an option.
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::absolute(file, ec).parent_path();
    if (ec || folder.empty()) return;
    start_opener(utf8_of_path(folder));
}

void open_in_browser(std::string_view url) {
    if (!url.starts_with("https://")) return;
    start_opener(std::string(url));
}

}  // namespace skv::platform

#endif

namespace skv::platform {

std::string explorer_select_argument(std::string_view path) {
    std::string argument = "/select,\"";
    argument += path;
    argument += '"';
    return argument;
}

}  // namespace skv::platform
