#include "skv/app/agent/agent_child.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/piped_child.h"
#include "skv/app/agent/agent.h"
#include "skv/core/utf8_path.h"
#include "test_support.h"
#include "ui_wake_looks.h"

namespace skv {
namespace {

namespace fs = std::filesystem;

// The tests' child program (tools/test_child.cpp), doing the steps given.
AgentCommand child_steps(std::vector<std::string> steps) {
    return AgentCommand{test::built_program("skv-test-child").string(), std::move(steps), {}, ""};
}

// Drains until the exit is reported, collecting every line.
AgentDrain drain_to_exit(AgentChild& child) {
    AgentDrain all;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!all.exit && std::chrono::steady_clock::now() < deadline) {
        AgentDrain drain = drain_agent_lines(child);
        all.lines.insert(all.lines.end(), drain.lines.begin(), drain.lines.end());
        all.dropped_lines += drain.dropped_lines;
        all.exit = std::move(drain.exit);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return all;
}

TEST(AgentChild, SplitsLinesAndReportsTheExitAfterThem) {
    auto child = spawn_agent_child(child_steps({"out:one\\r\\n\\ntwo\\r\\nlast", "err:err\\n", "exit:3"}));
    ASSERT_TRUE(child.has_value()) << child.error();
    AgentDrain drain = drain_to_exit(*child);
    EXPECT_EQ(drain.lines, (std::vector<std::string>{"one", "", "two", "last"}));
    ASSERT_TRUE(drain.exit.has_value());
    EXPECT_EQ(drain.exit->exit_code, 3);
    EXPECT_EQ(drain.exit->error_output, "err\n");
    EXPECT_FALSE(drain_agent_lines(*child).exit.has_value());
}

// The window sleeps until woken: the agent's output wakes it once its lines
// are there to take, so a reply streams in without input.
TEST(AgentChild, OutputWakesTheWindowOnceItsLinesCanBeTaken) {
    auto child = spawn_agent_child(child_steps({"read-line", "out:one\\n", "out:two\\n", "read-line"}));
    ASSERT_TRUE(child.has_value()) << child.error();
    std::vector<std::string> lines;
    {
        test::UiWakeLooks looks([&] {
            AgentDrain drain = drain_agent_lines(*child);
            lines.insert(lines.end(), drain.lines.begin(), drain.lines.end());
            return lines.size() == 2;
        });
        ASSERT_TRUE(write_agent_line(*child, "go"));
        EXPECT_TRUE(looks.wait_until_found());
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two"}));
    stop_agent_child(*child);
}

TEST(AgentChild, OutputThatIsNotUtf8KeepsTheReaderGoing) {
    auto child = spawn_agent_child(child_steps({"out:bad \\xff byte\\nafter\\n"}));
    ASSERT_TRUE(child.has_value());
    AgentDrain drain = drain_to_exit(*child);
    EXPECT_EQ(drain.lines, (std::vector<std::string>{"bad \xEF\xBF\xBD byte", "after"}));
}

TEST(AgentChild, DropsALineThatGrowsPastTheLimitAndReadsOn) {
    AgentCommand command = child_steps({"out-repeat:100000:x", "out:\\nnext\\n"});
    command.max_line_bytes = 20000;
    auto child = spawn_agent_child(command);
    ASSERT_TRUE(child.has_value());
    const AgentDrain drain = drain_to_exit(*child);
    EXPECT_EQ(drain.lines, (std::vector<std::string>{"next"}));
    EXPECT_EQ(drain.dropped_lines, 1u);
}

// A dropped line is told, once per line however long it grew, so that a
// chat that lacks a message says why.
TEST(AgentChild, ADroppedLineIsAnAgentNotice) {
    AgentCommand command = child_steps({"out-repeat:100000:x", "out:\\nshort\\n", "out-repeat:30000:y", "out:\\n"});
    command.max_line_bytes = 20000;
    auto child = spawn_agent_child(command);
    ASSERT_TRUE(child.has_value());
    AgentSession session{std::move(*child), ClaudeProtocol{}};
    std::vector<std::string> notices;
    bool exited = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!exited && std::chrono::steady_clock::now() < deadline) {
        for (const AgentEvent& event : read_agent_events(session)) {
            if (const auto* notice = std::get_if<agent_event::Notice>(&event)) notices.push_back(notice->text);
            exited = exited || std::holds_alternative<agent_event::Exited>(event);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(exited);
    std::size_t dropped = 0;
    for (const std::string& text : notices) {
        if (text.starts_with("An output line longer than 64 MiB was dropped"))
            dropped += 1;
        else if (text.starts_with("2 output lines longer than 64 MiB were dropped"))
            dropped += 2;
        else
            ADD_FAILURE() << text;
    }
    EXPECT_EQ(dropped, 2u);
}

TEST(AgentChild, UsesOnlyTheGivenEnvironmentAndFolder) {
    const fs::path folder = fs::canonical(fs::temp_directory_path());
    AgentCommand command = child_steps({"env:ONLY", "out::", "env:HOME", "out::", "folder", "out:\\n"});
    command.env = {{"ONLY", "a"}, {"ONLY", "b"}};
    command.folder = utf8_of_path(folder);
    auto child = spawn_agent_child(command);
    ASSERT_TRUE(child.has_value());
    const std::vector<std::string> lines = drain_to_exit(*child).lines;
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_TRUE(lines[0].starts_with("b::")) << lines[0];
    EXPECT_TRUE(fs::equivalent(path_from_utf8(lines[0].substr(3)), folder)) << lines[0];
}

TEST(AgentChild, KeepsTheLastBytesOfErrorOutput) {
    auto child = spawn_agent_child(child_steps({"err-repeat:10000:x", "err:end"}));
    ASSERT_TRUE(child.has_value());
    AgentDrain drain = drain_to_exit(*child);
    ASSERT_TRUE(drain.exit.has_value());
    EXPECT_EQ(drain.exit->error_output.size(), kAgentErrorTailBytes);
    EXPECT_TRUE(drain.exit->error_output.ends_with("xxend"));

    std::string tail;
    append_to_error_tail(tail, "ab\xC3\xA9", 1);  // the cut would fall inside é
    EXPECT_EQ(tail, "");
    append_to_error_tail(tail, "xy\xC3\xA9z", 3);
    EXPECT_EQ(tail, "\xC3\xA9z");
}

TEST(AgentChild, ClosedOutputOfARunningChildReportsNoExit) {
#ifdef _WIN32
    GTEST_SKIP() << "Under Wine a process holds its standard output as a Unix file of its own until it ends, so "
                    "closing it does not close the pipe.";
#endif
    auto child = spawn_agent_child(child_steps({"close-out", "read-line", "exit:0"}));
    ASSERT_TRUE(child.has_value());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!child->output_closed && std::chrono::steady_clock::now() < deadline) {
        EXPECT_FALSE(drain_agent_lines(*child).exit.has_value());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(child->output_closed);
    EXPECT_FALSE(drain_agent_lines(*child).exit.has_value());
    ASSERT_TRUE(write_agent_line(*child, "go").has_value());
    EXPECT_EQ(drain_to_exit(*child).exit->exit_code, 0);
}

TEST(AgentChild, WritingAfterStopFailsAsClosedInput) {
    auto child = spawn_agent_child(child_steps({"cat"}));
    ASSERT_TRUE(child.has_value());
    ASSERT_TRUE(write_agent_line(*child, "echo").has_value());
    stop_agent_child(*child);
    auto written = write_agent_line(*child, "more");
    ASSERT_FALSE(written.has_value());
    EXPECT_TRUE(written.error().broken_pipe);
    EXPECT_EQ(written.error().text, "the agent's input is closed");
    EXPECT_TRUE(child->stop_requested);
    EXPECT_TRUE(drain_to_exit(*child).exit.has_value());
    end_agent_child(*child);  // the exit was seen: nothing is killed or waited for again
}

TEST(AgentChild, WritingToAChildThatEndedIsAnErrorNotACrash) {
    auto child = spawn_agent_child(child_steps({"exit:0"}));
    ASSERT_TRUE(child.has_value());
    drain_to_exit(*child);
    auto written = write_agent_line(*child, std::string(1 << 16, 'x'));
    EXPECT_FALSE(written.has_value());
}

TEST(AgentChild, MissingProgramIsAStartError) {
    auto child = spawn_agent_child(AgentCommand{"/nonexistent/agent", {}, {}, "/"});
    ASSERT_FALSE(child.has_value());
    EXPECT_FALSE(child.error().empty());
}

TEST(AgentChild, SearchPathFoldersLeaveOutEmptyEntries) {
    using Folders = std::vector<std::string_view>;
    using platform::PathRules;
    EXPECT_EQ(platform::search_path_folders("", PathRules::Posix), Folders{});
    EXPECT_EQ(platform::search_path_folders(":::", PathRules::Posix), Folders{});
    EXPECT_EQ(platform::search_path_folders("/usr/bin", PathRules::Posix), Folders{"/usr/bin"});
    EXPECT_EQ(platform::search_path_folders(":/a::/b c:", PathRules::Posix), (Folders{"/a", "/b c"}));
}

TEST(AgentChild, WindowsSearchPathsSplitAtSemicolonsAndProgramsCarryExtensions) {
    using Folders = std::vector<std::string_view>;
    using platform::PathRules;
    // A drive letter's colon stays inside its folder.
    EXPECT_EQ(platform::search_path_folders("C:\\Windows;;C:\\Program Files\\nodejs\\;", PathRules::Windows),
              (Folders{"C:\\Windows", "C:\\Program Files\\nodejs\\"}));
    EXPECT_EQ(platform::search_path_folders("C:\\Windows", PathRules::Windows), Folders{"C:\\Windows"});
    EXPECT_EQ(platform::executable_file_names("claude", PathRules::Windows),
              (std::vector<std::string>{"claude.exe", "claude.cmd"}));
    EXPECT_EQ(platform::executable_file_names("claude", PathRules::Posix), std::vector<std::string>{"claude"});
    // An agent's command may also be a batch launcher; the bare name never counts on Windows.
    EXPECT_EQ(platform::command_file_names("agent", PathRules::Windows),
              (std::vector<std::string>{"agent.exe", "agent.cmd", "agent.bat"}));
    EXPECT_EQ(platform::command_file_names("agent", PathRules::Posix), std::vector<std::string>{"agent"});
}

}  // namespace
}  // namespace skv
