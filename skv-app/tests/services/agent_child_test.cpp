#include "skv/app/agent/agent_child.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/piped_child.h"
#include "ui_wake_looks.h"

namespace skv {
namespace {

AgentCommand shell(std::string script) {
    return AgentCommand{"/bin/sh", {"-c", std::move(script)}, {{"PATH", "/usr/bin:/bin"}}, "/"};
}

// Drains until the exit is reported, collecting every line.
AgentDrain drain_to_exit(AgentChild& child) {
    AgentDrain all;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!all.exit && std::chrono::steady_clock::now() < deadline) {
        AgentDrain drain = drain_agent_lines(child);
        all.lines.insert(all.lines.end(), drain.lines.begin(), drain.lines.end());
        all.exit = std::move(drain.exit);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return all;
}

TEST(AgentChild, SplitsLinesAndReportsTheExitAfterThem) {
    auto child = spawn_agent_child(shell(R"(printf 'one\r\n\ntwo\r\nlast'; echo err >&2; exit 3)"));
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
    auto child = spawn_agent_child(shell("read -r go; echo one; echo two; read -r end"));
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
    auto child = spawn_agent_child(shell(R"(printf 'bad \377 byte\nafter\n')"));
    ASSERT_TRUE(child.has_value());
    AgentDrain drain = drain_to_exit(*child);
    EXPECT_EQ(drain.lines, (std::vector<std::string>{"bad \xEF\xBF\xBD byte", "after"}));
}

TEST(AgentChild, DropsALineThatGrowsPastTheLimitAndReadsOn) {
    AgentCommand command = shell("head -c 100000 /dev/zero | tr '\\0' x; printf '\\nnext\\n'");
    command.max_line_bytes = 20000;
    auto child = spawn_agent_child(command);
    ASSERT_TRUE(child.has_value());
    EXPECT_EQ(drain_to_exit(*child).lines, (std::vector<std::string>{"next"}));
}

TEST(AgentChild, UsesOnlyTheGivenEnvironmentAndFolder) {
    auto child = spawn_agent_child(
        AgentCommand{"/bin/sh", {"-c", "echo \"$ONLY:$HOME:$(pwd)\""}, {{"ONLY", "a"}, {"ONLY", "b"}}, "/tmp"});
    ASSERT_TRUE(child.has_value());
    EXPECT_EQ(drain_to_exit(*child).lines, (std::vector<std::string>{"b::/tmp"}));
}

TEST(AgentChild, KeepsTheLastBytesOfErrorOutput) {
    auto child = spawn_agent_child(shell("head -c 10000 /dev/zero | tr '\\0' x >&2; printf end >&2"));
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
    auto child = spawn_agent_child(shell("exec >&-; read line; exit 0"));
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
    auto child = spawn_agent_child(shell("cat"));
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
    auto child = spawn_agent_child(shell("exit 0"));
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
    EXPECT_EQ(platform::search_path_folders(""), Folders{});
    EXPECT_EQ(platform::search_path_folders(":::"), Folders{});
    EXPECT_EQ(platform::search_path_folders("/usr/bin"), Folders{"/usr/bin"});
    EXPECT_EQ(platform::search_path_folders(":/a::/b c:"), (Folders{"/a", "/b c"}));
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
}

}  // namespace
}  // namespace skv
