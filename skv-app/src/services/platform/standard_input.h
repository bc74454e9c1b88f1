#pragma once
// The process's standard input read straight from the system, past the C
// runtime's buffered stream: a thread blocked here holds no lock of the
// runtime, so the process may end while it waits (the runtime's exit
// flushes its streams under their locks, which a read through stdin would
// hold).

#include <cstddef>
#include <string>

#include "skv/core/result.h"

namespace skv::platform {

// Up to `size` bytes as they come; 0 at the end of the input (a pipe whose
// writer closed it counts as its end).
Result<std::size_t, std::string> read_standard_input(char* buffer, std::size_t size);

}  // namespace skv::platform
