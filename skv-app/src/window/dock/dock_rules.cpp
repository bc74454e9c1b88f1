/*
 * Works out what the dock shows without drawing it: which rows pass a filter, how many errors
 * count, which selection survives, and how lines are worded. The functions take the log or records
 * as arguments and mostly return plain values, so the panels and views can share one answer. Row
 * lists are indices into the vector passed in and go stale when it changes. Only the export
 * touches the disk.
 */
#include "dock/dock_rules.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "dock/dock_glyphs.h"
#include "skv/app/agent/acp.h"
#include "skv/app/devlog/dev_log_rows.h"
#include "skv/app/settings/record_files.h"
#include "skv/core/unicode_text.h"
#include "skv/core/utf8_path.h"

namespace skv::dock {

// Cuts the text to its first lines and tells how many were left out. With "a\nb\nc\nd" and 2
// lines, end moves to 2 and then 4, the head is "a\nb" and the rest "c\nd" has one break, so 2
// lines remain. A request for 0 lines is treated as 1.
HoverLines hover_lines(std::string_view text, std::size_t lines) {
    std::size_t end = 0;
    for (std::size_t taken = 0; taken < std::max<std::size_t>(lines, 1); ++taken) {
        const std::size_t next = text.find('\n', end);
        // The text has no more lines than were asked for, so it is returned whole.
        if (next == std::string_view::npos) return {text, 0};
        end = next + 1;
    }
    std::string_view rest = text.substr(end);
    while (rest.ends_with('\n')) rest.remove_suffix(1);
    // Drops the line break that closes the last line kept. end is at least 1 here, so the
    // subtraction can't wrap.
    const std::string_view head = text.substr(0, end - 1);
    if (rest.empty()) return {head, 0};
    return {head, static_cast<std::size_t>(std::count(rest.begin(), rest.end(), '\n')) + 1};
}

std::uint64_t listed_error_count(const DevLog& log, std::optional<std::string_view> crash) {
    // The count is this load's: an error that a reload mended stays listed,
    // marked, but no longer counts.
    const auto errors = static_cast<std::uint64_t>(std::count_if(
        log.errors.rows.begin(), log.errors.rows.end(),
        [&](const ErrorRow& row) { return !is_from_earlier_run(row, log.errors); }));
    // Only nullopt means no crash. An empty message goes on and adds a row, and is kept from the
    // search below because an empty string is found in every text.
    if (!crash) return errors;
    // A load error is logged with what it was loading before the message
    // the crash holds.
    const bool logged = !crash->empty() && std::any_of(log.errors.rows.begin(), log.errors.rows.end(),
                                                       [&](const ErrorRow& row) {
                                                           return row.text.find(*crash) != std::string::npos;
                                                       });
    // With 3 current errors, a crash whose message appears inside a logged row leaves the count at
    // 3, and one that appears in none makes it 4.
    return errors + (logged ? 0 : 1);
}

// Works from totals alone: the Console figure is the whole log without any filter, and the error
// count leaves a captured crash out.
std::vector<DockTab> dock_tabs(const DevLog& log, std::size_t comms_records, std::size_t conflict_findings) {
    const std::uint64_t errors = listed_error_count(log, std::nullopt);
    return {
        {BottomTab::DevLogConsole, "Console", glyph(0xEAE8), log.entries.size(), BadgeStyle::Neutral},
        {BottomTab::StacktraceLocals, "Errors", glyph(0xE5F4), errors, errors > 0 ? BadgeStyle::Red : BadgeStyle::None},
        {BottomTab::Comms, "Comms", glyph(0xE0F2), comms_records, BadgeStyle::Neutral},
        {BottomTab::ConflictAuditor, "Conflicts", glyph(0xE596), conflict_findings,
         conflict_findings > 0 ? BadgeStyle::Amber : BadgeStyle::None},
        {BottomTab::CpuEventProfiler, "Profiler", glyph(0xE628), 0, BadgeStyle::None},
    };
}

// The key that console_rows expects. A search of blanks alone becomes empty.
std::string console_search_key(std::string_view search) { return unicode::to_lower_full(unicode::trim(search)); }

std::vector<std::size_t> console_rows(const DevLog& log, DevLogFilterMode mode, bool show_blizzard_log,
                                      std::string_view search_key) {
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < log.entries.size(); ++i) {
        if (dev_log_panel_row_visible(log.entries[i], mode, show_blizzard_log, search_key)) rows.push_back(i);
    }
    return rows;
}

