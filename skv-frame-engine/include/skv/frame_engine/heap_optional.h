#pragma once
// An optional value kept on the heap: a pointer's width while absent. Frame
// records hold a dozen optional parts that most frames never have (a text
// style, a backdrop, a widget's state, a placement, a gradient); held in
// place they made every record four times the size of the parts it uses,
// and Blizzard's UI keeps tens of thousands of records in each store.
//
// It reads like std::optional (test, *, ->, emplace, reset, value_or,
// comparison with another or with a std::optional), and copies deeply.

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace skv {

template <class T>
class HeapOptional {
    // What may stand for a present value: not another optional, nor nullopt.
    template <class U>
    static constexpr bool kValueLike =
        !std::is_same_v<std::remove_cvref_t<U>, HeapOptional> &&
        !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>> &&
        !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> && std::is_constructible_v<T, U>;

public:
    HeapOptional() = default;
    HeapOptional(std::nullopt_t) {}
    // From a value or what converts to one (a placement from a bar's).
    template <class U = T>
    requires kValueLike<U> HeapOptional(U&& value) : value_(std::make_unique<T>(std::forward<U>(value))) {}
    HeapOptional(const std::optional<T>& value) {
        if (value) value_ = std::make_unique<T>(*value);
    }
    HeapOptional(std::optional<T>&& value) {
        if (value) value_ = std::make_unique<T>(std::move(*value));
    }
    HeapOptional(const HeapOptional& other) {
        if (other.value_) value_ = std::make_unique<T>(*other.value_);
    }
    HeapOptional(HeapOptional&&) noexcept = default;
    ~HeapOptional() = default;

    HeapOptional& operator=(const HeapOptional& other) {
        if (this != &other) assign_from(other.value_.get());
        return *this;
    }
    HeapOptional& operator=(HeapOptional&&) noexcept = default;
    HeapOptional& operator=(std::nullopt_t) {
        value_.reset();
        return *this;
    }
    // A present value is assigned in place: a record read again and again
    // keeps its parts' memory.
    template <class U = T>
    requires kValueLike<U> && std::is_assignable_v<T&, U> HeapOptional& operator=(U&& value) {
        if (value_) {
            *value_ = std::forward<U>(value);
        } else {
            value_ = std::make_unique<T>(std::forward<U>(value));
        }
        return *this;
    }
    HeapOptional& operator=(const std::optional<T>& value) {
        assign_from(value ? &*value : nullptr);
        return *this;
    }
    HeapOptional& operator=(std::optional<T>&& value) {
        if (!value) {
            value_.reset();
        } else {
            *this = std::move(*value);
        }
        return *this;
    }

    template <class... Args>
    T& emplace(Args&&... args) {
        value_ = std::make_unique<T>(std::forward<Args>(args)...);
        return *value_;
    }
    void reset() { value_.reset(); }

    bool has_value() const { return value_ != nullptr; }
    explicit operator bool() const { return value_ != nullptr; }
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return value_.get(); }
    const T* operator->() const { return value_.get(); }
    T& value() { return *value_; }
    const T& value() const { return *value_; }
    template <class U>
    T value_or(U&& fallback) const {
        return value_ ? *value_ : static_cast<T>(std::forward<U>(fallback));
    }

    operator std::optional<T>() const { return value_ ? std::optional<T>(*value_) : std::nullopt; }

    friend bool operator==(const HeapOptional& a, const HeapOptional& b) {
        if (!a.value_ || !b.value_) return !a.value_ && !b.value_;
        return *a.value_ == *b.value_;
    }
    friend bool operator==(const HeapOptional& a, const std::optional<T>& b) {
        if (!a.value_ || !b) return !a.value_ && !b;
        return *a.value_ == *b;
    }
    friend bool operator==(const HeapOptional& a, std::nullopt_t) { return !a.value_; }
    template <class U>
    requires kValueLike<U>
    friend bool operator==(const HeapOptional& a, const U& b) { return a.value_ && *a.value_ == b; }

private:
    void assign_from(const T* value) {
        if (!value) {
            value_.reset();
        } else if (value_) {
            *value_ = *value;
        } else {
            value_ = std::make_unique<T>(*value);
        }
    }

    std::unique_ptr<T> value_;
};

}  // namespace skv
