// The Scenarios side tab over headless toolkit frames: where its controls
// land in the side panel at the window's sizes.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <optional>
#include <set>

#include "frame_loop/main_layout.h"
#include "headless_gui.h"
#include "side_tabs/scenarios_tab/scenario_widgets.h"
#include "skv/app/model/app.h"
#include "skv/app/model/app_commands.h"
#include "skv/app/model/world_actions.h"
#include "test_support.h"
#include "theme/theme.h"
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

// A card's body keeps the card's margin of 10 on both sides: a field that
// fills the rest of its row, and a table inside it, end 10 short of the
// card's right edge as they start 10 in from its left.
TEST_F(ScenariosTab, ACardsBodyKeepsItsMarginOnBothSides) {
    std::string text;
    Rect field, last;
    ImVec2 card_min, card_max;
    HeadlessGui::begin_frame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(300, 300));
    ImGui::Begin("card test", nullptr, ImGuiWindowFlags_NoDecoration);
    card_min = ImGui::GetCursorScreenPos();
    card_max.x = card_min.x + ImGui::GetContentRegionAvail().x;
    scenarios::section_box([&] {
        field = themed_text_edit(text, "Name").rect;
        if (scenarios::begin_label_grid("##card_grid", 60)) {
            scenarios::grid_row("Value");
            last = themed_text_edit(text, "Value").rect;
            ImGui::EndTable();
        }
    });
    ImGui::End();
    HeadlessGui::end_frame();
    EXPECT_NEAR(field.min.x, card_min.x + 10, 0.5f);
    EXPECT_NEAR(field.max.x, card_max.x - 10, 0.5f);
    EXPECT_LE(last.max.x, card_max.x - 10 + 0.5f);
}

// Where the side panel's scroll areas drew past their inner edge (their
// scroll bars aside): the right end of the widest such thing, or nothing.
std::optional<float> drawn_past_the_inner_edge() {
    const ImGuiStyle& style = ImGui::GetStyle();
    std::set<ImU32> scroll_bar;
    for (const ImGuiCol colour : {ImGuiCol_ScrollbarBg, ImGuiCol_ScrollbarGrab, ImGuiCol_ScrollbarGrabHovered,
                                  ImGuiCol_ScrollbarGrabActive}) {
        scroll_bar.insert(ImGui::ColorConvertFloat4ToU32(style.Colors[colour]));
    }
    std::optional<float> past;
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
        if (!window->Active || window == window->RootWindow || window->RootWindow->Name == nullptr ||
            std::string_view(window->RootWindow->Name) != kSidePanel) {
            continue;
        }
        const float edge = std::max(window->InnerClipRect.Max.x, window->WorkRect.Max.x) + 1.0f;
        for (const ImDrawVert& vertex : window->DrawList->VtxBuffer) {
            if (vertex.pos.x <= edge || (vertex.col & IM_COL32_A_MASK) == 0 || scroll_bar.contains(vertex.col)) continue;
            past = std::max(past.value_or(vertex.pos.x), vertex.pos.x);
        }
    }
    return past;
}

// Every sub-tab keeps its controls inside the side panel at its narrowest
// (a 1024 x 640 window at 120 %, the inspector open) as at its default
// width: a row too narrow for its fields or buttons side by side wraps
// them, and the sub-tab strip narrows its segments.
TEST_F(ScenariosTab, EverySubTabStaysInsideTheSidePanel) {
    for (const ScenarioTab tab : {ScenarioTab::CombatLoot, ScenarioTab::UnitsGroup, ScenarioTab::SocialAddonComm,
                                  ScenarioTab::EconomyInventory}) {
        app_->prefs.active_scenario_tab = tab;
        for (const float width : {1024.0f / 1.2f, 1366.0f}) {
            // Tall enough that every row is drawn, none left out by the scroll.
            ImGui::GetIO().DisplaySize = {width, 3000.0f};
            panels_->frame();
            panels_->frame();
            const std::optional<float> past = drawn_past_the_inner_edge();
            EXPECT_FALSE(past) << "sub-tab " << static_cast<int>(tab) << " at " << width << " draws to " << *past;
        }
    }
}

// Whether the side panel's windows drew the glyph of that code point of the
// font: a quad that starts at the glyph's place in the atlas.
bool side_panel_drew_glyph(ImFont& font, ImWchar codepoint) {
    const ImFontGlyph* glyph = font.FindGlyphNoFallback(codepoint);
    if (glyph == nullptr) return false;
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
        if (!window->Active || window->RootWindow == nullptr || window->RootWindow->Name == nullptr ||
            std::string_view(window->RootWindow->Name) != kSidePanel) {
            continue;
        }
        for (const ImDrawVert& vertex : window->DrawList->VtxBuffer) {
            if (vertex.uv.x == glyph->U0 && vertex.uv.y == glyph->V0) return true;
        }
    }
    return false;
}

// "Kill boss" wears the icon font's glyph U+E67E, not the heading glyph
// ("H2") at U+E6BE.
TEST_F(ScenariosTab, KillBossShowsItsOwnIcon) {
    set_encounter_and_boss_target(*app_, EncounterState{2902, "Ulgrax the Devourer", 16, 20, false});
    ASSERT_TRUE(app_->world_state().active_encounter);
    ImGui::GetIO().DisplaySize = {1366.0f, 3000.0f};
    panels_->frame();
    panels_->frame();
    ImFont* font = theme_font({FontFamily::Proportional, 14.0f});
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(side_panel_drew_glyph(*font, 0xE67E));
    EXPECT_FALSE(side_panel_drew_glyph(*font, 0xE6BE));
}

}  // namespace
}  // namespace skv
