/*
 * Carries out the --package command: it finds the addon's folder, settles the version, release
 * type and output place, fetches the externals the folder lacks, builds the zip and prints what
 * was made. read_package_options turns arguments into part of a PackageCommand, and
 * run_package_command takes a command through the helpers, which fill one PackageOptions before
 * package_addon reads it. Steps that can fail return a Result, and SKV_TRY ends the command at the
 * first error. When a check is asked for, its outcome joins the package's in one JSON document,
 * written before a failed check fails the command.
 */
#include "skv/app/package/package_command.h"
#include "skv/app/common/byte_size.h"
#include "common/cli_support.h"
#include "skv/app/settings/user_prefs.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <string_view>

#include <fmt/format.h>

#include "skv/addon_loader/addon_discovery.h"
#include "skv/app/package/externals.h"
#include "skv/app/package/git_state.h"
#include "skv/app/package/package.h"
#include "skv/app/package/package_check.h"
#include "skv/app/package/package_records.h"
#include "skv/app/package/pkgmeta.h"
#include "skv/app/settings/data_folder.h"
#include "skv/app/settings/record_files.h"
#include "skv/core/json_record.h"
#include "skv/core/long_paths.h"
#include "skv/core/utf8_path.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

// Tells three cases apart: an absent option gives an empty optional, an option with a value gives
// that value, and an option without one is an error. Only the first occurrence of the name is
// looked at.
Result<std::optional<std::string>, std::string> package_value(const std::vector<std::string>& args,
                                                             std::string_view name) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != name) continue;
        if (i + 1 >= args.size()) break;
        const std::string& next = args[i + 1];
        // Another option is not taken as a value: in "--out --check", --out has none and the
        // command stops. A single dash passes, so "-x" is a value.
        if (next.empty() || (next.size() >= 2 && next.compare(0, 2, "--") == 0)) break;
        return std::optional<std::string>(next);
    }
    // The loop ends here both when the name was never seen and when its value was missing, so a
    // second search decides which of the two it was.
    if (std::find(args.begin(), args.end(), name) == args.end()) return std::optional<std::string>();
    return unexpected(std::string(name) + " requires a value");
}

bool ends_with_zip(std::string_view text) {
    if (text.size() < 4) return false;
    std::string tail(text.substr(text.size() - 4));
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which the bytes of non-ASCII UTF-8 text can be.
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".zip";
}

// The workspace given on the command line, or the one picked in SKV.
Result<fs::path, std::string> find_addon_folder(const PackageCommand& command, const PackageSettings& prefs) {
    // A workspace on the command line wins even when it is empty or wrong: it then leads to the
    // error below, not back to the picked workspace.
    const std::string folder_text = command.workspace.value_or(prefs.active_workspace_path);
    std::error_code ec;
    if (folder_text.empty() || !fs::is_directory(path_from_utf8(folder_text), ec)) {
        return unexpected(
            std::string("--package needs the addon: pass --workspace <addon folder>, or pick a workspace in SKV"));
    }
    return path_from_utf8(folder_text);
}

// The given version and release type, or the ones git's tags give.
Result<void, std::string> choose_version(const PackageCommand& command, const fs::path& addon_folder,
                                         PackageOptions& options) {
    const std::optional<GitState> git = read_git_state(addon_folder);
    std::optional<std::string> version = command.package_version;
    // An explicit version comes first, then the tag, then git's describe text. Without git and
    // without --package-version nothing is left to name the package by, which is an error.
    if (!version && git) version = git->tag ? git->tag : git->describe;
    if (!version) {
        return unexpected(
            std::string("--package needs a version: tag the commit in git, or pass --package-version <version>"));
    }
    // The type is read from git even when the version was given by hand; only --release-type
    // overrides it. Outside git the package counts as an alpha.
    ReleaseType release_type = git ? release_type_from_tag(*git) : ReleaseType::Alpha;
    if (command.release_type) {
        const auto parsed = parse_release_type(*command.release_type);
        if (!parsed) return unexpected("--release-type: " + *command.release_type + " isn't alpha, beta, or release");
        release_type = *parsed;
    }
    options.version = *version;
    options.release_type = release_type;
    return {};
}

