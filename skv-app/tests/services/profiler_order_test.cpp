/*
 * Feeds small sets of rows to sort_profiler_rows, each with a column and a direction, and compares
 * the order that comes back. Rows are compared by name alone, so the names within a case must
 * differ for a wrong order to show. The table leans on ties, signed zeros and NaN, where a plain
 * less-than leaves the order undecided.
 */
#include "skv/app/devlog/profiler_order.h"

#include <gtest/gtest.h>

#include <limits>

namespace skv {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

std::vector<std::string> names(const std::vector<CpuProfileRow>& rows) {
    std::vector<std::string> out;
    for (const CpuProfileRow& row : rows) out.push_back(row.name);
    return out;
}

TEST(SortProfilerRows, OrdersByTheColumnThenByNameAscending) {
    auto row = [](std::string name, std::uint64_t calls, double total, double peak = 0, double mem = 0) {
        return CpuProfileRow{std::move(name), calls, total, peak, mem};
    };
    struct Case {
        std::vector<CpuProfileRow> rows;
        ProfilerColumn column;
        bool descending;
        std::vector<std::string> order;
    };
    // In the first case a and b tie on 5 calls: the sort is descending, yet the tie still puts a
    // before b. In the Avg case a has a total of 5 over 0 calls and must come before b's average
    // of 1, so a row without calls can't count as infinite.
    const Case cases[] = {
        {{row("b", 5, 1), row("A", 2, 1), row("a", 5, 1)}, ProfilerColumn::Calls, true, {"a", "b", "A"}},
        {{row("a", 0, 5), row("b", 1, 1)}, ProfilerColumn::Avg, false, {"a", "b"}},
        {{row("x", 1, 3), row("y", 1, 1), row("z", 1, 2)}, ProfilerColumn::Total, false, {"y", "z", "x"}},
        {{row("x", 1, 3), row("y", 1, 1), row("z", 1, 2)}, ProfilerColumn::Share, false, {"y", "z", "x"}},
        {{row("a", 1, 0), row("A", 1, 0), row("B", 1, 0)}, ProfilerColumn::Handler, false, {"A", "a", "B"}},
        // The name's own order (lower-cased, then the bytes) is the column's,
        // so descending turns its case ties round too.
        {{row("a", 1, 0), row("A", 1, 0), row("B", 1, 0)}, ProfilerColumn::Handler, true, {"B", "a", "A"}},
        {{row("b", 1, 0), row("A", 1, 0), row("a", 1, 0)}, ProfilerColumn::Handler, true, {"b", "a", "A"}},
        {{row("p", 1, 0, 0.0), row("n", 1, 0, -0.0)}, ProfilerColumn::Peak, false, {"n", "p"}},
        {{row("m", 1, 0, 0, 2), row("k", 1, 0, 0, -1)}, ProfilerColumn::MemDelta, true, {"m", "k"}},
        // A NaN with its sign bit set, as 0/0 gives on x86, still sorts above infinity.
        {{row("n", 1, -std::numeric_limits<double>::quiet_NaN()), row("i", 1, kInfinity), row("z", 1, 0.0),
          row("m", 1, -0.0)},
         ProfilerColumn::Total,
         false,
         {"m", "z", "i", "n"}},
        {{row("i", 1, kInfinity), row("n", 1, std::numeric_limits<double>::quiet_NaN()), row("m", 1, -0.0),
          row("z", 1, 0.0)},
         ProfilerColumn::Total,
         true,
         {"n", "i", "z", "m"}},
    };
    // The last case also tells the zeros apart: descending gives z (0.0) before m (-0.0), which a
    // tie settled by name would turn round.
    for (const Case& c : cases) EXPECT_EQ(names(sort_profiler_rows(c.rows, c.column, c.descending)), c.order);
}

}  // namespace
}  // namespace skv
