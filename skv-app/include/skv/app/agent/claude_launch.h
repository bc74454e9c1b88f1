#pragma once
// Starting Claude Code for a chat session: its arguments, its environment
// (filtered, with the provider's key only there) and its working folder.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "skv/app/agent/agent.h"

namespace skv {

struct ClaudeLaunch {
    std::string program;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
    std::string working_folder;
    bool sign_in_only = true;
};

// The system prompt Claude Code gets appended.
std::string_view claude_system_prompt();
// The session arguments; `mcp_config` is the file that holds the MCP
// configuration (a file, so that the listener's token never stands on a
// command line where other users' process lists could show it).
std::vector<std::string> claude_command_line(const AgentState& state, std::string_view mcp_config);
Result<ClaudeLaunch, std::string> spawn_claude_code(const AgentState& state, std::string_view program,
                                                    std::string_view working_folder, std::vector<std::string> session_args);
// Whether an inherited variable reaches an agent child.
bool filter_claude_env(std::string_view name);
// Skarvel's environment without the variables the filter drops.
std::vector<std::pair<std::string, std::string>> filtered_environment();
// The first file of a command's names in the PATH's folders, in folder
// order; folders named "copilot-shim" are passed over.
std::optional<std::filesystem::path> find_on_path(std::string_view path_text, const std::vector<std::string_view>& names);
// Starts the program without arguments in a terminal window of its own so
// that the user can sign in there: the filtered environment, the user's home
// folder. Nothing is waited for or kept; the error is the start's.
Result<void, std::string> open_sign_in_terminal(const std::filesystem::path& program);
// Writes the MCP configuration readable by its owner only; the file's path.
Result<std::filesystem::path, std::string> write_mcp_config_file(const std::filesystem::path& folder,
                                                                 std::string_view config);
// The folder a session's MCP configuration is written to.
std::filesystem::path mcp_config_folder(const AgentState& state);
// A session that ends takes its way to SKV's tools with it: the listener's
// address is forgotten (the window then closes the listener and every
// connection to it) and the MCP configuration that holds the token is
// deleted. The next session gets a listener, a port and a token of its own.
void forget_session_tools(AgentState& state);

}  // namespace skv
