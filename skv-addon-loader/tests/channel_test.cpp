/*
 * Checks the channel from sending through to closing: values queue up in send order, and the close
 * shows once no sender is left and the queue is drained. One test feeds it from a second thread;
 * the others run on one thread, so each step's result is fixed.
 */
#include "skv/addon_loader/channel.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace skv {
namespace {

TEST(Channel, DisconnectsWhenTheLastSenderIsGoneAndTheQueueIsEmpty) {
    auto [sender, receiver] = make_channel<int>();
    auto copy = std::make_unique<ChannelSender<int>>(sender);
    EXPECT_TRUE(sender.send(1));
    { auto gone = std::move(sender); }
    EXPECT_FALSE(receiver.disconnected());
    EXPECT_TRUE(copy->send(2));
    // Both senders are gone now, but 1 and 2 are still queued, so the receiver doesn't count as
    // disconnected until both are taken.
    copy.reset();
    EXPECT_FALSE(receiver.disconnected());
    EXPECT_EQ(receiver.try_receive(), 1);
    EXPECT_EQ(receiver.receive(), 2);
    EXPECT_TRUE(receiver.disconnected());
    EXPECT_EQ(receiver.receive(), std::nullopt);
}

TEST(Channel, ReceiveWaitsForAnotherThread) {
    auto [sender, receiver] = make_channel<int>();
    // The sender has to move into the worker: its end closes the channel, and a sender left out
    // here would keep the receive loop waiting forever.
    std::thread worker([sender = std::move(sender)]() mutable {
        for (int i = 0; i < 100; ++i) sender.send(i);
    });
    int received = 0;
    while (auto value = receiver.receive()) EXPECT_EQ(*value, received++);
    worker.join();
    EXPECT_EQ(received, 100);
}

TEST(Channel, TryRecvTellsEmptyValueAndClosedApart) {
    auto [sender, receiver] = make_channel<int>();
    EXPECT_EQ(receiver.try_recv().state, ChannelState::Empty);
    EXPECT_TRUE(sender.send(7));
    { auto gone = std::move(sender); }
    // A value sent just before the sender went is still taken before the close.
    ChannelProbe<int> probe = receiver.try_recv();
    EXPECT_EQ(probe.state, ChannelState::Value);
    EXPECT_EQ(probe.value, 7);
    probe = receiver.try_recv();
    EXPECT_EQ(probe.state, ChannelState::Closed);
    EXPECT_EQ(probe.value, std::nullopt);
}

TEST(Channel, SendingFailsOnceTheReceiverIsGone) {
    auto [sender, receiver] = make_channel<int>();
    { auto gone = std::move(receiver); }
    EXPECT_FALSE(sender.send(1));
}

}  // namespace
}  // namespace skv
