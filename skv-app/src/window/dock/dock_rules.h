#pragma once
// The bottom dock's rules, apart from drawing: the tabs with their counts
// and badges, the console's row selection and visible range, the export of
// the dev log, the Errors selection and traceback split, the Comms filter
// and send request, the profiler's header clicks, and the override bar's
// starting text. Each works on the narrow inputs it names.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "skv/app/devlog/devlog.h"
#include "skv/app/report/report_helpers.h"
#include "skv/app/settings/settings_enums.h"
#include "skv/app/settings/user_prefs.h"
#include "skv/lua/world/diagnostics.h"

namespace skv::dock {

// ---- the dock -----------------------------------------------------------------

enum class BadgeStyle : std::uint8_t { None, Neutral, Red, Amber };

struct DockTab {
    BottomTab tab;
    std::string title;
    std::string icon;
    std::uint64_t count = 0;
    BadgeStyle badge = BadgeStyle::None;
    bool operator==(const DockTab&) const = default;
};

// The five tabs in order, each with its count and badge: the Errors tab
// counts its distinct errors, not their occurrences.
// What a console row's hover box shows of its text: the first `lines`
// lines, and how many more the text has. A traceback runs to dozens of
// lines, which a hover box would take down past the window and up over the
// console's filters; the Errors tab shows it whole.
struct HoverLines {
    std::string_view head;
    std::size_t more = 0;
};
HoverLines hover_lines(std::string_view text, std::size_t lines);

// The Lua errors the window counts, the Errors tab's badge and the status
// bar alike: each distinct error of the current load once, however often it
// came (one from an earlier load is listed but not counted), and the
// captured crash of the current load (`crash`, its message, empty when it
// has none; none for a crash of an earlier load, which is listed but not
// counted either) unless it is the crash of one of them.
std::uint64_t listed_error_count(const DevLog& log, std::optional<std::string_view> crash);

std::vector<DockTab> dock_tabs(const DevLog& log, std::size_t comms_records, std::size_t conflict_findings);

// ---- the console --------------------------------------------------------------

// Trimmed and lower-cased by the full Unicode rules, as the rows' texts are
// for the comparison (only for it: rows are drawn as written).
std::string console_search_key(std::string_view search);

// The positions of the rows the console shows, in log order.
std::vector<std::size_t> console_rows(const DevLog& log, DevLogFilterMode mode, bool show_blizzard_log,
                                      std::string_view search_key);

inline constexpr float kListRowHeight = 20.0f;

// [first, last) of the rows a list of fixed-height rows paints for the
// viewport [top, bottom), within `count`.
struct RowRange {
    std::size_t first = 0;
    std::size_t last = 0;
    bool operator==(const RowRange&) const = default;
};
RowRange visible_rows(float top, float bottom, std::size_t count);

// The console list's height: the room above the input line (and the
// override bar when open), never below 20.
float console_list_height(float available, bool override_bar_open);

// The override bar's text as it opens: the API's override, else "true, 100".
std::string override_start_text(const std::map<std::string, std::string>& overrides, const std::string& api);

// "Configured custom mock return override for <api>() -> '<text>' in Engine World State."
std::string override_saved_line(std::string_view api, std::string_view text);

// ---- export -------------------------------------------------------------------

struct DevLogExport {
    std::filesystem::path path;
    std::string text;
    // Why writing the file failed; the clipboard gets the text anyway.
    std::optional<std::string> error;
    // The Workspace row that reports it.
    std::string log_line() const;
};

// Where the export is written: exports/dev_log.txt in the data folder.
std::filesystem::path dev_log_export_path(const std::filesystem::path& data_dir);

// Writes the export text of the whole log, whatever the console's filter
// and search show, to the export path, through a temporary file renamed
// over the old one.
DevLogExport export_dev_log_file(const DevLog& log, const std::filesystem::path& data_dir);

// ---- errors -------------------------------------------------------------------

struct ErrorsSelection {
    struct Group {
        std::string key;
        bool operator==(const Group&) const = default;
    };
    struct Crash {
        bool operator==(const Crash&) const = default;
    };
    std::variant<std::monostate, Group, Crash> value;
    bool operator==(const ErrorsSelection&) const = default;
};

// Keeps an error still listed, then the crash while there is one, then
// picks the crash, then the first error listed, then nothing.
ErrorsSelection settle_errors_selection(const ErrorsSelection& current, const std::vector<const ErrorRow*>& errors,
                                        bool world_holds_crash);

// The list row's subtitle: the time, or "×n · last <time>", followed by
// " · from an earlier load" for an error not seen since the last load or
// reload.
std::string error_row_subtitle(const ErrorRow& error, bool earlier_load = false);
// The captured crash's row: "Captured crash · stack and locals", marked as
// an error's row is when the crash came before the last load or reload, and
// " · Blizzard UI" for a crash of Blizzard's own files, which the world
// holds only while the addon has none.
std::string crash_row_subtitle(bool earlier_load, bool blizzard = false);

struct TracebackLine {
    std::string function;
    std::string location;
    bool operator==(const TracebackLine&) const = default;
};

struct SplitLuaError {
    std::string message;
    // None when the text has no "stack traceback:".
    std::optional<std::vector<TracebackLine>> traceback;
    bool operator==(const SplitLuaError&) const = default;
};

SplitLuaError split_stack_traceback(std::string_view text);

// The coding agent's short name for "Fix with": the agent table's, or
// Claude when the setting names none of them.
std::string fix_agent_name(std::string_view coding_agent);

// The Lua that "Trigger sample crash" runs: a nil local indexed two frames
// deep, with locals and an upvalue to capture.
extern const std::string_view kSampleCrashSource;
inline constexpr std::string_view kSampleCrashChunk = "SKV_SampleCrash.lua";
inline constexpr std::string_view kSampleCrashLine =
    "Captured live Lua 5.1 stack snapshot (locals & upvalues) from SKV_SampleCrash.lua.";

// ---- comms --------------------------------------------------------------------

// 0 All, 1 Sent, 2 Received, 3 Dropped.
std::vector<std::size_t> comms_rows(const std::vector<lua::AddonMessageRecord>& records, int direction_filter);
// How many rows comms_rows gives, without listing them.
std::size_t comms_row_count(const std::vector<lua::AddonMessageRecord>& records, int direction_filter);

// The prefix the form keeps: the selected one while registered, else the
// first registered, else none.
std::string settled_prefix(const std::string& selected, const std::vector<std::string>& registered);

struct CommsSend {
    std::string prefix;
    std::string text;
    std::string channel;
    std::string sender;
    std::string target;
    bool operator==(const CommsSend&) const = default;
};

// What an Enter in the message field sends, or nothing without a sender or
// a prefix. A whisper goes to the simulated player "<name>-<realm>", the
// realm without white space or hyphens.
std::optional<CommsSend> comms_send_request(std::string_view sender, const std::string& prefix,
                                            const std::string& channel, const std::string& message,
                                            std::string_view player_name, std::string_view realm);

// ---- profiler -----------------------------------------------------------------

// A header click: the sorted column flips its direction; another column
// becomes the sort column, descending but for Handler.
ProfilerSort profiler_header_clicked(ProfilerSort sort, ProfilerColumn clicked);

}  // namespace skv::dock
