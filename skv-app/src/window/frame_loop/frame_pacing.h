#pragma once
// When the window draws. A frame is drawn only when something it shows
// changed, and even then never sooner than one refresh of the display after
// the last: a swap interval of one holds the window to the display's rate
// only where the driver honours it, and a virtual display, a remote
// desktop or a virtual machine's driver doesn't. The dock's live views
// change at every tick of a busy world, faster than anyone reads them: a
// tick whose only news is a new row of the log or an addon message waits
// for the next of a few refreshes a second, and what changes without a new
// row (the profiler's figures, a repeated error's count) follows once a
// second with the status bar's readings.

#include <optional>

#include "frame_loop/frame_loop.h"

namespace skv {

// The rate the window's live views keep when nothing else draws the window.
inline constexpr double kLiveViewRefreshSeconds = 0.25;

// One refresh of a display that reports `refresh_rate_hz` (the monitor's
// video mode; 0 where the system doesn't say). A rate no display has
// stands for one of 60 Hz.
double display_refresh_interval(int refresh_rate_hz);

// What ended the window's wait for its next frame.
struct FrameWake {
    // A frame was owed: the one after a new picture, or those after input.
    bool owed = false;
    bool input = false;
    // Another thread handed something over.
    bool handed_over = false;
    // The times (the shell's clock) of the earliest repaint and tick asked
    // for, infinite when none was, and the time at the end of the wait.
    double repaint_at = 0;
    double tick_at = 0;
    double now = 0;
};

enum class FrameKind {
    // Only the world's tick is due: it runs, and the pacing says whether
    // the window draws after it (FramePacing::draws_tick).
    TickOnly,
    // Only an owed frame: drawn without ticking the world, whose clock
    // keeps the tick asked for.
    Settling,
    // Input, a hand-over or a repaint asked for: a whole frame, the world's
    // tick included.
    Whole,
};

FrameKind frame_kind(const FrameWake& wake);

class FramePacing {
public:
    explicit FramePacing(double refresh_interval);

    double refresh_interval() const { return refresh_interval_; }

    // Seconds from `now` until a frame may be drawn: one refresh after the
    // last frame drawn began, at most one refresh however the clock moved.
    double wait_before_drawing(double now) const;

    // A frame is drawn from `now` on: it shows every piece of news held
    // back until then.
    void frame_drawn(double now);

    // Whether the window draws after a tick that ran at `now` with
    // `outcome` and nothing else asked for a frame. News that waits is held
    // until held_news_due; a tick that changed nothing is drawn once a
    // steady-readings period after the last frame, so that the status bar's
    // readings and the profiler's figures follow.
    bool draws_tick(TickOutcome outcome, double now);

    // When the news held back by draws_tick is to be drawn; none while
    // nothing is held.
    std::optional<double> held_news_due() const;

private:
    double refresh_interval_;
    std::optional<double> drawn_at_;
    bool news_held_ = false;
};

}  // namespace skv
