#pragma once
// The window's background mount: one worker thread per started mount, a
// stage text the window shows while it runs, and one result sent back over
// a channel. The UI thread polls without blocking.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "skv/addon_loader/channel.h"
#include "skv/casc/install_mount.h"
#include "skv/core/result.h"

namespace skv {

// The current stage of a running mount, shared with its thread.
struct MountStage {
    std::mutex mutex;
    std::string text;
};

struct MountJob {
    ChannelReceiver<MountedInstall> receiver;
    std::shared_ptr<MountStage> stage;
};

// Starts `mount_install` of the request on a detached worker thread; the
// request's progress callback is replaced by the job's stage text.
MountJob start_mount(MountRequest request);

// What one non-blocking look at a job found.
struct MountPoll {
    enum class State {
        // Still running: `status_line` tells its stage.
        Running,
        // The result arrived (the job is done).
        Arrived,
        // The thread ended without a result (the job is done).
        Failed,
    };
    State state = State::Running;
    std::string status_line;
    std::optional<MountedInstall> result;
};

MountPoll poll_mount_job(MountJob& job);

// The public definitions repository's raw files; the relative path follows.
inline constexpr std::string_view kDefinitionsBaseAddress = "https://raw.githubusercontent.com/wowdev/WoWDBDefs/master/";

// Downloads one definitions file by its path relative to the repository
// root, with a 20-second time-out; the error is the transport's text or
// "{address}: status code {n}".
Result<std::string, std::string> fetch_dbd_definition(std::string_view relative_path);
// The same against another base address (tests serve one locally).
Result<std::string, std::string> fetch_dbd_definition_from(std::string_view base_address,
                                                           std::string_view relative_path);

}  // namespace skv
