#include "platform/standard_input.h"

#ifdef _WIN32
#include "platform/windows_api.h"

#include <algorithm>

#include "platform/process_launch.h"
#else
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace skv::platform {

#ifdef _WIN32

Result<std::size_t, std::string> read_standard_input(char* buffer, std::size_t size) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (input == nullptr || input == INVALID_HANDLE_VALUE) return std::size_t{0};
    DWORD got = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 20));
    if (ReadFile(input, buffer, wanted, &got, nullptr)) return static_cast<std::size_t>(got);
    const DWORD error = GetLastError();
    // The writer of a pipe closing it is how a pipe ends on Windows.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return std::size_t{0};
    return unexpected(windows_error_text(error));
}

#else

Result<std::size_t, std::string> read_standard_input(char* buffer, std::size_t size) {
    while (true) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, size);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) return unexpected(std::string(std::strerror(errno)));
    }
}

#endif

}  // namespace skv::platform
