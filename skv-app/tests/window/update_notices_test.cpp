// The update's notice card and dialogs in headless frames: where the card
// sits, what a click on it or its buttons asks of the updater, and the
// dialogs' ways out.

#include <gtest/gtest.h>

#include "headless_gui.h"
#include "frame_loop/window_panel_list.h"
#include "skv/app/model/app.h"
#include "panel/panel.h"
#include "test_support.h"
#include "window_panels_fixture.h"

namespace skv {

std::unique_ptr<Panel> make_update_notice_panel(App& app);
std::unique_ptr<Panel> make_update_dialogs_panel(App& app);

namespace {

const ImVec2 kDisplay{1280.0f, 800.0f};
constexpr int kEscapeKey = 256;

UpdateManifest offer(std::string version) {
    UpdateManifest manifest;
    manifest.version = std::move(version);
    manifest.released = "2026-12-01";
    manifest.url = "https://dl.example/setup.exe";
    manifest.size = 800'000;
    manifest.notes = "- Faster reloads";
    return manifest;
}

// Both update panels over one App, a frame at a time, with what they asked
// for applied after each frame as the frame loop does.
class UpdatePanels {
public:
    explicit UpdatePanels(App& app)
        : app_(app), gui_(kDisplay), notice_(make_update_notice_panel(app)), dialogs_(make_update_dialogs_panel(app)) {
        ImGui::GetIO().KeyMap[ImGuiKey_Escape] = kEscapeKey;
        window_.attach(app);
    }

    WindowState& window() { return window_; }

    void frame(ImVec2 mouse = {-1, -1}, bool down = false, bool escape = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        io.KeysDown[kEscapeKey] = escape;
        test::HeadlessGui::begin_frame();
        PanelIntents intents;
        PanelContext context{app_, window_, nullptr, intents, {{0, 0}, kDisplay}};
        notice_->draw(context);
        dialogs_->draw(context);
        test::HeadlessGui::end_frame();
        apply_panel_intents(app_, window_, intents.take());
    }

    // A press and a release at one point, then a frame that draws what the
    // click changed.
    void click(ImVec2 at) {
        frame(at, true);
        frame(at, false);
        frame();
    }

