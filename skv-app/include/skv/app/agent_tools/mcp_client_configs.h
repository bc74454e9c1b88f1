#pragma once
// The ready-made configuration with which an external coding agent starts
// Skarvel as its tool server: command lines, JSON entries and a TOML table.

#include <string>
#include <string_view>
#include <vector>

namespace skv {

struct ClientConfigSnippet {
    std::string text;
    std::string button_label;
    std::string title;
    std::string note;
    bool operator==(const ClientConfigSnippet&) const = default;
};

// "--mcp", then "--workspace" and the trimmed path when it is not blank.
std::vector<std::string> mcp_server_args(std::string_view workspace);

// A text in double quotes, with \" and \\, and \uXXXX (upper-case hex) for
// U+0000 to U+001F and U+007F to U+009F.
std::string quote_json_string(std::string_view text);
std::vector<std::string> quote_json_strings(const std::vector<std::string>& texts);

// {"mcpServers": {"skv": {"args": [...], "command": executable}}}, pretty.
std::string mcp_json_entry(std::string_view executable, std::string_view workspace);

// "<program> mcp add skv -- "<executable>" --mcp ...".
std::string mcp_add_command_line(std::string_view program, std::string_view executable, std::string_view workspace);

// The snippets for the agent id, in display order.
std::vector<ClientConfigSnippet> mcp_client_configs(std::string_view agent, std::string_view executable,
                                                    std::string_view workspace);

}  // namespace skv
