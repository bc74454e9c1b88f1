#pragma once
// Small helpers the problem report, the patch report and the dev log's views
// share: a captured crash as Markdown, report ids and ZIP names, and showing
// a written file in the file manager.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "skv/app/devlog/devlog.h"
#include "skv/core/result.h"
#include "skv/lua/vm/debug_chunk.h"

namespace skv {

struct ReportFile {
    std::string name;
    std::string bytes;
};

// The crash section of errors.md: the message, then every frame with its
// locals and upvalues, the cause marked. Blizzard's own crash is marked
// in its heading, as an error group of Blizzard's is.
std::string format_captured_crash_markdown(const std::optional<std::string>& message,
                                           const std::vector<lua::CapturedFrame>& frames, bool blizzard = false);

// "R-" and 8 upper-case hexadecimal digits from the clock, the process id
// and the program's version.
std::string new_report_id();

// "SKV-report-<version>-<YYYYMMDD-HHMMSS>.zip" in UTC.
std::string report_zip_file_name(std::uint64_t unix_seconds);

// The files packed in order; the caller redacts them first.
Result<std::string, std::string> write_report_zip(const std::vector<ReportFile>& files, std::uint64_t unix_seconds);


// Opens the file manager on the file; never fails and never waits.
void show_in_explorer(const std::filesystem::path& file);

}  // namespace skv
