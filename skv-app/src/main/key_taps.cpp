#include "main/key_taps.h"

#include <algorithm>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace skv {

void KeyTapKeeper::on_key(const KeyEvent& event, const Forward& forward) {
    if (event.action == GLFW_PRESS) {
        // Down again: a release held back from before would leave it up.
        std::erase_if(held_, [&](const KeyEvent& held) { return held.key == event.key; });
        if (std::find(pressed_.begin(), pressed_.end(), event.key) == pressed_.end()) pressed_.push_back(event.key);
    } else if (event.action == GLFW_RELEASE &&
               (!held_.empty() || std::find(pressed_.begin(), pressed_.end(), event.key) != pressed_.end())) {
        // Behind a held release the later ones wait too, in their order: a
        // chord whose modifier went down before the frame started (Ctrl,
        // then S tapped and Ctrl let go) is still seen whole.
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
