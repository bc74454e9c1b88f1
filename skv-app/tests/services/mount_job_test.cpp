#include "skv/app/game_cache/mount_job.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "http_test_server.h"
#include "skv/casc/casc_builder.h"
#include "test_support.h"

namespace skv {
namespace {

using test::TempDir;

MountPoll wait_for_end(MountJob& job) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        MountPoll poll = poll_mount_job(job);
        if (poll.state != MountPoll::State::Running) return poll;
        EXPECT_EQ(poll.status_line.rfind("Mounting install: ", 0), 0u) << poll.status_line;
        EXPECT_EQ(poll.status_line.substr(poll.status_line.size() - 3), "\u2026");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "the mount never ended";
    return {};
}

TEST(MountJob, TheResultArrivesOverTheChannel) {
    TempDir dir;
    MountRequest request;
    request.install_path = (dir / "nothing").string();
    request.client_key = "retail";
    MountJob job = start_mount(request);
    MountPoll poll = wait_for_end(job);
    ASSERT_EQ(poll.state, MountPoll::State::Arrived);
    ASSERT_TRUE(poll.result);
    EXPECT_EQ(poll.result->install_path, request.install_path);
    EXPECT_EQ(poll.result->status, "No install mounted");
}

TEST(MountJob, AMountThatDiesIsReportedAsFailedNotAwaitedForEver) {
    TempDir dir;
    auto built = build_casc_install(dir / "wow", casc_files_from_map({{"Interface\\x.lua", Bytes{'x'}}}));
    ASSERT_TRUE(built) << built.error().text();
    MountRequest request;
    request.install_path = (dir / "wow").string();
    request.client_key = "retail";
    request.game_cache_folder = dir / "data" / "game_cache";
    request.build_catalog = [](const CascStorage&, DefinitionSource&) -> Db2GameCatalog {
        throw std::runtime_error("catalog build died");
    };
    MountJob job = start_mount(request);
    MountPoll poll = wait_for_end(job);
    EXPECT_EQ(poll.state, MountPoll::State::Failed);
    EXPECT_EQ(poll.status_line, "Mounting the install failed");
}

TEST(MountJob, DefinitionDownloads) {
    test::HttpTestServer server;
    server.route("GET", "/definitions/Map.dbd", {200, "COLUMNS\nint ID\n"});
    server.route("GET", "/definitions/Gone.dbd", {404, "not here"});
    auto map = fetch_dbd_definition_from(server.base() + "/", "definitions/Map.dbd");
    ASSERT_TRUE(map) << map.error();
    EXPECT_EQ(*map, "COLUMNS\nint ID\n");
    auto gone = fetch_dbd_definition_from(server.base() + "/", "definitions/Gone.dbd");
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error(), server.base() + "/definitions/Gone.dbd: status code 404");
}

}  // namespace
}  // namespace skv
