// When the window draws: a frame for input at once, a tick's news at once
// or at the live views' next refresh, and never two frames closer than one
// refresh of the display. The clock is the test's own: nothing here waits.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "frame_loop/frame_pacing.h"

namespace skv {
namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();
// 50 Hz, so that the times read as round numbers.
constexpr double kRefresh = 0.02;

// One wake of the window's loop: input, or a tick with its outcome.
struct Wake {
    double at;
    bool input = false;
    TickOutcome tick = TickOutcome::Unseen;
};

Wake input_at(double at) { return {at, true}; }
Wake tick_at(double at, TickOutcome outcome) { return {at, false, outcome}; }

// Runs the wakes as the window's loop does: a tick is drawn only when the
// pacing says so, and a frame is drawn once the pacing's wait is over; the
// loop's clock never goes back. Gives the times the frames were drawn at.
std::vector<double> drawn_frames(const std::vector<Wake>& wakes) {
    FramePacing pacing(kRefresh);
    std::vector<double> drawn;
    double clock = 0;
    for (const Wake& wake : wakes) {
        clock = std::max(clock, wake.at);
        if (!wake.input && !pacing.draws_tick(wake.tick, clock)) continue;
        clock += pacing.wait_before_drawing(clock);
        pacing.frame_drawn(clock);
        drawn.push_back(clock);
    }
    return drawn;
}

// Ticks every `step` seconds from `from` to `to`, all with one outcome.
std::vector<Wake> ticks(double from, double to, double step, TickOutcome outcome) {
    std::vector<Wake> wakes;
    for (int i = 0; from + i * step <= to + 1e-9; ++i) wakes.push_back(tick_at(from + i * step, outcome));
    return wakes;
}

std::vector<Wake> joined(std::vector<Wake> a, const std::vector<Wake>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(FramePacing, DrawsInputAtOnceTickNewsAtItsRateAndNothingFasterThanTheDisplay) {
    using enum TickOutcome;
    struct Case {
        const char* name;
        std::vector<Wake> wakes;
        std::vector<double> drawn;
    };
    const Case cases[] = {
        {"a log line at every tick waits for the live views' refresh",
         ticks(0, 0.5, 0.0625, Logged),
         {0, 0.25, 0.5}},
        {"a tick that changes the game screen draws at the tick's rate",
         ticks(0, 0.1875, 0.0625, Seen),
         {0, 0.0625, 0.125, 0.1875}},
        {"a tick the world can't judge draws", ticks(0, 0.125, 0.0625, NotTicked), {0, 0.0625, 0.125}},
        {"ticks that change nothing draw once a steady-readings period",
         ticks(0, 2.0, 0.25, Unseen),
         {0, 1.0, 2.0}},
        {"a log line held back shows at a later tick that changed nothing",
         {tick_at(0, Seen), tick_at(0.1, Logged), tick_at(0.2, Unseen), tick_at(0.3, Unseen), tick_at(0.4, Unseen)},
         {0, 0.3}},
        {"input draws however recent the last frame, and takes the held log line with it",
         {tick_at(0, Logged), tick_at(0.05, Logged), input_at(0.06), tick_at(0.1, Logged), tick_at(0.2, Unseen),
          tick_at(0.32, Logged)},
         {0, 0.06, 0.32}},
        {"input that comes faster than the display is drawn at the display's rate",
         {input_at(0), input_at(0.001), input_at(0.002), input_at(0.1)},
         {0, 0.02, 0.04, 0.1}},
        {"ticks that come faster than the display are drawn at its rate",
         ticks(0, 0.03, 0.005, Seen),
         {0, 0.02, 0.04, 0.06, 0.08, 0.1, 0.12}},
        {"a log line in the frame after input waits again",
         joined({input_at(0)}, ticks(0.0625, 0.3125, 0.0625, Logged)),
         {0, 0.25}},
    };
    for (const Case& c : cases) {
        const std::vector<double> drawn = drawn_frames(c.wakes);
        ASSERT_EQ(drawn.size(), c.drawn.size()) << c.name;
        for (std::size_t i = 0; i < drawn.size(); ++i) EXPECT_NEAR(drawn[i], c.drawn[i], 1e-9) << c.name << " #" << i;
    }
}

// A held log line must show even when no tick comes after it (the world's
// next timer is far off): the window asks for a frame at its refresh.
TEST(FramePacing, HeldNewsIsDueOneLiveRefreshAfterTheLastFrame) {
    FramePacing pacing(kRefresh);
    EXPECT_EQ(pacing.held_news_due(), std::nullopt);
    pacing.frame_drawn(10.0);
    EXPECT_FALSE(pacing.draws_tick(TickOutcome::Unseen, 10.1));
    EXPECT_EQ(pacing.held_news_due(), std::nullopt) << "a tick that changed nothing holds nothing";
    EXPECT_FALSE(pacing.draws_tick(TickOutcome::Logged, 10.1));
    ASSERT_TRUE(pacing.held_news_due());
    EXPECT_DOUBLE_EQ(*pacing.held_news_due(), 10.0 + kLiveViewRefreshSeconds);
    pacing.frame_drawn(10.15);
    EXPECT_EQ(pacing.held_news_due(), std::nullopt) << "a frame shows what was held";
}

TEST(FramePacing, WaitsAtMostOneRefreshBeforeAFrame) {
    FramePacing pacing(kRefresh);
    EXPECT_EQ(pacing.wait_before_drawing(5.0), 0.0) << "before the first frame";
    pacing.frame_drawn(5.0);
    struct Case {
        double now;
        double wait;
    };
    const Case cases[] = {{5.0, kRefresh}, {5.005, 0.015}, {5.02, 0}, {7.0, 0}, {4.0, kRefresh}};
    for (const Case& c : cases) EXPECT_NEAR(pacing.wait_before_drawing(c.now), c.wait, 1e-9) << c.now;
}

TEST(FramePacing, RefreshIntervalComesFromTheDisplaysRateOrSixtyHertz) {
    struct Case {
        int hz;
        double interval;
    };
    const Case cases[] = {{60, 1.0 / 60}, {144, 1.0 / 144}, {30, 1.0 / 30}, {0, 1.0 / 60},
                          {-1, 1.0 / 60}, {1, 1.0 / 60},    {100000, 1.0 / 60}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(display_refresh_interval(c.hz), c.interval) << c.hz;
    EXPECT_DOUBLE_EQ(FramePacing(0).refresh_interval(), 1.0 / 60);
    EXPECT_DOUBLE_EQ(FramePacing(std::numeric_limits<double>::quiet_NaN()).refresh_interval(), 1.0 / 60);
}

// A frame owed only so that a new picture settles leaves the world's clock
// alone: were it to tick the world, a world that changes at every tick
// would make every such frame new, and owe the next one at once.
TEST(FramePacing, OnlyAnOwedFrameLeavesTheWorldStill) {
    struct Case {
        const char* name;
        FrameWake wake;
        FrameKind kind;
    };
    const Case cases[] = {
        {"owed, nothing due", {true, false, false, kNever, 2.0, 1.0}, FrameKind::Settling},
        {"owed, no tick asked for", {true, false, false, kNever, kNever, 1.0}, FrameKind::Settling},
        {"owed and the tick due", {true, false, false, kNever, 1.0, 1.0}, FrameKind::Whole},
        {"owed and input", {true, true, false, kNever, 2.0, 1.0}, FrameKind::Whole},
        {"owed and a hand-over", {true, false, true, kNever, 2.0, 1.0}, FrameKind::Whole},
        {"owed and a repaint due", {true, false, false, 0.5, 2.0, 1.0}, FrameKind::Whole},
        {"the tick alone", {false, false, false, kNever, 0.9, 1.0}, FrameKind::TickOnly},
        {"the tick and a repaint", {false, false, false, 1.0, 0.9, 1.0}, FrameKind::Whole},
        {"the tick and input", {false, true, false, kNever, 0.9, 1.0}, FrameKind::Whole},
        {"input alone", {false, true, false, kNever, kNever, 1.0}, FrameKind::Whole},
        {"a repaint alone", {false, false, false, 1.0, kNever, 1.0}, FrameKind::Whole},
    };
    for (const Case& c : cases) EXPECT_EQ(frame_kind(c.wake), c.kind) << c.name;
}

}  // namespace
}  // namespace skv
