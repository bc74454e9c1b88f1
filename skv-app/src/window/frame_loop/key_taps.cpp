#include "frame_loop/key_taps.h"

#include <algorithm>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace skv {

void KeyTapKeeper::on_key(const KeyEvent& event, const Forward& forward) {
    if (event.action == GLFW_PRESS) {
        // Down again: a release held back from before would leave it up.
        std::erase_if(held_, [&](const KeyEvent& held) { return held.key == event.key; });
        if (std::find(pressed_.begin(), pressed_.end(), event.key) == pressed_.end()) pressed_.push_back(event.key);
    } else if (event.action == GLFW_RELEASE && !pressed_.empty()) {
        // Every release waits while a key pressed since the frame started is
        // unseen, in its order: a chord is seen whole even when its modifier
        // went down a frame earlier or was let go before the key (as a tool
        // sending Ctrl+S does).
        held_.push_back(event);
        return;
    }
    forward(event);
}

bool KeyTapKeeper::start_frame(const Forward& forward) {
    pressed_.clear();
    if (held_.empty()) return false;
    const std::vector<KeyEvent> releases = std::move(held_);
    held_.clear();
    for (const KeyEvent& release : releases) forward(release);
    return true;
}

}  // namespace skv