// Gives the rows to draw for a scrolled span, the end exclusive since it may equal count. For a
// span from 2.5 to 5.2 row heights, first is 2 and last is 6 + 1 = 7, so rows 2 to 6 are drawn,
// one more than strictly needed.
RowRange visible_rows(float top, float bottom, std::size_t count) {
    const auto clamp_row = [count](double row) {
        // Written as a negated test so that NaN lands on 0 too. Converting a negative number or
        // NaN to an unsigned integer is undefined, and so is one too large, hence the clamp to
        // count before the cast.
        if (!(row > 0)) return std::size_t{0};
        return static_cast<std::size_t>(std::min(row, static_cast<double>(count)));
    };
    const std::size_t first = clamp_row(std::floor(top / kListRowHeight));
    const std::size_t last = clamp_row(std::ceil(bottom / kListRowHeight) + 1);
    // Keeps the range from running backwards if bottom lies above top.
    return {std::min(first, last), last};
}

float console_list_height(float available, bool override_bar_open) {
    // An available height of 200 with the bar open leaves 200 - 34 - 32 = 134. At 40 it would be
    // 6, so the floor of 20 applies and the list never gets a zero or negative height.
    const float height = available - 34 - (override_bar_open ? 32.0f : 0.0f);
    return height > 20 ? height : 20;
}

std::string override_start_text(const std::map<std::string, std::string>& overrides, const std::string& api) {
    const auto found = overrides.find(api);
    return found != overrides.end() ? found->second : "true, 100";
}

std::string override_saved_line(std::string_view api, std::string_view text) {
    return fmt::format("Configured custom mock return override for {}() -> '{}' in Engine World State.", api, text);
}

std::string DevLogExport::log_line() const {
    if (error)
        return fmt::format("Copied Running Dev Log to clipboard; writing {} failed: {}", utf8_of_path(path), *error);
    return fmt::format("Exported Running Dev Log to {} and copied to clipboard.", utf8_of_path(path));
}

std::filesystem::path dev_log_export_path(const std::filesystem::path& data_dir) {
    return data_dir / "exports" / "dev_log.txt";
}

// The text is filled in whether or not the write succeeds, so the caller can still copy it to the
// clipboard. A failure is reported through error, which log_line words accordingly.
DevLogExport export_dev_log_file(const DevLog& log, const std::filesystem::path& data_dir) {
    DevLogExport out{dev_log_export_path(data_dir), export_dev_log_text(log), std::nullopt};
    // A crash or a full disk part-way leaves the earlier export whole.
    if (auto written = write_file_atomically(out.path, out.text); !written) out.error = written.error().text();
    return out;
}

// Keeps a selected group while its first line is still listed. Otherwise the crash comes first,
// then the first error, then nothing. A selected crash takes the same path, so it stays while the
// world holds one and then gives way to the first error.
ErrorsSelection settle_errors_selection(const ErrorsSelection& current, const std::vector<const ErrorRow*>& errors,
                                        bool world_holds_crash) {
    if (const auto* group = std::get_if<ErrorsSelection::Group>(&current.value)) {
        const bool present = std::any_of(errors.begin(), errors.end(),
                                         [&](const ErrorRow* error) { return error->first_line == group->key; });
        if (present) return current;
    }
    if (world_holds_crash) return {ErrorsSelection::Crash{}};
    if (!errors.empty()) return {ErrorsSelection::Group{errors.front()->first_line}};
    return {};
}

// Five occurrences, the last at 12:03, read "×5 · last 12:03", while a single one shows just its
// time. The symbols are written as UTF-8 bytes; a hex escape swallows any hex digits that follow
// it, so the character after each must not be one.
std::string error_row_subtitle(const ErrorRow& error, bool earlier_load) {
    std::string subtitle = error.occurrences < 2
                               ? error.last_at
                               : fmt::format("\xC3\x97{} \xC2\xB7 last {}", error.occurrences, error.last_at);
    if (earlier_load) subtitle += " \xC2\xB7 from an earlier load";
    return subtitle;
}

std::string crash_row_subtitle(bool earlier_load, bool blizzard) {
    std::string subtitle = "Captured crash \xC2\xB7 stack and locals";
    if (blizzard) subtitle += " \xC2\xB7 Blizzard UI";
    if (earlier_load) subtitle += " \xC2\xB7 from an earlier load";
    return subtitle;
}

