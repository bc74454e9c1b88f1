#pragma once
// What happened to the model that the window's panels may need to learn:
// the commands on the App record these as they happen, and the frame loop
// hands each to every panel once, at the start of the next frame.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace skv {

// A load of the addons ended, with its Lua world in place (or the load's
// errors logged).
struct WorldReloaded {
    std::uint64_t vm_generation = 0;
};

// The inspector shows another frame.
struct FrameSelected {
    std::string name;
};

// A mount of the install ended: applied, failed, or outrun by another
// choice of install.
struct MountDone {
    std::string status;
};

// A run of the addon's tests in the window ended.
struct TestsFinished {
    std::size_t passed = 0;
    std::size_t failed = 0;
};

// Which tab of the addon workspace dialog is shown, or none; the dialog's
// panel defines the values.
enum class WorkspaceDialogMode : std::uint8_t;

// A panel asked for the addon workspace dialog: on a tab, and on a folder
// when one is given.
struct WorkspaceDialogAsked {
    WorkspaceDialogMode mode;
    std::optional<std::string> folder;
};

// The system's folder picker answered a Browse: the reason it could not
// show itself, or none once it showed.
struct FolderPickAnswered {
    std::optional<std::string> error;
};

// The simulated display took the size and UI scale the companion recorded
// in the game, so the game screen fits the monitor anew.
struct DisplayFollowed {};

// The simulated display was changed away from the game screen (the
// Settings tab's copy of its controls), so the game screen fits the monitor
// anew at the interface's pixels per point and keeps that view, as after a
// pick of its own.
struct DisplayRefit {
    float ppp = 1.0f;
};

using AppEvent = std::variant<WorldReloaded, FrameSelected, MountDone, TestsFinished, WorkspaceDialogAsked,
                              FolderPickAnswered, DisplayFollowed, DisplayRefit>;

// The events of one frame, in the order they happened.
class AppEvents {
public:
    void record(AppEvent event) { pending_.push_back(std::move(event)); }
    // Everything recorded since the last take.
    std::vector<AppEvent> take() { return std::exchange(pending_, {}); }
    const std::vector<AppEvent>& pending() const { return pending_; }

private:
    std::vector<AppEvent> pending_;
};

}  // namespace skv
