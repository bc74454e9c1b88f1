/*
 * Groups errors by the first line of their text and keeps one counted row for each group, up to a
 * cap. The places index maps a first line to its position in rows, so the two must change
 * together. The clock goes up by one for each error recorded and stamps last_seen, which decides
 * both the row to drop and the newest-first order.
 */
#include "skv/app/devlog/error_rows.h"

#include <algorithm>

#include "skv/app/devlog/devlog.h"

namespace skv {

namespace {

// Drops the row seen least recently. Only a new error past the cap pays for
// the walk; a repeat never does.
void drop_least_recent_error(ErrorRows& errors) {
    const auto oldest = std::min_element(errors.rows.begin(), errors.rows.end(),
                                         [](const ErrorRow& a, const ErrorRow& b) { return a.last_seen < b.last_seen; });
    const std::size_t place = static_cast<std::size_t>(oldest - errors.rows.begin());
    if (oldest->blizzard) ++errors.dropped_blizzard;
    // Must come before the move below, while this row still holds the key to erase.
    errors.places.erase(errors.places.find(std::string_view(oldest->first_line)));
    // The last row fills the gap, so only one index changes: dropping row 1 of rows 0 to 4 puts
    // row 4 at 1. If the oldest is itself last, its key has already left places and there is
    // nothing to move.
    if (place + 1 != errors.rows.size()) {
        *oldest = std::move(errors.rows.back());
        errors.places.find(std::string_view(oldest->first_line))->second = place;
    }
    errors.rows.pop_back();
    ++errors.dropped;
}

}  // namespace

// Use the returned reference before the next call, which may move or drop rows.
ErrorRow& record_error(ErrorRows& errors, std::string_view time, std::string_view text, ErrorFrames frames,
                       std::optional<bool> blizzard) {
    const std::string_view first_line = first_line_of(text);
    const bool blizzards = blizzard.value_or(text.starts_with(kBlizzardErrorMark));
    const std::uint64_t now = ++errors.clock;
    if (blizzards) ++errors.blizzard_clock;
    if (auto found = errors.places.find(first_line); found != errors.places.end()) {
        ErrorRow& row = errors.rows[found->second];
        ++row.occurrences;
        row.last_seen = now;
        // Times of day fit in the string's own buffer: no allocation.
        row.last_at.assign(time);
        if (row.text != text) {
            row.text.assign(text);
            // Another stack's frames would not match the text shown.
            if (!frames) row.frames.reset();
        }
        if (frames) row.frames = std::move(frames);
        row.blizzard = blizzards;
        return row;
    }
    ErrorRow row;
    row.first_line = std::string(first_line);
    row.text = std::string(text);
    row.frames = std::move(frames);
    row.first_at = std::string(time);
    row.last_at = std::string(time);
    row.occurrences = 1;
    row.last_seen = now;
    row.blizzard = blizzards;
    // The new row is the newest, so the cap never drops it.
    if (errors.rows.size() >= kErrorRowsCap) drop_least_recent_error(errors);
    // Runs after the drop, which changes the size used as index, and before the move, which takes
    // first_line away.
    errors.places.emplace(row.first_line, errors.rows.size());
    errors.rows.push_back(std::move(row));
    return errors.rows.back();
}

const ErrorRow* find_error_row(const ErrorRows& errors, std::string_view first_line) {
    const auto found = errors.places.find(first_line);
    return found == errors.places.end() ? nullptr : &errors.rows[found->second];
}

std::vector<const ErrorRow*> error_rows_newest_first(const ErrorRows& errors) {
    std::vector<const ErrorRow*> rows;
    rows.reserve(errors.rows.size());
    for (const ErrorRow& row : errors.rows) rows.push_back(&row);
    std::sort(rows.begin(), rows.end(), [](const ErrorRow* a, const ErrorRow* b) { return a->last_seen > b->last_seen; });
    return rows;
}

// The clocks keep running: occurrences_since compares last_seen with an earlier clock, and a
// restart at 0 would make new errors look old.
void clear_error_rows(ErrorRows& errors) {
    errors.rows.clear();
    errors.places.clear();
    errors.dropped = 0;
    errors.dropped_blizzard = 0;
}

}  // namespace skv
