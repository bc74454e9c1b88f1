#pragma once
// The last frame sent to the screen, kept so that a frame drawing exactly
// the same is not drawn again. A world whose handlers run every tick asks
// for many frames a second while what it shows rarely changes, and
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

// A new picture is presented once, and the frame after it is built at once
// and compared: a layout still settling (a window sizing itself, a zoom
// taking effect) gets the frames it needs until two in a row agree, and the
// one that agrees is not drawn again. Every presentation draws the whole
// window, so what the display's other buffer held never shows.
class PresentedFrame {
public:
    // Whether `data` with the picture count must be drawn and presented;
    // remembers it as the frame on the screen when it must.
    bool must_present(const ImDrawData& data, std::uint64_t picture_changes);

    // The screen's pixels are gone (the window was exposed, resized,
    // minimized, or the frame was read back): the next frame is drawn
    // whatever it holds.
    void forget() { on_screen_ = false; }

    // False after a new picture was presented: the next frame must come
    // without waiting for input, to show whether it stands.
    bool settled() const { return on_screen_ && agreed_; }

private:
    std::vector<std::uint8_t> presented_;
    std::vector<std::uint8_t> scratch_;
    // Whether `presented_` is on the screen, and whether a frame after its
    // presentation drew the same.
    bool on_screen_ = false;
    bool agreed_ = false;
};

}  // namespace skv
