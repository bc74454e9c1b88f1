#pragma once
// The hand-over to a downloaded installer: what must survive is written
// (SavedVariables, settings, the pending-update record), the installer starts
// with its fixed command line, and the frame loop watches it until it takes
// over (it holds the marker "SKV.Skarvel.Updating" or ends with code 0) and
// the window closes, or until it stops first.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "skv/app/common/app_version.h"
#include "skv/app/update/update_state.h"

namespace skv {

inline constexpr std::string_view kUpdatingMarkerName = "SKV.Skarvel.Updating";

// What the hand-over needs of the application, so that the updater never
// reaches into the App.
struct HandoverHost {
    std::filesystem::path data_folder;
    // The program the installer starts again when it is done.
    std::filesystem::path program_path;
    bool load_running = false;
    // Code-view tabs whose text differs from their saved text.
    std::size_t unsaved_tabs = 0;
    // The number of SavedVariables written, or why the write failed.
    std::function<Result<std::uint64_t, std::string>()> write_saved_variables;
    std::function<void()> save_settings;
};

// The installer's arguments, each one argument, in this order.
std::vector<std::string> launch_installer(const std::filesystem::path& log_path,
                                          const std::filesystem::path& program_path);

// Whether the frame loop's automatic hand-over should try this frame.
bool handover_due(const UpdateState& state);

// Starts the `downloaded` installer unless a load runs, unsaved tabs need an
// answer first (unless `force`), or the SavedVariables can't be written (the
// installer then waits: closing would lose this session's data).
std::vector<UpdateLogLine> apply_pending_update(UpdateState& state, const HandoverHost& host, bool force,
                                                std::string_view current_version = kSkvVersion);

struct HandoverWatch {
    std::vector<UpdateLogLine> lines;
    // The installer took over: the window closes now.
    bool close_window = false;
};

// One look at the running installer: its exit code and the marker.
HandoverWatch watch_installer(UpdateState& state, const std::filesystem::path& data_folder,
                              std::string_view current_version = kSkvVersion);

// What the frame loop gets from the updater in its update step.
struct UpdatePoll {
    std::vector<UpdateLogLine> lines;
    // A check, a download or an installer runs: paint again within 100 ms.
    bool repaint_soon = false;
    bool close_window = false;
};

// The frame loop's one call: the workers' results, the automatic hand-over
// of a downloaded installer, and the watch over a started one. Also drops a
// dialog request that has nothing to show any more.
UpdatePoll poll_update(UpdateState& state, const HandoverHost& host, UpdateClock::time_point now = UpdateClock::now(),
                       std::string_view current_version = kSkvVersion);

}  // namespace skv
