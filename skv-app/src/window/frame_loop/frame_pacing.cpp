#include "frame_loop/frame_pacing.h"

#include <algorithm>
#include <cmath>

#include "dock/status_bar_rules.h"

namespace skv {

namespace {

// Displays refresh between about 24 Hz (some televisions) and a few
// hundred; a system that reports less than this has no rate to tell.
constexpr int kSlowestDisplayHz = 20;
constexpr int kFastestDisplayHz = 1000;
constexpr int kAssumedDisplayHz = 60;

}  // namespace

double display_refresh_interval(int refresh_rate_hz) {
    const bool plausible = refresh_rate_hz >= kSlowestDisplayHz && refresh_rate_hz <= kFastestDisplayHz;
    return 1.0 / (plausible ? refresh_rate_hz : kAssumedDisplayHz);
}

FrameKind frame_kind(const FrameWake& wake) {
    if (wake.input || wake.handed_over || wake.repaint_at <= wake.now) return FrameKind::Whole;
    const bool tick_due = wake.tick_at <= wake.now;
    if (wake.owed) return tick_due ? FrameKind::Whole : FrameKind::Settling;
    return tick_due ? FrameKind::TickOnly : FrameKind::Whole;
}

FramePacing::FramePacing(double refresh_interval)
    : refresh_interval_(std::isfinite(refresh_interval) && refresh_interval > 0
                            ? refresh_interval
                            : display_refresh_interval(0)) {}

double FramePacing::wait_before_drawing(double now) const {
    if (!drawn_at_) return 0;
    // A clock that went back waits one refresh rather than the whole step.
    return std::clamp(*drawn_at_ + refresh_interval_ - now, 0.0, refresh_interval_);
}

void FramePacing::frame_drawn(double now) {
    drawn_at_ = now;
    news_held_ = false;
}

bool FramePacing::draws_tick(TickOutcome outcome, double now) {
    if (!drawn_at_ || now < *drawn_at_) return true;
    const double since = now - *drawn_at_;
    switch (outcome) {
        case TickOutcome::Seen:
        case TickOutcome::NotTicked: return true;
        case TickOutcome::Logged:
            if (since >= kLiveViewRefreshSeconds) return true;
            news_held_ = true;
            return false;
        case TickOutcome::Unseen: break;
    }
    if (news_held_ && since >= kLiveViewRefreshSeconds) return true;
    return since >= dock::SteadyReadings::kRefreshSeconds;
}

std::optional<double> FramePacing::held_news_due() const {
    if (!news_held_ || !drawn_at_) return std::nullopt;
    return *drawn_at_ + kLiveViewRefreshSeconds;
}

}  // namespace skv
