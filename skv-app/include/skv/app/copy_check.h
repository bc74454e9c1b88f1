#pragma once
// Warns when lines an agent added look copied from Blizzard's UI code: an
// index of four-line windows of Blizzard's interface files (hashes only),
// and the look-up of an edit's added lines in it, ignoring white space.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace skv {

struct CopyIndex {
    std::vector<std::string> files;
    std::unordered_map<std::uint64_t, std::uint32_t> windows;
};

// (file display name, added lines attributed to it), largest first.
using CopiedFrom = std::vector<std::pair<std::string, std::uint64_t>>;

// SipHash-1-3 with both keys zero.
std::uint64_t siphash13(std::string_view bytes);
// The line's text without white space, when at least 12 characters remain.
std::vector<std::string> kept_lines(const std::vector<std::string_view>& lines);
std::uint64_t window_hash(const std::string* four_lines);
// Builds the index from the game-data cache's texts (key, text), in order.
CopyIndex index_interface_lines(const std::vector<std::pair<std::string, std::string>>& entries);
// The runs of lines the new text adds to the old one.
std::vector<std::vector<std::string>> added_line_runs(std::string_view old_text, std::string_view new_text);
CopiedFrom find_copied_lines(const CopyIndex& index, const std::vector<std::vector<std::string>>& runs);
// "{total} added lines look copied from Blizzard's UI code ({files}). ...", or empty.
std::string copied_lines_warning(const CopiedFrom& copied);

}  // namespace skv
