#pragma once
// The choice of coding agent, and of its model and effort: kept per agent,
// and what a change does to a running session.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/app/agent/agent.h"

namespace skv {

// What the model picker offers.
struct ModelMenuEntry {
    std::string value;
    std::string display_name;
    std::optional<std::string> description;
};
struct ModelMenu {
    std::vector<ModelMenuEntry> models;
    std::string default_label;
    std::optional<std::string> current;
    bool offers_default = false;
    bool offers_other = false;
};
std::optional<ModelMenu> model_menu(const AgentState& state);

void set_coding_agent(AgentState& state, std::string_view id);
void set_agent_model(AgentState& state, std::optional<std::string_view> model);
void set_agent_effort(AgentState& state, std::optional<std::string_view> effort);
// Stores the pick under the current agent key; an empty pick removes it.
void store_model_pick(AgentState& state, const ModelPick& pick);
std::optional<std::string> current_model_label(const AgentState& state);
std::optional<ConfigOption> effort_choices(const AgentState& state);
// Tells a running ACP session a new configuration value at once.
void set_config_option_now(AgentState& state, std::string_view config_id, std::string_view value);

}  // namespace skv
