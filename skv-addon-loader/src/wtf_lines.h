#pragma once
// The lines of the client's small WTF text files and the names of its
// folders. Private to the addon loader.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace skv {

// The lines of a text split at line feeds; a carriage return before a line
// feed belongs to the break.
std::vector<std::string_view> split_wtf_lines(std::string_view text);

// The name of a file or folder as UTF-8 text, invalid sequences replaced.
std::string wtf_name_text(const std::filesystem::path& path);

}  // namespace skv
