// The window's background jobs as the frame sees them: results taken
// without waiting, a worker that ended without a result reported with its
// job's sentence, and jobs replaced or left behind while their thread runs.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "../../../skv-casc/tests/mini_client.h"
#include "frame_loop/job_results.h"
#include "skv/app/model/app_commands.h"
#include "skv/app/model/install_actions.h"
#include "skv/app/common/background_job.h"
#include "frame_loop/frame_loop.h"
#include "skv/app/package/package_tab.h"
#include "skv/casc/catalog_build.h"
#include "test_support.h"
#include "ui_wake_looks.h"

namespace skv {
namespace {

namespace fs = std::filesystem;

class RecordingShell final : public WindowShell {
public:
    double input_time() const override { return 0; }
    double predicted_frame_interval() const override { return 1.0 / 60.0; }
    void request_repaint() override { repaint_after = 0; }
    void request_repaint_after(double seconds) override {
        repaint_after = repaint_after ? std::min(*repaint_after, seconds) : seconds;
    }
    void set_zoom_factor(float) override {}
    void request_close() override {}

    std::optional<double> repaint_after;
};

std::vector<std::string> workspace_lines(const App& app) {
    std::vector<std::string> lines;
    for (const DevLogEntry& entry : app.dev_log.entries) {
        if (entry.category.kind() == DevLogCategory::Kind::Workspace) lines.push_back(entry.text);
    }
    return lines;
}

bool logged(const App& app, DevLogCategory::Kind kind, std::string_view text) {
    for (const DevLogEntry& entry : app.dev_log.entries) {
        if (entry.category.kind() == kind && entry.text == text) return true;
    }
    return false;
}

using FetchList = std::vector<FetchOutcome>;

// Frames until the fetch job is taken; false when it never is.
bool frames_until_fetch_taken(App& app, PackageTabState& tab, RecordingShell& shell) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (tab.fetch_job && std::chrono::steady_clock::now() < deadline) {
        apply_package_job_results(app, tab, shell);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return !tab.fetch_job;
}

FetchedExternal fetched_external(std::string path, std::string source) {
    FetchedExternal external;
    external.path = std::move(path);
    external.version = "1.2";
    external.url = "https://example.com/lib.git";
    external.source = std::move(source);
    return external;
}

TEST(ExternalsFetchResults, AFetchThatDiesIsReportedAndTheNextOneIsTaken) {
    test::TempDir dir;
    std::unique_ptr<App> app = new_app_state(dir / "data", std::nullopt, std::nullopt, FirstLoad::Skip);
    RecordingShell shell;
    PackageTabState tab;

    // While the thread works, the frame only asks to look again soon.
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    tab.fetch_job = ExternalsFetchJob{start_background_job<FetchList>([released]() -> FetchList {
        released.wait();
        throw std::runtime_error("the fetch died");
    }), {"Libs/A"}};
    apply_package_job_results(*app, tab, shell);
    EXPECT_TRUE(tab.fetch_job);
    EXPECT_EQ(shell.repaint_after, 0.2);

    release->set_value();
    ASSERT_TRUE(frames_until_fetch_taken(*app, tab, shell));
    EXPECT_EQ(workspace_lines(*app).back(), "SKV's fetch stopped unexpectedly");
    EXPECT_EQ(tab.error_line, "SKV's fetch stopped unexpectedly");

    // The next fetch: its externals are logged, and one failure stops the package.
    tab.fetch_job = ExternalsFetchJob{start_background_job<FetchList>([] {
        FetchList list;
        list.push_back(fetched_external("Libs/A", "cache"));
        list.push_back(unexpected(std::string("Libs/B: the server said no")));
        list.push_back(fetched_external("Libs/C", "fetched"));
        list.push_back(unexpected(std::string("Libs/D: no such tag")));
        return list;
    }), {"Libs/A", "Libs/B", "Libs/C", "Libs/D"}};
    ASSERT_TRUE(frames_until_fetch_taken(*app, tab, shell));
    const std::vector<std::string> lines = workspace_lines(*app);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
              (std::vector<std::string>{"External Libs/A 1.2 (from SKV's cache, https://example.com/lib.git)",
                                        "External Libs/C 1.2 (fetched, https://example.com/lib.git)",
                                        "Libs/B: the server said no", "Libs/D: no such tag"}));
    EXPECT_EQ(tab.error_line, "Libs/B: the server said no\nLibs/D: no such tag");
    EXPECT_TRUE(tab.fetched_externals.empty());
}

TEST(ExternalsFetchResults, AFetchWithoutErrorsPackagesTheWorkspaceAddon) {
    test::TempDir dir;
    test::write_file(dir / "ws" / "Demo" / "Demo.toc", "## Interface: 110200\n## Version: 1.0\nDemo.lua\n");
    test::write_file(dir / "ws" / "Demo" / "Demo.lua", "Demo = {}\n");
    std::unique_ptr<App> app =
        new_app_state(dir / "data", std::nullopt, (dir / "ws" / "Demo").string(), FirstLoad::Skip);
    PackageTabState tab;
    tab.version_text = "1.0";
    RecordingShell shell;
    tab.fetch_job = ExternalsFetchJob{start_background_job<FetchList>([] { return FetchList{}; }), {}};
    ASSERT_TRUE(frames_until_fetch_taken(*app, tab, shell));
    EXPECT_EQ(tab.error_line, std::nullopt);
    ASSERT_TRUE(tab.result);
    EXPECT_TRUE(fs::exists(tab.result->zip.path));
    EXPECT_EQ(fs::path(tab.result->zip.path).parent_path(), dir / "data" / "exports");
    EXPECT_EQ(workspace_lines(*app).back().rfind("Packaged Demo 1.0 (", 0), 0u) << workspace_lines(*app).back();
}

// A windowed App over a small real install, whose mounts the test steers
// through the catalog builder.
struct MountFixture {
    test::TempDir dir;
    fs::path data = dir / "data";
    std::unique_ptr<App> app;

