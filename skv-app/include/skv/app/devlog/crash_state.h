#pragma once
// The process-wide record that a crash file is written from, the hook that
// writes it when the program stops on a fatal error, and the small file
// operations on the crash folder that the window uses at start.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/core/result.h"

namespace skv {

inline constexpr std::size_t kCrashRecentLines = 40;
inline constexpr std::size_t kCrashLineChars = 400;

// A copy of the crash state, for the writer and for tests.
struct CrashStateSnapshot {
    std::optional<std::filesystem::path> data_folder;
    std::string_view activity;
    std::string client;
    std::vector<std::string> recent_lines;
};

// Stores the data folder and installs the fatal-error and termination
// handlers that write a crash file before the previous handler runs.
void install_crash_hook(const std::filesystem::path& data_folder);

// `activity` must be a text that lives as long as the program.
void set_crash_activity(std::string_view activity);
void set_crash_client(std::string_view client);
void remember_log_line_for_crash(std::string_view time, std::string_view line);

CrashStateSnapshot crash_state_snapshot();
// Back to the state at process start; for tests.
void reset_crash_state();

// What the crash file says about one fatal error.
struct CrashInfo {
    std::string message;
    // "<file>:<line>:<column>", empty when unknown.
    std::string location;
    std::string thread_name;
    std::string backtrace;
    // Whole seconds since 1970-01-01 UTC.
    std::uint64_t unix_time = 0;
};

// The crash file's whole text.
std::string format_crash_file(const CrashInfo& info, const CrashStateSnapshot& state);

// "YYYYMMDD-HHMMSS" in UTC.
std::string crash_file_stamp(std::uint64_t unix_time);

// Writes the crash file for `info` from the current crash state, and
// reports on standard error. Never throws and never waits long for the lock.
void write_crash_file(const CrashInfo& info);

// True when the path's extension is exactly "txt" and its ".handled" marker
// does not exist.
bool crash_file_unhandled(const std::filesystem::path& path);

// The newest crash file of the folder without its handled marker.
std::optional<std::filesystem::path> latest_unhandled_crash_file(const std::filesystem::path& folder);

// The first line of a crash file; "SKV panicked" when it can't be read or is empty.
std::string crash_file_headline(const std::filesystem::path& path);

// Writes the empty handled marker beside every ".txt" file that lacks one.
Result<void, std::string> mark_crash_files_handled(const std::filesystem::path& folder);

}  // namespace skv
