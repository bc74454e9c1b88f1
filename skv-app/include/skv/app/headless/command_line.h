#pragma once
// The command line: the options the program knows, read by hand and checked
// one by one, and the one mode they ask for.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/app/settings/settings_enums.h"
#include "skv/core/result.h"

namespace skv {

enum class OutOfDateChoice { Unset, Load, Skip };

struct CliOptions {
    std::optional<std::string> report_json;
    std::optional<std::string> filter;
    std::optional<std::string> bug_report;
    std::optional<LoadoutChoice> loadout;
    OutOfDateChoice out_of_date = OutOfDateChoice::Unset;
    std::optional<std::string> client;
    std::optional<std::string> workspace;
    bool mcp = false;
    bool run_tests = false;
    bool headless_check = false;
    bool package = false;
    bool check = false;
};

enum class CliMode { Relay, Package, McpServer, TestRun, HeadlessCheck, Window };

// The port after `--mcp-connect`: decimal digits with an optional leading
// "+", 1 to 65535 (a window's listener is never on port 0, which would
// connect nowhere).
std::optional<std::uint16_t> parse_relay_port(const std::string& text);

// Step 5: the value options in their order, stopping at the first refusal.
Result<CliOptions, std::string> read_cli_options(const std::vector<std::string>& args);

// Steps 6 to 10: the mode the options ask for, or the conflict's message.
Result<CliMode, std::string> choose_cli_mode(const CliOptions& options);

// The options and modes, one per line, as --help prints them.
std::string cli_usage_text();

// Whether the run the arguments ask for loads a world with Blizzard's UI
// on from an install that is there, by the settings as they stand at start:
// a test run, a check, the tool server or the window. Packaging and the
// relay never load one.
bool run_loads_blizzard_ui(const std::vector<std::string>& args);

// Whether the switch is anywhere in the argument list.
bool has_cli_flag(const std::vector<std::string>& args, std::string_view name);

// The arguments with each path value (after an option that takes a folder,
// file or path) that holds a quote and names nothing taken as the path
// before the quote, and the words after it as arguments again. Windows'
// rule for a command line reads `\"` as a quote inside the text, so a
// folder written "C:\My Addons\Edge\" (as PowerShell 5.1's completion
// writes one) arrives as `C:\My Addons\Edge"`, with every later argument
// run into it; no Windows path holds a quote.
std::vector<std::string> split_quoted_path_values(std::vector<std::string> args);

// The first word that looks like an option and is none the program knows.
// Values are read as the options read them: the word after a value option,
// unless it begins with "--" (after --mcp-connect, whatever follows).
std::optional<std::string> first_unknown_option(const std::vector<std::string>& args);

}  // namespace skv