SplitLuaError split_stack_traceback(std::string_view text) {
    constexpr std::string_view kHeader = "stack traceback:";
    const std::size_t header = text.find(kHeader);
    // No traceback at all is nullopt, whereas a header with nothing after it gives an empty list.
    if (header == std::string_view::npos) return {std::string(text), std::nullopt};
    SplitLuaError out{std::string(unicode::trim_end(text.substr(0, header))), std::vector<TracebackLine>()};
    for (const std::string& raw : unicode::split(text.substr(header + kHeader.size()), '\n')) {
        const std::string_view line = unicode::trim(raw);
        if (line.empty()) continue;
        // The line "a.lua:3: in function 'f'" splits into "function 'f'" and the location
        // "a.lua:3"; 5 is the length of the separator. A line without it is kept whole as a
        // location with an empty name.
        const std::size_t in = line.find(": in ");
        if (in == std::string_view::npos) {
            out.traceback->push_back({std::string(), std::string(line)});
        } else {
            out.traceback->push_back({std::string(line.substr(in + 5)), std::string(line.substr(0, in))});
        }
    }
    return out;
}

std::string fix_agent_name(std::string_view coding_agent) {
    const AcpAgent* agent = find_acp_agent(coding_agent);
    return agent != nullptr ? std::string(agent->short_name) : "Claude";
}

// Fails on purpose: autoRoll is false, so the guard lets the call through and indexing the nil
// itemLink raises the error. The arguments, the nil local and the SampleDB upvalue give the
// captured frame something to show.
const std::string_view kSampleCrashSource = R"lua(local SampleDB = { announceChannel = "RAID", autoRoll = false }

local function ProcessRollWinner(encounterID, rollID, winnerName)
    local itemLink = nil
    if SampleDB.autoRoll then return end
    return itemLink.name
end

ProcessRollWinner(1, 4, "Player")
)lua";

namespace {

bool comms_row_listed(const lua::AddonMessageRecord& record, int direction_filter) {
    // Filter 0 lists everything, and any other number n matches the direction whose value is n -
    // 1.
    return direction_filter == 0 || static_cast<int>(record.direction) + 1 == direction_filter;
}

}  // namespace

std::vector<std::size_t> comms_rows(const std::vector<lua::AddonMessageRecord>& records, int direction_filter) {
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (comms_row_listed(records[i], direction_filter)) rows.push_back(i);
    }
    return rows;
}

// Uses the same test as comms_rows, so the badge equals the length of the list.
std::size_t comms_row_count(const std::vector<lua::AddonMessageRecord>& records, int direction_filter) {
    return static_cast<std::size_t>(std::count_if(records.begin(), records.end(), [&](const auto& record) {
        return comms_row_listed(record, direction_filter);
    }));
}

// Holds on to the choice while it is still registered, then moves to the first one, or to an empty
// string when there are none.
std::string settled_prefix(const std::string& selected, const std::vector<std::string>& registered) {
    if (registered.empty()) return {};
    if (std::find(registered.begin(), registered.end(), selected) != registered.end()) return selected;
    return registered.front();
}

std::optional<CommsSend> comms_send_request(std::string_view sender, const std::string& prefix,
                                            const std::string& channel, const std::string& message,
                                            std::string_view player_name, std::string_view realm) {
    const std::string_view trimmed = unicode::trim(sender);
    // A blank sender or a missing prefix refuses the send. An empty message is let through.
    if (trimmed.empty() || prefix.empty()) return std::nullopt;
    const std::string chosen = channel.empty() ? "RAID" : channel;
    std::string target;
    // Only a whisper needs a target. The realm loses its hyphens and white space, so "Player" on
    // "Argent Dawn" becomes "Player-ArgentDawn", with the one hyphen left parting name from realm.
    if (chosen == "WHISPER") {
        std::string realm_name;
        for (std::size_t at = 0; at < realm.size();) {
            const auto [length, c] = unicode::next_utf8(realm, at);
            // Bytes that don't decode have no character to test and are copied as they stand.
            if (!(c && (*c == U'-' || unicode::is_white_space(*c)))) realm_name.append(realm.substr(at, length));
            at += length;
        }
        target = std::string(player_name) + "-" + realm_name;
    }
    return CommsSend{prefix, message, chosen, std::string(trimmed), std::move(target)};
}

// A second click on the same column reverses it. A new column starts with the largest figures on
// top, except Handler, which starts ascending as names read from A.
ProfilerSort profiler_header_clicked(ProfilerSort sort, ProfilerColumn clicked) {
    if (clicked == sort.column) return {sort.column, !sort.descending};
    return {clicked, clicked != ProfilerColumn::Handler};
}

}  // namespace skv::dock
