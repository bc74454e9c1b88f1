#pragma once
// The patch impact report window: two clients to compare, a run on a worker
// thread, and the result listed with the workspace addon's uses first,
// filtered by name and exported as Markdown or JSON. The window shows while
// the App's `patch_report_open` is set; a run goes on while it is closed.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "skv/addon_loader/channel.h"
#include "panel/panel.h"
#include "panel/shown_items.h"
#include "skv/app/patch_report/patch_report.h"
#include "skv/app/report/report_helpers.h"

namespace skv {

// What a run ends in: the report, or why there is none.
using PatchReportOutcome = std::variant<PatchReport, std::string>;

inline constexpr std::string_view kPatchReportStopped = "The report stopped before it finished.";

// The Renamed change's old name counts too; an empty filter matches all.
// `lowered_filter` is already lower-cased.
bool change_matches_filter(const ApiChange& change, std::string_view lowered_filter);

// "12 functions", "3 events", ... for each kind with changes, in kind order.
std::vector<std::string> kind_counts_text(const PatchReport& report);

struct PatchReportState {
    std::string from = "retail";
    std::string to = "ptr";
    std::string filter;
    std::optional<ChannelReceiver<PatchReportOutcome>> receiver;
    std::optional<PatchReportOutcome> result;
    // The exported file's path, or why the export failed.
    std::optional<std::variant<std::filesystem::path, std::string>> saved;
};

// How a run builds its report, and how an export shows its file: the
// install's documentation and the system's file manager, unless a test
// stands in for them.
using PatchReportBuilder = std::function<Result<PatchReport, PatchReportError>(
    std::string_view install_path, std::string_view from_key, std::string_view to_key,
    std::optional<PatchReportAddon> addon)>;
using FileShower = std::function<void(const std::filesystem::path&)>;

class PatchReportPanel final : public Panel {
public:
    explicit PatchReportPanel(PatchReportBuilder build = build_patch_report, FileShower show = show_in_explorer);

    const PanelLook& look() const override { return look_; }
    void draw(PanelContext& context) override;

    // A run is under way: the window draws again soon to show its end.
    bool running() const { return state_.receiver.has_value(); }
    PatchReportState& state() { return state_; }
    // What the window showed in its last frame.
    const ShownItems& shown() const { return shown_; }

    // Takes a finished run's outcome; a worker that ended without one
    // stopped.
    void poll();
    // Starts a run of the install's two clients on a worker thread.
    void start_run(const std::string& install_path, std::optional<PatchReportAddon> addon);
    // Writes the report into the exports folder, shows the file and keeps
    // where, or why it failed.
    void export_report(const std::filesystem::path& data_folder, bool json);

private:
    PanelLook look_;
    PatchReportState state_;
    PatchReportBuilder build_;
    FileShower show_;
    ShownItems shown_;
};

}  // namespace skv
