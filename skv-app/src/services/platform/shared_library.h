#pragma once
// A shared library opened when first needed rather than when the program
// starts, and the functions found in it by name. Windows has LoadLibrary and
// GetProcAddress for the same; here the dynamic loader answers.

#include <string>

#include "skv/core/result.h"

namespace skv::platform {

// An opened library stays open until the program ends, since functions
// found in it may be called at any time after.
struct SharedLibrary {
    void* handle = nullptr;
};

// Opens the library by its file name (as "libcurl.so.4"); the error is the
// loader's own message.
Result<SharedLibrary, std::string> open_shared_library(const std::string& file_name);

// The address of the named function, or null when the library has none.
void* find_library_function(const SharedLibrary& library, const char* name);

}  // namespace skv::platform
