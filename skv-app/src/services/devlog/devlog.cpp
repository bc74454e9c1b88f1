#include "skv/app/devlog/devlog.h"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

#include "skv/app/devlog/crash_state.h"
#include "skv/core/name_rules.h"
#include "skv/core/unicode_text.h"

namespace skv {

namespace {

using unicode::starts_with;

std::string api_merge_key(const DevLogCategory::UnimplementedApiWarning& api) {
    // Length-prefixed so that no pair of texts can run into another pair.
    return fmt::format("{}:{}{}", api.api_name.size(), api.api_name, api.caller_source);
}

// What tells a warning apart from the others, as the command line tells
// them: a stub by its API and caller, a UI warning by its place and text.
// Nothing for other lines.
std::optional<std::string> dev_log_warning_key(const DevLogEntry& entry) {
    if (const auto* api = std::get_if<DevLogCategory::UnimplementedApiWarning>(&entry.category.value)) {
        return "A" + api_merge_key(*api);
    }
    if (const auto* ui = std::get_if<DevLogCategory::UiDefinitionWarning>(&entry.category.value)) {
        return fmt::format("U{}:{}{}", ui->source_location.size(), ui->source_location, entry.text);
    }
    return std::nullopt;
}

// The key of an addon's warning; nothing for Blizzard's.
std::optional<std::string> addon_warning_key(const DevLogEntry& entry) {
    if (is_blizzard_row(entry)) return std::nullopt;
    return dev_log_warning_key(entry);
}

// Counts one more repeat on the row at `position`.
void count_dev_log_repeat(DevLog& log, std::size_t position, std::string&& time) {
    DevLogRepeat& repeat = log.repeats[position];
    ++repeat.count;
    repeat.last_at = std::move(time);
}

void forget_dropped_merges(auto& merges) {
    for (auto it = merges.begin(); it != merges.end();) {
        if (it->second < kDevLogDropBatch) {
            it = merges.erase(it);
        } else {
            it->second -= kDevLogDropBatch;
            ++it;
        }
    }
}

void drop_oldest_rows(DevLog& log) {
    for (std::size_t i = 0; i < kDevLogDropBatch; ++i) {
        const std::optional<std::string> key = addon_warning_key(log.entries[i]);
        if (!key) continue;
        const auto found = log.addon_warnings.find(*key);
        if (found != log.addon_warnings.end() && --found->second == 0) log.addon_warnings.erase(found);
    }
    log.entries.erase(log.entries.begin(), log.entries.begin() + kDevLogDropBatch);
    log.repeats.erase(log.repeats.begin(), log.repeats.begin() + kDevLogDropBatch);
    log.dropped += kDevLogDropBatch;
    forget_dropped_merges(log.error_merges);
    forget_dropped_merges(log.api_merges);
}

}  // namespace

void push_dev_log_entry(DevLog& log, DevLogEntry entry) {
    // Addon code sees bytes and may print or raise ones that aren't UTF-8;
    // the log is text for the screen, the exports and the reports.
    if (!unicode::is_valid_utf8(entry.text)) entry.text = unicode::utf8_lossy(entry.text);
    if (entry.category.kind() == DevLogCategory::Kind::LuaError) {
        entry.blizzard = entry.blizzard.value_or(starts_with(entry.text, kBlizzardErrorMark));
        // An error raised at every frame comes here at every frame: past its
        // first rows it is a count in its Errors row and in the row that
        // holds it, and nothing more is made for it.
        // The Errors row keeps the stack; the console's row needs only the text.
        ErrorRow& error = record_error(log.errors, entry.time, entry.text, std::move(entry.frames), entry.blizzard);
        if (auto found = log.error_merges.find(std::string_view(entry.text)); found != log.error_merges.end()) {
            count_dev_log_repeat(log, found->second, std::move(entry.time));
            return;
        }
        if (error.dev_log_lines >= kDevLogLinesPerError) return;
        ++error.dev_log_lines;
        log.error_merges.emplace(entry.text, log.entries.size());
    } else if (const auto* api = std::get_if<DevLogCategory::UnimplementedApiWarning>(&entry.category.value)) {
        std::string key = api_merge_key(*api);
        if (auto found = log.api_merges.find(key); found != log.api_merges.end()) {
            count_dev_log_repeat(log, found->second, std::move(entry.time));
            return;
        }
        log.api_merges.emplace(std::move(key), log.entries.size());
    }
    ++log.revision;
    if (std::optional<std::string> key = addon_warning_key(entry)) ++log.addon_warnings[std::move(*key)];
    remember_log_line_for_crash(entry.time, entry.text);
    log.entries.push_back(std::move(entry));
    log.repeats.emplace_back();
    if (log.entries.size() > kDevLogCap) drop_oldest_rows(log);
}

void push_dev_log(DevLog& log, DevLogCategory category, std::string text) {
    push_dev_log_entry(log, DevLogEntry{format_utc_time_of_day(), std::move(text), std::move(category)});
}

void clear_dev_log(DevLog& log) {
    log.entries.clear();
    log.repeats.clear();
    log.error_merges.clear();
    log.api_merges.clear();
    clear_error_rows(log.errors);
    log.addon_warnings.clear();
    log.dropped = 0;
    // Row numbers start again at 0: the marks taken before name other rows.
    log.marked_counts.clear();
    ++log.revision;
}

DevLogErrorCounts dev_log_error_counts(const DevLog& log) {
    return {dev_log_mark(log), log.errors.clock, log.errors.blizzard_clock, log.load_error_lines};
}

std::optional<DevLogErrorCounts> dev_log_error_counts_at(const DevLog& log, std::uint64_t mark) {
    for (auto it = log.marked_counts.rbegin(); it != log.marked_counts.rend(); ++it) {
        if (it->row == mark) return *it;
    }
    return std::nullopt;
}

void forget_dev_log_merges(DevLog& log) {
    if (log.marked_counts.size() == kDevLogMarkedCounts) log.marked_counts.erase(log.marked_counts.begin());
    log.marked_counts.push_back(dev_log_error_counts(log));
    log.error_merges.clear();
    log.api_merges.clear();
    // The readers after a mark see an error that goes on happening.
    for (ErrorRow& error : log.errors.rows) error.dev_log_lines = 0;
}

DevLogStart dev_log_start(const DevLog& log) {
    DevLogStart start{dev_log_mark(log), log.errors.clock, {}};
    start.blizzard_clock = log.errors.blizzard_clock;
    start.load_error_lines = log.load_error_lines;
    start.errors_dropped = log.errors.dropped;
    start.blizzard_errors_dropped = log.errors.dropped_blizzard;
    for (const ErrorRow& error : log.errors.rows) {
        start.earlier_occurrences.emplace(error.first_line, error.occurrences);
    }
    return start;
}

std::uint64_t occurrences_since(const ErrorRow& error, const DevLogStart& start) {
    if (error.last_seen <= start.error_clock) return 0;
    const auto earlier = start.earlier_occurrences.find(error.first_line);
    // A group the record's cap dropped since came back counting from one.
    if (earlier == start.earlier_occurrences.end() || earlier->second >= error.occurrences) return error.occurrences;
    return error.occurrences - earlier->second;
}

std::string export_dev_log_text(const DevLog& log) {
    std::vector<std::size_t> every(log.entries.size());
    for (std::size_t i = 0; i < every.size(); ++i) every[i] = i;
    return export_dev_log_text(log, every);
}

std::string export_dev_log_text(const DevLog& log, const std::vector<std::size_t>& positions) {
    std::vector<std::string> lines;
    if (log.dropped > 0) {
        lines.push_back(
            fmt::format("({} older rows were dropped; the log keeps the last {})", log.dropped, kDevLogCap));
    }
    for (const std::size_t i : positions) {
        if (i >= log.entries.size()) continue;
        const DevLogEntry& entry = log.entries[i];
        const DevLogRepeat& repeat = log.repeats[i];
        if (repeat.count == 0) {
            lines.push_back(fmt::format("[{}] {}", entry.time, entry.text));
        } else {
            lines.push_back(fmt::format("[{}] {} (x{}, last at {})", entry.time, entry.text, repeat.count + 1,
                                        repeat.last_at.value_or("")));
        }
    }
    return fmt::format("{}", fmt::join(lines, "\n"));
}

namespace {

// The distinct warnings among the kept rows from the row numbered
// `from_row` on, of Blizzard's code or of the other addons'.
std::uint64_t distinct_warnings(const DevLog& log, std::uint64_t from_row, bool blizzard) {
    const std::uint64_t skipped = from_row > log.dropped ? from_row - log.dropped : 0;
    const std::size_t start = static_cast<std::size_t>(std::min<std::uint64_t>(skipped, log.entries.size()));
    std::unordered_set<std::string> keys;
    for (std::size_t i = start; i < log.entries.size(); ++i) {
        const DevLogEntry& entry = log.entries[i];
        if (is_blizzard_row(entry) != blizzard) continue;
        if (std::optional<std::string> key = dev_log_warning_key(entry)) keys.insert(std::move(*key));
    }
    return keys.size();
}

}  // namespace

std::uint64_t dev_log_addon_warnings(const DevLog& log) { return log.addon_warnings.size(); }

std::uint64_t dev_log_addon_warnings(const DevLog& log, std::uint64_t from_row) {
    // The tally holds the kept rows already.
    if (from_row <= log.dropped) return log.addon_warnings.size();
    return distinct_warnings(log, from_row, false);
}

std::uint64_t dev_log_blizzard_warnings(const DevLog& log, std::uint64_t from_row) {
    return distinct_warnings(log, from_row, true);
}

bool is_blizzard_row(const DevLogEntry& entry) {
    const auto& value = entry.category.value;
    if (entry.category.kind() == DevLogCategory::Kind::LuaError) {
        return entry.blizzard.value_or(starts_with(entry.text, kBlizzardErrorMark));
    }
    if (const auto* ui = std::get_if<DevLogCategory::UiDefinitionWarning>(&value)) {
        return starts_with(ui->source_location, "Blizzard_");
    }
    if (const auto* api = std::get_if<DevLogCategory::UnimplementedApiWarning>(&value)) {
        return starts_with(api->caller_source, "Blizzard_");
    }
    return false;
}

bool is_blizzard_error(const ErrorRow& error) { return error.blizzard; }

std::size_t dev_log_blizzard_rows(const DevLog& log) {
    std::size_t rows = 0;
    for (const auto& entry : log.entries) rows += is_blizzard_row(entry) ? 1 : 0;
    return rows;
}

std::string_view first_line_of(std::string_view text) {
    std::string_view line = text.substr(0, text.find('\n'));
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
}

}  // namespace skv
