#include "skv/app/model/addon_message_queue.h"

#include <gtest/gtest.h>

#include <cmath>

namespace skv {
namespace {

PendingAddonMessage message(std::string text, double queued_at, double due_at) {
    return {"P", std::move(text), "WHISPER", "Bob-Realm", "Me-Realm", due_at, queued_at};
}

std::vector<std::string> texts(const std::vector<PendingAddonMessage>& list) {
    std::vector<std::string> out;
    for (const auto& m : list) out.push_back(m.text);
    return out;
}

TEST(AddonMessageQueue, SplitsDueMessagesInQueueOrder) {
    const std::vector<PendingAddonMessage> queue = {message("A", 0, 2), message("B", 0, 1), message("C", 5, 6),
                                                    message("D", 0, std::nan(""))};
    auto [due, waiting] = deliver_due_addon_messages(queue, 1.0);
    EXPECT_EQ(texts(due), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(texts(waiting), (std::vector<std::string>{"A", "D"}));
    auto [both, rest] = deliver_due_addon_messages(queue, 2.0);
    EXPECT_EQ(texts(both), (std::vector<std::string>{"A", "B", "C"}));
}

TEST(AddonMessageQueue, WaitsUntilTheNextMessage) {
    EXPECT_EQ(next_addon_message_wait({}, 1.0), std::nullopt);
    EXPECT_EQ(next_addon_message_wait({message("A", 0, 3), message("B", 0, 1.5)}, 1.0), 0.5);
    EXPECT_EQ(next_addon_message_wait({message("A", 0, 3), message("B", 4, 5)}, 1.0), 0.0);
    EXPECT_EQ(next_addon_message_wait({message("A", 0, 0.5)}, 1.0), 0.0);
}

}  // namespace
}  // namespace skv
