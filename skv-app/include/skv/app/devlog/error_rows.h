#pragma once
// The Errors tab's record of Lua errors: one row per distinct error, told
// apart by its first line (the message, as a developer tells errors apart),
// with how often it came, when first and last, and the newest occurrence's
// whole text. An error raised at every frame stays one row whose count
// climbs: a repeat costs one look-up and a few stores, and nothing kept
// grows with it. At most 1,000 rows are kept; past that the row seen least
// recently goes, and is counted.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "skv/lua/vm/debug_chunk.h"

namespace skv {

// A script error's stack as the world captured it where it was raised.
using ErrorFrames = std::shared_ptr<const std::vector<lua::CapturedFrame>>;

inline constexpr std::size_t kErrorRowsCap = 1000;

struct ErrorRow {
    // Up to the first line feed, a carriage return before it dropped.
    std::string first_line;
    std::string text;
    // The newest occurrence's stack with its locals, when the world
    // captured one.
    ErrorFrames frames;
    std::string first_at;
    std::string last_at;
    std::uint64_t occurrences = 0;
    // The record's clock at the newest occurrence: what orders the rows.
    std::uint64_t last_seen = 0;
    // The dev-log lines this error started since the log last forgot its
    // merges; the log stops starting lines for it after the first few.
    std::uint32_t dev_log_lines = 0;
    // Whether the newest occurrence was raised by Blizzard's code.
    bool blizzard = false;
};

// Finds a text's row by a view of it, so that a look-up copies nothing.
struct ErrorTextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

struct ErrorRows {
    // In no order: a dropped row's place goes to the last row.
    std::vector<ErrorRow> rows;
    // First line -> place in `rows`.
    std::unordered_map<std::string, std::size_t, ErrorTextHash, std::equal_to<>> places;
    // Counts occurrences, for `last_seen`: every Lua error pushed, whether
    // or not a row still holds it.
    std::uint64_t clock = 0;
    // The same for the errors of Blizzard's code alone.
    std::uint64_t blizzard_clock = 0;
    // The clock when the addons' code last began to run again (a load or a
    // reload): a row last seen at or before it is from an earlier load.
    std::uint64_t run_started_at = 0;
    // How many crashes the world had captured then (its count of them): the
    // crash it holds is from an earlier load while the count is no higher.
    std::uint64_t crashes_at_run_start = 0;
    // Rows the cap dropped, and how many of them were Blizzard's.
    std::uint64_t dropped = 0;
    std::uint64_t dropped_blizzard = 0;
};

// The mark the dev log's text puts before an error of Blizzard's code.
inline constexpr std::string_view kBlizzardErrorMark = "[Blizzard UI] ";

// Counts one occurrence of the error with that whole text at that time of
// day, and its stack when there is one; answers its row, which stays where
// it is until the next record. Without a word on whose error it is, a text
// that begins with the mark is Blizzard's.
ErrorRow& record_error(ErrorRows& errors, std::string_view time, std::string_view text, ErrorFrames frames = {},
                       std::optional<bool> blizzard = std::nullopt);

// The row of that first line, or null.
const ErrorRow* find_error_row(const ErrorRows& errors, std::string_view first_line);

// Every row, the one that came most recently first.
std::vector<const ErrorRow*> error_rows_newest_first(const ErrorRows& errors);

void clear_error_rows(ErrorRows& errors);

// Whether the error hasn't come since the addons' code last began to run
// again: it was raised by code as it was before the last load or reload.
inline bool is_from_earlier_run(const ErrorRow& error, const ErrorRows& errors) {
    return error.last_seen <= errors.run_started_at;
}

// The same for the world's captured crash, by the world's count of the
// crashes it captured, the held one being the last.
inline bool is_crash_from_earlier_run(std::uint64_t crashes_captured, const ErrorRows& errors) {
    return crashes_captured <= errors.crashes_at_run_start;
}

}  // namespace skv
