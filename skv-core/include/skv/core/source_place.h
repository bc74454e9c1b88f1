#pragma once
// The host file and line a call came from, for messages that name the
// host's own place. std::source_location needs a builtin that clang 14 lacks
// when it compiles against GCC's standard library, so the two older builtins
// stand in: as default arguments both compilers take them at the caller.

namespace skv {

class SourcePlace {
public:
    static constexpr SourcePlace current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
        return SourcePlace(file, line);
    }

    constexpr const char* file_name() const { return file_; }
    constexpr unsigned line() const { return line_; }

private:
    constexpr SourcePlace(const char* file, unsigned line) : file_(file), line_(line) {}

    const char* file_;
    unsigned line_;
};

}  // namespace skv
