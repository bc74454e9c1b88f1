// What is open on the window's screen, owned by the window and lent to the
// App: the inspector's frame, the frame picker and the code view's tabs as
// the services reach them, and the link's two lifetimes.

#include "panel/window_state.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "skv/app/agent_tools/app_tool_host.h"
#include "skv/app/agent_tools/tool_host.h"
#include "skv/app/model/app.h"
#include "skv/app/model/app_commands.h"
#include "skv/app/model/reload_actions.h"
#include "test_support.h"

namespace skv {
namespace {

bool logged(const App& app, const std::string& text) {
    for (const DevLogEntry& entry : app.dev_log.entries) {
        if (entry.text == text) return true;
    }
    return false;
}

class WindowStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::write_file(dir_ / "ws" / "Demo" / "Demo.toc", "## Interface: 110200\nCore.lua\n");
        test::write_file(dir_ / "ws" / "Demo" / "Core.lua", "CreateFrame('Frame', 'DemoPanel', UIParent)\n");
        app_ = new_app_state(dir_ / "data", std::nullopt, (dir_ / "ws" / "Demo").string());
        window_.attach(*app_);
    }

    test::TempDir dir_;
    std::unique_ptr<App> app_;
    WindowState window_;
};

TEST_F(WindowStateTest, SelectingAFrameShowsItInTheInspectorAndAReloadKeepsItByName) {
    App& app = *app_;
    app.prefs.inspector_open = false;
    select_frame(app, window_, "NoSuchFrame");
    EXPECT_FALSE(app.prefs.inspector_open);
    EXPECT_EQ(window_.selected_frame, "UIParent");
    select_frame(app, window_, "DemoPanel");
    EXPECT_TRUE(app.prefs.inspector_open);
    EXPECT_EQ(window_.selected_frame, "DemoPanel");
    EXPECT_TRUE(logged(app, "Selected frame 'DemoPanel' in Frame Inspector."));

    // The reload makes every frame anew, the selected one among them.
    reload_ui(app);
    EXPECT_EQ(window_.selected_frame, "DemoPanel");
    EXPECT_NE(std::as_const(app.frames).find("DemoPanel"), nullptr);

    // A reload that no longer makes it leaves a name the store lacks, which
    // the inspector shows as its select-a-frame note.
    test::write_file(dir_ / "ws" / "Demo" / "Core.lua", "CreateFrame('Frame', 'DemoOther', UIParent)\n");
    reload_ui(app);
    EXPECT_EQ(window_.selected_frame, "DemoPanel");
    EXPECT_EQ(std::as_const(app.frames).find("DemoPanel"), nullptr);
    EXPECT_NE(std::as_const(app.frames).find("DemoOther"), nullptr);
}

TEST_F(WindowStateTest, ToolCallsSeeTheCodeViewOnlyThroughAnAttachedWindow) {
    App& app = *app_;
    app.run_mode.windowed = true;
    const std::unique_ptr<ToolHost> host = make_app_tool_host(app);
    const std::filesystem::path core = dir_ / "ws" / "Demo" / "Core.lua";
    EXPECT_EQ(host->show_file_line_in_code_view(core, 1), std::optional<bool>(false));
    ASSERT_EQ(window_.editor.tabs.size(), 1u);
    EXPECT_EQ(window_.editor.goto_line, std::optional<std::uint64_t>(1));
    window_.editor.tabs[0].text += "-- edited\n";
    ASSERT_EQ(host->editor_tabs().size(), 1u);
    EXPECT_NE(host->editor_tabs()[0].text, host->editor_tabs()[0].saved_text);

    app.window = nullptr;
    EXPECT_EQ(host->show_file_line_in_code_view(core, 1), std::nullopt);
    EXPECT_TRUE(host->editor_tabs().empty());
}

TEST(WindowStateLink, EitherSideMayGoFirst) {
    {
        auto app = std::make_unique<App>();
        auto window = std::make_unique<WindowState>();
        window->attach(*app);
        EXPECT_EQ(app->window, window.get());
        window.reset();
        EXPECT_EQ(app->window, nullptr);
    }
    {
        auto app = std::make_unique<App>();
        WindowState window;
        window.attach(*app);
        // The window outlives the App and forgets it rather than reach
        // into it when it goes (a sanitizer build sees any reach).
        app.reset();
    }
}

}  // namespace
}  // namespace skv
