#pragma once
// Progress and cancellation of one tool call. The server hands each message
// a ToolProgress; the long tools (reload, run_tests) report through it
// between load steps and before each test, and learn from it whether the
// client has cancelled the call.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "skv/addon_loader/load_stage_label.h"
#include "skv/app/agent_tools/tool_host.h"
#include "skv/core/json_value.h"

namespace skv {

struct ProgressState {
    std::chrono::steady_clock::time_point last_sent{};
    double last_progress = 0.0;
    // Absent until the first notification of the call.
    std::optional<std::string> last_label;
    // The value at /params/_meta/progressToken; absent when the client asked
    // for no progress (a null token is still a token).
    std::optional<JsonValue> token;
    // The total of the last load report, from which test progress goes on.
    double load_total = 0.0;
};

// The notification for this progress, or nothing when the call has no token
// or the throttle holds it back: a notification needs a strictly higher
// progress, and either 200 ms since the last one or a new label.
std::optional<JsonValue> send_mcp_progress(ProgressState& state, double progress, std::optional<double> total,
                                           std::string_view label, std::string_view message,
                                           std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

// The notification for the running load (or the mount), or nothing.
std::optional<JsonValue> report_load_progress(ProgressState& state, std::optional<std::string_view> mount_status,
                                              const LoadProgress* load);

class ToolProgress final : public TestRunProgress {
public:
    using Writer = std::function<void(const JsonValue&)>;
    using Poller = std::function<bool()>;

    // A progress that sends nothing and is never cancelled (the window's calls).
    ToolProgress() = default;
    ToolProgress(std::optional<JsonValue> token, Writer write_notification, Poller drain_input)
        : write_notification_(std::move(write_notification)), drain_input_(std::move(drain_input)) {
        state_.token = std::move(token);
    }

    bool report_load_step(std::optional<std::string_view> mount_status, const LoadProgress* load) override;
    bool report_test_start(std::uint64_t k, std::uint64_t count, std::string_view name) override;

    // Polls for a cancellation unless one was seen; true once cancelled.
    bool poll_cancelled();
    bool cancelled() const { return cancelled_; }
    // (tests started, test count) as the test run last reported them.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> test_progress() const { return test_progress_; }
    ProgressState& state() { return state_; }

private:
    void send(const std::optional<JsonValue>& notification);

    ProgressState state_;
    Writer write_notification_;
    Poller drain_input_;
    bool cancelled_ = false;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> test_progress_;
};

}  // namespace skv
