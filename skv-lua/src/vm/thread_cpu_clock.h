#pragma once
// The processor time of the calling thread: what the watchdog's budgets
// count, so that a run stops at the same place however busy the machine is
// (the wall clock also counts the time other programs had the processor).

#include <chrono>

namespace skv::lua {

// Processor time the calling thread has used since it began.
std::chrono::nanoseconds thread_cpu_time() noexcept;

}  // namespace skv::lua
