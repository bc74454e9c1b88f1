#pragma once
// Addon messages that the simulated world sends with a delay (a fake
// player's reply latency) wait in a queue on the simulated clock until due.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace skv {

struct PendingAddonMessage {
    std::string prefix;
    std::string text;
    std::string channel;
    std::string sender;
    std::string target;
    double due_at = 0.0;
    double queued_at = 0.0;
    bool operator==(const PendingAddonMessage&) const = default;
};

// (due, waiting), each in queue order. A message is due once the clock has
// reached it, or when the clock reads earlier than when it was queued.
std::pair<std::vector<PendingAddonMessage>, std::vector<PendingAddonMessage>> deliver_due_addon_messages(
    std::vector<PendingAddonMessage> queue, double now);

// Simulated seconds until the next message is due; nothing for an empty queue.
std::optional<double> next_addon_message_wait(const std::vector<PendingAddonMessage>& queue, double now);

}  // namespace skv
