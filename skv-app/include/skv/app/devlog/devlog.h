#pragma once
// The dev log: the running program's in-memory record of what the host and
// the emulated client report. Repeats of the same Lua error, or of the same
// stubbed API called from the same place, merge into one row with a count;
// at most 5,000 rows are kept.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "skv/core/dev_log_category.h"

namespace skv {

inline constexpr std::size_t kDevLogCap = 5000;
inline constexpr std::size_t kDevLogDropBatch = 500;

struct DevLogEntry {
    std::string time;
    std::string text;
    DevLogCategory category;
};

struct DevLogRepeat {
    // How many more times the line came after the first.
    std::uint64_t count = 0;
    std::optional<std::string> last_at;
};

struct DevLog {
    std::vector<DevLogEntry> entries;
    // Parallel to `entries`.
    std::vector<DevLogRepeat> repeats;
    // Merge key -> position of the row holding it. The key's first byte
    // tells its kind apart, so an error text never equals an API key.
    std::unordered_map<std::string, std::size_t> merge_index;
    std::uint64_t dropped = 0;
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

void clear_dev_log(DevLog& log);
void forget_dev_log_merges(DevLog& log);
std::string export_dev_log_text(const DevLog& log);

// The row number of the next row: readers that want the rows an action
// caused note it first.
inline std::uint64_t dev_log_mark(const DevLog& log) { return log.dropped + log.entries.size(); }

std::uint64_t dev_log_error_occurrences(const DevLog& log);
std::uint64_t dev_log_warning_occurrences(const DevLog& log);
bool is_blizzard_row(const DevLogEntry& entry);
std::size_t dev_log_blizzard_rows(const DevLog& log);

// A text's first line: up to the first line feed, a carriage return before
// it dropped. What the log's groups and markers name an error by.
std::string_view first_line_of(std::string_view text);

}  // namespace skv
