#include "platform/running_executable.h"

#include <fstream>
#include <string>
#include <system_error>

namespace skv::platform {

namespace {

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

// The game runs under a compatibility layer here, so the executable shows
// as one of the process's arguments rather than as its image.
bool named_in_command_line(const std::filesystem::path& process, const std::filesystem::path& executable) {
    std::ifstream in(process / "cmdline", std::ios::binary);
    std::string argument;
    while (std::getline(in, argument, '\0')) {
        if (!argument.empty() && same_file(argument, executable)) return true;
    }
    return false;
}

}  // namespace

bool executable_is_running(const std::filesystem::path& executable) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code link_error;
        const auto image = std::filesystem::read_symlink(it->path() / "exe", link_error);
        if (!link_error && same_file(image, executable)) return true;
        if (named_in_command_line(it->path(), executable)) return true;
    }
    return false;
}

}  // namespace skv::platform
