// The window's creator on a GUI context without a window: the chores it
// does in the data folder and the lines it leaves in the dev log.

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cstdlib>

#include "platform/named_marker.h"
#include "skv/app/agent/agent.h"
#include "skv/app/loading/loading.h"
#include "skv/app/model/app.h"
#include "frame_loop/window_startup.h"
#include "test_support.h"

namespace skv {
namespace {

namespace fs = std::filesystem;

const DevLogEntry* find_line(const App& app, std::string_view start) {
    for (const DevLogEntry& entry : app.dev_log.entries) {
        if (entry.text.rfind(start, 0) == 0) return &entry;
    }
    return nullptr;
}

// A GUI context of its own for each test, and the markers kept away from
// the user's session.
class WindowStartup : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_RUNTIME_DIR", (dir / "runtime").c_str(), 1);
        fs::create_directories(dir / "runtime");
        // No session bus, so no system keyring: the keys stay in memory.
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        context.gui = ImGui::CreateContext();
    }
    void TearDown() override { ImGui::DestroyContext(context.gui); }

    test::TempDir dir;
    fs::path data = dir / "data";
    CreationContext context;
};

TEST_F(WindowStartup, FinishesTheUpdateReportsTheCrashAndWritesThePlugin) {
    test::write_file(data / "user_prefs.json", "{\"setup_complete\": true}");
    test::write_file(data / "crash" / "20240101-120000.txt", "SKV panicked: old\n");
    test::write_file(data / "crash" / "20240101-120000.txt.handled", "");
    test::write_file(data / "crash" / "20250101-120000.txt", "SKV panicked: new\n");
    test::write_file(data / "updates" / "pending_update.json", R"({"version":"0.16.0","notes":[],"log":"L"})");
    context.opengl = OpenGlStrings{"Mesa", "llvmpipe (LLVM 15.0.6, 256 bits)", "4.5 (Core Profile) Mesa 22.3.6"};

    std::unique_ptr<App> app = create_app_in(context, data);

    EXPECT_TRUE(app->run_mode.windowed);
    EXPECT_TRUE(app->run_mode.loads_stepped_by_caller);
    const DevLogEntry* update = find_line(*app, "The update to SKV");
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->text, "The update to SKV 0.16.0 didn't install; this is still 0.15.0. The installer's log is L.");
    EXPECT_EQ(update->category.kind(), DevLogCategory::Kind::LuaError);
    ASSERT_TRUE(app->update.install_outcome);
    EXPECT_FALSE(app->update.install_outcome->installed);
    EXPECT_FALSE(fs::exists(data / "updates" / "pending_update.json"));

    const fs::path crash = data / "crash" / "20250101-120000.txt";
    EXPECT_EQ(app->found_at_start.last_crash, crash);
    const DevLogEntry* crashed = find_line(*app, "SKV closed unexpectedly");
    ASSERT_NE(crashed, nullptr);
    EXPECT_EQ(crashed->text, "SKV closed unexpectedly last time; its crash report is " + crash.string() + ".");
    EXPECT_EQ(crashed->category.kind(), DevLogCategory::Kind::Engine);

    EXPECT_TRUE(fs::exists(data / "agent" / ".claude-plugin" / "plugin.json"));
    EXPECT_EQ(app->agent->plugin_folder, data / "agent");
    EXPECT_TRUE(app->agent->desktop);
    EXPECT_NE(dynamic_cast<MemorySecretStore*>(app->agent->secret_store.get()), nullptr);
    EXPECT_NE(find_line(*app, "SKV keeps the agent providers' keys in memory on this system"), nullptr);

    EXPECT_EQ(app->found_at_start.graphics_description,
              "llvmpipe (LLVM 15.0.6, 256 bits) (Mesa; OpenGL 4.5 (Core Profile) Mesa 22.3.6)");
    EXPECT_TRUE(platform::NamedMarker::exists(kRunningMarkerName));
    // The theme went onto the context it was given.
    EXPECT_GT(ImGui::GetIO().Fonts->Fonts.Size, 1);
}

TEST_F(WindowStartup, AWorkspaceFromTheCommandLineReplacesTheSettingsOne) {
    const fs::path kept = dir / "Kept";
    const fs::path given = dir / "Given";
    test::write_file(kept / "Kept.toc", "## Interface: 110200\n");
    test::write_file(given / "Given.toc", "## Interface: 110200\n");
    test::write_file(data / "user_prefs.json",
                     "{\"setup_complete\": true, \"active_workspace_path\": \"" + kept.string() + "\"}");
    EXPECT_EQ(create_app_in(context, data)->workspace_path, kept.string());
    context.workspace = given.string();
    EXPECT_EQ(create_app_in(context, data)->workspace_path, given.string());
}

TEST_F(WindowStartup, StartsWhateverFailsAndLogsOnlyWhatHappened) {
    // A file where the plug-in's folder goes, an update that did install,
    // no crash folder and no OpenGL.
    test::write_file(data / "agent", "not a folder");
    test::write_file(data / "updates" / "pending_update.json", R"({"version":"0.15.0","notes":[],"log":"L"})");

    std::unique_ptr<App> app = create_app_in(context, data);

    const DevLogEntry* update = find_line(*app, "Updated to SKV");
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->text, "Updated to SKV 0.15.0.");
    EXPECT_EQ(update->category.kind(), DevLogCategory::Kind::Engine);
    EXPECT_TRUE(app->update.install_outcome && app->update.install_outcome->installed);
    EXPECT_EQ(app->found_at_start.last_crash, std::nullopt);
    EXPECT_EQ(find_line(*app, "SKV closed unexpectedly"), nullptr);
    EXPECT_EQ(app->agent->plugin_folder, std::nullopt);
    EXPECT_NE(find_line(*app, "SKV couldn't write its skills for coding agents into " + (data / "agent").string() + ": "),
              nullptr);
    EXPECT_EQ(app->found_at_start.graphics_description, std::nullopt);
    // The install mounts on a worker thread; its arrival requests the first
    // load. There is no install here, so no mount is told of.
    EXPECT_TRUE(app->install.mount_job);
    EXPECT_FALSE(app->load->job);
    EXPECT_EQ(find_line(*app, "Mounting the WoW install in the background;"), nullptr);
}

}  // namespace
}  // namespace skv
