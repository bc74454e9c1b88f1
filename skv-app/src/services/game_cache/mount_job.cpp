/*
 * Mounts a game install on a background thread while the caller polls for its progress and result,
 * and separately fetches definition text over HTTP. The mount thread and the poller share one
 * stage text behind a mutex, and the finished install comes through the job's channel.
 */
#include "skv/app/game_cache/mount_job.h"

#include <chrono>
#include <utility>

#include <fmt/format.h>

#include "skv/app/common/http_request.h"
#include "skv/app/common/background_job.h"
#include "skv/core/unicode_text.h"

namespace skv {

MountJob start_mount(MountRequest request) {
    auto stage = std::make_shared<MountStage>();
    stage->text = "opening CASC storage";
    // Set before the request moves into the thread's closure, and holding its own share of the
    // stage, so the text outlives a dropped job.
    request.progress = [stage](std::string_view text) {
        std::lock_guard lock(stage->mutex);
        stage->text = std::string(text);
    };
    // The thread owns the request and shares only the stage text, so a
    // mount replaced by a newer one, or outliving the window, frees nothing
    // it uses; its late result is dropped when the send fails.
    auto receiver = start_background_job<MountedInstall>(
        [request = std::move(request)] { return mount_install(request); });
    return MountJob{std::move(receiver), std::move(stage)};
}

// Doesn't wait for the mount: the channel is probed first, and the stage text is read only while
// nothing has arrived. A channel closed without a value means the thread ended with no result,
// which is told as a failure.
MountPoll poll_mount_job(MountJob& job) {
    MountPoll poll;
    ChannelProbe<MountedInstall> probe = job.receiver.try_recv();
    switch (probe.state) {
    case ChannelState::Value:
        poll.state = MountPoll::State::Arrived;
        poll.result = std::move(probe.value);
        return poll;
    case ChannelState::Closed:
        poll.state = MountPoll::State::Failed;
        poll.status_line = "Mounting the install failed";
        return poll;
    case ChannelState::Empty: break;
    }
    std::lock_guard lock(job.stage->mutex);
    poll.status_line = "Mounting install: " + job.stage->text + "\u2026";
    return poll;
}

Result<std::string, std::string> fetch_dbd_definition_from(std::string_view base_address,
                                                           std::string_view relative_path) {
    // Joined as they are, with no slash put between, so one of the two parts has to bring it.
    const std::string address = std::string(base_address) + std::string(relative_path);
    auto reply = http_request("GET", address, std::nullopt, std::chrono::seconds(20));
    if (!reply) return unexpected(reply.error());
    // Any status from 200 to 299 passes, so a 204 with an empty body yields empty text, while a
    // 304 is an error.
    if (reply->status < 200 || reply->status >= 300) {
        return unexpected(fmt::format("{}: status code {}", address, reply->status));
    }
    if (!unicode::is_valid_utf8(reply->body)) {
        return unexpected(fmt::format("{}: the answer isn't UTF-8 text", address));
    }
    // The body is a member of the reply, not a local, so without the move it would be copied.
    return std::move(reply->body);
}

Result<std::string, std::string> fetch_dbd_definition(std::string_view relative_path) {
    return fetch_dbd_definition_from(kDefinitionsBaseAddress, relative_path);
}

}  // namespace skv
