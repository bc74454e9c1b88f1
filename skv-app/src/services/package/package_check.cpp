#include "skv/app/package/package_check.h"
#include "common/cli_support.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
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

constexpr auto kPollInterval = std::chrono::milliseconds(100);
constexpr std::string_view kNoTocNamedReason = "the package has no .toc named ";
constexpr std::string_view kNotInstalledReason = "not installed";
constexpr std::string_view kNoInstallReason = "no World of Warcraft install is set in SKV";

// A zip path names a place inside the staging folder; one that could leave
// it (absolute, or with a ".." step) is refused rather than written.
bool stays_inside(const std::string& zip_path) {
    if (zip_path.empty() || zip_path.front() == '/' || zip_path.front() == '\\') return false;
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
    const int saved_errno = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written) return unexpected(std::string(std::strerror(saved_errno)));
    if (!closed) return unexpected(std::string(std::strerror(errno)));
    return {};
}

std::string folder_name_of(const fs::path& folder) {
    fs::path trimmed = folder;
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
        if (!number || *number > 0xFFFFFFFFull) return {};
        numbers.push_back(static_cast<std::uint32_t>(*number));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return numbers;
}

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

void drain(int fd, const std::shared_ptr<ReaderState>& state) {
    std::string text;
    char buffer[8192];
    while (true) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    close(fd);
    std::lock_guard lock(state->mutex);
    state->text = unicode::is_valid_utf8(text) ? std::move(text) : std::string();
    state->done = true;
}

const JsonValue* member(const JsonValue& value, std::string_view key) {
    return value.is_object() ? value.as_object().find(key) : nullptr;
}

std::string text_or_empty(const JsonValue* value) {
    return value != nullptr && value->is_string() ? value->as_string() : std::string();
}

std::uint64_t count_or_zero(const JsonValue* value) {
    return value != nullptr && value->kind() == JsonValue::Kind::Unsigned ? value->as_unsigned() : 0;
}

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
    if (const JsonValue* tests = member(report, "tests"); tests != nullptr && tests->is_array()) {
        for (const JsonValue& test : tests->as_array()) {
            const JsonValue* passed = member(test, "passed");
            if (passed == nullptr || !passed->is_bool() || passed->as_bool()) continue;
            row.failures.push_back({text_or_empty(member(test, "name")), text_or_empty(member(test, "message"))});
        }
    }
}

// Why no client was checked. Without an install, or with one where no
// client is installed, there was no client to check on; when every
// installed client passed the package over for want of a .toc named as its
// folder, that is the cause, and no client is the one to blame.
std::string no_client_checked(const CheckPlan& plan) {
    if (plan.skipped.size() == 1 && plan.skipped.front().reason == kNoInstallReason) {
        return "the check ran on no client: " + std::string(kNoInstallReason);
    }
    if (std::all_of(plan.skipped.begin(), plan.skipped.end(),
                    [](const SkippedClient& skipped) { return skipped.reason == kNotInstalledReason; })) {
        return "the check ran on no client: the World of Warcraft install set in SKV has no client installed";
    }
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

}  // namespace

Result<fs::path, std::string> stage_package_for_check(const PackageResult& package, const fs::path& workspace,
                                                      const fs::path& stage_root) {
    std::error_code ec;
    fs::remove_all(stage_root, ec);

    for (const auto& [zip_path, bytes] : package.staged_files) {
        if (!stays_inside(zip_path)) {
            return unexpected("SKV couldn't stage the package: '" + zip_path + "' would leave the staging folder");
        }
        auto written = write_bytes(stage_root / path_from_utf8(zip_path), bytes);
        if (!written) return unexpected("SKV couldn't stage the package: " + written.error());
    }
    const fs::path staged = stage_root / path_from_utf8(package.name);

    const fs::path tests = workspace / "skv_tests";
    if (fs::is_directory(tests, ec)) {
        std::vector<std::string> files;
        auto listed = list_addon_files(tests, tests, files);
        if (!listed) return unexpected("SKV couldn't read the tests: " + listed.error());
        for (const std::string& relative : files) {
            const fs::path target = staged / "skv_tests" / path_from_utf8(relative);
            fs::create_directories(target.parent_path(), ec);
            if (!ec) fs::copy_file(tests / path_from_utf8(relative), target, fs::copy_options::overwrite_existing, ec);
            if (ec) return unexpected("SKV couldn't stage the tests: " + ec.message());
        }
    }
    return staged;
}

