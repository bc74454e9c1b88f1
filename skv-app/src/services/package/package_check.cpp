/*
 * Checks a built package by unpacking it into a staging folder and running this same program's
 * tests on it, once for each installed game client it is for. run_package_check leads the way:
 * stage the files, plan which clients to check or skip and why, run one child process per client,
 * then write the record. Each child reports through a JSON file beside the zip, and its standard
 * error serves only to explain a missing report. A check that reached no client is returned as an
 * error, while failed tests come back as rows in the summary.
 */
#include "skv/app/package/package_check.h"
#include "common/cli_support.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>

#include <fmt/format.h>

#include "platform/installer_process.h"
#include "platform/piped_child.h"
#include "skv/addon_loader/addon_discovery.h"
#include "skv/app/package/package_files.h"
#include "skv/app/settings/record_files.h"
#include "skv/casc/client_install.h"
#include "skv/casc/install_discovery.h"
#include "skv/core/ascii_text.h"
#include "skv/core/files.h"
#include "skv/core/game_type.h"
#include "skv/core/json_text_reader.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"

namespace skv {

namespace fs = std::filesystem;
using unicode::trim;
using unicode::utf8_lossy;

namespace {

// Also about the longest a stop request waits before run_client_check sees it.
constexpr auto kPollInterval = std::chrono::milliseconds(100);
// These reasons are both shown to the user and compared in no_client_checked, this one as a prefix
// and the next one whole. Build every such reason from the constant, or the final message picks
// the wrong cause.
constexpr std::string_view kNoTocNamedReason = "the package has no .toc named ";
constexpr std::string_view kNotInstalledReason = "not installed";
constexpr std::string_view kNoInstallReason = "no World of Warcraft install is set in SKV";
// The label stands inside the line "Not checked on …", as every client's
// name does.
constexpr std::string_view kAnyClient = "any client";

// A zip path names a place inside the staging folder; one that could leave
// it (absolute, or with a ".." step) is refused rather than written.
bool stays_inside(const std::string& zip_path) {
    if (zip_path.empty() || zip_path.front() == '/' || zip_path.front() == '\\') return false;
    // Compared step by step, so a name like "a..b" passes, while "a/../b" is refused even though
    // it would end up inside.
    for (const auto& part : path_from_utf8(zip_path)) {
        if (part == "..") return false;
    }
    return !path_from_utf8(zip_path).has_root_name();
}

Result<void, std::string> write_bytes(const fs::path& target, std::string_view bytes) {
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) return unexpected(ec.message());
    std::FILE* file = open_file_for_writing(target);
    if (file == nullptr) return unexpected(std::string(std::strerror(errno)));
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose may change errno, so the write's error is saved before it.
    const int saved_errno = errno;
    // Buffered bytes may reach the disk only at the close, so a full disk can show up here after
    // fwrite has succeeded.
    const bool closed = std::fclose(file) == 0;
    if (!written) return unexpected(std::string(std::strerror(saved_errno)));
    if (!closed) return unexpected(std::string(std::strerror(errno)));
    return {};
}

std::string folder_name_of(const fs::path& folder) {
    fs::path trimmed = folder;
    // A path that ends in a slash has an empty last part; its parent is the same folder without
    // the slash.
    if (!trimmed.has_filename()) trimmed = trimmed.parent_path();
    return utf8_lossy(utf8_of_path(trimmed.filename()));
}

// The numbers of an `## Interface` value as the game client reads them:
// every comma-separated piece must be an unsigned 32-bit decimal number (a
// leading '+' allowed), else the value has no numbers at all.
std::vector<std::uint32_t> interface_numbers(std::string_view value) {
    std::vector<std::uint32_t> numbers;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = value.find(',', start);
        const std::string_view piece = trim(value.substr(start, comma == std::string_view::npos ? value.npos : comma - start));
        const std::optional<std::uint64_t> number = ascii::parse_u64(piece);
        // One bad piece empties the whole list, even after good ones: "16000, x" gives no numbers,
        // not 16000. why_folder_isnt_for relies on this to tell a malformed value from one for
        // another client.
        if (!number || *number > 0xFFFFFFFFull) return {};
        numbers.push_back(static_cast<std::uint32_t>(*number));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return numbers;
}

// Forever takes 16000 to 19999 and every other game type takes 80000 and up, so 30000 is for
// neither.
bool number_is_for(std::uint32_t number, GameType game) {
    if (game == GameType::Forever) return number >= 16000 && number <= 19999;
    return number >= 80000;
}

// The last line of the child's standard error that holds more than white
// space, without its line ending.
std::optional<std::string> last_printed_line(const std::string& text) {
    std::size_t end = text.size();
    while (end > 0) {
        const std::size_t newline = text.rfind('\n', end - 1);
        const std::size_t start = newline == std::string::npos ? 0 : newline + 1;
        std::string_view line(text.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!trim(line).empty()) return std::string(line);
        if (newline == std::string::npos) break;
        end = newline;
    }
    return std::nullopt;
}

// What a reader thread drains from the child's standard error; shared so
// that a reader left behind after a stop never touches freed memory.
struct ReaderState {
    std::mutex mutex;
    std::string text;
    bool done = false;
};

// Owns fd and closes it. The text is gathered in a local string and handed over under the lock
// once the pipe has ended, so the shared text is either empty or complete.
void drain(int fd, const std::shared_ptr<ReaderState>& state) {
    std::string text;
    char buffer[8192];
    while (true) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        // A signal can interrupt a read with nothing wrong; giving up here would lose the rest of
        // the output.
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    close(fd);
    std::lock_guard lock(state->mutex);
    // Output that isn't valid UTF-8 is dropped whole, so the row then falls back to its fixed
    // message.
    state->text = unicode::is_valid_utf8(text) ? std::move(text) : std::string();
    state->done = true;
}

// Gives null for a value that isn't an object, so callers can chain it with the helpers below,
// which take null as absent.
const JsonValue* member(const JsonValue& value, std::string_view key) {
    return value.is_object() ? value.as_object().find(key) : nullptr;
}

std::string text_or_empty(const JsonValue* value) {
    return value != nullptr && value->is_string() ? value->as_string() : std::string();
}

// A count held as any other kind of JSON value, such as a string, reads as 0.
std::uint64_t count_or_zero(const JsonValue* value) {
    return value != nullptr && value->kind() == JsonValue::Kind::Unsigned ? value->as_unsigned() : 0;
}

// Takes a report of any shape: a field that is missing or of the wrong type is passed over, and
// one bad list item doesn't cost the others.
void fill_from_report(ClientCheckResult& row, const JsonValue& report) {
    if (const JsonValue* success = member(report, "success"); success != nullptr && success->is_bool()) {
        row.success = success->as_bool();
    }
    row.passed = count_or_zero(member(report, "passed"));
    row.failed = count_or_zero(member(report, "failed"));
    if (const JsonValue* errors = member(report, "load_errors"); errors != nullptr && errors->is_array()) {
        for (const JsonValue& item : errors->as_array()) {
            if (item.is_string()) row.load_errors.push_back(item.as_string());
        }
    }
    if (const JsonValue* skipped = member(report, "not_loading"); skipped != nullptr && skipped->is_array()) {
        for (const JsonValue& pair : skipped->as_array()) {
            if (!pair.is_array() || pair.as_array().size() != 2) continue;
            const JsonValue& name = pair.as_array()[0];
            const JsonValue& reason = pair.as_array()[1];
            if (name.is_string() && reason.is_string())
                row.not_loading.emplace_back(name.as_string(), reason.as_string());
        }
    }
    if (const JsonValue* tests = member(report, "tests"); tests != nullptr && tests->is_array()) {
        for (const JsonValue& test : tests->as_array()) {
            const JsonValue* passed = member(test, "passed");
            // Only tests that say outright they didn't pass are listed; one without a boolean
            // "passed" is left out of the failures.
            if (passed == nullptr || !passed->is_bool() || passed->as_bool()) continue;
            row.failures.push_back({text_or_empty(member(test, "name")), text_or_empty(member(test, "message"))});
        }
    }
    // The plan found the client's build, so a run that names none had no
    // client mounted: its tests ran on stand-ins, and that checks nothing of
    // the client.
    if (const JsonValue* build = member(report, "client_build"); build != nullptr && build->is_null()) {
        const std::string problem = text_or_empty(member(report, "install_problem"));
        row.success = false;
        row.install_not_mounted = true;
        row.error = problem.empty() ? std::string("SKV mounted no install for it") : problem;
    }
}

// Why no client was checked. Without an install, or with one where no
// client is installed, there was no client to check on; when every
// installed client passed the package over for want of a .toc named as its
// folder, that is the cause, and no client is the one to blame.
std::string no_client_checked(const CheckPlan& plan) {
    if (plan.targets.empty() && plan.skipped.size() == 1 && plan.skipped.front().label == kAnyClient) {
        return "the check ran on no client: " + plan.skipped.front().reason;
    }
    if (std::all_of(plan.skipped.begin(), plan.skipped.end(),
                    [](const SkippedClient& skipped) { return skipped.reason == kNotInstalledReason; })) {
        return "the check ran on no client: the World of Warcraft install set in SKV has no client installed";
    }
    // Holds a reason only while every installed client gave the missing .toc as its own. One
    // client with another reason, say a wrong Interface number, clears it and leads to the general
    // message.
    std::optional<std::string> no_toc;
    for (const SkippedClient& skipped : plan.skipped) {
        if (skipped.reason == kNotInstalledReason) continue;
        if (!skipped.reason.starts_with(kNoTocNamedReason)) {
            no_toc.reset();
            break;
        }
        no_toc = skipped.reason;
    }
    if (no_toc) return "the check ran on no client: " + *no_toc + ", so the game won't load it";
    return "the check ran on no client: no installed client is one this package is for";
}

// Whether one staged addon folder is for a client: none when it is, else why
// not.
std::optional<std::string> why_folder_isnt_for(const fs::path& folder, GameType game) {
    const std::string folder_name = folder_name_of(folder);
    const std::optional<fs::path> toc = find_flavour_toc(folder, game);
    if (!toc) return std::string(kNoTocNamedReason) + folder_name;
    // A stem longer than the folder's name carries a suffix, as "Foo_Bar" does in folder "Foo".
    // find_flavour_toc picked that file for this game, so its Interface value isn't asked for.
    if (utf8_of_path(toc->stem()).size() > folder_name.size()) return std::nullopt;
    std::string value;
    if (auto text = read_text_file(*toc)) value = std::string(trim(toc_interface_value(*text).value_or("")));
    const std::vector<std::uint32_t> numbers = interface_numbers(value);
    // One fitting number is enough: "16000, 110000" is for Forever and for the other game types
    // alike.
    for (std::uint32_t number : numbers) {
        if (number_is_for(number, game)) return std::nullopt;
    }
    if (!numbers.empty()) return "the .toc's ## Interface (" + value + ") isn't for it";
    if (!value.empty()) {
        return "the .toc's ## Interface (" + value +
               ") has a part that isn't a number, so the client reads no number: separate the numbers with commas";
    }
    return std::string("the .toc has no ## Interface");
}

// Whether a zip path is a .toc at the top of its top folder and named as it,
// the .toc the game loads that folder by.
bool names_its_top_folder(const std::string& zip_path) {
    const std::size_t slash = zip_path.find('/');
    // Exactly one slash is allowed: "Foo/Foo.toc" goes on to the name test, while "Foo.toc" and
    // "Foo/Libs/Foo.toc" stop here.
    if (slash == std::string::npos || zip_path.find('/', slash + 1) != std::string::npos) return false;
    const std::string_view path(zip_path);
    const std::string_view file = path.substr(slash + 1);
    if (file.size() <= 4) return false;
    if (!ascii::equals_ignoring_case(file.substr(file.size() - 4), ".toc")) return false;
    return ascii::equals_ignoring_case(toc_addon_base(file.substr(0, file.size() - 4)), path.substr(0, slash));
}

}  // namespace

