/*
 * Turns stored log rows into JSON and picks which rows a reader gets. A mark is a row number that
 * also counts the dropped rows: dev_log_start_position turns it into a position in entries, and
 * dev_log_row_to_json turns a position back into a mark. Positions go stale once the log drops or
 * clears rows, while marks survive a drop.
 */
#include "skv/app/devlog/dev_log_rows.h"

#include <algorithm>

#include "skv/core/unicode_text.h"

namespace skv {

// No mark, or one older than the kept rows, starts at the first kept row; one past the end gives
// entries.size(), so no rows follow. With 500 dropped and 100 entries, mark 530 gives 30 and mark
// 620 gives 100.
std::size_t dev_log_start_position(const DevLog& log, std::optional<std::uint64_t> mark) {
    if (!mark || *mark < log.dropped) return 0;
    const std::uint64_t start = *mark - log.dropped;
    return start > log.entries.size() ? log.entries.size() : static_cast<std::size_t>(start);
}

// The position must be below entries.size(); it is not checked here.
JsonValue dev_log_row_to_json(const DevLog& log, std::size_t position) {
    const DevLogEntry& entry = log.entries[position];
    JsonObject row;
    row.set("category", entry.category.name());
    if (const auto* api = std::get_if<DevLogCategory::UnimplementedApiWarning>(&entry.category.value)) {
        JsonObject detail;
        detail.set("api", api->api_name);
        detail.set("call", api->caller_source);
        detail.set("default_return", api->default_return);
        row.set("detail", JsonValue(std::move(detail)));
    } else if (const auto* ui = std::get_if<DevLogCategory::UiDefinitionWarning>(&entry.category.value)) {
        JsonObject detail;
        detail.set("location", ui->source_location);
        row.set("detail", JsonValue(std::move(detail)));
    }
    row.set("mark", log.dropped + position);
    row.set("message", entry.text);
    // The stored count leaves out the first occurrence, so a row repeated twice reports 3.
    const std::uint64_t repeats = position < log.repeats.size() ? log.repeats[position].count : 0;
    row.set("occurrences", repeats + 1);
    row.set("time", entry.time);
    return JsonValue(std::move(row));
}

JsonArray collect_dev_log_rows_json(const DevLog& log, const std::vector<std::size_t>& positions) {
    JsonArray rows;
    rows.reserve(positions.size());
    for (std::size_t position : positions) rows.push_back(dev_log_row_to_json(log, position));
    return rows;
}

std::pair<std::vector<std::size_t>, std::vector<std::size_t>> split_blizzard_rows(const DevLog& log, std::size_t from,
                                                                                   std::size_t to) {
    std::vector<std::size_t> blizzard;
    std::vector<std::size_t> others;
    // A from at or past the clamped end gives two empty lists; otherwise both keep log order.
    to = std::min(to, log.entries.size());
    for (std::size_t i = from; i < to; ++i) (is_blizzard_row(log.entries[i]) ? blizzard : others).push_back(i);
    return {std::move(blizzard), std::move(others)};
}

// The search text must come in lower case already, since only the entry's text is lowered here.
bool dev_log_panel_row_visible(const DevLogEntry& entry, DevLogFilterMode mode, bool show_blizzard_log,
                               std::string_view search) {
    using Kind = DevLogCategory::Kind;
    const Kind kind = entry.category.kind();
    switch (mode) {
        case DevLogFilterMode::All: break;
        case DevLogFilterMode::WarningsOnly:
            if (kind != Kind::UnimplementedApiWarning && kind != Kind::UiDefinitionWarning) return false;
            break;
        case DevLogFilterMode::CSkvLogOnly:
            if (kind != Kind::CSkvLog) return false;
            break;
        case DevLogFilterMode::EventsOnly:
            if (kind != Kind::Event) return false;
            break;
        case DevLogFilterMode::ErrorsOnly:
            if (kind != Kind::LuaError) return false;
            break;
    }
    if (!show_blizzard_log && is_blizzard_row(entry)) return false;
    if (search.empty()) return true;
    return unicode::to_lower_full(entry.text).find(search) != std::string::npos;
}

}  // namespace skv
