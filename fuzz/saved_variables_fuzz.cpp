// The companion addon's SavedVariables file, run as the program runs it: as
// text in a Lua state of its own under a short deadline and a small memory
// cap, so that a slow or greedy input is stopped by the reader's own limits.

#include <chrono>

#include "fuzz_input.h"
#include "skv/lua/world/world_operations.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::chrono::milliseconds kBudget{200};
    constexpr std::size_t kMemoryLimit = std::size_t{64} << 20;
    (void)skv::lua::parse_companion_saved_variables(skv::fuzz::as_text(data, size), kBudget, kMemoryLimit);
    return 0;
}
