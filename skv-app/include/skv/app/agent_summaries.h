#pragma once
// Texts the agent panel shows for tool calls: shortened tool texts and the
// action titles of Skarvel's own tools that change its state.

#include <string>
#include <string_view>

namespace skv {

inline constexpr std::size_t kToolTextChars = 4000;

// The first 4,000 characters and "\n… {n} more characters", or the text whole.
std::string shorten_tool_text(std::string_view text);
// "Reload the addon", ..., "Run SKV's {name}".
std::string tool_action_title(std::string_view tool_name);

}  // namespace skv
