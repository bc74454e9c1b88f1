#pragma once
// The API keys of Claude Code's providers. They live only in the secret
// store: the agent state knows only which providers have one.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/app/agent/agent.h"

namespace skv {

// "claude-code/anthropic-api-key", "claude-code/bedrock-api-key"; none for Vertex AI.
std::optional<std::string_view> provider_secret_name(KeyProvider provider);
// "anthropic", "bedrock"; none for Vertex AI.
std::optional<std::string_view> provider_id(KeyProvider provider);
std::string_view provider_label(KeyProvider provider);
// "bedrock" and "vertex" as such, every other value as the Anthropic API.
KeyProvider key_provider_from_setting(std::string_view value);
std::string_view key_provider_setting(KeyProvider provider);

std::vector<std::string> load_agent_keys(AgentState& state);
Result<void, std::string> save_provider_key(AgentState& state, KeyProvider provider, std::string_view typed);
Result<void, std::string> remove_provider_key(AgentState& state, KeyProvider provider);
void apply_provider_settings(AgentState& state, KeyProvider provider, std::string_view bedrock_region,
                             std::string_view vertex_region, std::string_view vertex_project);
// The saved keys, Anthropic first; read anew each time.
std::vector<std::string> collect_stored_api_keys(const AgentState& state);

}  // namespace skv
