#pragma once
// Texts the agent panel shows for tool calls: shortened tool texts and the
// action titles of Skarvel's own tools that change its state.

#include <string>
#include <string_view>
#include <vector>

#include "skv/app/agent/agent_chat.h"

namespace skv {

inline constexpr std::size_t kToolTextChars = 4000;

// The first 4,000 characters and "\n… {n} more characters", or the text whole.
std::string shorten_tool_text(std::string_view text);
// "Reload the addon", ..., "Run SKV's {name}".
std::string tool_action_title(std::string_view tool_name);
// A finished turn's one line ("Read 2 files, 1 edit"), or what a running
// turn does now ("Editing Foo.lua").
std::string summarize_agent_turn(const std::vector<TranscriptEntry>& steps, bool running);
// The chat as Markdown for a problem report.
std::string export_chat_markdown(const std::vector<TranscriptEntry>& entries);

}  // namespace skv
