#pragma once
// Reading the client's small WTF text files: the whole file as UTF-8 within
// a size bound, and its lines. Private to the addon loader.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skv {

// The WTF text files are a few kilobytes; a larger one is not read.
inline constexpr std::size_t kMaxWtfFileBytes = std::size_t{64} << 20;

// The file's text, or nothing when it is missing, unreadable, too large or
// not UTF-8.
std::optional<std::string> read_wtf_text(const std::filesystem::path& path);

// The lines of a text split at line feeds; a carriage return before a line
// feed belongs to the break.
std::vector<std::string_view> split_wtf_lines(std::string_view text);

// The name of a file or folder as UTF-8 text, invalid sequences replaced.
std::string wtf_name_text(const std::filesystem::path& path);

}  // namespace skv
