#include "skv/app/devlog/profiler_order.h"

#include <algorithm>
#include <compare>
#include <string>

#include "skv/core/unicode_text.h"

namespace skv {

double average_call_ms(const CpuProfileRow& row) {
    return row.calls == 0 ? 0.0 : row.total_ms / static_cast<double>(row.calls);
}

// Each name is lower-cased once, not at every comparison.
std::vector<CpuProfileRow> sort_profiler_rows(std::vector<CpuProfileRow> rows, ProfilerColumn column, bool descending) {
    struct KeyedRow {
        std::string lowered;
        CpuProfileRow row;
    };
    std::vector<KeyedRow> keyed;
    keyed.reserve(rows.size());
    for (CpuProfileRow& row : rows) keyed.push_back({unicode::to_lower_full(row.name), std::move(row)});
    auto column_order = [column](const KeyedRow& a, const KeyedRow& b) -> std::weak_ordering {
        switch (column) {
            case ProfilerColumn::Handler: return a.lowered <=> b.lowered;
            case ProfilerColumn::Calls: return a.row.calls <=> b.row.calls;
            case ProfilerColumn::Total:
            case ProfilerColumn::Share: return std::strong_order(a.row.total_ms, b.row.total_ms);
            case ProfilerColumn::Avg: return std::strong_order(average_call_ms(a.row), average_call_ms(b.row));
            case ProfilerColumn::Peak: return std::strong_order(a.row.peak_ms, b.row.peak_ms);
            case ProfilerColumn::MemDelta: return std::strong_order(a.row.mem_delta_kb, b.row.mem_delta_kb);
        }
        return std::weak_ordering::equivalent;
    };
    std::stable_sort(keyed.begin(), keyed.end(), [&](const KeyedRow& a, const KeyedRow& b) {
        const std::weak_ordering order = column_order(a, b);
        if (order != 0) return descending ? order > 0 : order < 0;
        if (a.lowered != b.lowered) return a.lowered < b.lowered;
        return a.row.name < b.row.name;
    });
    rows.clear();
    for (KeyedRow& entry : keyed) rows.push_back(std::move(entry.row));
    return rows;
}

}  // namespace skv
