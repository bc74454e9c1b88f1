#pragma once
// Shared handles to the World's stores: values that the World and the
// native functions of its Lua state share. Copying a handle shares the
// store. A guard is taken only for the moment a store is read or changed,
// never while Lua runs; an exception thrown while a guard is held would
// leave the store half-changed, so it is fatal, as a poisoned lock is.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <utility>
#include <vector>

#include "skv/core/fatal.h"

namespace skv::lua {

namespace detail {
template <class F, class... Args>
decltype(auto) run_guarded(F&& f, Args&&... args) noexcept {
    try {
        return std::forward<F>(f)(std::forward<Args>(args)...);
    } catch (...) {
        fatal("A World store failed while its lock was held; its contents can no longer be trusted.");
    }
}
}  // namespace detail

// A value behind a reader-writer lock.
template <class T>
class RwStore {
public:
    RwStore() : shared_(std::make_shared<Shared>()) {}
    explicit RwStore(T value) : shared_(std::make_shared<Shared>()) { shared_->value = std::move(value); }

    template <class F>
    decltype(auto) read(F&& f) const {
        std::shared_lock lock(shared_->mutex);
        return detail::run_guarded(std::forward<F>(f), std::as_const(shared_->value));
    }
    template <class F>
    decltype(auto) write(F&& f) {
        std::unique_lock lock(shared_->mutex);
        shared_->version.fetch_add(1, std::memory_order_relaxed);
        return detail::run_guarded(std::forward<F>(f), shared_->value);
    }
    T copy() const {
        return read([](const T& value) { return value; });
    }
    void replace(T value) {
        write([&](T& current) { current = std::move(value); });
    }
    long holders() const { return shared_.use_count(); }
    // How many times the value was written (or might have been): what a
    // reader compares to learn whether a value it read earlier still holds.
    std::uint64_t version() const { return shared_->version.load(std::memory_order_relaxed); }

private:
    struct Shared {
        // MinGW's threads library sets a read-write lock up on its first use,
        // and two threads' first uses at once can fail, which stops the
        // program. The first use is made here, before another thread sees it.
        Shared() { std::unique_lock first_use(mutex); }
        mutable std::shared_mutex mutex;
        T value{};
        std::atomic<std::uint64_t> version{0};
    };
    std::shared_ptr<Shared> shared_;
};

// A queue behind a mutex; taking it empties it and keeps push order.
template <class T>
class QueueStore {
public:
    QueueStore() : shared_(std::make_shared<Shared>()) {}

    void push(T item) {
        std::lock_guard lock(shared_->mutex);
        detail::run_guarded([&] { shared_->items.push_back(std::move(item)); });
    }
    std::vector<T> take() {
        std::lock_guard lock(shared_->mutex);
        std::vector<T> items;
        items.swap(shared_->items);
        return items;
    }
    // The newest item alone; the older ones stay queued.
    std::optional<T> take_last() {
        std::lock_guard lock(shared_->mutex);
        if (shared_->items.empty()) return std::nullopt;
        std::optional<T> last(std::move(shared_->items.back()));
        shared_->items.pop_back();
        return last;
    }
    std::size_t size() const {
        std::lock_guard lock(shared_->mutex);
        return shared_->items.size();
    }

private:
    struct Shared {
        mutable std::mutex mutex;
        std::vector<T> items;
    };
    std::shared_ptr<Shared> shared_;
};

// One atomic flag, shared.
class FlagStore {
public:
    FlagStore() : flag_(std::make_shared<std::atomic<bool>>(false)) {}
    bool get() const { return flag_->load(); }
    void set(bool value) { flag_->store(value); }

private:
    std::shared_ptr<std::atomic<bool>> flag_;
};

}  // namespace skv::lua
