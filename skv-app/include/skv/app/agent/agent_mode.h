#pragma once

namespace skv {

// How far the coding agent may go without asking: the agent panel's mode and
// the stored choice.
enum class AgentMode { Ask, AutoAcceptEdits, PlanOnly };

}  // namespace skv
