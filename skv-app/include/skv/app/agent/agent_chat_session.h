#pragma once
// Keeping the agent panel's current chat in the chat store, opening a kept
// chat as the current one, and deleting one.

#include <string>
#include <string_view>
#include <vector>

#include "skv/app/agent/agent.h"

namespace skv {

// Writes the current chat; a failure's text is appended to `messages`.
void save_chat(AgentState& state, std::vector<std::string>& messages);
Result<void, std::string> open_saved_chat(AgentState& state, std::string_view id);
Result<void, std::string> delete_saved_chat(AgentState& state, std::string_view id);

// The model and effort chosen for an agent key; empty when none.
ModelPick model_pick_for_agent(const AgentState& state, std::string_view key);

}  // namespace skv
