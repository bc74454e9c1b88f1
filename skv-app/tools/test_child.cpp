// A child program for the tests of child processes. It does the steps its
// arguments name, in order, so that a test's fixture reads the same on every
// system: a POSIX shell line does not run on Windows.
//
//   out:TEXT         writes TEXT to standard output; \n, \r, \\ and \xHH
//                    stand for their bytes
//   err:TEXT         the same to standard error
//   out-repeat:N:C   writes the character C N times to standard output
//   err-repeat:N:C   the same to standard error
//   read-line        reads one line of standard input
//   cat              copies standard input to standard output until its end
//   cat-into:FILE    copies standard input into FILE until its end
//   close-out        closes standard output
//   env:NAME         writes the variable's value (nothing when it is unset)
//   folder           writes the current folder
//   exit:N           ends with status N
//
// Without an exit step it ends with status 0; an unknown step ends it with
// status 125 and a line on standard error.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#define skv_read _read
#define skv_write _write
#define skv_close _close
#else
#include <unistd.h>
#define skv_read ::read
#define skv_write ::write
#define skv_close ::close
#endif

namespace {

constexpr int kOut = 1;
constexpr int kErr = 2;

void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto n = skv_write(fd, bytes.data(), static_cast<unsigned>(bytes.size()));
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Arguments pass through the system's command line as text, so bytes that
// are not text (and line breaks) come as escapes.
std::string unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out.push_back(text[i]);
            continue;
        }
        const char next = text[++i];
        if (next == 'n') {
            out.push_back('\n');
        } else if (next == 'r') {
            out.push_back('\r');
        } else if (next == 'x' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2])));
            i += 2;
        } else {
            out.push_back(next);
        }
    }
    return out;
}

// One byte at a time, so that nothing past the line is taken from a pipe
// whose rest a later step reads.
void read_line() {
    char c = 0;
    while (skv_read(0, &c, 1) == 1 && c != '\n') {
    }
}

template <typename Sink>
void copy_input(Sink&& sink) {
    char buffer[4096];
    for (;;) {
        const auto n = skv_read(0, buffer, sizeof buffer);
        if (n <= 0) return;
        sink(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
}

void repeat(int fd, std::string_view count_and_char) {
    const std::size_t colon = count_and_char.find(':');
    if (colon == std::string_view::npos || colon + 2 != count_and_char.size()) return;
    const std::string count(count_and_char.substr(0, colon));
    write_all(fd, std::string(std::strtoul(count.c_str(), nullptr, 10), count_and_char.back()));
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // Bytes as they are: no line-break translation on any of the three.
    for (int fd : {0, kOut, kErr}) _setmode(fd, _O_BINARY);
#endif
    for (int i = 1; i < argc; ++i) {
        const std::string_view step = argv[i];
        const std::size_t colon = step.find(':');
        const std::string_view name = step.substr(0, colon);
        const std::string_view value = colon == std::string_view::npos ? std::string_view() : step.substr(colon + 1);
        if (name == "out") {
            write_all(kOut, unescape(value));
        } else if (name == "err") {
            write_all(kErr, unescape(value));
        } else if (name == "out-repeat") {
            repeat(kOut, value);
        } else if (name == "err-repeat") {
            repeat(kErr, value);
        } else if (name == "read-line") {
            read_line();
        } else if (name == "cat") {
            copy_input([](std::string_view bytes) { write_all(kOut, bytes); });
        } else if (name == "cat-into") {
            std::ofstream file{std::string(value), std::ios::binary | std::ios::trunc};
            copy_input([&](std::string_view bytes) {
                file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            });
        } else if (name == "close-out") {
            skv_close(kOut);
        } else if (name == "env") {
            if (const char* text = std::getenv(std::string(value).c_str())) write_all(kOut, text);
        } else if (name == "folder") {
            std::error_code ec;
            write_all(kOut, std::filesystem::current_path(ec).string());
        } else if (name == "exit") {
            return std::atoi(std::string(value).c_str());
        } else {
            write_all(kErr, "skv-test-child: unknown step '" + std::string(step) + "'\n");
            return 125;
        }
    }
    return 0;
}
