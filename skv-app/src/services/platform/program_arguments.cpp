#include "platform/program_arguments.h"

#ifdef _WIN32
#include "platform/windows_api.h"

#include <shellapi.h>

#include "skv/core/utf8_path.h"
#endif

namespace skv::platform {

#ifdef _WIN32

std::vector<std::string> program_arguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    // Without the system's split, the C runtime's is the best there is.
    if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) arguments.push_back(utf8_of_wide(wide[i]));
    LocalFree(wide);
    return arguments;
}

#else

std::vector<std::string> program_arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

#endif

}  // namespace skv::platform
