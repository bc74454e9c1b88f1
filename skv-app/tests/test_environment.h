#pragma once
// Setting and clearing the process's environment variables from a test.
// Windows' C runtime has no setenv: _putenv_s sets, and an empty value
// clears, so a test there cannot set a variable to the empty text.

#include <cstdlib>
#include <string>

namespace skv::test {

inline void set_environment(const char* name, const std::string& value) {
#ifdef _WIN32
    ::_putenv_s(name, value.c_str());
#else
    ::setenv(name, value.c_str(), 1);
#endif
}

inline void clear_environment(const char* name) {
#ifdef _WIN32
    ::_putenv_s(name, "");
#else
    ::unsetenv(name);
#endif
}

}  // namespace skv::test
