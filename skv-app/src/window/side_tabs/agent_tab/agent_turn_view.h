#pragma once
// The conversation of the Agent tab: the kept chats list when asked for, the
// transcript turn by turn with each turn's steps folded into a group, the
// permission prompts waiting for an answer, and the live status of a turn.
// It changes nothing: it reports what the developer picked.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/app/agent/agent.h"
#include "skv/app/agent/agent_prompts.h"

namespace skv::agent_panel {

struct PromptAnswer {
    std::uint64_t number = 0;
    PromptChoice choice = PromptChoice::AllowOnce;
    bool operator==(const PromptAnswer&) const = default;
};

struct KeptChatAction {
    enum class Kind { Resume, Delete };
    Kind kind = Kind::Resume;
    std::string id;
    bool operator==(const KeptChatAction&) const = default;
};

struct TurnViewResult {
    std::optional<KeptChatAction> chat;
    std::vector<PromptAnswer> answers;
};

// `activity_open` is whether step groups start open; `now` the Unix time in
// seconds for the kept chats' ages.
TurnViewResult agent_turn_view(const AgentState& state, std::string_view short_name, bool activity_open,
                               std::uint64_t now);
std::optional<KeptChatAction> kept_chats_list(const std::vector<SavedChat>& chats, std::uint64_t now);

// A card for each permission prompt that waits, in arrival order, and the
// answers clicked on them. The Agent tab shows them whatever else it shows.
std::vector<PromptAnswer> permission_prompt_cards(const AgentState& state, std::string_view short_name);
// Who a card says asks: the session's agent by its short name, a tool call
// by the name its client gave itself, or "An agent" when it gave none.
std::string prompt_asker_text(const AgentState& state, const PermissionPrompt& prompt, std::string_view short_name);

// The text of the welcome line of an empty chat.
std::string welcome_text(std::string_view short_name);

}  // namespace skv::agent_panel