// Returns the folder to give the test run as its workspace: the package's own folder, or the
// staging root when the package holds several addons. The staging root is emptied on each call, so
// nothing else may be kept in it.
Result<fs::path, std::string> stage_package_for_check(const PackageResult& package, const fs::path& workspace,
                                                      const fs::path& stage_root) {
    std::error_code ec;
    // Files of an earlier package would otherwise stay and be tested with this one.
    fs::remove_all(stage_root, ec);

    for (const auto& [zip_path, bytes] : package.staged_files) {
        if (!stays_inside(zip_path)) {
            return unexpected("SKV couldn't stage the package: '" + zip_path + "' would leave the staging folder");
        }
        auto written = write_bytes(stage_root / path_from_utf8(zip_path), bytes);
        if (!written) return unexpected("SKV couldn't stage the package: " + written.error());
    }
    // A zip whose top folders are several addons (a folder of several that
    // .pkgmeta's move-folders lifts to the top) is checked as the folder
    // that holds them.
    const bool several = !staged_addon_folders(package).empty();
    const fs::path staged = several ? stage_root : stage_root / path_from_utf8(package.name);

    // The package leaves out every addon's tests; they come back beside the
    // staged .toc they sat beside in the workspace: the workspace's own at
    // the top of the package's folder, each addon's of a folder of several
    // at the top of its own.
    std::vector<std::pair<fs::path, fs::path>> tests_folders;
    if (!several) tests_folders.emplace_back(workspace / "skv_tests", staged / "skv_tests");
    for (const FileRecord& file : package.files) {
        if (!names_its_top_folder(file.path)) continue;
        const fs::path source = workspace / path_from_utf8(file.source).parent_path() / "skv_tests";
        const fs::path target = stage_root / path_from_utf8(file.path).parent_path() / "skv_tests";
        // Several .toc files of one addon lead to the same target, and the first source wins. For
        // a single addon that is the workspace's own tests folder, added before this loop.
        const bool known = std::any_of(tests_folders.begin(), tests_folders.end(),
                                       [&](const auto& pair) { return pair.second == target; });
        if (!known) tests_folders.emplace_back(source, target);
    }
    for (const auto& [tests, target_folder] : tests_folders) {
        // An addon without tests is no error.
        if (!fs::is_directory(tests, ec)) continue;
        std::vector<std::string> files;
        auto listed = list_addon_files(tests, tests, files);
        if (!listed) return unexpected("SKV couldn't read the tests: " + listed.error());
        for (const std::string& relative : files) {
            const fs::path target = target_folder / path_from_utf8(relative);
            fs::create_directories(target.parent_path(), ec);
            // The copy runs only if its folder could be made, so ec still holds the first failure
            // for the line below.
            if (!ec) fs::copy_file(tests / path_from_utf8(relative), target, fs::copy_options::overwrite_existing, ec);
            if (ec) return unexpected("SKV couldn't stage the tests: " + ec.message());
        }
    }
    return staged;
}

