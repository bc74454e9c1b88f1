/*
 * Checks which frames a pointer event passes through, from the topmost down to the first that does
 * not pass it on. PointerStack files frames in a store and remembers their order, and its chain
 * runs walk_frame_chain with a hit test over that order.
 */
#include "canvas/frame_chains.h"

#include <gtest/gtest.h>

namespace skv {
namespace {

// Frames under the pointer, topmost first.
struct PointerStack {
    FrameLayoutDag store;
    std::vector<std::string> under;

    void add(std::string name, bool mouse, bool motion, bool clicks) {
        FrameRecord record = new_frame_record(name, FrameType::Frame, std::nullopt);
        record.mouse_enabled = mouse;
        record.propagate_mouse_motion = motion;
        record.propagate_mouse_clicks = clicks;
        store.upsert(std::move(record));
        under.push_back(std::move(name));
    }

    std::vector<std::string> chain(ChainPropagation propagation) const {
        // The hit test keeps no position and scans from the topmost name each time, so the walk
        // gets further down only through a filter that turns down frames already taken.
        FrameHitTest hit = [this](const FrameFilter& filter) -> const FrameRecord* {
            for (const std::string& name : under) {
                if (filter(*store.find(name))) return store.find(name);
            }
            return nullptr;
        };
        return walk_frame_chain(store, hit, propagation);
    }
};

using Names = std::vector<std::string>;

TEST(WalkFrameChain, GoesDownWhileFramesPropagateAndEndsWithTheOneThatStops) {
    PointerStack stack;
    stack.add("Deaf", false, true, true);
    stack.add("A", true, true, false);
    stack.add("a", true, false, true);
    stack.add("B", true, true, true);
    // Motion passes A and stops at a; clicks already stop at A. Deaf has the mouse disabled, so it
    // is in neither chain although it lies on top.
    EXPECT_EQ(stack.chain(ChainPropagation::Motion), (Names{"A", "a"}));
    EXPECT_EQ(stack.chain(ChainPropagation::Clicks), (Names{"A"}));

    PointerStack none;
    none.add("Deaf", false, true, true);
    EXPECT_EQ(none.chain(ChainPropagation::Motion), Names{});

    PointerStack all;
    all.add("A", true, true, true);
    all.add("B", true, true, true);
    EXPECT_EQ(all.chain(ChainPropagation::Clicks), (Names{"A", "B"}));

    FrameRecord wheel = new_frame_record("W", FrameType::Frame, std::nullopt);
    wheel.mouse_wheel_enabled = true;
    EXPECT_TRUE(wheel_filter(wheel));
    EXPECT_FALSE(click_filter(wheel));
}

}  // namespace
}  // namespace skv
