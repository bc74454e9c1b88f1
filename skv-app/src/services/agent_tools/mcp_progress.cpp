/*
 * Reports the progress of a reload and of the test run after it as MCP notifications, and learns
 * between steps whether the call was cancelled. Both phases share one ProgressState, so their
 * numbers form a single rising scale: loading sets load_total, and the tests count on from there.
 * The report methods return false once the caller should stop.
 */
#include "skv/app/agent_tools/mcp_progress.h"

#include <algorithm>

#include <fmt/format.h>

namespace skv {

std::optional<JsonValue> send_mcp_progress(ProgressState& state, double progress, std::optional<double> total,
                                           std::string_view label, std::string_view message,
                                           std::chrono::steady_clock::time_point now) {
    if (!state.token) return std::nullopt;
    // The first notification always goes out. Later ones must raise the progress, as MCP requires,
    // and within 200 ms of the last one they go only if the label changed.
    if (state.last_label) {
        if (state.last_progress >= progress) return std::nullopt;
        if (now - state.last_sent < std::chrono::milliseconds(200) && *state.last_label == label) return std::nullopt;
    }
    JsonObject params;
    params.set("message", message);
    params.set("progress", progress);
    params.set("progressToken", *state.token);
    if (total) params.set("total", *total);
    // The state moves on only when a notification is returned, so a dropped one does not restart
    // the 200 ms.
    state.last_sent = now;
    state.last_progress = progress;
    state.last_label = std::string(label);
    JsonObject notification;
    notification.set("jsonrpc", "2.0");
    notification.set("method", "notifications/progress");
    notification.set("params", JsonValue(std::move(params)));
    return JsonValue(std::move(notification));
}

std::optional<JsonValue> report_load_progress(ProgressState& state, std::optional<std::string_view> mount_status,
                                              const LoadProgress* load) {
    // Without a token nothing is sent, so the stage's label is not worked out.
    if (load == nullptr || !state.token) return std::nullopt;
    const auto n = static_cast<double>(load->addon_order.size());
    double progress = 0.0;
    std::optional<double> total;
    // The scale is one unit for each addon plus two for the closing stages. With 4 addons, being
    // halfway through the third gives 2.5 of 6, login events 4 of 6 and frame sync 5 of 6.
    switch (load->stage) {
        case LoadStage::NewRuntime: break;
        case LoadStage::Addons: {
            double within = 0.0;
            if (load->cursor_steps) {
                const auto [step, steps] = *load->cursor_steps;
                // A step count of zero would otherwise divide by zero.
                within = static_cast<double>(step) / static_cast<double>(std::max<std::size_t>(steps, 1));
            }
            progress = std::min(n, static_cast<double>(load->next) + within);
            total = n + 2.0;
            break;
        }
        case LoadStage::LoginEvents:
            progress = n;
            total = n + 2.0;
            break;
        case LoadStage::FrameSync:
            progress = n + 1.0;
            total = n + 2.0;
            break;
    }
    // Stored before the label check and the throttle, so the tests get their starting point even
    // when this step sends nothing.
    if (total) state.load_total = *total;
    const std::optional<LoadingStageLabel> label = loading_stage_label(mount_status, load);
    if (!label) return std::nullopt;
    return send_mcp_progress(state, progress, total, label->title, fmt::format("{}: {}", label->title, label->detail));
}

void ToolProgress::send(const std::optional<JsonValue>& notification) {
    if (notification && write_notification_) write_notification_(*notification);
}

bool ToolProgress::poll_cancelled() {
    // Once set, the flag stays set and the input is no longer drained.
    if (!cancelled_ && drain_input_) cancelled_ = drain_input_();
    return cancelled_;
}

bool ToolProgress::report_load_step(std::optional<std::string_view> mount_status, const LoadProgress* load) {
    send(report_load_progress(state_, mount_status, load));
    return !poll_cancelled();
}

bool ToolProgress::report_test_start(std::uint64_t k, std::uint64_t count, std::string_view name) {
    // k counts from zero. It is recorded even when the notification below is held back.
    test_progress_ = std::pair{k, count};
    const std::string message = fmt::format("Running tests: {} ({} / {})", name, k + 1, count);
    // After a load total of 6, the first of 10 tests reports 6 of 16.
    send(send_mcp_progress(state_, state_.load_total + static_cast<double>(k),
                           state_.load_total + static_cast<double>(count), "Running tests", message));
    return !poll_cancelled();
}

}  // namespace skv