// An empty result means "treat the package as one addon", either because its one folder has the
// package's name or because no folder has a matching .toc. A single folder with another name is
// returned as a list of one and so is staged like several.
std::vector<std::string> staged_addon_folders(const PackageResult& package) {
    std::set<std::string> folders;
    for (const auto& [zip_path, bytes] : package.staged_files) {
        if (names_its_top_folder(zip_path)) folders.insert(zip_path.substr(0, zip_path.find('/')));
    }
    if (folders.empty() || (folders.size() == 1 && *folders.begin() == package.name)) return {};
    return {folders.begin(), folders.end()};
}

CheckPlan plan_package_check(const std::optional<fs::path>& install_root, const fs::path& staged_folder,
                             const std::vector<std::string>& addon_folders) {
    CheckPlan plan;
    if (!install_root) {
        plan.skipped.push_back({std::string(kAnyClient), std::string(kNoInstallReason)});
        return plan;
    }
    std::vector<fs::path> folders;
    for (const std::string& name : addon_folders) folders.push_back(staged_folder / path_from_utf8(name));
    // Keeps the list from being empty, which the use of first_reason below depends on: a client
    // that isn't accepted has then had at least one folder turned down. It also lets a package
    // with no matching .toc get its reason from why_folder_isnt_for.
    if (folders.empty()) folders.push_back(staged_folder);
    for (ClientTarget client : kClientTargets) {
        const std::string_view key = client_target_key(client);
        const std::string label = client_display_name(key);
        // Clients that aren't installed go into skipped too, so the plan accounts for every known
        // client.
        auto install = resolve_client_install(*install_root, key);
        if (!install) {
            plan.skipped.push_back({label, std::string(kNotInstalledReason)});
            continue;
        }
        // Of several addons the client loads each one that is for it; the
        // first one's reason speaks for them when none is.
        std::optional<std::string> first_reason;
        bool accepted = false;
        for (const fs::path& folder : folders) {
            std::optional<std::string> reason = why_folder_isnt_for(folder, game_type_of(client));
            if (!reason) {
                accepted = true;
                break;
            }
            if (!first_reason) first_reason = std::move(reason);
        }
        if (accepted) {
            plan.targets.push_back(CheckTarget{std::string(key), label, install->version});
        } else {
            plan.skipped.push_back({label, std::move(*first_reason)});
        }
    }
    return plan;
}

