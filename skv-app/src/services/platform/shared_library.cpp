#include "platform/shared_library.h"

#ifdef _WIN32
#include "platform/windows_api.h"

#include "platform/process_launch.h"
#include "skv/core/utf8_path.h"
#else
#include <dlfcn.h>
#endif

namespace skv::platform {

#ifdef _WIN32

Result<SharedLibrary, std::string> open_shared_library(const std::string& file_name) {
    // The library's own dependencies are looked up beside it and in the
    // system folders, never in the current folder (an addon's workspace).
    const std::wstring name = wide_of_utf8(file_name);
    HMODULE module = LoadLibraryExW(name.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    // Systems without the safer search flags refuse them with this code.
    if (module == nullptr && GetLastError() == ERROR_INVALID_PARAMETER) module = LoadLibraryW(name.c_str());
    if (module == nullptr) return unexpected(windows_error_text(GetLastError()));
    return SharedLibrary{reinterpret_cast<void*>(module)};
}

void* find_library_function(const SharedLibrary& library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library.handle), name));
}

#else

Result<SharedLibrary, std::string> open_shared_library(const std::string& file_name) {
    void* handle = dlopen(file_name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        return unexpected(std::string(why != nullptr ? why : "the loader gave no reason"));
    }
    return SharedLibrary{handle};
}

void* find_library_function(const SharedLibrary& library, const char* name) {
    return dlsym(library.handle, name);
}

#endif

}  // namespace skv::platform
