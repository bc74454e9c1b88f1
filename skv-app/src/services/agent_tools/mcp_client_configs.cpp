/*
 * Builds the texts a user copies to register this program as an MCP server with a coding agent: a
 * command line, a JSON entry or a TOML table, each with a title and a note on where it goes.
 * mcp_client_configs picks the form by the agent's name. All the forms take their arguments from
 * mcp_server_args, so a change there reaches each of them, and they differ only in how they wrap
 * and quote the same executable and arguments.
 */
#include "skv/app/agent_tools/mcp_client_configs.h"

#include <fmt/format.h>

#include "skv/app/agent_tools/tool_args.h"
#include "skv/app/agent_tools/tool_results.h"
#include "skv/core/unicode_text.h"

namespace skv {

namespace {

// The same name keys the JSON entry, names the TOML table and is the name given to mcp add.
constexpr std::string_view kServerName = "skv";

// Nests the server under outer_key and then under the server's name, as in {"mcpServers": {"skv":
// {"args": [...], "command": "..."}}}. The key and the type member vary by client: VS Code's file
// gets servers and a type of stdio, the others mcpServers and no type.
std::string server_entry_json(std::string_view outer_key, std::string_view executable, std::string_view workspace,
                              bool with_type) {
    JsonArray args;
    for (std::string& arg : mcp_server_args(workspace)) args.emplace_back(std::move(arg));
    JsonObject server;
    server.set("args", JsonValue(std::move(args)));
    server.set("command", executable);
    if (with_type) server.set("type", "stdio");
    JsonObject servers;
    servers.set(std::string(kServerName), JsonValue(std::move(server)));
    JsonObject root;
    root.set(std::string(outer_key), JsonValue(std::move(servers)));
    return pretty_json_text(JsonValue(std::move(root)));
}

// TOML's basic strings accept the escapes that quote_json_string writes, so the JSON quoting
// serves here too. With a workspace the last line reads args = ["--mcp", "--workspace", "<path>"].
std::string toml_table(std::string_view executable, std::string_view workspace) {
    return fmt::format("[mcp_servers.{}]\ncommand = {}\nargs = [{}]\n", kServerName, quote_json_string(executable),
                       fmt::join(quote_json_strings(mcp_server_args(workspace)), ", "));
}

}  // namespace

// The flag and its path are separate arguments, so a path with spaces needs no quoting at this
// level; each output form adds its own. An empty or blank workspace leaves --mcp alone, without a
// dangling --workspace.
std::vector<std::string> mcp_server_args(std::string_view workspace) {
    std::vector<std::string> args = {"--mcp"};
    const std::string_view path = unicode::trim(workspace);
    if (!path.empty()) {
        args.emplace_back("--workspace");
        args.emplace_back(path);
    }
    return args;
}

// Walks the text by whole characters, so a multi-byte character is either copied intact or escaped
// as one. Quotes and backslashes get a backslash: C:\skv becomes "C:\\skv".
std::string quote_json_string(std::string_view text) {
    std::string out = "\"";
    std::size_t offset = 0;
    while (offset < text.size()) {
        const std::size_t next = unicode::next_char_offset(text, offset);
        const auto lead = static_cast<unsigned char>(text[offset]);
        std::uint32_t code = lead;
        // The C1 controls are the only multi-byte characters escaped: two bytes, C2 80 to C2 9F.
        if (next - offset == 2 && lead == 0xC2) code = static_cast<unsigned char>(text[offset + 1]);
        // DEL is escaped as well: JSON would allow it raw, but a TOML basic string does not. C2
        // A0, the no-break space, lies just past the range and is copied as it is.
        const bool control = (next - offset == 1 && (lead < 0x20 || lead == 0x7F)) ||
                             (next - offset == 2 && lead == 0xC2 && code >= 0x80 && code <= 0x9F);
        if (lead == '"') {
            out += "\\\"";
        } else if (lead == '\\') {
            out += "\\\\";
        } else if (control) {
            out += fmt::format("\\u{:04X}", code);
        } else {
            out.append(text, offset, next - offset);
        }
        offset = next;
    }
    out += '"';
    return out;
}

std::vector<std::string> quote_json_strings(const std::vector<std::string>& texts) {
    std::vector<std::string> quoted;
    quoted.reserve(texts.size());
    for (const std::string& text : texts) quoted.push_back(quote_json_string(text));
    return quoted;
}

std::string mcp_json_entry(std::string_view executable, std::string_view workspace) {
    return server_entry_json("mcpServers", executable, workspace, false);
}

// Gives a line such as claude mcp add skv -- "<executable>" --mcp --workspace "<path>". The bare
// -- ends the client's own options, so that the flags after it go to the server and are not read
// by the client.
std::string mcp_add_command_line(std::string_view program, std::string_view executable, std::string_view workspace) {
    std::string line = fmt::format("{} mcp add {} -- \"{}\"", program, kServerName, executable);
    for (const std::string& arg : mcp_server_args(workspace)) {
        // Flags go in bare, while values such as the workspace path are quoted because they may
        // hold spaces.
        line += arg.starts_with("--") ? fmt::format(" {}", arg) : fmt::format(" \"{}\"", arg);
    }
    return line;
}

// Agent names are compared exactly, in lower case. The result is never empty: a name not listed
// here gets the general JSON entry at the end.
std::vector<ClientConfigSnippet> mcp_client_configs(std::string_view agent, std::string_view executable,
                                                    std::string_view workspace) {
    // Captures by reference, which holds because it is called only before this function returns.
    const auto json_snippet = [&](std::string title, std::string note) {
        return ClientConfigSnippet{mcp_json_entry(executable, workspace), "Copy JSON", std::move(title), std::move(note)};
    };
    if (agent == "claude") {
        return {{mcp_add_command_line("claude", executable, workspace), "Copy command",
                 "Claude Code's claude mcp add line",
                 "Run it in a terminal in the addon's folder: Claude Code adds the server for that folder (add --scope "
                 "user after add for every folder)."}};
    }
    // The only agent with two snippets: the command, and the table for those who edit the file by
    // hand.
    if (agent == "codex") {
        return {{mcp_add_command_line("codex", executable, workspace), "Copy command", "Codex's codex mcp add line",
                 "Run it in a terminal. Codex keeps it in ~/.codex/config.toml, for every folder."},
                {toml_table(executable, workspace), "Copy TOML", "Codex's config.toml table",
                 "Or add this table to ~/.codex/config.toml yourself."}};
    }
    if (agent == "copilot") {
        return {{mcp_add_command_line("copilot", executable, workspace), "Copy command",
                 "Copilot CLI's copilot mcp add line",
                 "Run it in a terminal. It goes in ~/.copilot/mcp-config.json, which VS Code's Copilot reads too."}};
    }
    if (agent == "gemini") {
        return {json_snippet("Gemini CLI's mcpServers entry",
                             "Add it to ~/.gemini/settings.json, or to .gemini/settings.json in the addon's folder, "
                             "beside the settings already there.")};
    }
    if (agent == "antigravity") {
        return {json_snippet("Antigravity's mcpServers entry",
                             "Add it to ~/.gemini/config/mcp_config.json, or to .agents/mcp_config.json in the addon's "
                             "folder, then check it with /mcp in agy.")};
    }
    if (agent == "cursor") {
        return {json_snippet("Cursor's mcp.json",
                             "Save it as .cursor/mcp.json in the addon's folder, or add it to ~/.cursor/mcp.json for "
                             "every folder.")};
    }
    if (agent == "vscode") {
        return {{server_entry_json("servers", executable, workspace, true), "Copy JSON", "VS Code's mcp.json",
                 "Save it as .vscode/mcp.json in the addon's folder, for Copilot's agent mode."}};
    }
    return {json_snippet("the MCP server's JSON entry",
                         "Most agents read a JSON list of servers like this one, often .mcp.json in the addon's folder "
                         "or the agent's own settings file.")};
}

}  // namespace skv
