/*
 * Orders frames so that each one comes after the frames it anchors to, using a depth-first walk on
 * an explicit stack instead of recursion. Starting frames are taken in name order, and a frame is
 * appended only once its last target is done. An unknown target name or a cycle ends the walk with
 * an error and no partial order.
 */
#include "skv/frame_engine/anchor_order.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <string>

namespace skv {

Result<std::vector<std::uint32_t>, AnchorError> order_by_anchors(const AnchorGraph& graph) {
    const std::vector<std::string_view>& names = graph.names;
    std::vector<std::uint32_t> by_name(names.size());
    std::iota(by_name.begin(), by_name.end(), 0u);
    std::sort(by_name.begin(), by_name.end(), [&](std::uint32_t a, std::uint32_t b) { return names[a] < names[b]; });
    // The frame of a name, looked up in the sorted list: no table of its own.
    const auto find = [&](std::string_view name) -> std::optional<std::uint32_t> {
        const auto at = std::lower_bound(by_name.begin(), by_name.end(), name,
                                         [&](std::uint32_t index, std::string_view sought) { return names[index] < sought; });
        if (at == by_name.end() || names[*at] != name) return std::nullopt;
        return *at;
    };

    // kVisiting means the frame is on the stack now, so meeting it again as a target proves a
    // cycle.
    enum Mark : std::uint8_t { kUnseen, kVisiting, kDone };
    std::vector<Mark> marks(names.size(), kUnseen);
    std::vector<std::uint32_t> order;
    order.reserve(names.size());
    // target is a position in graph.targets, not a count, and lets a frame resume at its next
    // anchor after an earlier one is finished.
    struct Visit {
        std::uint32_t index;
        std::uint32_t target;
    };
    std::vector<Visit> stack;
    for (const std::uint32_t start : by_name) {
        if (marks[start] == kDone) continue;
        marks[start] = kVisiting;
        // With first_target {0, 2, 3}, frame 0 owns targets 0 and 1 and frame 1 owns target 2, so
        // the array needs one entry more than names.
        stack.push_back({start, graph.first_target[start]});
        while (!stack.empty()) {
            // Taken afresh on each pass, because push_back below may move the stack's storage and
            // leave this reference dangling.
            Visit& top = stack.back();
            // UIParent is the screen whatever its record says, as the layout
            // takes it: Blizzard's own UIParent:SetPoint("TOPLEFT", 0, y)
            // names no frame, and would otherwise anchor it to itself.
            const std::uint32_t end = names[top.index] == "UIParent" ? top.target : graph.first_target[top.index + 1];
            if (top.target < end) {
                const std::string_view relative = graph.targets[top.target++];
                const std::optional<std::uint32_t> target = find(relative);
                if (!target) return unexpected(AnchorError::missing_target(std::string(relative)));
                if (marks[*target] == kVisiting) return unexpected(AnchorError::cycle(std::string(names[*target])));
                if (marks[*target] == kDone) continue;
                marks[*target] = kVisiting;
                stack.push_back({*target, graph.first_target[*target]});
                continue;
            }
            marks[top.index] = kDone;
            order.push_back(top.index);
            stack.pop_back();
        }
    }
    return order;
}

}  // namespace skv