// A --out ending in .zip names the zip itself; otherwise it, the folder
// remembered for this addon or the data folder's exports holds the zips.
void choose_output(const PackageCommand& command, const PackageSettings& prefs, const fs::path& data_folder,
                   const fs::path& addon_folder, PackageOptions& options) {
    if (command.out && ends_with_zip(*command.out)) {
        const fs::path out_path = path_from_utf8(*command.out);
        // A bare "Foo.zip" has no parent path, so the current folder stands in for it;
        // "dist/Foo.zip" gives the folder "dist" and the name "Foo.zip". In the other branches
        // zip_name is left as it was.
        options.output_folder = out_path.has_parent_path() ? out_path.parent_path() : fs::path(".");
        options.zip_name = utf8_of_path(out_path.filename());
    } else if (command.out) {
        options.output_folder = path_from_utf8(*command.out);
    } else if (auto chosen = prefs.package_out_dirs.find(utf8_of_path(addon_folder));
               chosen != prefs.package_out_dirs.end()) {
        // The remembered folders are keyed by the addon folder's UTF-8 text, so the lookup finds
        // an entry only when that text is the same.
        options.output_folder = path_from_utf8(chosen->second);
    } else {
        options.output_folder = data_folder / "exports";
    }
}

// Fetches the externals the addon's folder lacks into the options; every
// failure is printed before the count of them fails the command.
Result<void, std::string> fetch_missing_externals(const fs::path& addon_folder, const fs::path& data_folder,
                                                  PackageOptions& options, std::FILE* out, std::FILE* err) {
    // A missing or unreadable .pkgmeta packages with the defaults.
    Pkgmeta pkgmeta;
    if (auto text = read_text_file(addon_folder / ".pkgmeta")) {
        auto parsed = read_pkgmeta(*text);
        // Unlike a file that can't be read, one that is read but doesn't parse stops the command,
        // so that a package isn't built with rules other than those its author wrote.
        if (!parsed) return unexpected(".pkgmeta: " + parsed.error());
        pkgmeta = std::move(parsed).value();
    }
    // The paths are checked before they are used to look for externals in the folder or to fetch
    // them.
    SKV_TRY(check_pkgmeta_paths(pkgmeta));
    const std::vector<ExternalRef> missing = externals_to_fetch(addon_folder, pkgmeta);
    if (missing.empty()) return {};
    print_line(out, fmt::format("Fetching {} external(s) the addon's folder doesn't have…", missing.size()));
    std::vector<FetchOutcome> outcomes = fetch_externals_parallel(missing, resolve_cache_dir(data_folder) / "externals",
                                                                  external_request, unix_seconds_now());
    std::size_t failures = 0;
    // This pass only reads the outcomes, because the next one moves the fetched externals out of
    // them. Two passes also print every success before the first failure.
    for (auto& outcome : outcomes) {
        if (!outcome) continue;
        const FetchedExternal& fetched = *outcome;
        print_line(out, fmt::format("  {} {} ({}, {})", fetched.path, fetched.revision, fetched.url,
                                    fetched.source == "cache" ? "from SKV's cache" : "fetched"));
    }
    for (auto& outcome : outcomes) {
        if (outcome) {
            // With some failures the options hold only part of the externals; the error returned
            // below keeps run_package_command from packaging with that partial list.
            options.fetched_externals.push_back(std::move(outcome).value());
            continue;
        }
        ++failures;
        print_line(err, "  " + outcome.error());
    }
    if (failures > 0) return unexpected(fmt::format("{} external(s) couldn't be fetched", failures));
    return {};
}

void print_package_result(const PackageResult& result, ReleaseType release_type, std::FILE* out) {
    print_line(out, fmt::format("Packaged {} {} ({}): {} file(s), {} left out", result.name, result.version,
                                release_type == ReleaseType::Alpha  ? "Alpha"
                                : release_type == ReleaseType::Beta ? "Beta"
                                                                    : "Release",
                                result.files.size(), result.left_out.size()));
    print_line(out, fmt::format("  {} ({}, SHA-256 {})", result.zip.path, format_byte_size(result.zip.size),
                                result.zip.sha256));
    if (result.nolib) print_line(out, fmt::format("  {} (without the externals)", result.nolib->path));
    for (const auto& warning : result.warnings) print_line(out, "  WARNING: " + warning);
}

Result<void, std::string> write_report_json(const std::string& report_json, JsonObject document, std::FILE* out) {
    const fs::path report_path = path_from_utf8(report_json);
    // A bare file name has no parent, and create_directories would be handed an empty path, so the
    // step is skipped. Folders that already exist are no error.
    if (report_path.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(report_path.parent_path(), ec);
        if (ec) {
            return unexpected("SKV couldn't create the folder of " + preferred_utf8_of_path(report_path) + ": " +
                              path_error_message(report_path.parent_path(), ec));
        }
    }
    auto written = write_file_atomically(report_path, write_json_pretty(JsonValue(std::move(document))));
    if (!written) return unexpected(written.error().text());
    print_line(out, "Wrote JSON result to " + preferred_utf8_of_path(report_path));
    return {};
}

}  // namespace

