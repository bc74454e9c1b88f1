#pragma once
// The checkout's folder. CTest passes it at run time in SKV_SOURCE_DIR
// instead of the build compiling the path in, so that a checkout in another
// folder compiles the very same test sources and hits the compiler cache.
// Without it, the tests run in the library's own folder, one below the
// checkout's.

#include <cstdlib>
#include <filesystem>

namespace skv::testing {

inline std::filesystem::path source_dir() {
    if (const char* dir = std::getenv("SKV_SOURCE_DIR"); dir != nullptr && *dir != '\0') return dir;
    return std::filesystem::current_path().parent_path();
}

}  // namespace skv::testing
