#pragma once
// The bottom dock's views and the status bar, drawn with the toolkit from
// narrow inputs. Each view keeps what it needs between frames in its own
// state struct and answers what the developer asked for as values; the
// host applies those after drawing (running a command, saving an override,
// sending an addon message, changing a setting).

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dock/dock_rules.h"
#include "dock/status_bar_rules.h"
#include "skv/app/agent_tools/tool_host.h"
#include "skv/app/editor/source_highlight.h"
#include "skv/core/dev_log_category.h"
#include "skv/lua/vm/debug_chunk.h"
#include "skv/lua/world/diagnostics.h"

namespace skv::dock {

// ---- console ------------------------------------------------------------------

struct ConsoleState {
    std::string search;
    std::string input;
    // The API whose stub return the override bar edits, and its text.
    std::optional<std::string> override_api;
    std::string override_text;
    // The input line asks for the keyboard focus in the next frame.
    bool focus_input = false;
};

struct OverrideSave {
    std::string api;
    std::string text;
    bool operator==(const OverrideSave&) const = default;
};

struct ConsoleRequests {
    // A line typed and entered, for the slash-command dispatcher.
    std::optional<std::string> command;
    std::optional<OverrideSave> save_override;
};

// Paints one row in a strip 20 points high; answers the row's API name
// when its "Override" button was clicked.
std::optional<std::string> draw_console_row(const DevLogEntry& entry, const DevLogRepeat& repeat);

// The filtered list, the override bar when open, and the input line.
ConsoleRequests console_view(ConsoleState& state, const DevLog& log, DevLogFilterMode mode, bool show_blizzard_log,
                             const std::map<std::string, std::string>& overrides);

// ---- errors -------------------------------------------------------------------

struct ErrorsState {
    ErrorsSelection selection;
    std::size_t crash_frame = 0;
    // The frame of the selected error's captured stack whose variables are
    // shown; none picked yet means the addon's innermost frame.
    std::optional<std::size_t> error_frame;
    // The selected error's host frames are unfolded.
    bool host_frames_shown = false;
    // The list as it was last taken, newest first. A handler that fails at
    // every tick raises its row's count and brings it to the top at every
    // tick: the list follows at the steady readings' rate, and at once when
    // a row comes or goes or a load begins.
    struct ShownRow {
        std::string first_line;
        std::string subtitle;
    };
    std::vector<ShownRow> shown_rows;
    std::optional<double> rows_taken_at;
    std::array<std::uint64_t, 4> rows_taken_from{};
};

struct ErrorsRequests {
    // A row the developer picked (it becomes the app's current selection).
    std::optional<ErrorsSelection> picked;
    bool fix = false;
    // The error "Report this" picks: a group's first line or the crash.
    std::optional<ErrorsSelection> report;
    // A file and line of a stack that the developer clicked, to show in the
    // code view.
    std::optional<ErrorLocation> open_location;
};

// Whether a stack traceback line is the host's own (the bootstrap's Lua, a
// C function, a tail call) rather than a line of addon code.
bool is_host_traceback_line(const TracebackLine& line);

// The file and line of a captured frame that names an addon's Lua or XML
// file, for the code view.
std::optional<ErrorLocation> location_of_frame(const lua::CapturedFrame& frame);

// The file of the workspace that an error's location names: the part after
// "Interface/AddOns/" and after the workspace folder's own name, below the
// workspace folder.
std::filesystem::path workspace_file_of_location(std::string_view location, const std::filesystem::path& workspace);

// `crash` is the world's captured crash, or null when it holds none;
// `crash_from_earlier_load` marks its row as the rows of errors that came
// before the last load or reload are marked.
ErrorsRequests errors_view(ErrorsState& state, const DevLog& log, const lua::CapturedCrash* crash,
                           std::string_view agent_name, bool crash_from_earlier_load = false);

// ---- comms --------------------------------------------------------------------

struct CommsState {
    // 0 All, 1 Sent, 2 Received, 3 Dropped.
    int direction = 0;
    std::string sender;
    std::string channel = "RAID";
    std::string prefix;
    std::string message;
    bool focus_message = false;
};

void paint_comms_row(const lua::AddonMessageRecord& record);

// The list and the send form; answers a message to deliver.
std::optional<CommsSend> comms_view(CommsState& state, const std::vector<lua::AddonMessageRecord>& records,
                                    const std::vector<std::string>& prefixes, std::string_view player_name,
                                    std::string_view realm);

// ---- conflicts and profiler ---------------------------------------------------

void conflicts_view(const std::vector<ConflictRecord>& findings);

// The audit cell's text and colour of a finding.
std::pair<std::string, Rgba> conflict_audit_text(const ConflictFinding& finding);

// Answers the new sort after a header click.
std::optional<ProfilerSort> profiler_view(const std::vector<CpuProfileRow>& profile, ProfilerSort sort);

// ---- the dock's frame ---------------------------------------------------------

enum class DockTool : std::uint8_t {
    HideDock,
    ClearConsole,
    ExportLog,
    ClearComms,
    ResetCpuUsage,
    Benchmark,
    SampleCrash,
};

struct DockHeaderInputs {
    std::vector<DockTab> tabs;
    BottomTab active = BottomTab::DevLogConsole;
    DevLogFilterMode filter = DevLogFilterMode::All;
    bool show_blizzard_log = false;
    std::size_t blizzard_rows = 0;
    // Where the console's export is written, as the tool's hover text names it.
    std::string export_path;
};

struct DockHeaderRequests {
    std::optional<BottomTab> tab;
    std::optional<DevLogFilterMode> filter;
    bool toggle_blizzard = false;
    std::optional<DockTool> tool;
};

// Whether the tabs, given `room` points between the strip's left edge and
// the active tab's tools, show their icons and badges alone: their titles
// would run under the tools.
bool dock_tabs_compact(const std::vector<DockTab>& tabs, float room);

// The 34-point strip: the tab buttons, then the active tab's tools from the
// right edge (the console's search box edits `search`, the Comms direction
// buttons `comms_direction`).
DockHeaderRequests dock_header(const DockHeaderInputs& in, std::string& search, int& comms_direction);

// ---- status bar ---------------------------------------------------------------

// Draws the items in the current window's area; answers a click.
StatusClick status_bar_view(const StatusBarItems& items);

}  // namespace skv::dock
