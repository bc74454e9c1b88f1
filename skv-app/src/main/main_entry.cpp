#include "skv/app/main/main_entry.h"

#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

#include "frame_loop/window_shell.h"
#include "platform/console.h"
#include "skv/app/headless/command_line.h"
#include "skv/app/headless/headless.h"
#include "skv/app/package/package_command.h"
#include "skv/app/devlog/crash_state.h"
#include "skv/app/settings/data_folder.h"
#include "skv/app/tool_listener/mcp_relay.h"
#include "skv/core/long_paths.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

// `--mcp-connect PORT` runs alone: no console, data folder or crash hook.
Result<void, std::string> run_relay_mode(const std::vector<std::string>& args) {
    // Unlike other values, a following "--word" is read as the port text
    // here too; it is no number, so it is refused as no port.
    std::optional<std::string> given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--mcp-connect") continue;
        if (i + 1 < args.size()) given = args[i + 1];
        break;
    }
    if (!given) return unexpected(std::string("--mcp-connect requires the window's port"));
    const std::optional<std::uint16_t> port = parse_relay_port(*given);
    if (!port) {
        return unexpected(fmt::format(
            "--mcp-connect: '{}' isn't a port: the window's port is a number from 1 to 65535, as the window's "
            "Settings tab (Coding agents, This window) gives it",
            *given));
    }
    const char* token = std::getenv("SKV_MCP_TOKEN");
    if (token == nullptr) {
        return unexpected(std::string(
            "--mcp-connect needs SKV_MCP_TOKEN: the window's Settings tab (Coding agents, This window) opens its "
            "tool listener and gives the command with its port and the token to set SKV_MCP_TOKEN to"));
    }
    return relay_to_window(*port, token);
}

}  // namespace

Result<void, std::string> main_entry(const std::vector<std::string>& given, std::FILE* out, std::FILE* err) {
    platform::use_binary_standard_streams();
    const std::vector<std::string> args = split_quoted_path_values(given);
    const bool mcp = has_cli_flag(args, "--mcp");
    const bool relay = has_cli_flag(args, "--mcp-connect");
    // A command typed in a terminal answers there, the usage text and the
    // errors below included. The tool server and the relay speak only over
    // the streams their client handed them.
    if (args.size() > 1 && !mcp && !relay) platform::attach_parent_console();
    if (has_cli_flag(args, "--help")) {
        const std::string usage = cli_usage_text();
        std::fwrite(usage.data(), 1, usage.size(), out);
        return {};
    }
    // A misspelt option would otherwise be ignored, and the run would go on
    // without what the developer asked for.
    if (std::optional<std::string> unknown = first_unknown_option(args)) {
        std::string usage = cli_usage_text();
        if (usage.ends_with('\n')) usage.pop_back();
        return unexpected("unknown option '" + *unknown + "'\n\n" + usage);
    }
    if (relay) return run_relay_mode(args);

    const fs::path data_folder = SKV_TRY(resolve_data_dir());
    // Every mode below keeps its settings, logs and SavedVariables there: a
    // run that went on without it would lose them without a word.
    std::error_code ec;
    fs::create_directories(data_folder, ec);
    if (ec || !fs::is_directory(data_folder, ec)) {
        return unexpected(fmt::format("SKV couldn't make its data folder '{}': {}", display_path(data_folder),
                                      ec ? path_error_message(data_folder, ec) : std::string("a file of that name is in the way")));
    }
    install_crash_hook(data_folder);

    CliOptions options = SKV_TRY(read_cli_options(args));
    const CliMode mode = SKV_TRY(choose_cli_mode(options));
    switch (mode) {
        case CliMode::Package: {
            set_crash_activity("packaging");
            PackageCommand command = SKV_TRY(read_package_options(args));
            command.workspace = options.workspace;
            command.report_json = options.report_json;
            command.check = options.check;
            return run_package_command(command, out, err);
        }
        case CliMode::McpServer:
            set_crash_activity("serving MCP");
            return run_mcp_mode(data_folder, options, err);
        case CliMode::TestRun:
            set_crash_activity("running --run-tests");
            return run_tests_mode(data_folder, options, out, err);
        case CliMode::HeadlessCheck:
            set_crash_activity("running --headless-check");
            return run_headless_check_mode(data_folder, options, out, err);
        case CliMode::Window:
            // The window takes its client from the settings, and its
            // workspace too unless the command line names one.
            return run_window(options.workspace);
        case CliMode::Relay:
            break;
    }
    return run_relay_mode(args);
}

}  // namespace skv
