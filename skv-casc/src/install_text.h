#pragma once
// Paths as the install readers show and take them: client folders hold file
// names that should be UTF-8 but may not be.

#include <filesystem>
#include <string>
#include <string_view>

namespace skv::install_text {

// The path as text for messages and text rules, broken UTF-8 repaired.
std::string path_text(const std::filesystem::path& path);

// The path that UTF-8 text names.
std::filesystem::path path_from_text(std::string_view text);

}  // namespace skv::install_text
