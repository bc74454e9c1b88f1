#include "skv/app/devlog/crash_state.h"

#include <execinfo.h>
#include <pthread.h>

#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <typeinfo>

#include <fmt/format.h>

#include "skv/app/common/app_version.h"
#include "skv/app/devlog/devlog.h"
#include "skv/app/settings/record_files.h"
#include "skv/core/fatal.h"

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

std::string current_thread_name() {
    char name[64] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof name) != 0) return {};
    return name;
}

std::string capture_backtrace() {
    void* frames[64];
    const int count = backtrace(frames, 64);
    char** symbols = backtrace_symbols(frames, count);
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += symbols != nullptr ? symbols[i] : fmt::format("{}", frames[i]);
        text += '\n';
    }
    std::free(symbols);
    return text;
}

// Keeps the first `limit` characters (not bytes) and marks the cut.
std::string shorten_chars(std::string text, std::size_t limit) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (chars == limit) {
            text.resize(i);
            text += "…";
            return text;
        }
        ++chars;
    }
    return text;
}

void write_crash_for_message(std::string message) {
    CrashInfo info;
    info.message = std::move(message);
    info.thread_name = current_thread_name();
    info.backtrace = capture_backtrace();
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
    }
    // The fatal path keeps its own handler chain: ours runs first and then
    // the one it replaced, so the usual message still reaches stderr.
    auto previous = std::make_shared<FatalHandler>();
    *previous = set_fatal_handler([previous](std::string_view message) {
        write_crash_for_message(std::string(message));
        if (*previous) (*previous)(message);
    });
    previous_terminate() = std::set_terminate(on_terminate);
}

void set_crash_activity(std::string_view activity) {
    CrashState& state = crash_state();
    std::lock_guard lock(state.mutex);
    state.activity = activity;
}

void set_crash_client(std::string_view client) {
    CrashState& state = crash_state();
    std::lock_guard lock(state.mutex);
    if (state.client != client) state.client.assign(client);
}

void remember_log_line_for_crash(std::string_view time, std::string_view line) {
    std::string text = shorten_chars(fmt::format("[{}] {}", time, line), kCrashLineChars);
    CrashState& state = crash_state();
    std::lock_guard lock(state.mutex);
    if (state.recent_lines.size() >= kCrashRecentLines) state.recent_lines.pop_front();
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
}

std::string crash_file_stamp(std::uint64_t unix_time) {
    const std::time_t time = static_cast<std::time_t>(unix_time);
    std::tm utc{};
    gmtime_r(&time, &utc);
    return fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                       utc.tm_hour, utc.tm_min, utc.tm_sec);
}

std::string format_crash_file(const CrashInfo& info, const CrashStateSnapshot& state) {
    std::string backtrace = info.backtrace;
    while (!backtrace.empty() && std::isspace(static_cast<unsigned char>(backtrace.back()))) backtrace.pop_back();
    std::string text = fmt::format("SKV panicked: {}\n\n", first_line_of(info.message));
    text += fmt::format("Message: {}\n", info.message);
    text += fmt::format("Location: {}\n", info.location.empty() ? "unknown" : info.location);
    text += fmt::format("Thread: {}\n", info.thread_name.empty() ? "unnamed" : info.thread_name);
    text += fmt::format("SKV version: {}\n", kSkvVersion);
    text += fmt::format("Client target: {}\n", state.client.empty() ? "none mounted" : state.client);
    text += fmt::format("Doing: {}\n", state.activity);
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
    CrashStateSnapshot snapshot{state.data_folder, state.activity, state.client,
                                std::vector<std::string>(state.recent_lines.begin(), state.recent_lines.end())};
    lock.unlock();

    const std::string text = format_crash_file(info, snapshot);
    const fs::path folder = *snapshot.data_folder / "crash";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "SKV crashed, and writing its crash file failed: %s\n", ec.message().c_str());
        return;
    }
    const std::string stamp = crash_file_stamp(info.unix_time);
    fs::path path = folder / (stamp + ".txt");
    for (int n = 2; fs::exists(fs::symlink_status(path, ec)); ++n) {
        path = folder / fmt::format("{}-{}.txt", stamp, n);
    }
    if (auto written = write_file_atomically(path, text); !written) {
        std::fprintf(stderr, "SKV crashed, and writing its crash file failed: %s\n",
                     written.error().text().c_str());
        return;
    }
    std::fprintf(stderr, "SKV crashed; wrote %s\n", path.string().c_str());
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
    if (ec) return unexpected(fmt::format("Couldn't list the folder '{}': {}.", folder.string(), ec.message()));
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
