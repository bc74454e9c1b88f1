#pragma once
// Setting and clearing the process's environment variables from a test.
// Windows' C runtime has no setenv: _putenv_s sets, and an empty value
// clears, so a test there cannot set a variable to the empty text.

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// Clears the named variables for the life of the object and puts back what
// they held, since the rest of the test program reads them too.
class ClearedEnvironment {
public:
    explicit ClearedEnvironment(std::vector<std::string> names) {
        for (std::string& name : names) {
            const char* value = std::getenv(name.c_str());
            kept_.emplace_back(std::move(name), value != nullptr ? std::optional<std::string>(value) : std::nullopt);
            clear_environment(kept_.back().first.c_str());
        }
    }
    ~ClearedEnvironment() {
        for (const auto& [name, value] : kept_) {
            if (value) {
                set_environment(name.c_str(), *value);
            } else {
                clear_environment(name.c_str());
            }
        }
    }
    ClearedEnvironment(const ClearedEnvironment&) = delete;
    ClearedEnvironment& operator=(const ClearedEnvironment&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> kept_;
};

}  // namespace skv::test
