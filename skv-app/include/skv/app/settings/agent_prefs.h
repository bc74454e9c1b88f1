#pragma once
// What the developer chose for the coding agents, kept in the settings.

#include <optional>
#include <string>

namespace skv {

// How far the coding agent may go without asking: the agent panel's mode and
// the stored choice.
enum class AgentMode { Ask, AutoAcceptEdits, PlanOnly };

// The model and effort picked for an agent; absent means the agent's default.
struct ModelPick {
    std::optional<std::string> model;
    std::optional<std::string> effort;

    bool operator==(const ModelPick&) const = default;
};

}  // namespace skv
