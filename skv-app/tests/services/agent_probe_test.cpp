/*
 * Checks how coding agents on the machine are found and questioned. The pure parts, which search a
 * path list, read the sign-in status and pick effort levels, get their input directly. The probe
 * itself runs against a shell script that stands in for Claude Code at the front of PATH:
 * start_agent_probe begins the work, and poll_agent_probe is called until probe_results and
 * model_results are both empty. PATH belongs to the whole process, so the tests that change it
 * take care to put it back.
 */
#include "skv/app/agent/agent_probe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/piped_child.h"
#include "platform/platform_texts.h"
#include "temp_folder.h"
#include "test_environment.h"
#include "test_support.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using skv::testing::TempFolder;

#ifdef _WIN32
constexpr char kPathListSeparator = ';';
#else
constexpr char kPathListSeparator = ':';
#endif

// Writes a shell script and returns its path. An empty body will do where the program is searched
// for but not run.
fs::path executable(const TempFolder& temp, const std::string& relative, const std::string& body) {
    const fs::path file = temp.write(relative, "#!/bin/sh\n" + body);
    // A newly written file has no right to execute, and without it the script couldn't be started.
    fs::permissions(file, fs::perms::owner_all);
    return file;
}

// The file the search takes for the program: claude.exe on Windows.
std::string program_file_name(std::string_view name) { return platform::executable_file_names(name).front(); }

TEST(AgentProbe, ClaudeProgramIsSearchedInPathOrderThenLocalBin) {
    TempFolder temp;
    const std::string claude = program_file_name("claude");
    executable(temp, "late/" + claude, "");
    executable(temp, "home/.local/bin/" + claude, "");
    fs::create_directories(temp.path() / "early" / claude);  // a folder is not the program
    const std::string path = (temp.path() / "early").string() + kPathListSeparator + (temp.path() / "late").string();
    // A program also waits in the home folder and a folder of the right name comes earlier in the
    // path, yet the file in late is the answer.
    EXPECT_EQ(find_claude_program(path, (temp.path() / "home").string()), temp.path() / "late" / claude);
    EXPECT_EQ(find_claude_program("", (temp.path() / "home").string()),
              temp.path() / "home" / ".local" / "bin" / claude);
    EXPECT_EQ(find_claude_program("", ""), std::nullopt);
}

TEST(AgentProbe, ReadsSignInStatus) {
    EXPECT_EQ(read_claude_sign_in("nope").error, "Claude Code's sign-in status didn't read as JSON");
    // loggedIn has to be a boolean: the text "yes" is treated as if the field were missing, not as
    // signed in.
    EXPECT_EQ(read_claude_sign_in(R"({"loggedIn":"yes"})").error, "Claude Code's sign-in status has no loggedIn field");
    EXPECT_EQ(read_claude_sign_in(R"({"loggedIn":false})").kind, ClaudeSignIn::Kind::NotSignedIn);
    const ClaudeSignIn max = read_claude_sign_in(R"({"loggedIn":true,"authMethod":"claude.ai","subscriptionType":"max"})");
    EXPECT_EQ(describe_claude_login(max), "your Claude account (Max plan)");
    ClaudeSignIn bedrock = max;
    bedrock.api_provider = "bedrock";
    EXPECT_EQ(describe_claude_login(bedrock), "your Claude account (Max plan), through Amazon Bedrock");
    // A sign-in method or provider that isn't known is shown by its own name instead of being
    // dropped.
    const ClaudeSignIn odd = read_claude_sign_in(R"({"loggedIn":true,"authMethod":"token","apiProvider":"elsewhere"})");
    EXPECT_EQ(describe_claude_login(odd), "token (billed to that account's API usage), through elsewhere");
}

TEST(AgentProbe, AcpAgentsAreFoundOnThePathButNotInCopilotShim) {
    TempFolder temp;
    executable(temp, "Copilot-Shim/" + program_file_name("copilot"), "");
    executable(temp, "bin/" + program_file_name("goose"), "");
    const std::string path =
        (temp.path() / "Copilot-Shim").string() + kPathListSeparator + (temp.path() / "bin").string();
    const auto found = find_installed_acp_agents(path);
    // The shim folder comes first in the path and holds a copilot file, but only goose is
    // reported.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id, "goose");
    // No agents are filled in, so the report has to say so and list the ones it looked for.
    ProbeReport report;
    report.claude_status.kind = ClaudeStatus::Kind::NotInstalled;
    EXPECT_EQ(probe_report_lines(report),
              (std::vector<std::string>{
                  "Claude Code isn't installed (no " + platform::user_program_places("claude") + ").",
                  "No other coding agent is on the PATH (Antigravity CLI, Gemini CLI, GitHub Copilot CLI, Codex, "
                  "OpenCode, Cursor, goose, Qwen Code, Cline)."}));
}

TEST(AgentProbe, EffortLevelsOfAModelOrOfAll) {
    const std::vector<ClaudeModel> models = {{"default", "", "", "", {"low", "high"}},
                                             {"opus", "", "", "", {"high", "max"}},
                                             {"haiku", "", "", "", {}}};
    // Without a model the entry named default decides: low and high, although opus also offers
    // max.
    EXPECT_EQ(effort_levels(models, std::nullopt), (std::vector<std::string>{"low", "high"}));
    // A known model with no levels gives none; it doesn't fall back to the others.
    EXPECT_TRUE(effort_levels(models, std::string("haiku")).empty());
    // An unknown model gets the levels of all models, without duplicates and in the order they
    // first appear: low and high from default, then max from opus.
    EXPECT_EQ(effort_levels(models, std::string("gone")), (std::vector<std::string>{"low", "high", "max"}));
}

