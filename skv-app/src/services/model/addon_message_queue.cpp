#include "skv/app/model/addon_message_queue.h"

#include <algorithm>

namespace skv {

std::pair<std::vector<PendingAddonMessage>, std::vector<PendingAddonMessage>> deliver_due_addon_messages(
    std::vector<PendingAddonMessage> queue, double now) {
    std::vector<PendingAddonMessage> due;
    std::vector<PendingAddonMessage> waiting;
    for (PendingAddonMessage& message : queue) {
        // A clock set back behind the queueing time would hold the message for
        // a time that has already passed, so it goes at once. NaN waits.
        if (now >= message.due_at || message.queued_at > now) {
            due.push_back(std::move(message));
        } else {
            waiting.push_back(std::move(message));
        }
    }
    return {std::move(due), std::move(waiting)};
}

std::optional<double> next_addon_message_wait(const std::vector<PendingAddonMessage>& queue, double now) {
    std::optional<double> wait;
    for (const PendingAddonMessage& message : queue) {
        double value = 0.0;
        if (!(message.queued_at > now)) {
            const double left = message.due_at - now;
            value = left > 0.0 ? left : 0.0;
        }
        wait = wait ? std::min(*wait, value) : value;
    }
    return wait;
}

}  // namespace skv
