/*
 * Pins, byte for byte, the texts that register the MCP server with an agent's client: argument
 * lists, quoted strings, shell command lines, JSON entries and TOML. The early tests cover
 * arguments and quoting alone, the later ones the snippets that mcp_client_configs returns. As
 * whole texts are compared, a change of key order, indentation or quoting fails here.
 */
#include "skv/app/agent_tools/mcp_client_configs.h"

#include <gtest/gtest.h>

namespace skv {
namespace {

TEST(McpClientConfigs, WritesTheServerArguments) {
    // A workspace of blanks counts as none, so `--workspace` is left out instead of being passed
    // with an empty value.
    EXPECT_EQ(mcp_server_args("   "), (std::vector<std::string>{"--mcp"}));
    EXPECT_EQ(mcp_server_args(" C:\\Addons\\My Addon \t"),
              (std::vector<std::string>{"--mcp", "--workspace", "C:\\Addons\\My Addon"}));
}

TEST(McpClientConfigs, QuotesTextsForJsonAndToml) {
    EXPECT_EQ(quote_json_string("a\"b\\c\td\n"), R"("a\"b\\c\u0009d\u000A")");
    EXPECT_EQ(quote_json_string("\xC3\xA9\xC2\x85\x7F"), "\"\xC3\xA9\\u0085\\u007F\"");
    EXPECT_EQ(quote_json_strings({"a", "b"}), (std::vector<std::string>{"\"a\"", "\"b\""}));
}

TEST(McpClientConfigs, MakesCommandLinesForTheAgentsCli) {
    EXPECT_EQ(mcp_add_command_line("claude", "C:\\Tools\\app.exe", "C:\\Addons\\My Addon"),
              "claude mcp add skv -- \"C:\\Tools\\app.exe\" --mcp --workspace \"C:\\Addons\\My Addon\"");
    EXPECT_EQ(mcp_add_command_line("codex", "skv-app.exe", ""), "codex mcp add skv -- \"skv-app.exe\" --mcp");
}

TEST(McpClientConfigs, MakesTheJsonEntriesPretty) {
    // Backslashes are doubled in JSON, but stay single in the command lines above.
    EXPECT_EQ(mcp_json_entry("C:\\Tools\\app.exe", "C:\\Addons\\MyAddon"),
              "{\n  \"mcpServers\": {\n    \"skv\": {\n      \"args\": [\n        \"--mcp\",\n        \"--workspace\",\n"
              "        \"C:\\\\Addons\\\\MyAddon\"\n      ],\n      \"command\": \"C:\\\\Tools\\\\app.exe\"\n    }\n  }\n}");
    const auto vscode = mcp_client_configs("vscode", "app", "");
    ASSERT_EQ(vscode.size(), 1u);
    EXPECT_EQ(vscode[0].text,
              "{\n  \"servers\": {\n    \"skv\": {\n      \"args\": [\n        \"--mcp\"\n      ],\n      \"command\": "
              "\"app\",\n      \"type\": \"stdio\"\n    }\n  }\n}");
}

TEST(McpClientConfigs, GivesEachAgentItsSnippets) {
    // Index 0 holds the command line and index 1 the configuration file's text, where byte 01
    // shows that TOML values are escaped too.
    const auto codex = mcp_client_configs("codex", "C:\\app.exe", "W\x01");
    ASSERT_EQ(codex.size(), 2u);
    EXPECT_EQ(codex[0].title, "Codex's codex mcp add line");
    EXPECT_EQ(codex[1].button_label, "Copy TOML");
    EXPECT_EQ(codex[1].text,
              "[mcp_servers.skv]\ncommand = \"C:\\\\app.exe\"\nargs = [\"--mcp\", \"--workspace\", \"W\\u0001\"]\n");
    // An agent without its own snippets gets one general JSON entry, not an empty list.
    for (const char* agent : {"other", "unknown", ""}) {
        const auto snippets = mcp_client_configs(agent, "a", "");
        ASSERT_EQ(snippets.size(), 1u);
        EXPECT_EQ(snippets[0].title, "the MCP server's JSON entry");
        EXPECT_EQ(snippets[0].button_label, "Copy JSON");
    }
    const std::pair<std::string, std::string> titles[] = {
        {"claude", "Claude Code's claude mcp add line"}, {"copilot", "Copilot CLI's copilot mcp add line"},
        {"gemini", "Gemini CLI's mcpServers entry"},     {"antigravity", "Antigravity's mcpServers entry"},
        {"cursor", "Cursor's mcp.json"},                 {"vscode", "VS Code's mcp.json"}};
    for (const auto& [agent, title] : titles) EXPECT_EQ(mcp_client_configs(agent, "a", "")[0].title, title);
}

}  // namespace
}  // namespace skv