TEST(AgentProbe, ProbeThreadReportsClaudeCodeAndItsModels) {
#ifdef _WIN32
    GTEST_SKIP() << "The fake Claude Code answers its commands from a POSIX shell script, which Windows cannot start.";
#endif
    TempFolder temp;
    // The script picks its reply by the first argument, one for each question the probe asks. For
    // -p it reads a line before it answers, so the reply shows that a request was sent.
    executable(temp, "bin/claude", R"SH(case "$1" in
--version) echo "2.1.0 (Claude Code)";;
auth) echo '{"loggedIn":true,"authMethod":"claude.ai","subscriptionType":"pro"}';;
-p) read -r request; echo '{"type":"control_response","response":{"response":{"models":[{"value":"default"},{"value":"opus"}]}}}';;
esac
)SH");
    const char* old_path = std::getenv("PATH");
    // Copied at once, because the pointer from getenv may no longer hold once the variable is
    // changed.
    const std::string saved = old_path ? old_path : "";
    // The script's folder goes in front so that it is found before an installed Claude Code.
    test::set_environment("PATH", ((temp.path() / "bin").string() + ":" + saved));
    AgentState state = new_agent_state("");
    start_agent_probe(state);
    EXPECT_FALSE(state.probe_results);  // not a window's state
    state.desktop = true;
    start_agent_probe(state);
    std::vector<std::string> lines;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Sign-in and models arrive separately, so the loop goes on until neither is awaited, or until
    // the time limit ends it.
    while ((state.probe_results || state.model_results) && std::chrono::steady_clock::now() < deadline) {
        poll_agent_probe(state, true, lines);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Restored before the checks: a failed ASSERT leaves the test at once and would skip this
    // line.
    test::set_environment("PATH", saved);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Claude Code 2.1.0 at " + (temp.path() / "bin" / "claude").string() +
                            ": signed in with your Claude account (Pro plan).");
    EXPECT_EQ(state.claude_models.size(), 2u);
    EXPECT_TRUE(coding_agent_ready(state));
}

TEST(AgentProbe, WithoutATemporaryFolderTheModelProbeGivesNoModels) {
#ifdef _WIN32
    GTEST_SKIP() << "The fake Claude Code answers its commands from a POSIX shell script, which Windows cannot start.";
#endif
    TempFolder temp;
    executable(temp, "bin/claude", R"SH(case "$1" in
--version) echo "2.1.0 (Claude Code)";;
auth) echo '{"loggedIn":true,"authMethod":"claude.ai"}';;
-p) echo '{"type":"control_response","response":{"response":{"models":[{"value":"default"}]}}}';;
esac
)SH");
    const char* old_path = std::getenv("PATH");
    // The old PATH is copied into this text before the variables are touched below.
    const std::string search_path = (temp.path() / "bin").string() + ":" + (old_path ? old_path : "");
    const test::ClearedEnvironment kept({"PATH", "TMPDIR"});
    test::set_environment("PATH", search_path);
    // The system's folder for temporary files names a folder that isn't there.
    test::set_environment("TMPDIR", (temp.path() / "no-such-folder").string());
    AgentState state = new_agent_state("");
    state.desktop = true;
    start_agent_probe(state);
    std::vector<std::string> lines;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((state.probe_results || state.model_results) && std::chrono::steady_clock::now() < deadline) {
        poll_agent_probe(state, true, lines);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Shows that the loop ended because both probes finished and not because time ran out: a probe
    // that fails must still report back.
    EXPECT_FALSE(state.probe_results);
    EXPECT_FALSE(state.model_results);
    ASSERT_FALSE(lines.empty());
    // The status names no subscription, so no plan is shown. The missing folder affects the model
    // list and not the sign-in.
    EXPECT_EQ(lines[0], "Claude Code 2.1.0 at " + (temp.path() / "bin" / "claude").string() +
                            ": signed in with your Claude account.");
    EXPECT_EQ(lines.back(), "Claude Code listed no models, so the Agent panel's model picker takes a model's name only.");
    EXPECT_TRUE(state.claude_models.empty());
}

TEST(AgentProbe, RunAndReadOutputPassesInputAndReportsStartErrors) {
    auto echoed = run_and_read_output(test::built_program("skv-test-child").string(), {"cat"}, std::string("line\n"),
                                      std::nullopt);
    ASSERT_TRUE(echoed.has_value());
    // The output comes back with its line end; trimming is left to the caller.
    EXPECT_EQ(*echoed, "line\n");
    auto missing = run_and_read_output("/nonexistent/claude", {"--version"}, std::nullopt, std::nullopt);
    ASSERT_FALSE(missing.has_value());
    // What follows the colon is the system's own message and differs between platforms, so just
    // the start is compared.
    EXPECT_TRUE(missing.error().starts_with("couldn't start /nonexistent/claude: "));
}

}  // namespace
}  // namespace skv
