/*
 * Sorts profiler rows by a chosen column, with an order that holds for every double, NaN included.
 * sort_profiler_rows pairs each row with its lowered name, compares the column first and falls
 * back to the name on a tie.
 */
#include "skv/app/devlog/profiler_order.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <string>

#include "skv/core/unicode_text.h"

namespace skv {

// A row with no calls averages 0 rather than the NaN of 0/0; 12 ms over 4 calls gives 3.
double average_call_ms(const CpuProfileRow& row) {
    return row.calls == 0 ? 0.0 : row.total_ms / static_cast<double>(row.calls);
}

namespace {

// Negative zero below positive zero and every NaN above infinity, whatever
// its sign bit: 0/0 on x86 gives a NaN with the sign set, which IEEE's
// total order would put below every number.
std::weak_ordering timing_order(double a, double b) {
    const bool a_nan = std::isnan(a);
    const bool b_nan = std::isnan(b);
    // NaNs count as equal to each other; a plain < would break the strict weak ordering that
    // std::stable_sort requires.
    if (a_nan || b_nan) {
        if (a_nan == b_nan) return std::weak_ordering::equivalent;
        return a_nan ? std::weak_ordering::greater : std::weak_ordering::less;
    }
    if (a == b) {
        const bool a_negative = std::signbit(a);
        if (a_negative == std::signbit(b)) return std::weak_ordering::equivalent;
        return a_negative ? std::weak_ordering::less : std::weak_ordering::greater;
    }
    return a < b ? std::weak_ordering::less : std::weak_ordering::greater;
}

}  // namespace

// Each name is lower-cased once, not at every comparison.
std::vector<CpuProfileRow> sort_profiler_rows(std::vector<CpuProfileRow> rows, ProfilerColumn column, bool descending) {
    struct KeyedRow {
        std::string lowered;
        CpuProfileRow row;
    };
    std::vector<KeyedRow> keyed;
    keyed.reserve(rows.size());
    // The lowered name is made before the row is moved, as a braced list is evaluated left to
    // right.
    for (CpuProfileRow& row : rows) keyed.push_back({unicode::to_lower_full(row.name), std::move(row)});
    auto column_order = [column](const KeyedRow& a, const KeyedRow& b) -> std::weak_ordering {
        switch (column) {
            case ProfilerColumn::Handler:
                if (a.lowered != b.lowered) return a.lowered <=> b.lowered;
                // Names that differ only in case, such as Foo and foo, still get a fixed order.
                return a.row.name <=> b.row.name;
            case ProfilerColumn::Calls: return a.row.calls <=> b.row.calls;
            case ProfilerColumn::Total:
            case ProfilerColumn::Share: return timing_order(a.row.total_ms, b.row.total_ms);
            case ProfilerColumn::Avg: return timing_order(average_call_ms(a.row), average_call_ms(b.row));
            case ProfilerColumn::Peak: return timing_order(a.row.peak_ms, b.row.peak_ms);
            case ProfilerColumn::MemDelta: return timing_order(a.row.mem_delta_kb, b.row.mem_delta_kb);
        }
        return std::weak_ordering::equivalent;
    };
    std::stable_sort(keyed.begin(), keyed.end(), [&](const KeyedRow& a, const KeyedRow& b) {
        const std::weak_ordering order = column_order(a, b);
        // Only the column follows the direction; ties stay in ascending name order. Rows b, A and
        // c with 5, 5 and 7 calls come out descending as c, A, b.
        if (order != 0) return descending ? order > 0 : order < 0;
        if (a.lowered != b.lowered) return a.lowered < b.lowered;
        return a.row.name < b.row.name;
    });
    rows.clear();
    for (KeyedRow& entry : keyed) rows.push_back(std::move(entry.row));
    return rows;
}

}  // namespace skv
