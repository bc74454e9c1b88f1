#pragma once
// The code view gutter's markers: the lines of the open file that the dev
// log's errors and warnings point at, worked out from the whole log.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "skv/app/devlog/devlog.h"

namespace skv {

struct GutterMarker {
    // The first line of the dev-log row's text.
    std::string message;
    std::uint64_t line = 0;
    // At least one Lua error points at the line.
    bool is_error = false;

    bool operator==(const GutterMarker&) const = default;
};

// The last component of the workspace folder, or empty.
std::string workspace_folder_name(const std::filesystem::path& folder);

// Whether an error's location names the tab's file: "{folder}/{title}" or
// the title ends with it, ASCII letters in any case.
bool location_matches_tab(std::string_view location, std::string_view folder, std::string_view title);

// One marker per line in the order the lines first appear in the log; an
// error wins over warnings and the latest error gives the message. Only the
// Lua errors of the rows from `errors_from` (a dev-log mark) on count: an
// error of code that has run again since didn't happen to the code there
// is now.
std::vector<GutterMarker> collect_gutter_markers(const DevLog& log, std::string_view folder, std::string_view title,
                                                 std::uint64_t errors_from = 0);

// The addons' code begins to run again (a load or a reload): the next
// occurrence of an error that a row holds starts a row of its own, so that
// the rows from the answered mark on are the errors of the code as it is
// now, and the Errors record's rows seen before are from an earlier load.
std::uint64_t mark_errors_of_new_run(DevLog& log);

// The markers of the text the game ran, each moved to where its line
// stands in the edited text. A line changed in place keeps its marker; a
// deleted line's marker goes. Past a size the line diff would cost too much
// for, the markers in the changed middle go.
std::vector<GutterMarker> follow_line_edits(const std::vector<GutterMarker>& markers, std::string_view run_text,
                                            std::string_view edited_text);

// The 1-based lines of `new_text` that a line diff against `old_text` counts
// as added. Past a size the diff would cost too much for, every line
// between the common start and end counts as added.
std::vector<std::uint64_t> added_line_numbers(std::string_view old_text, std::string_view new_text);

}  // namespace skv
