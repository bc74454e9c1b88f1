#include "platform/running_executable.h"

#include "skv/core/utf8_path.h"

#ifdef _WIN32
#include "platform/windows_api.h"
#include <tlhelp32.h>

#include <string>
#include <system_error>

namespace skv::platform {

namespace {

// The full path of a process's image; empty when the process can't be asked
// (one of another user's, or the system's).
std::filesystem::path process_image(DWORD id) {
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (process == nullptr) return {};
    std::wstring name(32768, L'\0');
    DWORD length = static_cast<DWORD>(name.size());
    const BOOL found = QueryFullProcessImageNameW(process, 0, name.data(), &length);
    CloseHandle(process);
    if (!found) return {};
    name.resize(length);
    return std::filesystem::path(name);
}

}  // namespace

bool executable_is_running(const std::filesystem::path& executable) {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    // The snapshot's file names are cheap to compare first; only processes
    // whose image has the executable's file name are asked for their path.
    const std::wstring file_name = executable.filename().wstring();
    bool running = false;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !running; more = Process32NextW(snapshot, &entry)) {
        if (CompareStringOrdinal(entry.szExeFile, -1, file_name.c_str(), -1, TRUE) != CSTR_EQUAL) continue;
        const std::filesystem::path image = process_image(entry.th32ProcessID);
        std::error_code ec;
        running = !image.empty() && std::filesystem::equivalent(image, executable, ec) && !ec;
    }
    CloseHandle(snapshot);
    return running;
}

}  // namespace skv::platform

#else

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
        const std::string name = utf8_of_path(it->path().filename());
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code link_error;
        const auto image = std::filesystem::read_symlink(it->path() / "exe", link_error);
        if (!link_error && same_file(image, executable)) return true;
        if (named_in_command_line(it->path(), executable)) return true;
    }
    return false;
}

}  // namespace skv::platform

#endif
