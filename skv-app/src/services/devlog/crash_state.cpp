#include "skv/app/devlog/crash_state.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <typeinfo>

#include <fmt/format.h>

#include "common/cli_support.h"
#include "platform/fatal_signals.h"
#include "skv/app/common/app_version.h"
#include "skv/app/devlog/devlog.h"
#include "skv/app/settings/record_files.h"
#include "skv/core/fatal.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"

namespace skv {

namespace fs = std::filesystem;

namespace {

struct CrashState {
    std::mutex mutex;
    std::optional<fs::path> data_folder;
    std::string_view activity = "starting";
    std::string client;
    std::deque<std::string> recent_lines;
};

CrashState& crash_state() {
    static CrashState state;
    return state;
}

std::terminate_handler& previous_terminate() {
    static std::terminate_handler handler = nullptr;
    return handler;
}

std::uint64_t unix_time_now() {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

// Keeps the first `limit` characters (not bytes) and marks the cut.
std::string shorten_chars(std::string text, std::size_t limit) {
    const std::size_t kept = unicode::first_chars_length(text, limit);
    if (kept == text.size()) return text;
    text.resize(kept);
    text += "…";
    return text;
}

// The crash file's path is shown to the user as the system writes paths.
constexpr char kCrashPathSeparatorChar = static_cast<char>(fs::path::preferred_separator);
constexpr std::string_view kCrashPathSeparator{&kCrashPathSeparatorChar, 1};

// A fatal signal's handler may not lock, allocate or format, so the parts
// of the file that the crash state decides are kept ready here as plain
// bytes. The state's writers keep them current under the state's lock; the
// handler reads them without it, so a signal in the middle of an update may
// find that one row half-written, which beats writing no file.
constexpr std::size_t kPreparedRowBytes = kCrashLineChars * 4 + sizeof("…");

struct PreparedCrashText {
    bool has_folder = false;
    char crash_folder[4096] = {};
    // From "SKV version: " to the "Doing: " line.
    char state_lines[1024] = {};
    std::size_t state_lines_size = 0;
    char rows[kCrashRecentLines][kPreparedRowBytes] = {};
    std::size_t row_sizes[kCrashRecentLines] = {};
    std::size_t first_row = 0;
    std::size_t row_count = 0;
};

PreparedCrashText g_prepared_crash_text;
// Set once a crash file was written from C++, so that the abort which
// follows does not write a second one from its signal.
std::atomic<bool> g_crash_file_written{false};

std::size_t copy_cut(std::string_view text, char* out, std::size_t capacity) {
    const std::size_t kept = std::min(text.size(), capacity - 1);
    std::memcpy(out, text.data(), kept);
    out[kept] = '\0';
    return kept;
}

std::string crash_state_lines(std::string_view client, std::string_view activity) {
    std::string text = fmt::format("SKV version: {}\n", kSkvVersion);
    text += fmt::format("Client target: {}\n", client.empty() ? "none mounted" : client);
    text += fmt::format("Doing: {}\n", activity);
    return text;
}

// Called with the state's lock held.
void prepare_state_lines(const CrashState& state) {
    PreparedCrashText& prepared = g_prepared_crash_text;
    const std::string lines = crash_state_lines(state.client, state.activity);
    prepared.state_lines_size = copy_cut(lines, prepared.state_lines, sizeof prepared.state_lines);
}

// Called with the state's lock held.
void prepare_folder(const CrashState& state) {
    PreparedCrashText& prepared = g_prepared_crash_text;
    prepared.has_folder = false;
    if (!state.data_folder) return;
    const std::string folder = utf8_of_path(*state.data_folder / "crash");
    if (folder.size() >= sizeof prepared.crash_folder) return;
    copy_cut(folder, prepared.crash_folder, sizeof prepared.crash_folder);
    prepared.has_folder = true;
}

// A fixed buffer that the signal writer composes its lines in.
class SignalText {
public:
    void add(std::string_view text) {
        const std::size_t room = sizeof data_ - size_;
        const std::size_t kept = std::min(text.size(), room);
        std::memcpy(data_ + size_, text.data(), kept);
        size_ += kept;
    }
    void add_number(std::uint64_t value, int min_digits = 1) {
        char digits[20];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (count < min_digits) digits[count++] = '0';
        while (count > 0) add(std::string_view(&digits[--count], 1));
    }
    void add_hex(std::uintptr_t value) {
        char digits[sizeof value * 2];
        int count = 0;
        do {
            digits[count++] = "0123456789abcdef"[value & 0xF];
            value >>= 4;
        } while (value != 0);
        add("0x");
        while (count > 0) add(std::string_view(&digits[--count], 1));
    }
    void clear() { size_ = 0; }
    std::string_view view() const { return {data_, size_}; }
    // Zero-ended, for the system's path arguments.
    const char* c_str() {
        if (size_ == sizeof data_) --size_;
        data_[size_] = '\0';
        return data_;
    }

private:
    char data_[8192];
    std::size_t size_ = 0;
};

SignalText g_signal_head;
SignalText g_signal_path;
SignalText g_signal_temp_path;

// The UTC calendar stamp of the crash file's name, without the C library's
// calendar functions, which are not safe inside a signal handler.
void add_crash_stamp(SignalText& out, std::uint64_t unix_time) {
    const std::uint64_t days = unix_time / 86400;
    const std::uint64_t seconds = unix_time % 86400;
    // Days to a civil date, counting eras of 400 years from 0000-03-01.
    const std::uint64_t z = days + 719468;
    const std::uint64_t era = z / 146097;
    const std::uint64_t day_of_era = z - era * 146097;
    const std::uint64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::uint64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const std::uint64_t month_index = (5 * day_of_year + 2) / 153;
    const std::uint64_t day = day_of_year - (153 * month_index + 2) / 5 + 1;
    const std::uint64_t month = month_index < 10 ? month_index + 3 : month_index - 9;
    const std::uint64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
    out.add_number(year, 4);
    out.add_number(month, 2);
    out.add_number(day, 2);
    out.add("-");
    out.add_number(seconds / 3600, 2);
    out.add_number(seconds / 60 % 60, 2);
    out.add_number(seconds % 60, 2);
}

void report_signal_crash_failure(std::string_view what) {
    g_signal_head.clear();
    g_signal_head.add("SKV crashed, and writing its crash file failed: ");
    g_signal_head.add(what);
    g_signal_head.add("\n");
    platform::signal_safe::write_to_stderr(g_signal_head.view().data(), g_signal_head.view().size());
}

void write_crash_file_from_signal(const platform::FatalSignalFacts& facts) noexcept {
    if (g_crash_file_written.exchange(true)) return;
    const PreparedCrashText& prepared = g_prepared_crash_text;
    if (!prepared.has_folder) return;
    namespace safe = platform::signal_safe;

    SignalText& head = g_signal_head;
    head.clear();
    const std::size_t message_start = head.view().size();
    head.add("The program stopped on ");
    head.add(facts.name);
    head.add(", ");
    head.add(facts.meaning);
    if (facts.has_fault_address) {
        head.add(" at address ");
        head.add_hex(facts.fault_address);
    }
    head.add(".");
    const std::string_view message = head.view().substr(message_start);
    char message_copy[256];
    const std::size_t message_size = copy_cut(message, message_copy, sizeof message_copy);
    head.clear();
    head.add("SKV panicked: ");
    head.add({message_copy, message_size});
    head.add("\n\nMessage: ");
    head.add({message_copy, message_size});
    head.add("\nLocation: ");
    char location[512];
    if (facts.instruction_address != 0) {
        head.add({location, safe::code_location(facts.instruction_address, location, sizeof location)});
    } else {
        head.add("unknown");
    }
    head.add("\nThread: ");
    char thread[64];
    const std::size_t thread_size = safe::thread_name(thread, sizeof thread);
    head.add(thread_size == 0 ? std::string_view("unnamed") : std::string_view(thread, thread_size));
    head.add("\n");
    head.add({prepared.state_lines, prepared.state_lines_size});
    head.add("\nBacktrace:\n");

    if (!safe::make_folders(prepared.crash_folder)) {
        report_signal_crash_failure("the crash folder could not be created.");
        return;
    }
    const std::uint64_t now = safe::unix_time();
    SignalText& temp_path = g_signal_temp_path;
    temp_path.clear();
    temp_path.add(prepared.crash_folder);
    temp_path.add(kCrashPathSeparator);
    add_crash_stamp(temp_path, now);
    temp_path.add(".partial");
    const int file = safe::create_new_file(temp_path.c_str());
    if (file < 0) {
        report_signal_crash_failure("the crash file could not be created.");
        return;
    }
    bool written = safe::write_all(file, head.view().data(), head.view().size());
    // The system's stack printer ends each frame with a line break; the
    // file's layout trims the last one before the two that follow.
    safe::write_backtrace(file);
    head.clear();
    head.add("\nThe last ");
    head.add_number(prepared.row_count);
    head.add(" dev log rows:\n");
    written = safe::write_all(file, head.view().data(), head.view().size()) && written;
    for (std::size_t i = 0; i < prepared.row_count; ++i) {
        const std::size_t row = (prepared.first_row + i) % kCrashRecentLines;
        written = safe::write_all(file, prepared.rows[row], prepared.row_sizes[row]) && written;
        written = safe::write_all(file, "\n", 1) && written;
    }
    written = safe::close_file(file) && written;
    if (!written) {
        safe::remove_file(temp_path.c_str());
        report_signal_crash_failure("the crash file could not be written.");
        return;
    }
    SignalText& path = g_signal_path;
    int published = 1;
    for (std::uint64_t n = 1; published == 1 && n < 1000; ++n) {
        path.clear();
        path.add(prepared.crash_folder);
        path.add(kCrashPathSeparator);
        add_crash_stamp(path, now);
        if (n > 1) {
            path.add("-");
            path.add_number(n);
        }
        path.add(".txt");
        published = safe::publish_file(temp_path.c_str(), path.c_str());
    }
    safe::remove_file(temp_path.c_str());
    if (published != 0) {
        report_signal_crash_failure("the crash file could not be given its name.");
        return;
    }
    head.clear();
    head.add("SKV crashed; wrote ");
    head.add(path.view());
    head.add("\n");
    safe::write_to_stderr(head.view().data(), head.view().size());
}

void write_crash_for_message(std::string message, std::string location = {}) {
    CrashInfo info;
    info.message = std::move(message);
    info.location = std::move(location);
    info.thread_name = platform::current_thread_name();
    info.backtrace = platform::current_backtrace();
    info.unix_time = unix_time_now();
    write_crash_file(info);
}

void on_terminate() {
    std::string message = "(a panic without a message)";
    if (const auto current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& error) {
            message = error.what();
        } catch (...) {
        }
    }
    write_crash_for_message(std::move(message));
    if (auto previous = previous_terminate()) previous();
    std::abort();
}

}  // namespace

void install_crash_hook(const fs::path& data_folder) {
    {
        CrashState& state = crash_state();
        std::lock_guard lock(state.mutex);
        state.data_folder = data_folder;
        prepare_folder(state);
        prepare_state_lines(state);
    }
    // Installed once: a second chain link would write a second file.
    static bool hooks_installed = false;
    if (hooks_installed) return;
    hooks_installed = true;
    // The fatal path keeps its own handler chain: ours runs first and then
    // the one it replaced, so the usual message still reaches stderr.
    auto previous = std::make_shared<FatalHandler>();
    *previous = set_fatal_handler([previous](std::string_view message, const SourcePlace& where) {
        write_crash_for_message(std::string(message),
                                fmt::format("{}:{}", where.file_name(), where.line()));
        if (*previous) (*previous)(message, where);
    });
    previous_terminate() = std::set_terminate(on_terminate);
    // Without the signals a fault in C code (Lua's, a driver's) would end
    // the process with no file; where they can't be caught the other roads
    // still write one.
    (void)platform::catch_fatal_signals(write_crash_file_from_signal);
}

void set_crash_activity(std::string_view activity) {
    CrashState& state = crash_state();
    std::lock_guard lock(state.mutex);
    state.activity = activity;
    prepare_state_lines(state);
}

void set_crash_client(std::string_view client) {
    CrashState& state = crash_state();
    std::lock_guard lock(state.mutex);
    if (state.client == client) return;
    state.client.assign(client);
    prepare_state_lines(state);
}

void remember_log_line_for_crash(std::string_view time, std::string_view line) {
    std::string text = shorten_chars(fmt::format("[{}] {}", time, line), kCrashLineChars);
    CrashState& state = crash_state();
    std::lock_guard lock(state.mutex);
    PreparedCrashText& prepared = g_prepared_crash_text;
    if (state.recent_lines.size() >= kCrashRecentLines) {
        state.recent_lines.pop_front();
        prepared.first_row = (prepared.first_row + 1) % kCrashRecentLines;
        --prepared.row_count;
    }
    const std::size_t row = (prepared.first_row + prepared.row_count) % kCrashRecentLines;
    prepared.row_sizes[row] = copy_cut(text, prepared.rows[row], kPreparedRowBytes);
    ++prepared.row_count;
    state.recent_lines.push_back(std::move(text));
}

CrashStateSnapshot crash_state_snapshot() {
    CrashState& state = crash_state();
    std::lock_guard lock(state.mutex);
    return {state.data_folder, state.activity, state.client,
            std::vector<std::string>(state.recent_lines.begin(), state.recent_lines.end())};
}

void reset_crash_state() {
    CrashState& state = crash_state();
    std::lock_guard lock(state.mutex);
    state.data_folder.reset();
    state.activity = "starting";
    state.client.clear();
    state.recent_lines.clear();
    g_prepared_crash_text.first_row = 0;
    g_prepared_crash_text.row_count = 0;
    prepare_folder(state);
    prepare_state_lines(state);
    g_crash_file_written = false;
}

std::string crash_file_stamp(std::uint64_t unix_time) {
    SignalText stamp;
    add_crash_stamp(stamp, unix_time);
    return std::string(stamp.view());
}

std::string format_crash_file(const CrashInfo& info, const CrashStateSnapshot& state) {
    std::string backtrace = info.backtrace;
    while (!backtrace.empty() && std::isspace(static_cast<unsigned char>(backtrace.back()))) backtrace.pop_back();
    std::string text = fmt::format("SKV panicked: {}\n\n", first_line_of(info.message));
    text += fmt::format("Message: {}\n", info.message);
    text += fmt::format("Location: {}\n", info.location.empty() ? "unknown" : info.location);
    text += fmt::format("Thread: {}\n", info.thread_name.empty() ? "unnamed" : info.thread_name);
    text += crash_state_lines(state.client, state.activity);
    text += fmt::format("\nBacktrace:\n{}", backtrace);
    text += fmt::format("\n\nThe last {} dev log rows:\n", state.recent_lines.size());
    for (const auto& line : state.recent_lines) {
        text += line;
        text += '\n';
    }
    return text;
}

void write_crash_file(const CrashInfo& info) {
    CrashState& state = crash_state();
    std::unique_lock lock(state.mutex, std::defer_lock);
    // The failing thread may hold the lock itself: try a little, never wait.
    bool locked = false;
    for (int attempt = 0; attempt < 50 && !locked; ++attempt) {
        locked = lock.try_lock();
        if (!locked) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!locked || !state.data_folder) return;
    g_crash_file_written = true;
    CrashStateSnapshot snapshot{state.data_folder, state.activity, state.client,
                                std::vector<std::string>(state.recent_lines.begin(), state.recent_lines.end())};
    lock.unlock();

    const std::string text = format_crash_file(info, snapshot);
    // The lines below are flushed as they are written: the process ends
    // without flushing its streams, and a Windows console's standard error
    // is buffered (platform/console.cpp).
    const fs::path folder = *snapshot.data_folder / "crash";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        print_line(stderr, "SKV crashed, and writing its crash file failed: " + ec.message());
        return;
    }
    const std::string stamp = crash_file_stamp(info.unix_time);
    fs::path path = folder / (stamp + ".txt");
    for (int n = 2; fs::exists(fs::symlink_status(path, ec)); ++n) {
        path = folder / fmt::format("{}-{}.txt", stamp, n);
    }
    if (auto written = write_file_atomically(path, text); !written) {
        print_line(stderr, "SKV crashed, and writing its crash file failed: " + written.error().text());
        return;
    }
    print_line(stderr, "SKV crashed; wrote " + utf8_of_path(path));
}

bool crash_file_unhandled(const fs::path& path) {
    if (path.extension() != ".txt") return false;
    fs::path marker = path;
    marker.replace_extension("handled");
    std::error_code ec;
    return !fs::exists(marker, ec);
}

std::optional<fs::path> latest_unhandled_crash_file(const fs::path& folder) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return std::nullopt;
    std::optional<fs::path> latest;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const fs::path& path = it->path();
        if (!crash_file_unhandled(path)) continue;
        if (!latest || *latest < path) latest = path;
    }
    return latest;
}

std::string crash_file_headline(const fs::path& path) {
    auto text = read_text_file(path);
    if (!text || text->empty()) return "SKV panicked";
    return std::string(first_line_of(*text));
}

Result<void, std::string> mark_crash_files_handled(const fs::path& folder) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return unexpected(fmt::format("Couldn't list the folder '{}': {}.", utf8_of_path(folder), ec.message()));
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const fs::path& path = it->path();
        if (!crash_file_unhandled(path)) continue;
        fs::path marker = path;
        marker.replace_extension("handled");
        (void)write_file_atomically(marker, "");
    }
    return {};
}

}  // namespace skv
