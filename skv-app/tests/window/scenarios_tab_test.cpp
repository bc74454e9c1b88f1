// The Scenarios side tab over headless toolkit frames: where its controls
// land in the side panel at the window's sizes.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <optional>

#include "frame_loop/main_layout.h"
#include "headless_gui.h"
#include "side_tabs/scenarios_tab/scenario_widgets.h"
#include "theme/theme.h"
#include "skv/app/model/app.h"
#include "skv/app/model/app_commands.h"
#include "test_support.h"
#include "window_panels_fixture.h"

namespace skv {
namespace {

using test::HeadlessGui;

struct Box {
    float min_x = FLT_MAX, min_y = FLT_MAX, max_x = -FLT_MAX, max_y = -FLT_MAX;
    bool empty() const { return min_x > max_x; }
    void add(ImVec2 p) {
        min_x = std::min(min_x, p.x), min_y = std::min(min_y, p.y);
        max_x = std::max(max_x, p.x), max_y = std::max(max_y, p.y);
    }
};

// The vertices of that colour the side panel's windows drew, those inside
// the rows from `top` to `bottom` only.
Box drawn_in(ImU32 colour, float top = -FLT_MAX, float bottom = FLT_MAX) {
    Box box;
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
        if (!window->Active || window->RootWindow == nullptr || window->RootWindow->Name == nullptr ||
            std::string_view(window->RootWindow->Name) != kSidePanel) {
            continue;
        }
        for (const ImDrawVert& vertex : window->DrawList->VtxBuffer) {
            if (vertex.col == colour && vertex.pos.y >= top && vertex.pos.y <= bottom) box.add(vertex.pos);
        }
    }
    return box;
}

class ScenariosTab : public ::testing::Test {
public:
    ScenariosTab() {
        app_ = new_app_state(dir_ / "data", std::nullopt, std::nullopt);
        app_->run_mode.windowed = true;
        app_->run_mode.loads_stepped_by_caller = true;
        app_->prefs.setup_complete = true;
        app_->prefs.side_panel_open = true;
        app_->prefs.activity = SidePanelTab::Scenarios;
        app_->prefs.active_scenario_tab = ScenarioTab::CombatLoot;
        panels_.emplace(*app_);
    }

    // The window's own fonts, so the status and the button measure as the
    // window measures them.
    struct ThemedGui {
        ThemedGui() {
            ImGuiIO& io = ImGui::GetIO();
            io.Fonts->Clear();
            setup_theme(ImGui::GetCurrentContext());
            unsigned char* pixels = nullptr;
            int width = 0, height = 0;
            io.Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
        }
        HeadlessGui gui{{1366.0f, 768.0f}};
    };

    test::TempDir dir_;
    ThemedGui gui_;
    std::unique_ptr<App> app_;
    std::optional<test::WindowPanels> panels_;
};

// "Enter combat" stands at the right end of the "Out of combat" card, inside
// its margin, at every width of the side panel: at its default width beside
// the inspector in a 1366-point window, and narrowed in smaller ones.
TEST_F(ScenariosTab, TheCombatButtonStaysInsideItsCard) {
    ASSERT_FALSE(app_->world_state().in_combat_lockdown);
    const ImU32 button_fill = scenarios::danger_button_style(28).fill.packed();
    const ImU32 card_fill = palette::kFaint.packed();
    for (const float width : {1366.0f, 1920.0f, 1024.0f / 1.2f, 880.0f}) {
        ImGui::GetIO().DisplaySize = {width, 768.0f};
        panels_->frame();
        panels_->frame();
        const Box button = drawn_in(button_fill);
        ASSERT_FALSE(button.empty()) << "no Enter combat button at " << width;
        // The card is painted under its body with a margin of 10: its top
        // edge is that far above the button beside the status, its bottom
        // edge that far below the taller of the two.
        const Box card = drawn_in(card_fill, button.min_y - 16, button.max_y + 16);
        ASSERT_FALSE(card.empty()) << width;
        EXPECT_GE(button.min_x, card.min_x + 10 - 0.5f) << width;
        EXPECT_LE(button.max_x, card.max_x - 10 + 0.5f) << width;
        const ImGuiWindow* panel = HeadlessGui::drawn_window(kSidePanel);
        ASSERT_NE(panel, nullptr);
        EXPECT_LE(card.max_x, panel->Pos.x + panel->Size.x) << width;
    }
}

}  // namespace
}  // namespace skv
