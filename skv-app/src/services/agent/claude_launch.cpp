#include "skv/app/agent/claude_launch.h"

#include <cstdlib>
#include <system_error>

#include "agent/agent_instructions.h"
#include "platform/piped_child.h"
#include "platform/private_file.h"
#include "platform/terminal_window.h"
#include "platform/user_data_folder.h"
#include "skv/app/agent/agent_chat_session.h"
#include "skv/app/agent/provider_keys.h"
#include "skv/core/ascii_text.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"

namespace fs = std::filesystem;

namespace skv {

namespace {

constexpr std::string_view kMcpConfigName = "skv-mcp-config.json";

}  // namespace

std::string_view claude_system_prompt() {
    static const std::string text =
        std::string(kAgentInstructions) +
        " You can edit files in this folder with Edit and Write; the user sees each change in the panel and can keep "
        "or undo it. Edits outside this folder are refused. SKV reloads the addon when a file changes.";
    return text;
}

std::vector<std::string> claude_command_line(const AgentState& state, std::string_view mcp_config) {
    std::vector<std::string> args = {"--mcp-config",
                                     std::string(mcp_config),
                                     "--strict-mcp-config",
                                     "--setting-sources",
                                     "project,local",
                                     "--tools",
                                     "Read,Glob,Grep,Edit,Write,Skill",
                                     "--allowedTools",
                                     "Read,Glob,Grep,Skill(skv:*),mcp__skv",
                                     "--append-system-prompt",
                                     std::string(claude_system_prompt()),
                                     "--permission-prompt-tool",
                                     "stdio"};
    if (state.plugin_folder && unicode::is_valid_utf8(utf8_of_path(*state.plugin_folder))) {
        args.push_back("--plugin-dir");
        args.push_back(utf8_of_path(*state.plugin_folder));
    }
    if (state.session_id) {
        args.push_back("--resume");
        args.push_back(*state.session_id);
    }
    const ModelPick pick = model_pick_for_agent(state, "claude");
    if (pick.model) {
        args.push_back("--model");
        args.push_back(*pick.model);
    }
    if (pick.effort) {
        args.push_back("--effort");
        args.push_back(*pick.effort);
    }
    return args;
}

bool filter_claude_env(std::string_view name) {
    static const std::string_view dropped[] = {"CLAUDECODE",
                                               "CLAUDE_PID",
                                               "CLAUDE_CODE_SIMPLE",
                                               "CLAUDE_CODE_ENTRYPOINT",
                                               "CLAUDE_CODE_SESSION_ID",
                                               "CLAUDE_CODE_CHILD_SESSION",
                                               "CLAUDE_CODE_USE_VERTEX",
                                               "CLAUDE_CODE_USE_BEDROCK",
                                               "CLAUDE_CODE_USE_FOUNDRY",
                                               "AWS_BEARER_TOKEN_BEDROCK",
                                               // The listener's token goes only to the children that are given it.
                                               "SKV_MCP_TOKEN"};
    for (const std::string_view name_dropped : dropped)
        if (ascii::equals_ignoring_case(name, name_dropped)) return false;
    for (const std::string_view prefix :
         {"ANTHROPIC_", "CLAUDE_CODE_HOST_", "CLAUDE_CODE_MESSAGING_", "CLAUDE_CODE_SDK_", "CLAUDE_AGENT_SDK_"})
        if (ascii::starts_with_ignoring_case(name, prefix)) return false;
    return true;
}

std::vector<std::pair<std::string, std::string>> filtered_environment() {
    std::vector<std::pair<std::string, std::string>> env;
    for (auto& pair : platform::current_environment())
        if (filter_claude_env(pair.first)) env.push_back(std::move(pair));
    return env;
}

Result<ClaudeLaunch, std::string> spawn_claude_code(const AgentState& state, std::string_view program,
                                                    std::string_view working_folder,
                                                    std::vector<std::string> session_args) {
    ClaudeLaunch launch;
    launch.program = program;
    launch.args = {"-p", "--input-format", "stream-json", "--output-format", "stream-json", "--verbose",
                   "--include-partial-messages"};
    launch.args.insert(launch.args.end(), std::make_move_iterator(session_args.begin()),
                       std::make_move_iterator(session_args.end()));
    launch.env = filtered_environment();
    launch.working_folder = working_folder;
    launch.sign_in_only = !state.use_api_key;
    if (!state.use_api_key) return launch;
    if (state.key_provider == KeyProvider::GoogleVertexAi) {
        launch.env.emplace_back("CLAUDE_CODE_USE_VERTEX", "1");
        launch.env.emplace_back("ANTHROPIC_VERTEX_PROJECT_ID", std::string(unicode::trim(state.vertex_project)));
        if (const auto region = unicode::trim(state.vertex_region); !region.empty())
            launch.env.emplace_back("CLOUD_ML_REGION", std::string(region));
        return launch;
    }
    if (!state.secret_store) return unexpected(std::string("no key is saved for this provider"));
    auto key = state.secret_store->read(*provider_secret_name(state.key_provider));
    if (!key) return unexpected("couldn't read the saved key: " + key.error());
    if (!*key) return unexpected(std::string("no key is saved for this provider"));
    if (state.key_provider == KeyProvider::AnthropicApi) {
        launch.env.emplace_back("ANTHROPIC_API_KEY", **key);
    } else {
        launch.env.emplace_back("CLAUDE_CODE_USE_BEDROCK", "1");
        launch.env.emplace_back("AWS_BEARER_TOKEN_BEDROCK", **key);
        if (const auto region = unicode::trim(state.bedrock_region); !region.empty())
            launch.env.emplace_back("AWS_REGION", std::string(region));
    }
    return launch;
}

std::optional<fs::path> find_on_path(std::string_view path_text, const std::vector<std::string_view>& names) {
    for (const std::string_view folder_text : platform::search_path_folders(path_text)) {
        const fs::path folder(folder_text);
        std::string last = utf8_of_path(folder.filename());
        if (last.empty()) last = utf8_of_path(folder.parent_path().filename());
        if (ascii::equals_ignoring_case(last, "copilot-shim")) continue;
        for (const std::string_view name : names)
            for (const std::string& file : platform::command_file_names(name)) {
                const fs::path candidate = folder / file;
                std::error_code ec;
                if (fs::is_regular_file(candidate, ec)) return candidate;
            }
    }
    return std::nullopt;
}

Result<void, std::string> open_sign_in_terminal(const fs::path& program) {
    std::string folder;
    for (const char* name : {"USERPROFILE", "HOME"}) {
        if (const std::optional<fs::path> home = platform::user_folder_from_environment(name)) {
            folder = utf8_of_path(*home);
            break;
        }
    }
    if (folder.empty()) {
        std::error_code ec;
        folder = utf8_of_path(fs::current_path(ec));
    }
    return platform::start_in_terminal_window(utf8_of_path(program), filtered_environment(), folder);
}

Result<fs::path, std::string> write_mcp_config_file(const fs::path& folder, std::string_view config) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return unexpected("couldn't make " + utf8_of_path(folder) + ": " + ec.message());
    const fs::path target = folder / kMcpConfigName;
    auto written = platform::write_private_file(target, config);
    if (!written) return unexpected("couldn't write " + utf8_of_path(target) + ": " + written.error());
    return target;
}

fs::path mcp_config_folder(const AgentState& state) {
    if (state.data_folder) return *state.data_folder / "agent";
    std::error_code ec;
    return fs::temp_directory_path(ec) / "skv-agent";
}

void forget_session_tools(AgentState& state) {
    if (!state.listener_kept_open) state.listener.reset();
    std::error_code ignored;
    fs::remove(mcp_config_folder(state) / kMcpConfigName, ignored);
}

}  // namespace skv