// Fills the version, release type, output and loadout only; the other fields keep their defaults
// here. The first option without a value ends the reading with its error.
Result<PackageCommand, std::string> read_package_options(const std::vector<std::string>& args) {
    PackageCommand command;
    command.package_version = SKV_TRY(package_value(args, "--package-version"));
    command.release_type = SKV_TRY(package_value(args, "--release-type"));
    command.out = SKV_TRY(package_value(args, "--out"));
    // Stopping one short of the end keeps args[i + 1] in range, so a --loadout in last place is
    // passed over without an error.
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "--loadout") {
            command.loadout = args[i + 1];
            break;
        }
    }
    return command;
}

Result<void, std::string> run_package_command(const PackageCommand& command, std::FILE* out, std::FILE* err) {
    const fs::path data_folder = SKV_TRY(resolve_data_dir());
    const PackageSettings prefs = read_package_settings(data_folder);
    const fs::path addon_folder = SKV_TRY(find_addon_folder(command, prefs));
    fs::path trimmed = addon_folder;
    // A path written with a trailing slash has an empty file name: "addons/MyAddon/" becomes
    // "addons/MyAddon", whose last part can serve as the addon's name.
    if (!trimmed.has_filename()) trimmed = trimmed.parent_path();
    // The game loads an addon only from a folder named as its .toc, and a
    // checkout is named after its repository (my-addon holding MyAddon.toc):
    // the package takes the .toc's name, as the community packager's does.
    const std::string addon_name = addon_name_from_tocs(trimmed).value_or(utf8_of_path(trimmed.filename()));

    PackageOptions options;
    SKV_TRY(choose_version(command, addon_folder, options));
    choose_output(command, prefs, data_folder, addon_folder, options);
    // This must come before package_addon, which gets the fetched externals through the options.
    SKV_TRY(fetch_missing_externals(addon_folder, data_folder, options, out, err));
    options.build_time = unix_seconds_now();
    PackageResult result = SKV_TRY(package_addon(addon_folder, addon_name, options));
    print_package_result(result, options.release_type, out);

    JsonObject document;
    // The document holds "package" and, if a check was asked for, either "check" or "check_error",
    // never both.
    document.set("package", SKV_TRY(serialize_package_result(result)));
    bool check_failed = false;
    // A check that could not run still leaves the result file, so that a CI
    // job reading it finds the package and why the check did not run.
    std::optional<std::string> check_error;
    if (command.check) {
        std::optional<fs::path> install_root;
        std::error_code ec;
        // The install folder is passed on only if it exists; otherwise install_root stays empty,
        // and the text made from the setting goes along to the check as a separate argument.
        if (!prefs.retail_install_path.empty() && fs::is_directory(path_from_utf8(prefs.retail_install_path), ec)) {
            install_root = path_from_utf8(prefs.retail_install_path);
        }
        Result<CheckSummary, std::string> summary =
            run_package_check(result, addon_folder, data_folder, install_root,
                              missing_install_folder(prefs.retail_install_path), command.loadout, out);
        if (summary) {
            // One failed row is enough to fail the command, but the failure is only noted here so
            // that the report can still be written.
            for (const auto& row : summary->targets) check_failed = check_failed || !row.success;
            document.set("check", SKV_TRY(serialize_check_summary(*summary)));
        } else {
            check_error = summary.error();
            document.set("check_error", *check_error);
        }
    }
    // The report comes before the two returns below; after them, a failed check would leave no
    // file to read. An error in writing it is returned ahead of the check's own.
    if (command.report_json) SKV_TRY(write_report_json(*command.report_json, std::move(document), out));
    if (check_error) return unexpected(std::move(*check_error));
    if (check_failed) return unexpected(std::string("the package failed its check"));
    return {};
}

PackageSettings read_package_settings(const std::filesystem::path& data_folder) {
    UserPrefs prefs = load_user_prefs(data_folder / kUserPrefsFileName).prefs;
    // The values are matched to PackageSettings by position, so their order has to follow the
    // order of its members.
    return {std::move(prefs.active_workspace_path), std::move(prefs.retail_install_path),
            std::move(prefs.package_out_dirs)};
}

}  // namespace skv
