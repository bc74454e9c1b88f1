#include "skv/app/agent/agent_probe.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "agent/agent_json.h"
#include "platform/detached_thread.h"
#include "platform/piped_child.h"
#include "platform/platform_texts.h"
#include "platform/user_data_folder.h"
#include "skv/app/agent/claude_launch.h"
#include "skv/app/common/ui_wake.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"

namespace fs = std::filesystem;

namespace skv {

struct AgentProbeChannel {
    std::mutex mutex;
    std::optional<ProbeReport> report;
    bool report_done = false;
    std::optional<std::vector<ClaudeModel>> models;
    bool models_done = false;
};

namespace {

// The value with which Claude Code reports a sign-in to a Claude account.
constexpr std::string_view kClaudeAccountAuth = "claude.ai";

std::string env_text(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string capitalize_first(std::string_view text) {
    if (text.empty()) return {};
    const std::size_t first = unicode::next_char_offset(text, 0);
    std::string head(text.substr(0, first));
    if (head.size() == 1 && head[0] >= 'a' && head[0] <= 'z') head[0] = static_cast<char>(head[0] - 'a' + 'A');
    return head + std::string(text.substr(first));
}

template <class Body>
void start_thread(Body body) {
    if (!platform::start_detached_thread(std::move(body))) std::abort();
}

}  // namespace

Result<std::string, std::string> run_and_read_output(const std::string& program, const std::vector<std::string>& args,
                                                     const std::optional<std::string>& input,
                                                     const std::optional<std::string>& folder) {
    platform::PipedChildStart start;
    start.program = program;
    start.args = args;
    start.env = filtered_environment();
    start.folder = folder;
    start.stdin_from_null = !input.has_value();
    start.stderr_to_null = true;
    auto started = platform::start_piped_child(start);
    if (!started) return unexpected("couldn't start " + program + ": " + started.error());
    platform::PipedChild& child = **started;
    if (input) {
        (void)child.write_stdin(*input);
        child.close_stdin();
    }
    const int fd = child.take_stdout_fd();
    auto output = std::make_shared<std::string>();
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread reader([fd, output, done] {
        char buffer[8192];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            output->append(buffer, static_cast<std::size_t>(n));
        }
        ::close(fd);
        done->store(true);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool exited = false;
    while (std::chrono::steady_clock::now() < deadline) {
        int code = 0;
        std::string error;
        const auto state = child.poll_exit(code, error);
        if (state == platform::PipedChild::State::Exited) {
            exited = true;
            break;
        }
        if (state == platform::PipedChild::State::Failed) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!exited) {
        child.kill();
        child.wait();
        // A program that left a child holding its output must not hold the probe.
        if (done->load()) reader.join(); else reader.detach();
        std::string joined;
        for (const std::string& arg : args) joined += " " + arg;
        return unexpected("`claude" + joined + "` didn't answer within 20 seconds");
    }
    reader.join();
    if (!unicode::is_valid_utf8(*output)) return std::string();
    return std::move(*output);
}

std::optional<fs::path> find_claude_program(std::string_view path_text, std::string_view home) {
    std::vector<fs::path> folders;
    for (const std::string_view folder : platform::search_path_folders(path_text)) folders.emplace_back(folder);
    if (!home.empty()) folders.push_back(fs::path(home) / ".local" / "bin");
    for (const fs::path& folder : folders)
        for (const std::string& name : platform::executable_file_names("claude")) {
            std::error_code ec;
            if (fs::is_regular_file(folder / name, ec)) return folder / name;
        }
    return std::nullopt;
}

ClaudeSignIn read_claude_sign_in(std::string_view output) {
    ClaudeSignIn sign_in;
    const auto value = agent_json::parse_line(output);
    if (!value) {
        sign_in.error = "Claude Code's sign-in status didn't read as JSON";
        return sign_in;
    }
    const JsonValue* logged_in = agent_json::at(*value, "/loggedIn");
    if (!logged_in || !logged_in->is_bool()) {
        sign_in.error = "Claude Code's sign-in status has no loggedIn field";
        return sign_in;
    }
    if (!logged_in->as_bool()) {
        sign_in.kind = ClaudeSignIn::Kind::NotSignedIn;
        return sign_in;
    }
    sign_in.kind = ClaudeSignIn::Kind::SignedIn;
    sign_in.auth_method = agent_json::text_at(*value, "/authMethod");
    sign_in.api_provider = agent_json::text_at(*value, "/apiProvider");
    if (const JsonValue* plan = agent_json::at(*value, "/subscriptionType"); plan && plan->is_string())
        sign_in.subscription_type = plan->as_string();
    return sign_in;
}

ClaudeStatus probe_claude_code() {
    ClaudeStatus status;
    // A relative home would have the search look under the current folder.
    std::optional<fs::path> home = platform::user_folder_from_environment("USERPROFILE");
    if (!home) home = platform::user_folder_from_environment("HOME");
    const auto program = find_claude_program(env_text("PATH"), home ? utf8_of_path(*home) : std::string());
    if (!program) {
        status.kind = ClaudeStatus::Kind::NotInstalled;
        return status;
    }
    status.kind = ClaudeStatus::Kind::Installed;
    status.path = utf8_of_path(*program);
    if (auto version = run_and_read_output(status.path, {"--version"}, std::nullopt, std::nullopt)) {
        std::string_view text = unicode::trim(*version);
        const std::string_view word = text.substr(0, text.find_first_of(" \t\r\n"));
        if (!word.empty() && word.front() >= '0' && word.front() <= '9') status.version = std::string(word);
    }
    auto auth = run_and_read_output(status.path, {"auth", "status", "--json"}, std::nullopt, std::nullopt);
    if (!auth) {
        status.sign_in.error = auth.error();
        return status;
    }
    status.sign_in = read_claude_sign_in(*auth);
    return status;
}

std::string describe_claude_login(const ClaudeSignIn& sign_in) {
    std::string text;
    if (sign_in.auth_method == kClaudeAccountAuth) {
        text = sign_in.subscription_type && !sign_in.subscription_type->empty()
                   ? "your Claude account (" + capitalize_first(*sign_in.subscription_type) + " plan)"
                   : "your Claude account";
    } else {
        text = sign_in.auth_method + " (billed to that account's API usage)";
    }
    if (sign_in.api_provider.empty() || sign_in.api_provider == "firstParty") return text;
    if (sign_in.api_provider == "vertex") return text + ", through Google Vertex AI";
    if (sign_in.api_provider == "bedrock") return text + ", through Amazon Bedrock";
    if (sign_in.api_provider == "foundry") return text + ", through Microsoft Foundry";
    return text + ", through " + sign_in.api_provider;
}

std::vector<ClaudeModel> probe_claude_models(const std::string& program) {
    // TMPDIR may name a folder that isn't there; the probe then has no folder
    // to run in and, like any of its failures, gives no models.
    std::error_code ec;
    const fs::path temporary = fs::temp_directory_path(ec);
    if (ec) return {};
    const std::string folder = utf8_of_path(temporary);
    auto output = run_and_read_output(program,
                                      {"-p", "--input-format", "stream-json", "--output-format", "stream-json", "--verbose",
                                       "--setting-sources", "project,local"},
                                      claude_models_request_line() + "\n", folder);
    if (!output) return {};
    return parse_claude_models(*output);
}

std::vector<InstalledAgent> find_installed_acp_agents(std::string_view path_text) {
    std::vector<InstalledAgent> found;
    for (const AcpAgent& agent : acp_agents())
        if (auto path = find_on_path(path_text, agent.commands))
            found.push_back(InstalledAgent{utf8_of_path(*path), std::string(agent.id)});
    return found;
}

std::vector<std::string> effort_levels(const std::vector<ClaudeModel>& models, const std::optional<std::string>& model) {
    const std::string wanted = model.value_or("default");
    for (const ClaudeModel& entry : models)
        if (entry.value == wanted) return entry.supported_effort_levels;
    std::vector<std::string> all;
    for (const ClaudeModel& entry : models)
        for (const std::string& level : entry.supported_effort_levels)
            if (std::find(all.begin(), all.end(), level) == all.end()) all.push_back(level);
    return all;
}

void start_agent_probe(AgentState& state) {
    if (!state.desktop || state.probe_results) return;
    auto channel = std::make_shared<AgentProbeChannel>();
    state.probe_results = channel;
    state.model_results = channel;
    start_thread([channel] {
        try {
            ProbeReport report;
            report.installed_agents = find_installed_acp_agents(env_text("PATH"));
            report.claude_status = probe_claude_code();
            const bool found = report.claude_status.kind == ClaudeStatus::Kind::Installed;
            const std::string program = report.claude_status.path;
            {
                std::lock_guard lock(channel->mutex);
                channel->report = std::move(report);
                channel->report_done = true;
            }
            wake_ui();
            std::vector<ClaudeModel> models;
            if (found) models = probe_claude_models(program);
            {
                std::lock_guard lock(channel->mutex);
                if (found) channel->models = std::move(models);
                channel->models_done = true;
            }
        } catch (...) {
            // A probe that fails (out of memory, a folder that can't be read)
            // ends without what it hadn't sent yet; the window drops the
            // channels and a later probe tries again.
            std::lock_guard lock(channel->mutex);
            channel->report_done = true;
            channel->models_done = true;
        }
        wake_ui();
    });
}

std::vector<std::string> probe_report_lines(const ProbeReport& report) {
    std::vector<std::string> lines;
    const ClaudeStatus& status = report.claude_status;
    if (status.kind != ClaudeStatus::Kind::Installed) {
        lines.push_back("Claude Code isn't installed (no " + platform::user_program_places("claude") + ").");
    } else {
        std::string sign_in;
        switch (status.sign_in.kind) {
        case ClaudeSignIn::Kind::SignedIn: sign_in = "signed in with " + describe_claude_login(status.sign_in); break;
        case ClaudeSignIn::Kind::NotSignedIn: sign_in = "not signed in"; break;
        case ClaudeSignIn::Kind::SignInUnknown: sign_in = "sign-in unknown: " + status.sign_in.error; break;
        }
        lines.push_back("Claude Code " + status.version.value_or("of an unknown version") + " at " + status.path + ": " +
                        sign_in + ".");
    }
    if (!report.installed_agents.empty()) {
        std::string agents;
        for (const InstalledAgent& agent : report.installed_agents) {
            const AcpAgent* row = find_acp_agent(agent.id);
            agents += (agents.empty() ? "" : ", ") + (row ? std::string(row->display_name) : agent.id) + " (" +
                      agent.path + ")";
        }
        lines.push_back("Other coding agents on the PATH: " + agents + ".");
    } else {
        std::string names;
        for (const AcpAgent& agent : acp_agents()) names += (names.empty() ? "" : ", ") + std::string(agent.display_name);
        lines.push_back("No other coding agent is on the PATH (" + names + ").");
    }
    return lines;
}

void poll_agent_probe(AgentState& state, bool focused, std::vector<std::string>& lines) {
    if (state.probe_results) {
        std::optional<ProbeReport> report;
        bool done = false;
        {
            std::lock_guard lock(state.probe_results->mutex);
            report = std::move(state.probe_results->report);
            state.probe_results->report.reset();
            done = state.probe_results->report_done;
        }
        if (report) {
            for (std::string& line : probe_report_lines(*report)) lines.push_back(std::move(line));
            state.claude_status = std::move(report->claude_status);
            state.installed_agents = std::move(report->installed_agents);
        }
        if (done) state.probe_results.reset();
    }
    if (state.model_results) {
        std::optional<std::vector<ClaudeModel>> models;
        bool done = false;
        {
            std::lock_guard lock(state.model_results->mutex);
            models = std::move(state.model_results->models);
            state.model_results->models.reset();
            done = state.model_results->models_done;
        }
        if (models) {
            if (models->empty())
                lines.push_back("Claude Code listed no models, so the Agent panel's model picker takes a model's name only.");
            state.claude_models = std::move(*models);
        }
        if (done) state.model_results.reset();
    }
    if (focused && !state.was_focused && state.recheck_on_focus) {
        state.recheck_on_focus = false;
        start_agent_probe(state);
    }
    state.was_focused = focused;
}

}  // namespace skv