    MountFixture() {
        auto client = test::write_mini_client(data, test::mini_client());
        EXPECT_TRUE(client) << client.error().text();
        test::write_file(data / "user_prefs.json",
                         "{\"retail_install_path\": \"" + client->install.install_root.string() + "\"}");
        app = new_app_state_windowed(data);
        // The window steps loads itself; the mounted install only requests one.
        app->run_mode.loads_stepped_by_caller = true;
    }

    // Frames until the mount is no longer running; false when it never ends.
    bool frames_until_mounted() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (poll_mount(*app)) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // The next mount reads the install again instead of the game-data cache.
    void forget_game_cache() { fs::remove_all(data / "game_cache"); }
};

TEST(BackgroundMount, AMountThatDiesIsReportedAndCanStartAgain) {
    MountFixture fx;
    ASSERT_TRUE(fx.app->install.mount_job);
    ASSERT_TRUE(fx.frames_until_mounted());
    ASSERT_TRUE(fx.app->install.storage);

    fx.forget_game_cache();
    fx.app->install.build_catalog = [](const CascStorage&, DefinitionSource&) -> Db2GameCatalog {
        throw std::runtime_error("the catalog build died");
    };
    start_background_mount(*fx.app);
    ASSERT_TRUE(fx.frames_until_mounted());
    EXPECT_FALSE(fx.app->install.mount_job);
    EXPECT_TRUE(logged(*fx.app, DevLogCategory::Kind::LuaError, "Mounting the install stopped without a result."));

    fx.app->install.build_catalog = build_game_catalog;
    start_background_mount(*fx.app);
    ASSERT_TRUE(fx.frames_until_mounted());
    EXPECT_EQ(fx.app->install.mount_status, "Retail 11.0.0.60000 \u2022 CASC open");
}

TEST(BackgroundMount, AMountReplacedOrLeftBehindWhileItRunsFinishesOnItsOwn) {
    MountFixture fx;
    ASSERT_TRUE(fx.frames_until_mounted());
    fx.forget_game_cache();

    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    // Every copy of the builder holds the token: the mounts' requests own
    // theirs, so the count falls back to the test's own once both threads end.
    auto token = std::make_shared<int>(0);
    fx.app->install.build_catalog = [released, token](const CascStorage& storage, DefinitionSource& definitions) {
        released.wait();
        return build_game_catalog(storage, definitions);
    };
    start_background_mount(*fx.app);
    // Replaced while its thread waits: the first result has nobody to go to.
    start_background_mount(*fx.app);
    EXPECT_TRUE(poll_mount(*fx.app));
    EXPECT_EQ(fx.app->install.mount_status.rfind("Mounting install: ", 0), 0u) << fx.app->install.mount_status;

    // The App goes while both threads still work; they own what they use.
    fx.app.reset();
    release->set_value();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (token.use_count() > 1 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(token.use_count(), 1);
}

// The window sleeps until woken: a job's result, or its end without one,
// wakes it once the channel shows it, so it is drawn without waiting for
// input.
TEST(BackgroundJobs, AJobWakesTheWindowOnceItsOutcomeIsThere) {
    struct Case {
        bool throws;
        ChannelState seen;
    };
    for (const Case c : {Case{false, ChannelState::Value}, Case{true, ChannelState::Closed}}) {
        std::promise<void> go;
        std::shared_future<void> going = go.get_future().share();
        ChannelReceiver<int> receiver = start_background_job<int>([going, throws = c.throws] {
            going.wait();
            if (throws) throw std::runtime_error("no result");
            return 7;
        });
        test::UiWakeLooks looks([&] { return receiver.try_recv().state == c.seen; });
        go.set_value();
        EXPECT_TRUE(looks.wait_until_found()) << "throws: " << c.throws;
    }
}

}  // namespace
}  // namespace skv
