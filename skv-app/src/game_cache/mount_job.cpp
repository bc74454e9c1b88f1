#include "skv/app/game_cache/mount_job.h"

#include <chrono>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "skv/app/externals/externals.h"
#include "skv/core/unicode_text.h"

namespace skv {

MountJob start_mount(MountRequest request) {
    auto stage = std::make_shared<MountStage>();
    stage->text = "opening CASC storage";
    auto [sender, receiver] = make_channel<MountedInstall>();
    request.progress = [stage](std::string_view text) {
        std::lock_guard lock(stage->mutex);
        stage->text = std::string(text);
    };
    // The thread owns everything it touches; a result nobody waits for any
    // more (a newer mount replaced this one) is dropped when the send fails.
    std::thread([request = std::move(request), sender = std::move(sender)]() mutable {
        // A mount that throws ends without a result; the poll then reports
        // the failure instead of waiting for ever.
        try {
            sender.send(mount_install(request));
        } catch (...) {
        }
    }).detach();
    return MountJob{std::move(receiver), std::move(stage)};
}

MountPoll poll_mount_job(MountJob& job) {
    MountPoll poll;
    if (auto result = job.receiver.try_receive()) {
        poll.state = MountPoll::State::Arrived;
        poll.result = std::move(result);
        return poll;
    }
    if (job.receiver.disconnected()) {
        poll.state = MountPoll::State::Failed;
        poll.status_line = "Mounting the install failed";
        return poll;
    }
    std::lock_guard lock(job.stage->mutex);
    poll.status_line = "Mounting install: " + job.stage->text + "\u2026";
    return poll;
}

Result<std::string, std::string> fetch_dbd_definition_from(std::string_view base_address,
                                                           std::string_view relative_path) {
    const std::string address = std::string(base_address) + std::string(relative_path);
    auto reply = http_request("GET", address, std::nullopt, std::chrono::seconds(20));
    if (!reply) return unexpected(reply.error());
    if (reply->status < 200 || reply->status >= 300) {
        return unexpected(fmt::format("{}: status code {}", address, reply->status));
    }
    if (!unicode::is_valid_utf8(reply->body)) {
        return unexpected(fmt::format("{}: the answer isn't UTF-8 text", address));
    }
    return std::move(reply->body);
}

Result<std::string, std::string> fetch_dbd_definition(std::string_view relative_path) {
    return fetch_dbd_definition_from(kDefinitionsBaseAddress, relative_path);
}

}  // namespace skv
