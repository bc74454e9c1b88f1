#pragma once
// The last frame sent to the screen, kept so that a frame drawing exactly
// the same is not drawn again. A world whose handlers run every tick asks
// for a frame at the display's rate while what it shows rarely changes, and
// drawing the whole window (in software, where there is no graphics card)
// costs far more than comparing what it would draw.

#include <cstdint>
#include <vector>

struct ImDrawData;

namespace skv {

// Counts every change to what the draw lists point at but don't hold: a
// texture's pixels uploaded, replaced or released, or a kept picture
// redrawn. Two frames with equal lists show the same pixels only while
// this count stands still.
class PictureChanges {
public:
    void note() { ++count_; }
    std::uint64_t count() const { return count_; }

private:
    std::uint64_t count_ = 0;
};

class PresentedFrame {
public:
    // True when `data` and the picture count are those of the frame last
    // presented; otherwise remembers them as the frame about to be.
    bool same_as_presented(const ImDrawData& data, std::uint64_t picture_changes);

    // The screen's pixels are gone (the window was exposed, resized,
    // minimized, or the frame was read back): the next frame is drawn
    // whatever it holds.
    void forget() { valid_ = false; }

private:
    std::vector<std::uint8_t> presented_;
    std::vector<std::uint8_t> scratch_;
    bool valid_ = false;
};

}  // namespace skv
