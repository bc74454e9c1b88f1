#pragma once
// Small helpers the command-line modes share: a printed line that reaches
// the terminal at once, and the wall clock in whole seconds.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace skv {

inline void print_line(std::FILE* out, std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
    std::fflush(out);
}

// Whole seconds since 1970-01-01 UTC; never negative.
inline std::uint64_t unix_seconds_now() {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

}  // namespace skv
