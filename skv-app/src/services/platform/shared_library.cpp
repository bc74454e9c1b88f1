#include "platform/shared_library.h"

#include <dlfcn.h>

namespace skv::platform {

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

}  // namespace skv::platform
