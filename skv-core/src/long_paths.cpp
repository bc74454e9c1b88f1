#include "skv/core/long_paths.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <cerrno>
#include <string_view>

#include <fmt/format.h>

#include "skv/core/utf8_path.h"

namespace skv {

namespace {

// Characters as the system counts them: UTF-16 units on Windows, bytes on
// POSIX.
std::size_t system_length(const std::filesystem::path& path) { return path.native().size(); }

std::string too_long_words(const std::filesystem::path& path, std::string_view why) {
    // Appended digit by digit: inserting the commas into the digits made
    // GCC 12 warn of a copy beyond any object's size in a Release build.
    const std::string digits = fmt::format("{}", system_length(path));
    std::string count;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) count.push_back(',');
        count.push_back(digits[i]);
    }
    return fmt::format("the path is too long ({} characters{})", count, why);
}

#ifdef _WIN32
constexpr std::size_t kShortPathLimit = MAX_PATH;
// The longest name of one folder or file that Windows' file systems hold.
constexpr std::size_t kLongestName = 255;
// The longest path that even the extended-length form reaches.
constexpr std::size_t kLongestPath = 32767;

std::wstring full_path(const std::wstring& path) {
    DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    size = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (size == 0 || size >= full.size()) return path;
    full.resize(size);
    return full;
}

bool is_extended(const std::wstring& path) { return path.rfind(L"\\\\?\\", 0) == 0; }

std::wstring extended_of_full(const std::wstring& full) {
    if (is_extended(full)) return full;
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

bool reachable(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
#endif

// The drive or share a path is on, when that isn't there (a POSIX root
// always is).
std::optional<std::string> missing_root_text(const std::filesystem::path& path) {
    const std::filesystem::path root = path.root_path();
    if (root.empty()) return std::nullopt;
    std::error_code ec;
    if (std::filesystem::status(root, ec).type() != std::filesystem::file_type::not_found) return std::nullopt;
    const std::string name = utf8_of_path(path.root_name());
    if (name.size() == 2 && name[1] == ':') return fmt::format("the drive {} doesn't exist", name);
    return fmt::format("the folder '{}' doesn't exist", utf8_of_path(root));
}

}  // namespace

std::filesystem::path system_form(const std::filesystem::path& path) {
#ifdef _WIN32
    if (path.native().size() < kShortPathLimit && path.is_absolute()) return path;
    const std::wstring full = full_path(path.native());
    if (full.size() < kShortPathLimit || is_extended(full)) return path;
    return std::filesystem::path(extended_of_full(full));
#else
    return path;
#endif
}

std::optional<std::string> path_too_long_text(const std::filesystem::path& path) {
#ifdef _WIN32
    for (const auto& part : path) {
        if (part.native().size() > kLongestName) return too_long_words(path, "; one of its names is longer than 255");
    }
    const std::wstring full = full_path(path.native());
    if (full.size() >= kLongestPath) return too_long_words(path, "");
    if (full.size() < kShortPathLimit) return std::nullopt;
    // Wine, over a file system that bounds paths in bytes, fails a path past
    // that bound with ERROR_GEN_FAILURE.
    if (GetFileAttributesW(extended_of_full(full).c_str()) == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILENAME_EXCED_RANGE || error == ERROR_GEN_FAILURE) return too_long_words(path, "");
    }
    if (is_extended(path.native())) return std::nullopt;
    // The plain form refused: where the thing, or the deepest folder of it
    // that exists, is reached only through the extended-length form, the
    // machine's limit of 260 is what stopped the access.
    std::wstring probe = full;
    while (probe.size() >= kShortPathLimit) {
        if (reachable(extended_of_full(probe))) {
            if (reachable(probe)) return std::nullopt;
            return too_long_words(path, "; Windows takes 259 unless long paths are turned on");
        }
        const std::size_t cut = probe.find_last_of(L'\\');
        if (cut == std::wstring::npos || cut == 0) break;
        probe.resize(cut);
    }
    return std::nullopt;
#else
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 || errno != ENAMETOOLONG) return std::nullopt;
    return too_long_words(path, "");
#endif
}

std::string path_error_message(const std::filesystem::path& path, std::error_code code) {
    if (auto too_long = path_too_long_text(path)) return *too_long;
    if (auto missing = missing_root_text(path)) return *missing;
    return code.message();
}

}  // namespace skv
