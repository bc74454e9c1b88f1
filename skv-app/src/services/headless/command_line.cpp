/*
 * Turns the program's arguments into checked options and picks the one mode they ask for. A single
 * table of known options drives the help text, the repair of badly quoted paths and the search for
 * misspelt options. Values are read and checked one by one first, and only then does the choice of
 * mode judge which options go together. Errors come back as text for the user, and nothing here
 * prints or exits. A last query repeats both steps to tell whether a run would load Blizzard's UI.
 */
#include "skv/app/headless/command_line.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "skv/app/settings/data_folder.h"
#include "skv/app/settings/user_prefs.h"
#include "skv/casc/client_install.h"
#include "skv/core/ascii_text.h"
#include "skv/core/client_target.h"
#include "skv/core/utf8_path.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

// Tells three cases apart: option not given, given without a value, and given with one. Callers
// need the middle case to report a missing value instead of ignoring the option.
struct OptionValue {
    bool present = false;
    // Absent when the option is present but has no usable value.
    std::optional<std::string> value;
};

// The value after the first occurrence; a following word of two or more
// characters that begins with "--" is another option, not a value.
OptionValue option_value(const std::vector<std::string>& args, std::string_view name) {
    // The first occurrence decides even when it has no value: "--filter --mcp --filter Bag" is an
    // option without a value, not "Bag".
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != name) continue;
        if (i + 1 >= args.size()) return {true, std::nullopt};
        const std::string& next = args[i + 1];
        if (next.size() >= 2 && next.compare(0, 2, "--") == 0) return {true, std::nullopt};
        // An empty word counts as a value here, so a caller that can't use one must refuse it
        // itself.
        return {true, next};
    }
    return {};
}

// The three built-in words match in any letter case, so "ALL" means all and a saved loadout of
// that name can't be chosen this way. Other text is kept as typed, since it is later compared with
// the saved names exactly.
LoadoutChoice parse_loadout(const std::string& text) {
    const std::string lower = ascii::lowered(text);
    if (lower == "character") return LoadoutChoice::character();
    if (lower == "all") return LoadoutChoice::all();
    if (lower == "workspace") return LoadoutChoice::workspace();
    return LoadoutChoice::saved(text);
}

// Every option the program reads: the help text and the check for misspelt
// options both come from this one table.
struct KnownOption {
    std::string_view name;
    // What follows the option ("" for a switch).
    std::string_view value;
    std::string_view meaning;
    // Puts the option under "Modes" in the help instead of "Options"; it has no part in choosing
    // the mode.
    bool mode = false;
};

// An option missing here is absent from the help and reported as unknown. The value words matter
// beyond the help: FOLDER, FILE and PATH mark the values that the quote repair may split, and an
// empty word means that no value follows.
constexpr KnownOption kKnownOptions[] = {
    {"--run-tests", "", "load the workspace addon into a fresh emulated client and run its tests", true},
    {"--headless-check", "", "load the workspace addon and report its load errors", true},
    {"--mcp", "", "serve Skarvel's tools to a coding agent over standard input and output", true},
    {"--mcp-connect", "PORT", "relay the tools of a running window (needs SKV_MCP_TOKEN)", true},
    {"--package", "", "build the addon's release zip", true},
    {"--check", "", "build the release zip and run the addon's tests against it on each installed client", true},
    {"--workspace", "FOLDER", "the addon's folder"},
    {"--client", "NAME", "the game client: retail, ptr, xptr, beta or forever"},
    {"--filter", "TEXT", "with --run-tests: only the tests whose name or file contains the text"},
    {"--report-json", "FILE", "write the run report, the check's report or the package record as JSON"},
    {"--bug-report", "FILE", "with --run-tests or --headless-check: write a problem report (.zip)"},
    {"--loadout", "NAME", "the addon loadout: character, all, workspace, or a saved loadout's name"},
    {"--load-out-of-date", "", "load addons whose interface version is old"},
    {"--skip-out-of-date", "", "skip addons whose interface version is old"},
    {"--package-version", "VERSION", "with --package or --check: the version, instead of the git tag's"},
    {"--release-type", "TYPE", "with --package or --check: alpha, beta or release"},
    {"--out", "PATH", "with --package or --check: the folder or .zip file to write"},
    {"--help", "", "print this help"},
};

// Matches the whole name with its letter case. The result points into the constant table, so it
// stays valid however the arguments change.
const KnownOption* find_known_option(std::string_view name) {
    for (const KnownOption& option : kKnownOptions) {
        if (option.name == name) return &option;
    }
    return nullptr;
}

void append_option_rows(std::string& text, bool modes) {
    for (const KnownOption& option : kKnownOptions) {
        if (option.mode != modes) continue;
        std::string left = "  " + std::string(option.name);
        if (!option.value.empty()) left += " " + std::string(option.value);
        // Pads to column 30, or by two spaces when the left part is too long for that: "
        // --package-version VERSION" has 27 characters and is filled to 30, while one of 29 would
        // grow to 31. The text is never cut.
        left.resize(std::max<std::size_t>(left.size() + 2, 30), ' ');
        text += left + std::string(option.meaning) + "\n";
    }
}

}  // namespace

