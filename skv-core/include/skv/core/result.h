/*
 * Keeps success and failure apart by variant position or, for void, by a flag, so value and error
 * may share a type. Success converts implicitly from a value, while failure must come wrapped by
 * unexpected(). SKV_TRY joins the two: it rewraps an error for the enclosing function's own Result
 * type and otherwise moves the value out, so a named Result passed to it is moved from.
 */
#pragma once
// Errors as values: a Result holds either the value or the error that
// replaced it. g++ 12 has no std::expected, so this is the small subset the
// code base needs.

#include <cassert>
#include <type_traits>
#include <utility>
#include <variant>

namespace skv {

template <class E>
struct Unexpected {
    E error;
};

// Decay makes the wrapper own its error, copied from an lvalue or moved from a temporary, so it
// holds no reference to a caller's local.
template <class E>
Unexpected<std::decay_t<E>> unexpected(E&& error) {
    return {std::forward<E>(error)};
}

template <class T, class E>
class [[nodiscard]] Result {
public:
    using value_type = T;
    using error_type = E;

    Result(const T& value) : state_(std::in_place_index<0>, value) {}
    Result(T&& value) : state_(std::in_place_index<0>, std::move(value)) {}
    // Takes what T can be built from, such as a literal for a Result of std::string. The
    // exclusions leave T to the two constructors above and keep a non-const Result from matching
    // here instead of its copy constructor.
    template <class U, class = std::enable_if_t<std::is_constructible_v<T, U&&> &&
                                               !std::is_same_v<std::decay_t<U>, Result> &&
                                               !std::is_same_v<std::decay_t<U>, T>>>
    Result(U&& value) : state_(std::in_place_index<0>, std::forward<U>(value)) {}
    template <class G>
    Result(Unexpected<G> error) : state_(std::in_place_index<1>, std::move(error.error)) {}

    bool has_value() const { return state_.index() == 0; }
    explicit operator bool() const { return has_value(); }

    // Call after has_value(): with NDEBUG the assert is gone and std::get throws
    // std::bad_variant_access on a failed Result.
    T& value() & { assert(has_value()); return std::get<0>(state_); }
    const T& value() const& { assert(has_value()); return std::get<0>(state_); }
    T&& value() && { assert(has_value()); return std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    E& error() & { assert(!has_value()); return std::get<1>(state_); }
    const E& error() const& { assert(!has_value()); return std::get<1>(state_); }
    E&& error() && { assert(!has_value()); return std::get<1>(std::move(state_)); }

    // Copies the stored value even from a temporary Result; the fallback argument is evaluated
    // either way.
    template <class U>
    T value_or(U&& fallback) const& {
        return has_value() ? value() : static_cast<T>(std::forward<U>(fallback));
    }

private:
    std::variant<T, E> state_;
};

// std::variant cannot hold void, so a flag marks failure and error_ exists even on success. E must
// therefore be default-constructible.
template <class E>
class [[nodiscard]] Result<void, E> {
public:
    using value_type = void;
    using error_type = E;

    Result() = default;
    template <class G>
    Result(Unexpected<G> error) : error_(std::move(error.error)), failed_(true) {}

    bool has_value() const { return !failed_; }
    explicit operator bool() const { return has_value(); }
    void value() const { assert(has_value()); }

    E& error() & { assert(failed_); return error_; }
    const E& error() const& { assert(failed_); return error_; }
    E&& error() && { assert(failed_); return std::move(error_); }

private:
    E error_{};
    bool failed_ = false;
};

}  // namespace skv

// Evaluates a Result-returning expression; on failure returns its error from
// the enclosing function, otherwise yields the value. Keeps chains of
// fallible steps reading straight down.
#define SKV_TRY(expr)                                                   \
    ({                                                                  \
        auto&& skv_try_result_ = (expr);                                \
        if (!skv_try_result_.has_value())                               \
            return ::skv::unexpected(std::move(skv_try_result_).error()); \
        std::move(skv_try_result_).value();                             \
    })
