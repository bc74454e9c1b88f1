#pragma once
// Paths and text meet here. The program's text is UTF-8 everywhere; a
// std::filesystem::path holds the system's own form (bytes on POSIX, UTF-16
// on Windows), and the standard library's narrow conversions on Windows go
// through the active code page, which mangles anything outside it. Every path
// that becomes text (a message, JSON, a Lua string) and every text that
// becomes a path goes through these two functions instead of path::string(),
// path::c_str() or path(std::string).

#include <filesystem>
#include <string>
#include <string_view>

namespace skv {

// The path named by UTF-8 text. Bytes that are not UTF-8 become U+FFFD on
// Windows (where the name must be UTF-16) and stay as they are on POSIX
// (where a name is any bytes).
std::filesystem::path path_from_utf8(std::string_view text);

// The path as UTF-8 text. On Windows a lone surrogate becomes U+FFFD; on
// POSIX the name's bytes come back unchanged.
std::string utf8_of_path(const std::filesystem::path& path);

// UTF-8 text as UTF-16 code units, the form Windows' wide calls take
// (wchar_t holds one unit there). Bytes that are not UTF-8 become U+FFFD.
std::wstring wide_of_utf8(std::string_view text);

// UTF-16 code units as UTF-8 text; a lone surrogate becomes U+FFFD.
std::string utf8_of_wide(std::wstring_view text);

// The path as UTF-8 text with the system's own separator throughout (`\`
// on Windows, where a path joined from typed text and a file name would
// otherwise hold both), for paths shown to the user or written in a report.
// On POSIX the same as utf8_of_path.
std::string preferred_utf8_of_path(const std::filesystem::path& path);

// The generic form (forward slashes) as UTF-8 text, for relative paths that
// are shown or stored the same way on every system.
std::string generic_utf8_of_path(const std::filesystem::path& path);

}  // namespace skv
