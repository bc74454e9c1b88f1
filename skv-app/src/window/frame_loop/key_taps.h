#pragma once
// Keys tapped faster than a frame. The toolkit sees only which keys are
// down when a frame starts, so a press and its release that both arrive
// between two frames (a quick tap while a frame is busy, or a key sent by a
// tool) would never be seen. A release of a key pressed since the last
// frame started is held back until the next frame has seen the press, and
// so is every other release while such a press is unseen.

#include <functional>
#include <vector>

namespace skv {

// One key event as the window system reports it.
struct KeyEvent {
    int key = 0;
    int scancode = 0;
    int action = 0;  // GLFW_PRESS, GLFW_RELEASE or GLFW_REPEAT
    int mods = 0;
};

class KeyTapKeeper {
public:
    using Forward = std::function<void(const KeyEvent&)>;

    // Passes the event on, or holds back a release of a key pressed since
    // the last frame started.
    void on_key(const KeyEvent& event, const Forward& forward);

    // At a frame's start, before the window's events are read: the releases
    // held back go on in their order. True when there were any.
    bool start_frame(const Forward& forward);

private:
    std::vector<int> pressed_;
    std::vector<KeyEvent> held_;
};

}  // namespace skv
