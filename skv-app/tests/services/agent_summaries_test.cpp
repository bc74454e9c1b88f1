#include "skv/app/agent/agent_summaries.h"

#include <gtest/gtest.h>

namespace skv {
namespace {

TranscriptEntry tool(std::string name, bool error = false, std::optional<std::string> input = std::nullopt,
                     std::optional<std::string> output = std::string("ok")) {
    ToolCall call;
    call.name = std::move(name);
    call.label = "label of " + call.name;
    call.is_error = error;
    call.input = std::move(input);
    call.output = std::move(output);
    return TranscriptEntry::tool_call(call);
}

TEST(AgentSummaries, FinishedTurnCountsItsSteps) {
    EXPECT_EQ(summarize_agent_turn({tool("Read"), tool("Read"), tool("Grep"), tool("Edit", true), tool("mcp__skv__reload"),
                                    tool("mcp__skv__run_tests"), tool("mcp__skv__run_tests"), tool("WebFetch")},
                                   false),
              "Read 2 files, 1 search, 1 edit, reloaded, ran the tests 2 times, 1 other step, 1 failed");
    EXPECT_EQ(summarize_agent_turn({tool("Foo"), tool("Bar")}, false), "2 steps");
    EXPECT_EQ(summarize_agent_turn({TranscriptEntry::assistant("x")}, false), "");
}

TEST(AgentSummaries, RunningTurnSaysWhatItDoesNow) {
    EXPECT_EQ(summarize_agent_turn({tool("Read"), tool("Edit", false, R"({"file_path":"sub/Foo.lua"})", std::nullopt)}, true),
              "Editing Foo.lua · 2 steps");
    EXPECT_EQ(summarize_agent_turn({tool("mcp__skv__reload")}, true), "Reloading the addon");
    EXPECT_EQ(summarize_agent_turn({tool("Odd")}, true), "label of Odd");
}

TEST(AgentSummaries, ShortensLongToolTexts) {
    EXPECT_EQ(shorten_tool_text(std::string(4000, 'a')), std::string(4000, 'a'));
    EXPECT_EQ(shorten_tool_text(std::string(4001, 'a')), std::string(4000, 'a') + "\n… 1 more characters");
    std::string wide;
    for (int i = 0; i < 4002; ++i) wide += "é";
    EXPECT_TRUE(shorten_tool_text(wide).ends_with("\n… 2 more characters"));
    EXPECT_EQ(tool_action_title("reload"), "Reload the addon");
    EXPECT_EQ(tool_action_title("profiler"), "Run SKV's profiler");
}

TEST(AgentSummaries, ExportsTheChatAsMarkdown) {
    TurnUsage usage;
    usage.input_tokens = 1234;
    usage.output_tokens = 56;
    ToolCall call;
    call.label = "SKV: reload";
    call.input = "{}  ";
    call.is_error = true;
    const std::vector<TranscriptEntry> entries = {TranscriptEntry::user("Hi  "), TranscriptEntry::assistant("Hello"),
                                                  TranscriptEntry::tool_call(call), TranscriptEntry::notice("a\r\nb\n"),
                                                  TranscriptEntry::turn_usage(usage)};
    EXPECT_EQ(export_chat_markdown(entries),
              "# Agent panel chat\n\n## You\n\nHi\n\n## Agent\n\nHello\n\n**Tool:** SKV: reload (failed)\n\nGave it:\n\n```\n{}\n```\n"
              "\n> a\n> b\n\n_1,234 in · 56 out_\n");
}

}  // namespace
}  // namespace skv
