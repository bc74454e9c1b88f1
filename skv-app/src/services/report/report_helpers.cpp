/*
 * Turns a captured crash into Markdown, makes a report's id and zip file name, and packs its files
 * into a zip. The functions share no state; the caller passes in the time for both the file name
 * and the archive, while the id reads the clock itself.
 */
#include "skv/app/report/report_helpers.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "platform/file_explorer.h"
#include "skv/app/settings/app_records.h"
#include "skv/app/common/app_version.h"
#include "skv/app/common/zip_writer.h"
#include "skv/core/civil_time.h"

namespace skv {

namespace {

// Marks a nil variable with "<- cause", so the reader can spot the likely reason for a failed
// index or call.
void append_variable(std::string& out, std::string_view kind, const lua::CapturedVariable& variable) {
    out += fmt::format("- {} `{}` = `{}` ({}){}\n", kind, variable.name, variable.value, variable.type,
                       variable.is_nil ? "  <- cause" : "");
}

}  // namespace

std::string format_captured_crash_markdown(const std::optional<std::string>& message,
                                           const std::vector<lua::CapturedFrame>& frames, bool blizzard) {
    std::string out = fmt::format("## The captured Lua crash{}\n\n```\n{}\n```\n", blizzard ? " (Blizzard UI)" : "",
                                  message ? *message : "(no message)");
    for (const lua::CapturedFrame& frame : frames) {
        // A native function has no line; the report writes 0 for it.
        const std::int64_t line = std::max<std::int64_t>(frame.line, 0);
        out += fmt::format("\n### #{} {} ({}:{})\n", frame.index, frame.function_name, frame.source, line);
        if (!frame.context.empty()) out += frame.context + "\n";
        for (const lua::CapturedVariable& local : frame.locals) append_variable(out, "local", local);
        for (const lua::CapturedVariable& upvalue : frame.upvalues) append_variable(out, "upvalue", upvalue);
    }
    return out;
}

std::string new_report_id() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
    // A clock set before 1970 gives a negative count, which becomes 0 here.
    const auto clock = nanoseconds > 0 ? nanoseconds : 0;
    const std::string seed = fmt::format("{}:{}:{}", clock, static_cast<long long>(getpid()), kSkvVersion);
    // Eight hex digits keep 32 bits of the hash, so ids are short and not guaranteed unique.
    std::string id = "R-" + sha256_hex(seed).substr(0, 8);
    // Upper-cases the hex letters: "R-3fa9c01b" becomes "R-3FA9C01B".
    for (char& c : id) {
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    }
    return id;
}

// Zero padding makes the names of one version sort by time: 5 March 2024, 07:08:09 ends in
// "20240305-070809.zip".
std::string report_zip_file_name(std::uint64_t unix_seconds) {
    const CivilTime t = civil_time(unix_seconds);
    return fmt::format("SKV-report-{}-{:04}{:02}{:02}-{:02}{:02}{:02}.zip", kSkvVersion, t.year, t.month, t.day, t.hour,
                       t.minute, t.second);
}

Result<std::string, std::string> write_report_zip(const std::vector<ReportFile>& files, std::uint64_t unix_seconds) {
    std::vector<ZipEntry> entries;
    entries.reserve(files.size());
    for (const ReportFile& file : files) entries.push_back({file.name, file.bytes});
    return write_zip(entries, unix_seconds);
}

void show_in_explorer(const std::filesystem::path& file) { platform::show_file_in_file_manager(file); }

}  // namespace skv
