/*
 * Pairs equal lines of two texts in order, the way a diff does, and derives from the pairs which
 * new lines were added. Lines shared at the start and the end are paired directly; only the middle
 * between them goes through a longest common subsequence table, and only if that table fits
 * cell_budget. The pairs come out ascending on both sides: prefix, middle, suffix.
 */
#include "skv/app/common/line_match.h"

#include <algorithm>
#include <cstdint>

namespace skv {

MatchedLines match_lines(const std::vector<std::string_view>& old_lines,
                         const std::vector<std::string_view>& new_lines, std::size_t cell_budget) {
    const std::size_t n_old = old_lines.size();
    const std::size_t n_new = new_lines.size();
    std::size_t prefix = 0;
    while (prefix < n_old && prefix < n_new && old_lines[prefix] == new_lines[prefix]) ++prefix;
    std::size_t suffix = 0;
    // The bounds keep the suffix out of the prefix: old "a" against new "a", "a" gives prefix 1
    // and suffix 0, so the one old line isn't paired twice.
    while (suffix < n_old - prefix && suffix < n_new - prefix &&
           old_lines[n_old - 1 - suffix] == new_lines[n_new - 1 - suffix])
        ++suffix;
    const std::size_t n = n_old - prefix - suffix;
    const std::size_t m = n_new - prefix - suffix;

    MatchedLines matched;
    for (std::size_t i = 0; i < prefix; ++i) matched.pairs.emplace_back(i, i);
    // Checked by division so that two huge inputs cannot overflow the product.
    matched.middle_compared = cell_budget / (m + 1) >= n + 1;
    if (n > 0 && m > 0 && matched.middle_compared) {
        // cell(i, j) is the most pairs possible from middle lines i and j onward. The extra row
        // and column of zeros stand for the ends, which is why the table is filled backwards.
        std::vector<std::uint32_t> table((n + 1) * (m + 1), 0);
        auto cell = [&](std::size_t i, std::size_t j) -> std::uint32_t& { return table[i * (m + 1) + j]; };
        for (std::size_t i = n; i-- > 0;)
            for (std::size_t j = m; j-- > 0;)
                cell(i, j) = old_lines[prefix + i] == new_lines[prefix + j] ? cell(i + 1, j + 1) + 1
                                                                             : std::max(cell(i + 1, j), cell(i, j + 1));
        for (std::size_t i = 0, j = 0; i < n && j < m;) {
            if (old_lines[prefix + i] == new_lines[prefix + j]) {
                matched.pairs.emplace_back(prefix + i, prefix + j);
                ++i;
                ++j;
            } else if (cell(i + 1, j) >= cell(i, j + 1)) {
                // On a tie the old line is skipped first.
                ++i;
            } else {
                ++j;
            }
        }
    }
    for (std::size_t k = suffix; k-- > 0;) matched.pairs.emplace_back(n_old - 1 - k, n_new - 1 - k);
    return matched;
}

std::vector<bool> added_lines(const std::vector<std::string_view>& old_lines,
                              const std::vector<std::string_view>& new_lines, std::size_t cell_budget) {
    // Removed old lines leave no mark, so only the new side matters.
    std::vector<bool> added(new_lines.size(), true);
    // A middle over the budget has no pairs, so its new lines all count as added.
    for (const auto& pair : match_lines(old_lines, new_lines, cell_budget).pairs) added[pair.second] = false;
    return added;
}

}  // namespace skv
