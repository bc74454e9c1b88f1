#include "skv/app/agent_summaries.h"

#include "skv/core/unicode_text.h"

namespace skv {

std::string shorten_tool_text(std::string_view text) {
    std::size_t offset = 0;
    std::size_t chars = 0;
    while (offset < text.size() && chars < kToolTextChars) {
        offset = unicode::next_char_offset(text, offset);
        ++chars;
    }
    if (offset >= text.size()) return std::string(text);
    std::size_t cut = 0;
    for (std::size_t rest = offset; rest < text.size(); rest = unicode::next_char_offset(text, rest)) ++cut;
    return std::string(text.substr(0, offset)) + "\n… " + std::to_string(cut) + " more characters";
}

std::string tool_action_title(std::string_view tool_name) {
    static const std::pair<std::string_view, std::string_view> titles[] = {
        {"reload", "Reload the addon"},
        {"run_lua", "Run Lua in the addon's runtime"},
        {"scenario", "Load or save a scenario profile"},
        {"set_world", "Change the world state"},
        {"fire_event", "Fire a game event"},
        {"set_loadout", "Change the addon loadout and reload"},
        {"blizzard_ui", "Turn Blizzard's UI on or off and reload"},
        {"receive_chat", "Send the addon a chat message"},
        {"slash_command", "Run a slash command"},
        {"set_client_target", "Switch the game client and reload"},
        {"receive_addon_message", "Send the addon an addon message"},
    };
    for (const auto& [name, title] : titles)
        if (name == tool_name) return std::string(title);
    return "Run SKV's " + std::string(tool_name);
}

}  // namespace skv
