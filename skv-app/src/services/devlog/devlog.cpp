#include "skv/app/devlog/devlog.h"

#include <fmt/format.h>

#include "skv/app/devlog/crash_state.h"
#include "skv/core/name_rules.h"
#include "skv/core/unicode_text.h"

namespace skv {

namespace {

std::optional<std::string> merge_key(const DevLogEntry& entry) {
    if (const auto* api = std::get_if<DevLogCategory::UnimplementedApiWarning>(&entry.category.value)) {
        // Length-prefixed so that no pair of texts can run into another pair.
        return fmt::format("A{}:{}{}", api->api_name.size(), api->api_name, api->caller_source);
    }
    if (entry.category.kind() == DevLogCategory::Kind::LuaError) return "E" + entry.text;
    return std::nullopt;
}

using unicode::starts_with;

}  // namespace

void push_dev_log_entry(DevLog& log, DevLogEntry entry) {
    ++log.revision;
    // Addon code sees bytes and may print or raise ones that aren't UTF-8;
    // the log is text for the screen, the exports and the reports.
    if (!unicode::is_valid_utf8(entry.text)) entry.text = unicode::utf8_lossy(entry.text);
    std::optional<std::string> key = merge_key(entry);
    if (key && !log.merge_index.empty()) {
        if (auto found = log.merge_index.find(*key); found != log.merge_index.end()) {
            DevLogRepeat& repeat = log.repeats[found->second];
            ++repeat.count;
            repeat.last_at = std::move(entry.time);
            return;
        }
    }
    if (key) log.merge_index.emplace(std::move(*key), log.entries.size());
    remember_log_line_for_crash(entry.time, entry.text);
    log.entries.push_back(std::move(entry));
    log.repeats.emplace_back();
    if (log.entries.size() > kDevLogCap) {
        log.entries.erase(log.entries.begin(), log.entries.begin() + kDevLogDropBatch);
        log.repeats.erase(log.repeats.begin(), log.repeats.begin() + kDevLogDropBatch);
        log.dropped += kDevLogDropBatch;
        for (auto it = log.merge_index.begin(); it != log.merge_index.end();) {
            if (it->second < kDevLogDropBatch) {
                it = log.merge_index.erase(it);
            } else {
                it->second -= kDevLogDropBatch;
                ++it;
            }
        }
    }
}

void push_dev_log(DevLog& log, DevLogCategory category, std::string text) {
    push_dev_log_entry(log, DevLogEntry{format_utc_time_of_day(), std::move(text), std::move(category)});
}

void clear_dev_log(DevLog& log) {
    log.entries.clear();
    log.repeats.clear();
    log.merge_index.clear();
    log.dropped = 0;
    ++log.revision;
}

void forget_dev_log_merges(DevLog& log) { log.merge_index.clear(); }

std::string export_dev_log_text(const DevLog& log) {
    std::vector<std::string> lines;
    if (log.dropped > 0) {
        lines.push_back(
            fmt::format("({} older rows were dropped; the log keeps the last {})", log.dropped, kDevLogCap));
    }
    for (std::size_t i = 0; i < log.entries.size(); ++i) {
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

std::uint64_t dev_log_error_occurrences(const DevLog& log) {
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < log.entries.size(); ++i) {
        if (log.entries[i].category.kind() == DevLogCategory::Kind::LuaError) total += log.repeats[i].count + 1;
    }
    return total;
}

std::uint64_t dev_log_warning_occurrences(const DevLog& log) {
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < log.entries.size(); ++i) {
        const DevLogCategory::Kind kind = log.entries[i].category.kind();
        if (kind == DevLogCategory::Kind::UnimplementedApiWarning ||
            kind == DevLogCategory::Kind::UiDefinitionWarning) {
            total += log.repeats[i].count + 1;
        }
    }
    return total;
}

bool is_blizzard_row(const DevLogEntry& entry) {
    const auto& value = entry.category.value;
    if (entry.category.kind() == DevLogCategory::Kind::LuaError) return starts_with(entry.text, "[Blizzard UI] ");
    if (const auto* ui = std::get_if<DevLogCategory::UiDefinitionWarning>(&value)) {
        return starts_with(ui->source_location, "Blizzard_");
    }
    if (const auto* api = std::get_if<DevLogCategory::UnimplementedApiWarning>(&value)) {
        return starts_with(api->caller_source, "Blizzard_");
    }
    return false;
}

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
