// Quick taps reach the toolkit: a press and its release that arrive between
// two frames are seen as down by one frame and up by the next.

#include <gtest/gtest.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <set>
#include <string>
#include <vector>

#include "frame_loop/key_taps.h"

namespace skv {
namespace {

// The events that arrive before each frame, and the keys each frame must
// see down, as the toolkit's backend keeps them.
struct Case {
    const char* name;
    // One inner list per frame; an empty one is a frame before which no key event arrived.
    std::vector<std::vector<KeyEvent>> arrivals;
    // Matches `arrivals` index by index: the full set of keys down in that frame, not just the
    // changes.
    std::vector<std::set<int>> seen_down;
};

KeyEvent press(int key) { return {key, 0, GLFW_PRESS, 0}; }
KeyEvent release(int key) { return {key, 0, GLFW_RELEASE, 0}; }
KeyEvent repeat(int key) { return {key, 0, GLFW_REPEAT, 0}; }

TEST(KeyTaps, EveryTapIsSeenDownByOneFrameAndUpByTheNext) {
    constexpr int a = GLFW_KEY_A, ctrl = GLFW_KEY_LEFT_CONTROL, equal = GLFW_KEY_EQUAL, f12 = GLFW_KEY_F12;
    // A release waits for the next frame if a key went down since the last one. In "modifier let
    // go before the key it modifies" Ctrl was already seen down, yet its release is held, or frame
    // 1 would show A without Ctrl. In "release of a key held over frames" nothing was pressed in
    // that frame, so the release passes at once.
    const Case cases[] = {
        {"tap", {{press(f12), release(f12)}, {}}, {{f12}, {}}},
        {"chord tapped at once", {{press(ctrl), press(equal), release(equal), release(ctrl)}, {}}, {{ctrl, equal}, {}}},
        {"held over frames", {{press(a)}, {repeat(a)}, {release(a)}}, {{a}, {a}, {}}},
        {"pressed again before the frame", {{press(a), release(a), press(a)}, {}, {release(a)}}, {{a}, {a}, {}}},
        {"two taps of one key in a frame", {{press(a), release(a), press(a), release(a)}, {}}, {{a}, {}}},
        {"modifier let go before the key it modifies",
         {{press(ctrl)}, {press(a), release(ctrl)}, {release(a)}, {}},
         {{ctrl}, {ctrl, a}, {}, {}}},
        {"chord whose modifier went down a frame earlier",
         {{press(ctrl)}, {press(a), release(a), release(ctrl)}, {}},
         {{ctrl}, {ctrl, a}, {}}},
        {"release of a key held over frames", {{press(ctrl)}, {release(ctrl)}, {}}, {{ctrl}, {}, {}}},
    };
    for (const Case& c : cases) {
        KeyTapKeeper keeper;
        std::set<int> down;
        // Keeps key state as a backend would: press adds, release removes, and a repeat changes
        // nothing.
        const KeyTapKeeper::Forward forward = [&](const KeyEvent& event) {
            if (event.action == GLFW_PRESS) down.insert(event.key);
            if (event.action == GLFW_RELEASE) down.erase(event.key);
        };
        // Fatal, since the loop indexes both lists by the length of the first.
        ASSERT_EQ(c.arrivals.size(), c.seen_down.size()) << c.name;
        for (std::size_t frame = 0; frame < c.arrivals.size(); ++frame) {
            // Runs before the frame's own events, so releases held from the previous frame go out
            // first. For "tap", F12's release is held in frame 0 and forwarded here in frame 1.
            keeper.start_frame(forward);
            for (const KeyEvent& event : c.arrivals[frame]) keeper.on_key(event, forward);
            EXPECT_EQ(down, c.seen_down[frame]) << c.name << ", frame " << frame;
        }
    }
}

TEST(KeyTaps, AFrameIsOwedOnlyWhileReleasesAreHeld) {
    KeyTapKeeper keeper;
    std::vector<int> actions;
    const KeyTapKeeper::Forward forward = [&](const KeyEvent& event) { actions.push_back(event.action); };
    EXPECT_FALSE(keeper.start_frame(forward));
    keeper.on_key(press(GLFW_KEY_A), forward);
    keeper.on_key(release(GLFW_KEY_A), forward);
    // The press went through at once, while the release is still held back.
    EXPECT_EQ(actions, std::vector<int>{GLFW_PRESS});
    // True marks the call that hands over held releases; the next call finds none and answers
    // false.
    EXPECT_TRUE(keeper.start_frame(forward));
    EXPECT_EQ(actions, (std::vector<int>{GLFW_PRESS, GLFW_RELEASE}));
    EXPECT_FALSE(keeper.start_frame(forward));
}

}  // namespace
}  // namespace skv