// Only the last extension is replaced: "Foo-1.2.zip" with key "abc" gives
// "Foo-1.2.check-abc.json". The key keeps the clients' reports apart.
fs::path check_report_path(const fs::path& zip, const std::string& key) {
    fs::path report = zip;
    report.replace_extension(path_from_utf8(".check-" + key + ".json"));
    return report;
}

// The row for a run that ended without a report. A set error is what check_result_summary takes as
// "didn't run".
ClientCheckResult new_client_check_result(const CheckTarget& target, std::string error) {
    ClientCheckResult row;
    row.target = target.key;
    row.label = target.label;
    row.build = target.build;
    row.error = std::move(error);
    return row;
}

ClientCheckResult run_client_check(const fs::path& executable, const fs::path& staged_folder,
                                   const CheckTarget& target, const std::string& loadout, const fs::path& report_path,
                                   const std::atomic<bool>* stop) {
    std::error_code ec;
    // If the child dies before writing, a report left by an earlier run would be read as this
    // run's result.
    fs::remove(report_path, ec);

    const std::vector<std::string> arguments = {"--run-tests",
                                                "--client",
                                                target.key,
                                                "--loadout",
                                                loadout,
                                                "--workspace",
                                                utf8_of_path(staged_folder),
                                                "--report-json",
                                                utf8_of_path(report_path)};
    platform::PipedChildStart start;
    start.program = utf8_of_path(executable);
    start.args = arguments;
    start.env = platform::current_environment();
    start.stdin_from_null = true;
    start.stdout_to_null = true;
    auto started = platform::start_piped_child(start);
    if (!started) return new_client_check_result(target, "SKV couldn't start its test run: " + started.error());
    std::unique_ptr<platform::PipedChild> child = std::move(*started);

    auto reader_state = std::make_shared<ReaderState>();
    // The reader has to run while the child does: a child that fills an unread pipe blocks on its
    // next write and would not exit. The thread keeps its own copy of the shared pointer and
    // closes the descriptor itself.
    std::thread reader(drain, child->take_stderr_fd(), reader_state);

    std::optional<std::string> error;
    while (true) {
        std::string poll_error;
        int exit_code = 0;
        const auto state = child->poll_exit(exit_code, poll_error);
        // The exit code isn't looked at; the report alone decides the result.
        if (state == platform::PipedChild::State::Exited) break;
        if (state == platform::PipedChild::State::Failed) {
            error = poll_error;
            break;
        }
        if (stop != nullptr && stop->load()) {
            child->kill();
            // After the kill, the wait collects the child's exit so that no dead process is left
            // behind.
            child->wait();
            error = "stopped";
            break;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    if (error) {
        // A grandchild may still hold the pipe open; the reader finishes on
        // its own and its shared state outlives this call.
        reader.detach();
        return new_client_check_result(target, *error);
    }
    // The join comes before the text is taken, since the reader hands it over only at the end of
    // the pipe.
    reader.join();
    std::string printed;
    {
        std::lock_guard lock(reader_state->mutex);
        printed = std::move(reader_state->text);
    }

    ClientCheckResult row;
    row.target = target.key;
    row.label = target.label;
    row.build = target.build;
    auto text = read_text_file(report_path);
    std::optional<JsonValue> report;
    if (text) {
        if (auto parsed = parse_json_text(*text)) report = std::move(parsed).value();
    }
    // A report that is missing, unreadable or not JSON is treated alike: the child's last printed
    // line becomes the error.
    if (!report) {
        row.error = last_printed_line(printed).value_or("it wrote no report");
        return row;
    }
    fill_from_report(row, *report);
    row.report = preferred_utf8_of_path(report_path);
    return row;
}

std::string check_result_summary(const ClientCheckResult& row) {
    if (row.error) return "didn't run: " + *row.error;
    std::string text = fmt::format("{} passed, {} failed", row.passed, row.failed);
    if (!row.load_errors.empty()) text += fmt::format(", {} load error(s)", row.load_errors.size());
    // Explains a failure that the numbers don't: "0 passed, 0 failed" with no load error would
    // otherwise give no cause.
    if (!row.success && row.load_errors.empty() && row.passed + row.failed == 0) text += ": no tests ran";
    return text;
}

ClientCheckResult check_on_client(const CheckContext& context, const CheckTarget& target, std::FILE* out) {
    print_line(out, "Checking on " + target.label + " " + target.build + "\u2026");
    ClientCheckResult row = run_client_check(context.executable, context.staged_folder, target, context.loadout,
                                             check_report_path(context.zip, target.key), context.stop);
    // Such a row says nothing about the package, so it gets neither a PASS nor a FAIL line. A run
    // with any other error goes on and prints "didn't run" with its cause.
    if (row.install_not_mounted) {
        print_line(out, "  Not checked on " + target.label + ": " + row.error.value_or(""));
        return row;
    }
    print_line(out, std::string(row.success ? "  PASS: " : "  FAIL: ") + check_result_summary(row));
    for (const auto& [name, reason] : row.not_loading) print_line(out, "  NOT LOADED: " + name + " (" + reason + ")");
    for (const std::string& error : row.load_errors) print_line(out, "  LOAD ERROR: " + error);
    for (const auto& [name, message] : row.failures) print_line(out, "  FAIL: " + name + " -> " + message);
    return row;
}

Result<CheckSummary, std::string> run_package_check(const PackageResult& package, const fs::path& workspace,
                                                    const fs::path& data_folder,
                                                    const std::optional<fs::path>& install_root,
                                                    const std::optional<std::string>& missing_install_folder,
                                                    const std::string& loadout, std::FILE* out) {
    const fs::path staged = SKV_TRY(stage_package_for_check(package, workspace, data_folder / "package_check"));
    CheckPlan plan = plan_package_check(install_root, staged, staged_addon_folders(package));
    // The caller's text about the missing folder replaces the general reason. It keeps the same
    // label, by which no_client_checked recognises this case and repeats the text.
    if (!install_root && missing_install_folder) plan.skipped = {{std::string(kAnyClient), *missing_install_folder}};
    for (const SkippedClient& skipped : plan.skipped) {
        print_line(out, "  Not checked on " + skipped.label + ": " + skipped.reason);
    }
    // Without the window there is no setup to pick the install in; the
    // settings file is the way.
    const std::string prefs_file = preferred_utf8_of_path(data_folder / "user_prefs.json");
    if (!install_root && missing_install_folder) {
        print_line(out, "  To check on a client, point \"retail_install_path\" in " + prefs_file +
                            " at the World of Warcraft folder (SKV_SANDBOX_DIR picks the data folder).");
    } else if (!install_root) {
        print_line(out, "  To check on a client, set the World of Warcraft folder as \"retail_install_path\" in " +
                            prefs_file + " (SKV_SANDBOX_DIR picks the data folder).");
    }
    // Comes after the skipped clients are printed, so the user has each client's reason as well as
    // the final message. From here on there is at least one target, which the front() call below
    // needs.
    if (plan.targets.empty()) return unexpected(no_client_checked(plan));
    const fs::path executable = platform::running_program_path();
    if (executable.empty()) return unexpected(std::string("SKV couldn't find its own program's file"));

    CheckSummary summary;
    summary.zip = package.zip.path;
    summary.sha256 = package.zip.sha256;
    summary.version = package.version;
    summary.checked = unix_seconds_now();
    summary.loadout = loadout;
    // run_client_check polls a stop flag through a pointer. This one is constant and false, so a
    // check started here runs to its end.
    static const std::atomic<bool> never_stopped{false};
    const CheckContext context{executable, staged, loadout, path_from_utf8(package.zip.path), &never_stopped};
    for (const CheckTarget& target : plan.targets) summary.targets.push_back(check_on_client(context, target, out));
    // A client whose install didn't mount was not checked; when that is
    // every client, the check ran on none, as without an install.
    const auto not_mounted = [](const ClientCheckResult& row) { return row.install_not_mounted; };
    // When only some clients didn't mount, their rows stay in the summary with the others. When
    // none did, this returns before the record is written.
    if (std::all_of(summary.targets.begin(), summary.targets.end(), not_mounted)) {
        return unexpected("the check ran on no client: " + summary.targets.front().error.value_or(""));
    }

    const fs::path written = SKV_TRY(write_check_json(summary));
    print_line(out, "Wrote the check's record to " + preferred_utf8_of_path(written));
    return summary;
}

}  // namespace skv
