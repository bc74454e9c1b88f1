// The Console's export over headless toolkit frames, as a user makes it:
// a search typed into the dock's search box narrows the list, and the
// export still writes and copies the whole log that its line names.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dock/dock_rules.h"
#include "headless_gui.h"
#include "item_id_watch.h"
#include "skv/app/devlog/devlog.h"
#include "skv/app/model/app_commands.h"
#include "temp_folder.h"
#include "test_support.h"
#include "window_panels_fixture.h"

namespace skv {
namespace {

using test::HeadlessGui;
using test::kNoPointer;

// Drives the console with pointer and character input, then compares what the export leaves in the
// file, on the clipboard and in the log. The App built here holds the log and preferences that the
// panels draw from. ItemIdWatch supplies widget centres, so a frame has to be drawn before a
// centre is asked for. The search must be in effect before the export click, or the test would not
// tell a filtered export from a whole one.
TEST(ConsoleExport, WithASearchTypedTheWholeLogIsExported) {
    test::TempDir dir;
    HeadlessGui gui{{1280.0f, 1000.0f}};
    std::unique_ptr<App> app = new_app_state(dir / "data", std::nullopt, std::nullopt);
    app->run_mode.windowed = true;
    app->run_mode.loads_stepped_by_caller = true;
    app->prefs.setup_complete = true;
    app->prefs.bottom_dock_open = true;
    app->prefs.active_bottom_tab = BottomTab::DevLogConsole;
    for (const char* text : {"alpha one", "beta two", "alpha three", "gamma four"}) {
        push_dev_log(app->dev_log, kEngineLine, text);
    }
    test::WindowPanels panels(*app);
    test::ItemIdWatch watch;
    // The pointer rests on the spot for one frame, presses in the second and releases in the
    // third, since the toolkit reads a click from the change of button state between frames.
    const auto click = [&](ImVec2 at) {
        panels.frame(at);
        panels.frame(at, true);
        panels.frame(at);
    };
    panels.frame();
    const std::optional<ImVec2> search = watch.centre_of("##skv_console_search");
    ASSERT_TRUE(search);
    click(*search);
    for (const char c : std::string("alpha")) {
        ImGui::GetIO().AddInputCharacter(static_cast<unsigned>(c));
        panels.frame(*search);
    }
    panels.frame();
    // "alpha one" and "alpha three" match, so 2 of the 4 lines remain.
    ASSERT_EQ(panels.registry().dock_tab(BottomTab::DevLogConsole)->badge(*app), std::optional<std::string>("2"))
        << "the search narrows the list";

    const std::optional<ImVec2> export_tool = watch.centre_of("##\xEE\x88\x8C|");
    ASSERT_TRUE(export_tool);
    click(*export_tool);
    const std::filesystem::path exported = dock::dev_log_export_path(app->data_dir);
    const std::string text = test::read_file(exported);
    for (const char* row : {"alpha one", "beta two", "alpha three", "gamma four"}) {
        EXPECT_NE(text.find(row), std::string::npos) << row << " is missing from\n" << text;
    }
    EXPECT_EQ(std::string(ImGui::GetClipboardText()), text);
    // The export's own line is pushed last, so it is the log's final entry.
    EXPECT_EQ(app->dev_log.entries.back().text,
              "Exported Running Dev Log to " + exported.string() + " and copied to clipboard.");
}

}  // namespace
}  // namespace skv
