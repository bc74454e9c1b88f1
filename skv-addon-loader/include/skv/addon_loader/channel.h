#pragma once
// An unbounded channel between threads: any number of senders, one receiver
// that polls without blocking or waits. Sending fails once the receiver is
// gone; receiving finds nothing once the queue is empty, and the channel is
// disconnected once every sender is gone and the queue is empty.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace skv {

namespace channel_detail {

template <class T>
struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<T> queue;
    bool receiver_alive = true;
    std::size_t senders = 0;
};

}  // namespace channel_detail

// What one non-blocking look at a channel found: a value, nothing yet while
// a sender may still send, or nothing ever again (every sender is gone).
enum class ChannelState : std::uint8_t { Empty, Value, Closed };

template <class T>
struct ChannelProbe {
    ChannelState state = ChannelState::Empty;
    // Present exactly when `state` is Value.
    std::optional<T> value;
};

template <class T>
class ChannelSender {
public:
    explicit ChannelSender(std::shared_ptr<channel_detail::Shared<T>> shared) : shared_(std::move(shared)) {
        std::lock_guard lock(shared_->mutex);
        ++shared_->senders;
    }
    ChannelSender(const ChannelSender& other) : ChannelSender(other.shared_) {}
    ChannelSender(ChannelSender&& other) noexcept = default;
    ChannelSender& operator=(ChannelSender other) noexcept {
        std::swap(shared_, other.shared_);
        return *this;
    }
    ~ChannelSender() {
        if (!shared_) return;
        std::lock_guard lock(shared_->mutex);
        --shared_->senders;
        shared_->changed.notify_all();
    }

    // False when the receiving end is gone; the value is then dropped.
    bool send(T value) {
        std::lock_guard lock(shared_->mutex);
        if (!shared_->receiver_alive) return false;
        shared_->queue.push_back(std::move(value));
        shared_->changed.notify_all();
        return true;
    }

private:
    std::shared_ptr<channel_detail::Shared<T>> shared_;
};

template <class T>
class ChannelReceiver {
public:
    explicit ChannelReceiver(std::shared_ptr<channel_detail::Shared<T>> shared) : shared_(std::move(shared)) {}
    ChannelReceiver(ChannelReceiver&&) noexcept = default;
    ChannelReceiver& operator=(ChannelReceiver&&) noexcept = default;
    ChannelReceiver(const ChannelReceiver&) = delete;
    ChannelReceiver& operator=(const ChannelReceiver&) = delete;
    ~ChannelReceiver() {
        if (!shared_) return;
        std::lock_guard lock(shared_->mutex);
        shared_->receiver_alive = false;
    }

    std::optional<T> try_receive() {
        std::lock_guard lock(shared_->mutex);
        if (shared_->queue.empty()) return std::nullopt;
        T value = std::move(shared_->queue.front());
        shared_->queue.pop_front();
        return value;
    }

    // One look under one lock, so that a worker that sends and ends between
    // two separate questions is never taken for one that ended silently.
    ChannelProbe<T> try_recv() {
        std::lock_guard lock(shared_->mutex);
        if (!shared_->queue.empty()) {
            ChannelProbe<T> probe{ChannelState::Value, std::move(shared_->queue.front())};
            shared_->queue.pop_front();
            return probe;
        }
        return {shared_->senders == 0 ? ChannelState::Closed : ChannelState::Empty, std::nullopt};
    }

    // Waits for the next value; nothing once the channel is disconnected.
    std::optional<T> receive() {
        std::unique_lock lock(shared_->mutex);
        shared_->changed.wait(lock, [&] { return !shared_->queue.empty() || shared_->senders == 0; });
        if (shared_->queue.empty()) return std::nullopt;
        T value = std::move(shared_->queue.front());
        shared_->queue.pop_front();
        return value;
    }

    // Every sender is gone and nothing is left to receive.
    bool disconnected() const {
        std::lock_guard lock(shared_->mutex);
        return shared_->senders == 0 && shared_->queue.empty();
    }

private:
    std::shared_ptr<channel_detail::Shared<T>> shared_;
};

template <class T>
std::pair<ChannelSender<T>, ChannelReceiver<T>> make_channel() {
    auto shared = std::make_shared<channel_detail::Shared<T>>();
    return {ChannelSender<T>(shared), ChannelReceiver<T>(shared)};
}

}  // namespace skv
