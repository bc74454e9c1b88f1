#pragma once
// Unicode rules of the client's WTF files that the addon files don't need:
// white space as a separator, character-by-character case folding of folder
// names, upper-cased key names and the characters of a variable name.
// Private to the addon loader; the ICU headers stay behind this file.

#include <string>
#include <string_view>
#include <vector>

namespace skv::wtf_text {

// The text without its Unicode White_Space characters, each remaining
// character lower-cased on its own (no context rules). Invalid sequences
// become U+FFFD.
std::string folder_name_key(std::string_view text);

// The pieces between runs of Unicode White_Space; never an empty piece.
std::vector<std::string_view> split_white_space(std::string_view text);

// The full Unicode upper-case mapping; invalid sequences become U+FFFD.
std::string to_upper_full(std::string_view text);

// Not empty, and every character is "_", Alphabetic, or a number of the
// categories Nd, Nl or No.
bool is_variable_name(std::string_view text);

}  // namespace skv::wtf_text
