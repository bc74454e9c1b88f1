#pragma once
// The dev log: the running program's in-memory record of what the host and
// the emulated client report. Repeats of the same Lua error, or of the same
// stubbed API called from the same place, merge into one row with a count;
// at most 5,000 rows are kept. Beside the rows it keeps the Errors tab's
// record (one row per distinct error) and a tally of the addons' warnings,
// both kept up to date as lines come, so that neither is counted again at
// every frame.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "skv/app/devlog/error_rows.h"
#include "skv/core/dev_log_category.h"

namespace skv {

inline constexpr std::size_t kDevLogCap = 5000;
inline constexpr std::size_t kDevLogDropBatch = 500;
// The rows a Lua error may start until the merges are next forgotten: a
// repeat of a row's text merges into it, but a traceback that varies, or a
// row the cap dropped, would start one at every occurrence. Past them the
// occurrences are counted in `errors` alone.
inline constexpr std::uint32_t kDevLogLinesPerError = 3;

struct DevLogEntry {
    std::string time;
    std::string text;
    DevLogCategory category;
    // A Lua error's stack with its locals, handed to the Errors tab's row:
    // the log's own row does not keep it.
    ErrorFrames frames = {};
    // Whether a Lua error is Blizzard's, as the world judged it by where it
    // was raised: an addon's own message may begin with the mark. Absent for
    // the host's own lines, whose mark the host writes itself; the push
    // settles it for every Lua error it keeps.
    std::optional<bool> blizzard = std::nullopt;
};

struct DevLogRepeat {
    // How many more times the line came after the first.
    std::uint64_t count = 0;
    std::optional<std::string> last_at;
};

// How many Lua errors had come at a row number, repeats and errors past
// every cap included: all of them, Blizzard's, and the addons' load errors.
// Each only grows.
struct DevLogErrorCounts {
    std::uint64_t row = 0;
    std::uint64_t all = 0;
    std::uint64_t blizzard = 0;
    std::uint64_t load = 0;

    bool operator==(const DevLogErrorCounts&) const = default;
};
inline constexpr std::size_t kDevLogMarkedCounts = 8;

struct DevLog {
    std::vector<DevLogEntry> entries;
    // Parallel to `entries`.
    std::vector<DevLogRepeat> repeats;
    // Merge keys -> position of the row holding them: a Lua error's whole
    // text, and a stubbed API's name with its caller.
    std::unordered_map<std::string, std::size_t, ErrorTextHash, std::equal_to<>> error_merges;
    std::unordered_map<std::string, std::size_t> api_merges;
    // Every Lua error pushed, one row per distinct error; merges forgotten
    // and rows dropped from `entries` leave it whole.
    ErrorRows errors;
    // The distinct warnings of the addons other than Blizzard's among the
    // kept rows, as the command line tells them apart -> how many kept rows
    // hold each.
    std::unordered_map<std::string, std::uint32_t> addon_warnings;
    std::uint64_t dropped = 0;
    // The addons' load errors pushed (the load's own lines), counted as the
    // Errors record counts every Lua error: a report of the rows after a
    // mark tells its runtime errors from them however many rows the cap
    // dropped.
    std::uint64_t load_error_lines = 0;
    // The counts at the marks readers took last (newest last): a reader
    // takes its mark right after it forgets the merges, which notes them.
    std::vector<DevLogErrorCounts> marked_counts;
    // Changes when rows come, go or are cleared; a repeat merged into a row
    // leaves it, so that a view built from the rows is not rebuilt for it.
    std::uint64_t revision = 0;
};

// The categories the app's own lines are pushed under, named once: a copy
// per file would collide when files are compiled together.
inline const DevLogCategory kEngineLine{DevLogCategory::Engine{}};
inline const DevLogCategory kWorkspaceLine{DevLogCategory::Workspace{}};
inline const DevLogCategory kEventLine{DevLogCategory::Event{}};
inline const DevLogCategory kLuaErrorLine{DevLogCategory::LuaError{}};

void push_dev_log_entry(DevLog& log, DevLogEntry entry);
// Stamps the current UTC time of day.
void push_dev_log(DevLog& log, DevLogCategory category, std::string text);

// Clears the rows, the Errors tab's record and the warnings with them.
void clear_dev_log(DevLog& log);
// The next occurrence of a line that a row holds starts a row of its own,
// for readers that take the rows after a mark.
void forget_dev_log_merges(DevLog& log);
std::string export_dev_log_text(const DevLog& log);
// The rows at those positions alone, in the same form.
std::string export_dev_log_text(const DevLog& log, const std::vector<std::size_t>& positions);

// The row number of the next row: readers that want the rows an action
// caused note it first.
inline std::uint64_t dev_log_mark(const DevLog& log) { return log.dropped + log.entries.size(); }

DevLogErrorCounts dev_log_error_counts(const DevLog& log);
// The counts as they were at that mark, when a reader took it after
// forgetting the merges; nothing for another row number.
std::optional<DevLogErrorCounts> dev_log_error_counts_at(const DevLog& log, std::uint64_t mark);

// Where one load's share of the log begins, for a report of that load
// alone: the row number of its first row, the Errors record's clock then
// (a group seen since has a later `last_seen`) and each group's
// occurrences then. The default takes the whole log.
struct DevLogStart {
    std::uint64_t row = 0;
    std::uint64_t error_clock = 0;
    std::map<std::string, std::uint64_t, std::less<>> earlier_occurrences;
    // The Errors record's other counts then: Blizzard's occurrences, the
    // load errors pushed, and the rows its cap had dropped, all and
    // Blizzard's.
    std::uint64_t blizzard_clock = 0;
    std::uint64_t load_error_lines = 0;
    std::uint64_t errors_dropped = 0;
    std::uint64_t blizzard_errors_dropped = 0;

    bool operator==(const DevLogStart&) const = default;
};
DevLogStart dev_log_start(const DevLog& log);
// How often the group's error came since the start; 0 when not since.
std::uint64_t occurrences_since(const ErrorRow& error, const DevLogStart& start);

// The distinct unimplemented-API call sites and UI definition warnings of
// the addons other than Blizzard's, as the command line counts them; a
// reload that warns again adds none.
std::uint64_t dev_log_addon_warnings(const DevLog& log);
// The same among the kept rows from the row numbered `from_row` on.
std::uint64_t dev_log_addon_warnings(const DevLog& log, std::uint64_t from_row);
// The distinct warnings of Blizzard's own code among the kept rows (from
// the row numbered `from_row` on), told apart the same way.
std::uint64_t dev_log_blizzard_warnings(const DevLog& log, std::uint64_t from_row = 0);
bool is_blizzard_row(const DevLogEntry& entry);
bool is_blizzard_error(const ErrorRow& error);
std::size_t dev_log_blizzard_rows(const DevLog& log);

// A text's first line: up to the first line feed, a carriage return before
// it dropped. What the log's groups and markers name an error by.
std::string_view first_line_of(std::string_view text);

}  // namespace skv