    static const ImGuiWindow* card() { return test::HeadlessGui::drawn_window("##skv_update_notice"); }
    static bool dialog_shown(const char* id) { return test::HeadlessGui::drawn_window(id) != nullptr; }

private:
    App& app_;
    WindowState window_;
    test::HeadlessGui gui_;
    std::unique_ptr<Panel> notice_;
    std::unique_ptr<Panel> dialogs_;
};

TEST(UpdateNoticeCard, SitsInTheCornerAndItsButtonsReachTheUpdater) {
    App app;
    app.update.available = offer("0.16.0");
    UpdatePanels panels(app);
    panels.frame();
    panels.frame();
    const ImGuiWindow* card = UpdatePanels::card();
    ASSERT_NE(card, nullptr);
    EXPECT_FLOAT_EQ(card->Size.x, 320.0f);
    EXPECT_FLOAT_EQ(card->Pos.x + card->Size.x, kDisplay.x - 16);
    EXPECT_FLOAT_EQ(card->Pos.y + card->Size.y, kDisplay.y - 40);

    // The close button at the row's right end: gone for this version.
    const ImVec2 close{card->Pos.x + 10 + 300 - 12, card->Pos.y + card->Size.y - 10 - 12};
    panels.click(close);
    EXPECT_EQ(app.update.dismissed_version, "0.16.0");
    EXPECT_EQ(UpdatePanels::card(), nullptr);
    EXPECT_FALSE(app.update.prompt_open);

    // A newer version comes back; a click on the card's text opens the dialog.
    app.update.available = offer("0.16.1");
    panels.frame();
    panels.frame();
    card = UpdatePanels::card();
    ASSERT_NE(card, nullptr);
    panels.click({card->Pos.x + 150, card->Pos.y + 14});
    EXPECT_TRUE(app.update.prompt_open);
    EXPECT_EQ(UpdatePanels::card(), nullptr);
    EXPECT_TRUE(UpdatePanels::dialog_shown("##skv_update_dialog"));

    // Escape before the install started is Later: the dialog goes, the card
    // comes back.
    panels.frame({-1, -1}, false, true);
    panels.frame();
    EXPECT_FALSE(app.update.prompt_open);
    panels.frame();
    EXPECT_FALSE(UpdatePanels::dialog_shown("##skv_update_dialog"));
    EXPECT_NE(UpdatePanels::card(), nullptr);
}

TEST(UpdateNoticeCard, AFailedInstallsCardTriesAgainWhenClicked) {
    App app;
    app.update.install_outcome = TakenPendingUpdate{{"0.16.0", {}, "/data/updates/install.log"}, false, ""};
    // This run cannot check: Try again only forgets the outcome.
    UpdatePanels panels(app);
    panels.frame();
    panels.frame();
    const ImGuiWindow* card = UpdatePanels::card();
    ASSERT_NE(card, nullptr);
    panels.click({card->Pos.x + 150, card->Pos.y + 14});
    EXPECT_FALSE(app.update.install_outcome);
    EXPECT_FALSE(app.update.whats_new_open);
}

TEST(UpdateDialogs, WhatsNewClosesWithEscapeAndTakesTheOutcomeAlong) {
    App app;
    app.update.install_outcome = TakenPendingUpdate{{"0.15.0", {{"0.15.0", "", "Notes"}}, ""}, true, ""};
    app.update.whats_new_open = true;
    UpdatePanels panels(app);
    panels.frame();
    EXPECT_TRUE(UpdatePanels::dialog_shown("##skv_whats_new"));
    EXPECT_EQ(UpdatePanels::card(), nullptr);
    panels.frame({-1, -1}, false, true);
    EXPECT_FALSE(app.update.whats_new_open);
    EXPECT_FALSE(app.update.install_outcome);
    // The modal lets go of the window in the next frame and is gone after it.
    panels.frame();
    panels.frame();
    EXPECT_FALSE(UpdatePanels::dialog_shown("##skv_whats_new"));
}

TEST(UpdateDialogs, InstallerPromptOffersToCloseOnlyAfterTwentySeconds) {
    for (const double waited : {19.9, 20.0}) {
        App app;
        app.update.handover = InstallerHandover{nullptr, "0.16.0", {},
                                                UpdateClock::now() - std::chrono::milliseconds(
                                                                         static_cast<int>(waited * 1000))};
        UpdatePanels panels(app);
        panels.frame();
        panels.frame();
        EXPECT_TRUE(UpdatePanels::dialog_shown("##skv_installer_prompt")) << waited;
        const ImGuiWindow* prompt = ImGui::FindWindowByName("##skv_installer_prompt");
        ASSERT_NE(prompt, nullptr);
        // Escape and clicks outside never dismiss it.
        panels.frame({-1, -1}, false, true);
        panels.click({5, 5});
        EXPECT_TRUE(UpdatePanels::dialog_shown("##skv_installer_prompt"));
        // "Close SKV now" is the last row, when there is one.
        panels.click({prompt->Pos.x + 20 + 30, prompt->Pos.y + prompt->Size.y - 18 - 13});
        EXPECT_EQ(app.update.handover->handed_over, waited >= 20.0) << waited;
    }
}

// Save and install writes what it can; one file it can't write keeps the
// prompt up and nothing is installed over it.
TEST(UpdateDialogs, SaveBeforeUpdateWritesTheTabsAndStaysWhileOneCannotBeSaved) {
    test::TempDir dir;
    test::write_file(dir / "Core.lua", "old");
    App app;
    app.data_dir = dir.path();
    UpdatePanels panels(app);
    std::vector<EditorTab>& tabs = panels.window().editor.tabs;
    tabs.push_back({dir / "Core.lua", "Core.lua", "new", "old"});
    tabs.push_back({dir / "missing" / "Gone.lua", "missing/Gone.lua", "x", ""});
    tabs.push_back({dir / "Same.lua", "Same.lua", "same", "same"});
    app.update.install_needs_confirmation = true;
    panels.frame();
    panels.frame();
    const ImGuiWindow* prompt = ImGui::FindWindowByName("##skv_save_before_update");
    ASSERT_NE(prompt, nullptr);
    EXPECT_FLOAT_EQ(prompt->Size.x, 420.0f);
    EXPECT_EQ(UpdatePanels::card(), nullptr);

    panels.click({prompt->Pos.x + 20 + 30, prompt->Pos.y + prompt->Size.y - 18 - 13});
    EXPECT_EQ(test::read_file(dir / "Core.lua"), "new");
    EXPECT_EQ(tabs[0].saved_text, "new");
    ASSERT_GE(app.dev_log.entries.size(), 2u);
    EXPECT_EQ(app.dev_log.entries[0].text, "Saved Core.lua.");
    EXPECT_EQ(app.dev_log.entries[1].text.rfind("Could not save " + (dir / "missing" / "Gone.lua").string() + ": ", 0), 0u);
    EXPECT_TRUE(app.update.install_needs_confirmation);
    EXPECT_TRUE(UpdatePanels::dialog_shown("##skv_save_before_update"));
}

}  // namespace
}  // namespace skv
