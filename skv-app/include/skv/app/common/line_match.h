#pragma once

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace skv {

// The lines two versions of a text keep, as (old index, new index) pairs in
// ascending order: the common first and last lines, and between them a
// longest common subsequence of the rest.
struct MatchedLines {
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    // False when the middle was too large to compare within the budget; its
    // lines are then all left unmatched.
    bool middle_compared = true;
};

// Compares line by line. The middle's comparison table has one cell per pair
// of its old and new lines; a middle of more than `cell_budget` cells is not
// compared, so neither memory nor time grows past the budget.
MatchedLines match_lines(const std::vector<std::string_view>& old_lines,
                         const std::vector<std::string_view>& new_lines, std::size_t cell_budget);

// Per line of the new text, whether it is added to the old one (not matched
// by `match_lines`); all of an uncompared middle counts as added.
std::vector<bool> added_lines(const std::vector<std::string_view>& old_lines,
                              const std::vector<std::string_view>& new_lines, std::size_t cell_budget);

}  // namespace skv
