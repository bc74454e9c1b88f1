#pragma once
// The one road for faults the program cannot go on from (a poisoned lock, a
// bootstrap that does not run): the handler that the application installs
// writes the crash state; then the process stops.

#include <functional>
#include <string_view>

#include "skv/core/source_place.h"

namespace skv {

// `where` is the call of `fatal` that stopped the program.
using FatalHandler = std::function<void(std::string_view message, const SourcePlace& where)>;

// Replaces the handler run before the process stops; returns the old one.
FatalHandler set_fatal_handler(FatalHandler handler);

[[noreturn]] void fatal(std::string_view message, SourcePlace where = SourcePlace::current());

}  // namespace skv