// Looks at every word, wherever it stands, so a flag right after a value option still counts, in
// line with option_value, which doesn't take such a word as a value.
bool has_cli_flag(const std::vector<std::string>& args, std::string_view name) {
    for (const auto& arg : args) {
        if (arg == name) return true;
    }
    return false;
}

// Repairs a Windows quoting trap: in --workspace "C:\Addon\" --check the backslash escapes the
// closing quote, so the value arrives as C:\Addon" --check. It is cut at the quote into C:\Addon,
// and the rest is split at spaces and tabs into words of its own. This has to run before the
// options are read, or those swallowed in the value are missed.
std::vector<std::string> split_quoted_path_values(std::vector<std::string> args) {
    for (std::size_t i = 1; i + 1 < args.size(); ++i) {
        const KnownOption* known = find_known_option(args[i]);
        if (known == nullptr || (known->value != "FOLDER" && known->value != "FILE" && known->value != "PATH")) continue;
        const std::string value = args[i + 1];
        const std::size_t quote = value.find('"');
        std::error_code ec;
        // A quote is legal in file names on some systems, so a path that exists is left whole.
        // With the error code the test doesn't throw; a failed lookup counts as not existing.
        if (quote == std::string::npos || fs::exists(path_from_utf8(value), ec)) continue;
        std::vector<std::string> words;
        std::size_t at = quote + 1;
        // When the quote is the last character the loop adds no words, and the repair only trims
        // the quote.
        while (at < value.size()) {
            const std::size_t start = value.find_first_not_of(" \t", at);
            if (start == std::string::npos) break;
            const std::size_t end = std::min(value.find_first_of(" \t", start), value.size());
            words.push_back(value.substr(start, end - start));
            at = end;
        }
        args[i + 1] = value.substr(0, quote);
        args.insert(args.begin() + static_cast<std::ptrdiff_t>(i + 2), words.begin(), words.end());
        // Steps over the repaired value, so that the loop's own step lands on the first inserted
        // word, which may be a path option in need of the same repair.
        ++i;
    }
    return args;
}

// Starts after the program's name and returns the first word that looks like an option but isn't
// in the table, or nothing.
std::optional<std::string> first_unknown_option(const std::vector<std::string>& args) {
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const KnownOption* known = find_known_option(arg);
        if (known != nullptr) {
            if (known->value.empty() || i + 1 >= args.size()) continue;
            const std::string& next = args[i + 1];
            // Steps over the option's value so that it isn't judged as an option: in "--filter -x"
            // the "-x" is a value. A word with "--" is left to be checked in its own right, except
            // after --mcp-connect, which takes whatever follows.
            if (arg == "--mcp-connect" || !next.starts_with("--")) ++i;
            continue;
        }
        // Plain words and a lone "-" pass without complaint.
        if (arg.size() > 1 && arg.front() == '-') return arg;
    }
    return std::nullopt;
}

std::string cli_usage_text() {
    std::string text = "Usage: skv-app [mode] [options]\n\nModes (with none, Skarvel opens its window):\n";
    append_option_rows(text, true);
    text += "\nOptions:\n";
    append_option_rows(text, false);
    text += "\nThe environment variable SKV_SANDBOX_DIR chooses Skarvel's data folder.\n";
    return text;
}

