#pragma once
// The tools SKV serves to coding agents, as the agent runtime sees them: their
// names, by which it knows a call of SKV's own among an agent's tool calls,
// and which of them change the world, which the Plan only mode refuses.

#include <span>
#include <string_view>

#include "skv/core/json_value.h"

namespace skv {

// The tool names in catalog order.
std::span<const std::string_view> tool_names();

// Whether the tool changes the runtime's state (the Plan only mode's rule).
bool tool_changes_state(std::string_view tool, const JsonValue& arguments);

}  // namespace skv