CheckPlan plan_package_check(const std::optional<fs::path>& install_root, const fs::path& staged_folder) {
    CheckPlan plan;
    if (!install_root) {
        // The label stands inside the line "Not checked on …", as every
        // client's name does.
        plan.skipped.push_back({"any client", std::string(kNoInstallReason)});
        return plan;
    }
    const std::string folder_name = folder_name_of(staged_folder);
    for (ClientTarget client : kClientTargets) {
        const std::string_view key = client_target_key(client);
        const std::string label = client_display_name(key);
        auto install = resolve_client_install(*install_root, key);
        if (!install) {
            plan.skipped.push_back({label, std::string(kNotInstalledReason)});
            continue;
        }
        const GameType game = game_type_of(client);
        const std::optional<fs::path> toc = find_flavour_toc(staged_folder, game);
        if (!toc) {
            plan.skipped.push_back({label, std::string(kNoTocNamedReason) + folder_name});
            continue;
        }
        CheckTarget target{std::string(key), label, install->version};
        if (utf8_of_path(toc->stem()).size() > folder_name.size()) {
            plan.targets.push_back(std::move(target));
            continue;
        }
        std::string value;
        if (auto text = read_text_file(*toc)) {
            value = std::string(trim(toc_interface_value(*text).value_or("")));
        }
        const std::vector<std::uint32_t> numbers = interface_numbers(value);
        bool accepted = false;
        for (std::uint32_t number : numbers) accepted = accepted || number_is_for(number, game);
        if (accepted) {
            plan.targets.push_back(std::move(target));
        } else if (!numbers.empty()) {
            plan.skipped.push_back({label, "the .toc's ## Interface (" + value + ") isn't for it"});
        } else if (!value.empty()) {
            plan.skipped.push_back({label, "the .toc's ## Interface (" + value +
                                               ") has a part that isn't a number, so the client reads no "
                                               "number: separate the numbers with commas"});
        } else {
            plan.skipped.push_back({label, "the .toc has no ## Interface"});
        }
    }
    return plan;
}

fs::path check_report_path(const fs::path& zip, const std::string& key) {
    fs::path report = zip;
    report.replace_extension(path_from_utf8(".check-" + key + ".json"));
    return report;
}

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
    std::thread reader(drain, child->take_stderr_fd(), reader_state);

    std::optional<std::string> error;
    while (true) {
        std::string poll_error;
        int exit_code = 0;
        const auto state = child->poll_exit(exit_code, poll_error);
        if (state == platform::PipedChild::State::Exited) break;
        if (state == platform::PipedChild::State::Failed) {
            error = poll_error;
            break;
        }
        if (stop != nullptr && stop->load()) {
            child->kill();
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
    if (!row.success && row.load_errors.empty() && row.passed + row.failed == 0) text += ": no tests ran";
    return text;
}

ClientCheckResult check_on_client(const CheckContext& context, const CheckTarget& target, std::FILE* out) {
    print_line(out, "Checking on " + target.label + " " + target.build + "\u2026");
    ClientCheckResult row = run_client_check(context.executable, context.staged_folder, target, context.loadout,
                                             check_report_path(context.zip, target.key), context.stop);
    print_line(out, std::string(row.success ? "  PASS: " : "  FAIL: ") + check_result_summary(row));
    for (const std::string& error : row.load_errors) print_line(out, "  LOAD ERROR: " + error);
    for (const auto& [name, message] : row.failures) print_line(out, "  FAIL: " + name + " -> " + message);
    return row;
}

Result<CheckSummary, std::string> run_package_check(const PackageResult& package, const fs::path& workspace,
                                                    const fs::path& data_folder,
                                                    const std::optional<fs::path>& install_root,
                                                    const std::string& loadout, std::FILE* out) {
    const fs::path staged = SKV_TRY(stage_package_for_check(package, workspace, data_folder / "package_check"));
    const CheckPlan plan = plan_package_check(install_root, staged);
    for (const SkippedClient& skipped : plan.skipped) {
        print_line(out, "  Not checked on " + skipped.label + ": " + skipped.reason);
    }
    // Without the window there is no setup to pick the install in; the
    // settings file is the way.
    if (!install_root) {
        print_line(out, "  To check on a client, set the World of Warcraft folder as \"retail_install_path\" in " +
                            utf8_of_path(data_folder / "user_prefs.json") + " (SKV_SANDBOX_DIR picks the data folder).");
    }
    if (plan.targets.empty()) return unexpected(no_client_checked(plan));
    const fs::path executable = platform::running_program_path();
    if (executable.empty()) return unexpected(std::string("SKV couldn't find its own program's file"));

    CheckSummary summary;
    summary.zip = package.zip.path;
    summary.sha256 = package.zip.sha256;
    summary.version = package.version;
    summary.checked = unix_seconds_now();
    summary.loadout = loadout;
    static const std::atomic<bool> never_stopped{false};
    const CheckContext context{executable, staged, loadout, path_from_utf8(package.zip.path), &never_stopped};
    for (const CheckTarget& target : plan.targets) summary.targets.push_back(check_on_client(context, target, out));

    const fs::path written = SKV_TRY(write_check_json(summary));
    print_line(out, "Wrote the check's record to " + utf8_of_path(written));
    return summary;
}

}  // namespace skv