// Takes decimal digits with at most one leading plus: "+8080" gives 8080. Zero, "65536", signs
// elsewhere and spaces give nothing.
std::optional<std::uint16_t> parse_relay_port(const std::string& text) {
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    // Five digits reach at most 99999, so the sum below can't overflow. Leading zeros count too:
    // "00080" is 80, but "000080" is refused.
    if (digits.empty() || digits.size() > 5) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (value == 0 || value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// Checks each option by itself and stops at the first error, in the order of the code and not of
// the command line. Conflicts between modes are left to choose_cli_mode.
Result<CliOptions, std::string> read_cli_options(const std::vector<std::string>& args) {
    CliOptions options;
    options.mcp = has_cli_flag(args, "--mcp");
    options.run_tests = has_cli_flag(args, "--run-tests");
    options.headless_check = has_cli_flag(args, "--headless-check");
    options.package = has_cli_flag(args, "--package");
    options.check = has_cli_flag(args, "--check");

    if (auto report = option_value(args, "--report-json"); report.present) {
        if (!report.value) return unexpected(std::string("--report-json requires a file path"));
        options.report_json = report.value;
    }
    if (auto filter = option_value(args, "--filter"); filter.present) {
        // Empty text is refused as well, since every name contains it and the filter would pick
        // all tests.
        if (!filter.value || filter.value->empty())
            return unexpected(std::string("--filter requires text: the tests whose name or file contains it run"));
        options.filter = filter.value;
    }
    if (auto bug = option_value(args, "--bug-report"); bug.present) {
        if (!bug.value) return unexpected(std::string("--bug-report requires a file path (the .zip to write)"));
        options.bug_report = bug.value;
    }
    if (auto loadout = option_value(args, "--loadout"); loadout.present) {
        if (!loadout.value) {
            return unexpected(std::string(
                "--loadout requires a loadout: character, all, workspace, or a saved loadout's name"));
        }
        options.loadout = parse_loadout(*loadout.value);
    }
    const bool load = has_cli_flag(args, "--load-out-of-date");
    const bool skip = has_cli_flag(args, "--skip-out-of-date");
    if (load && skip) return unexpected(std::string("--load-out-of-date and --skip-out-of-date can't both be given"));
    // Unset is kept apart from Skip so that, with neither flag, the run can leave the stored
    // setting alone.
    options.out_of_date = load ? OutOfDateChoice::Load : skip ? OutOfDateChoice::Skip : OutOfDateChoice::Unset;

    if (auto client = option_value(args, "--client"); client.present) {
        if (!client.value) {
            return unexpected(std::string("--client requires a client target (retail, ptr, xptr, beta, forever)"));
        }
        // Only the five keys, compared exactly: the key later names a folder
        // and a settings entry, so nothing else may pass.
        if (!client_target_from_key(*client.value)) {
            ClientInstallError error{ClientInstallError::Kind::UnknownClientTarget, {}, *client.value, {}};
            return unexpected("--client: " + error.text());
        }
        options.client = client.value;
    }
    if (auto workspace = option_value(args, "--workspace"); workspace.present) {
        if (!workspace.value) return unexpected(std::string("--workspace requires the addon's folder"));
        std::error_code ec;
        if (workspace.value->empty() || !fs::is_directory(path_from_utf8(*workspace.value), ec)) {
            return unexpected("--workspace: " + *workspace.value + " isn't a folder");
        }
        // Resolves links and relative parts, so the folder no longer depends on the current
        // directory. If that fails, the path is kept as typed, since it was just found to be a
        // folder.
        const fs::path canonical = fs::canonical(path_from_utf8(*workspace.value), ec);
        options.workspace = ec ? *workspace.value : display_path(canonical);
    }
    return options;
}

// The order of the tests is the precedence: packaging, then the tool server, the test run, the
// check, and the window when nothing else was asked for. With both --run-tests and
// --headless-check, the test run wins.
Result<CliMode, std::string> choose_cli_mode(const CliOptions& options) {
    // Both flags give the Package mode; the options still tell which was given. --report-json
    // isn't among the refused ones, as it names the report or record to write.
    if (options.package || options.check) {
        if (options.mcp || options.bug_report || options.filter || options.run_tests || options.headless_check) {
            return unexpected(std::string(
                "--package and --check run on their own; --mcp, --run-tests, --headless-check, --filter, and "
                "--bug-report don't go with them"));
        }
        return CliMode::Package;
    }
    if (options.mcp) {
        if (options.report_json || options.bug_report || options.filter || options.run_tests ||
            options.headless_check) {
            return unexpected(std::string(
                "--mcp serves the tools over stdin and stdout; --run-tests, --headless-check, --report-json, "
                "--filter, and --bug-report don't go with it"));
        }
        return CliMode::McpServer;
    }
    // A report path alone asks for the test run; beside --headless-check it
    // names the check's report.
    if (options.run_tests || (options.report_json && !options.headless_check)) return CliMode::TestRun;
    if (options.headless_check) return CliMode::HeadlessCheck;
    // Reached only when no mode was chosen, so a problem report or a filter here has no run to
    // belong to and is refused rather than opening the window without it.
    if (options.bug_report) {
        return unexpected(std::string(
            "--bug-report goes with --run-tests or --headless-check; in the app, use Help → Report a problem"));
    }
    if (options.filter) return unexpected(std::string("--filter goes with --run-tests"));
    return CliMode::Window;
}

// Answers true only if every step succeeds: valid options, a mode that loads the UI, readable
// settings that ask for it, and an install folder. Errors just give false and their text is
// dropped.
bool run_loads_blizzard_ui(const std::vector<std::string>& args) {
    // Tested on the raw arguments because the parsed options hold no field for it, and
    // choose_cli_mode wouldn't return the relay mode.
    if (has_cli_flag(args, "--mcp-connect")) return false;
    Result<CliOptions, std::string> options = read_cli_options(args);
    if (!options) return false;
    Result<CliMode, std::string> mode = choose_cli_mode(*options);
    if (!mode || *mode == CliMode::Package || *mode == CliMode::Relay) return false;
    const Result<fs::path, std::string> data_folder = resolve_data_dir();
    if (!data_folder) return false;
    const UserPrefs prefs = load_user_prefs(*data_folder / kUserPrefsFileName).prefs;
    if (!prefs.load_blizzard_ui || prefs.retail_install_path.empty()) return false;
    // Blizzard's UI comes from the install: without one there is none to load.
    std::error_code ec;
    return fs::is_directory(path_from_utf8(prefs.retail_install_path), ec);
}

}  // namespace skv
