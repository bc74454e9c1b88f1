#pragma once
// Finding out which coding agents are installed: Claude Code's program, its
// version, sign-in and models, and the ACP agents whose command is on the
// PATH. A probe thread does the asking; the UI thread takes its reports.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/app/agent/agent.h"

namespace skv {

// The program's standard output, or an error text; at most 20 seconds.
Result<std::string, std::string> run_and_read_output(const std::string& program, const std::vector<std::string>& args,
                                                     const std::optional<std::string>& input,
                                                     const std::optional<std::string>& folder);
// Claude Code's candidates: the PATH's folders, then ~/.local/bin.
std::optional<std::filesystem::path> find_claude_program(std::string_view path_text, std::string_view home);
ClaudeStatus probe_claude_code();
// Reads `auth status --json` output.
ClaudeSignIn read_claude_sign_in(std::string_view output);
std::string describe_claude_login(const ClaudeSignIn& sign_in);
std::vector<ClaudeModel> probe_claude_models(const std::string& program);
std::vector<InstalledAgent> find_installed_acp_agents(std::string_view path_text);
// The effort levels of a model (or "default"), else all levels once each.
std::vector<std::string> effort_levels(const std::vector<ClaudeModel>& models, const std::optional<std::string>& model);

struct ProbeReport {
    ClaudeStatus claude_status;
    std::vector<InstalledAgent> installed_agents;
};

// Starts the probe thread unless one runs or the state is not a window's.
void start_agent_probe(AgentState& state);
// The probe step of `poll_agent`: takes the reports and logs them.
void poll_agent_probe(AgentState& state, bool focused, std::vector<std::string>& lines);
// The two lines logged for a report.
std::vector<std::string> probe_report_lines(const ProbeReport& report);

}  // namespace skv
