#pragma once
// Text rules shared by the install readers: client files and tool output are
// bytes that should be UTF-8 but may not be, and the trimming rules follow
// the Unicode White_Space set rather than the C locale.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skv::install_text {

// The bytes as UTF-8, each maximal invalid subsequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

bool is_valid_utf8(std::string_view bytes);

// Whether the code point belongs to the Unicode White_Space property.
bool is_white_space(char32_t code_point);

// The text without leading and trailing White_Space characters; the text
// must be valid UTF-8.
std::string_view trim_white_space(std::string_view text);
std::string_view trim_leading_white_space(std::string_view text);

// Splits at '\n' and drops a '\r' in front of each line end. A final line
// end does not open another, empty line.
std::vector<std::string_view> split_lines(std::string_view text);

// The path as text for messages and text rules.
std::string path_text(const std::filesystem::path& path);

// The path that UTF-8 text names.
std::filesystem::path path_from_text(std::string_view text);

// The whole file as UTF-8 text, or nothing when it cannot be read, is larger
// than max_bytes, or is not valid UTF-8.
std::optional<std::string> read_small_text_file(const std::filesystem::path& path, std::uintmax_t max_bytes);

}  // namespace skv::install_text
