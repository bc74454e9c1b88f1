/*
 * Prints a fatal message, passes it to the process-wide handler if one is set, then aborts; one
 * mutex guards the handler slot.
 */
#include "skv/core/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace skv {

namespace {

std::mutex& handler_mutex() {
    static std::mutex mutex;
    return mutex;
}

FatalHandler& handler() {
    static FatalHandler current;
    return current;
}

}  // namespace

FatalHandler set_fatal_handler(FatalHandler next) {
    std::lock_guard lock(handler_mutex());
    FatalHandler previous = std::move(handler());
    handler() = std::move(next);
    return previous;
}

void fatal(std::string_view message, SourcePlace where) {
    FatalHandler current;
    {
        // The copy is taken under the lock but called after its release, so a handler may call
        // set_fatal_handler without deadlock.
        std::lock_guard lock(handler_mutex());
        current = handler();
    }
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    if (current) current(message, where);
    std::abort();
}

}  // namespace skv
