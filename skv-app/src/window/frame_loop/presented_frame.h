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

// Each picture is presented twice before its repeats are skipped: the
// frame after a change is drawn whatever it shows, so that a layout still
// settling (a window sizing itself, a zoom taking effect) gets the frames
// it needs until two in a row agree, and both of the display's buffers
// hold the last picture.
class PresentedFrame {
public:
    // Whether `data` with the picture count must be drawn and presented;
    // remembers it as the frame on the screen when it must.
    bool must_present(const ImDrawData& data, std::uint64_t picture_changes);

    // The screen's pixels are gone (the window was exposed, resized,
    // minimized, or the frame was read back): the next frame is drawn
    // whatever it holds.
    void forget() { presentations_ = 0; }

    // False after a new picture was presented once: the next frame must
    // come without waiting for input, to show whether it stands.
    bool settled() const { return presentations_ >= 2; }

private:
    std::vector<std::uint8_t> presented_;
    std::vector<std::uint8_t> scratch_;
    // How often the remembered picture was presented in a row, up to two.
    int presentations_ = 0;
};

}  // namespace skv
