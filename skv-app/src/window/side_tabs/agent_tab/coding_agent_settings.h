#pragma once
// The "Coding agents" settings section: the choice of coding agent, what the
// last probe found of it, how Claude Code connects and the providers' keys.
// The Settings tab draws it with the "Open the Agent panel" buttons; the
// Agent tab draws it under its introduction without them.

#include <string>

namespace skv {

struct PanelContext;
class ShownItems;

// The key being typed: it lives only here, shown masked, and is emptied by
// a save, a removal and a change of provider.
struct CodingAgentSettingsState {
    std::string key_entry;
};

// Draws the section into the current window; every change goes through the
// context's intents. Its buttons go to `shown` when the host keeps a record.
void coding_agent_settings(PanelContext& context, CodingAgentSettingsState& state, bool offer_open_panel,
                           ShownItems* shown = nullptr);

}  // namespace skv
