#pragma once
// Reading the companion's SavedVariables file. The file is written by the
// game but lies in a folder anyone can write, so it is run like addon code
// and no further: text only, in a Lua state of its own that reaches no
// library, under the instruction and memory limits of addon code.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "skv/core/companion_envelope.h"
#include "skv/core/result.h"
#include "skv/lua/vm/lua_vm.h"

namespace skv {

// Runs the text as the chunk "SKV_Companion.lua" and imports the envelopes
// of SKV_CompanionDB and SKV_RecordedTimelinesDB; fails with the Lua error's
// text when the state cannot be made or the chunk fails.
// `budget` and `memory_limit` are addon code's; tests give smaller ones.
Result<CompanionImport, std::string> parse_companion_saved_variables(
    std::string_view text, std::chrono::milliseconds budget = lua::LuaVm::kDefaultScriptBudget,
    std::size_t memory_limit = lua::LuaVm::kDefaultMemoryLimit);

}  // namespace skv
