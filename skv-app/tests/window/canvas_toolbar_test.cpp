// The canvas toolbar's texts, its row layout and the More menu's actions.

#include "canvas/canvas_toolbar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "canvas/canvas_input.h"
#include "headless_gui.h"
#include "canvas/canvas_view.h"
#include "skv/app/model/app.h"
#include "skv/app/model/app_commands.h"
#include "skv/app/common/palette.h"
#include "skv/lua/vm/lua_calls.h"
#include "skv/lua/world/world.h"
#include "skv/lua/world/world_operations.h"
#include "test_support.h"
#include "window_panels_fixture.h"
#include "item_id_watch.h"
#include "theme/icons.h"

namespace skv {
namespace {

TEST(CanvasToolbar, ReloadLabelIsRightAlignedTo22Characters) {
    EXPECT_EQ(reload_label(1, 5.0), "         no reload yet");
    EXPECT_EQ(reload_label(2, 12.34), "   last reload 12.3 ms");
    EXPECT_EQ(reload_label(3, 123456.0), "last reload 123456.0 ms");
}

TEST(CanvasToolbar, StatusHoverListsTheFirstTwentyDroppedAnchors) {
    std::vector<AnchorError> errors;
    for (int i = 0; i < 25; ++i) errors.push_back(AnchorError::missing_target("F" + std::to_string(i)));
    const std::optional<std::string> hover = canvas_status_hover("Bar", true, errors);
    ASSERT_TRUE(hover);
    EXPECT_EQ(hover->rfind("Bar\n\n25 anchors dropped:\n" + errors[0].text() + "\n", 0), 0u);
    EXPECT_EQ(std::count(hover->begin(), hover->end(), '\n'), 2 + 20);
    EXPECT_NE(hover->find(errors[19].text()), std::string::npos);
    EXPECT_EQ(hover->find(errors[20].text()), std::string::npos);
    EXPECT_EQ(canvas_status_hover("Bar", false, errors), "Bar");
    EXPECT_EQ(canvas_status_hover("Bar", true, {}), "Bar");
    EXPECT_EQ(canvas_status_hover(std::nullopt, false, errors), std::nullopt);
}

// The controls' widths as the row measures them, in points.
constexpr std::array<float, kToolbarItemCount> kToolbarWidths = {92, 190, 80, 86, 94, 86, 140, 145, 96, 52, 36, 26};

float toolbar_width(ToolbarItem item) { return kToolbarWidths[static_cast<std::size_t>(item)]; }

// At every width the window allows each control is in the row or in the
// More menu, never cut off at the row's end, drawn over another, or below
// a second row; the More button ends the row at its right edge, and the
// divider stands only between the display's controls and the toggles.
TEST(CanvasToolbar, EveryControlIsInTheRowOrTheMoreMenuAtEveryWidth) {
    for (float full = 30; full <= 2000; full += 5) {
        const ToolbarFit fit = fit_canvas_toolbar(kToolbarWidths, full);
        std::array<int, kToolbarItemCount> seen{};
        for (const ToolbarPlace& place : fit.shown) ++seen[static_cast<std::size_t>(place.item)];
        for (ToolbarItem item : fit.in_menu) ++seen[static_cast<std::size_t>(item)];
        for (std::size_t i = 0; i < kToolbarItemCount; ++i) EXPECT_EQ(seen[i], 1) << "control " << i << " at " << full;
        EXPECT_LE(fit.rows, kToolbarRows) << full;
        ASSERT_FALSE(fit.shown.empty());
        EXPECT_EQ(fit.shown.back().item, ToolbarItem::More) << full;
        EXPECT_FLOAT_EQ(fit.shown.back().x + fit.shown.back().width, full) << full;
        for (const ToolbarPlace& place : fit.shown) {
            EXPECT_GE(place.x, 0.0f) << full;
            EXPECT_LE(place.x + place.width, full + 0.01f) << static_cast<int>(place.item) << " at " << full;
            EXPECT_LT(place.row, fit.rows);
            if (place.item == ToolbarItem::Status) {
                EXPECT_GE(place.width, 140.0f) << full;
            } else {
                EXPECT_EQ(place.width, toolbar_width(place.item)) << full;
            }
            for (const ToolbarPlace& other : fit.shown) {
                if (&other == &place || other.row != place.row || other.x < place.x) continue;
                EXPECT_GE(other.x, place.x + place.width + 9.99f)
                    << static_cast<int>(place.item) << " and " << static_cast<int>(other.item) << " at " << full;
            }
        }
        if (fit.divider) {
            EXPECT_GT(fit.divider->x, 0.0f) << full;
            const auto on_row_before = [&](ToolbarItem item) {
                return std::any_of(fit.shown.begin(), fit.shown.end(), [&](const ToolbarPlace& p) {
                    return p.item == item && p.row == fit.divider->row && p.x < fit.divider->x;
                });
            };
            EXPECT_TRUE(on_row_before(ToolbarItem::Resolution) || on_row_before(ToolbarItem::UiScale)) << full;
            const auto toggle_after = std::find_if(fit.shown.begin(), fit.shown.end(), [&](const ToolbarPlace& p) {
                return p.row == fit.divider->row && p.x > fit.divider->x;
            });
            ASSERT_NE(toggle_after, fit.shown.end()) << full;
            EXPECT_EQ(toggle_after->item, fit.divider->item) << full;
        }
    }
}

// A wide row holds every control in one row; a narrower one wraps the
// right part onto a second row, ending at its right edge; a Split view's
// game pane (about 250 to 420 points in a 1024 x 640 window at the zooms
// 0.9 to 1.16, and 1366 x 768 at 1.55) keeps the zoom group, Fit and More
// in the row and has the UI scale control in the menu (the readouts go before it).
TEST(CanvasToolbar, NarrowRowsGiveTheirControlsToTheMoreMenu) {
    const ToolbarFit wide = fit_canvas_toolbar(kToolbarWidths, 1500);
    EXPECT_TRUE(wide.in_menu.empty());
    EXPECT_EQ(wide.rows, 1);
    ASSERT_TRUE(wide.divider);

    const ToolbarFit wrapped = fit_canvas_toolbar(kToolbarWidths, 1000);
    EXPECT_TRUE(wrapped.in_menu.empty());
    EXPECT_EQ(wrapped.rows, 2);
    const auto status = std::find_if(wrapped.shown.begin(), wrapped.shown.end(),
                                     [](const ToolbarPlace& p) { return p.item == ToolbarItem::Status; });
    ASSERT_NE(status, wrapped.shown.end());
    // The strip takes the rest of the first row, the right part the second.
    EXPECT_EQ(status->row, 0);
    EXPECT_FLOAT_EQ(status->x + status->width, std::floor(1000.0f));
    EXPECT_EQ(wrapped.shown.back().row, 1);

    for (const float pane : {250.0f, 300.0f, 340.0f, 420.0f}) {
        const ToolbarFit narrow = fit_canvas_toolbar(kToolbarWidths, pane);
        const auto in_row = [&](ToolbarItem item) {
            return std::any_of(narrow.shown.begin(), narrow.shown.end(),
                               [&](const ToolbarPlace& p) { return p.item == item; });
        };
        EXPECT_TRUE(in_row(ToolbarItem::Zoom)) << pane;
        EXPECT_TRUE(in_row(ToolbarItem::Fit)) << pane;
        EXPECT_TRUE(in_row(ToolbarItem::Inspect)) << pane;
        EXPECT_FALSE(in_row(ToolbarItem::UiScale)) << pane;
        ASSERT_FALSE(narrow.in_menu.empty());
        EXPECT_EQ(narrow.in_menu.front(), ToolbarItem::UiScale) << pane;
    }
}

// The Systems rows in a narrow window: every control found by hovering,
// then clicked in turn, with and without the lock.
class SystemsRows {
public:
    SystemsRows() {
        lua::EditModeSystemFrame minimap;
        minimap.name = "Minimap";
        minimap.frame = "MinimapCluster";
        minimap.shown = true;
        // A value none of the options has.
        minimap.visibility = lua::EditModeVisibilitySetting{
            3, "Visibility", 7, {{0, "Always"}, {1, "In Combat"}, {2, "Out of Combat"}, {3, "Hidden"}}};
        lua::EditModeSystemFrame bar;
        bar.name = "Action Bar 2";
        bar.index = 2;
        bar.bar_enabled = true;
        lua::EditModeSystemFrame tracker;
        tracker.name = "Objective Tracker";
        rows_ = {bar, minimap, tracker};
    }
    EditModeRequests frame(ImVec2 pointer, bool down, bool locked) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = pointer;
        io.MouseDown[0] = down;
        EditModeRequests requests;
        test::HeadlessGui::begin_frame();
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize({kWidth, 400});
        ImGui::Begin("rows", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::LogToBuffer();
        show_edit_mode_system_rows(rows_, locked, requests);
        text_ = GImGui->LogBuffer.c_str();
        ImGui::LogFinish();
        ImGui::End();
        test::HeadlessGui::end_frame();
        return requests;
    }
    // One place on each control that takes the pointer.
    std::vector<ImVec2> controls(bool locked) {
        std::vector<ImVec2> found;
        std::vector<ImGuiID> seen;
        for (float y = 1; y < 160; y += 2) {
            for (float x = 1; x < kWidth; x += 4) {
                frame({x, y}, false, locked);
                const ImGuiID id = GImGui->HoveredId;
                if (id != 0 && std::find(seen.begin(), seen.end(), id) == seen.end()) {
                    seen.push_back(id);
                    found.push_back({x, y});
                }
            }
        }
        return found;
    }
    EditModeRequests click(ImVec2 at, bool locked) {
        frame(at, false, locked);
        EditModeRequests requests = frame(at, true, locked);
        const EditModeRequests released = frame(at, false, locked);
        if (released.inspect) requests.inspect = released.inspect;
        if (released.bar_toggle) requests.bar_toggle = released.bar_toggle;
        if (released.setting) requests.setting = released.setting;
        frame({-1, -1}, false, locked);
        return requests;
    }
    const std::string& text() const { return text_; }
    float content_width() const { return ImGui::FindWindowByName("rows")->ContentSize.x; }

    static constexpr float kWidth = 200.0f;

private:
    test::HeadlessGui gui_;
    std::vector<lua::EditModeSystemFrame> rows_;
    std::string text_;
};

TEST(CanvasToolbar, SystemsRowsRecordWhatWasClickedAndTheLockDisablesOnlyTheOptions) {
    SystemsRows rows;
    rows.frame({-1, -1}, false, false);
    rows.frame({-1, -1}, false, false);
    // A system with neither a setting nor a bar switch is shown by the game.
    EXPECT_NE(rows.text().find("Shown by the game"), std::string::npos);
    // The options wrap inside the row instead of running past its edge.
    EXPECT_LE(rows.content_width(), SystemsRows::kWidth);

    for (const bool locked : {false, true}) {
        std::vector<std::string> inspected;
        std::vector<EditModeBarToggle> toggles;
        std::vector<std::int64_t> values;
        for (const ImVec2 at : rows.controls(locked)) {
            const EditModeRequests requests = rows.click(at, locked);
            if (requests.inspect) inspected.push_back(*requests.inspect);
            if (requests.bar_toggle) toggles.push_back(*requests.bar_toggle);
            if (requests.setting) values.push_back(*requests.setting->visibility->value);
        }
        // Names without a frame id ask for nothing.
        EXPECT_EQ(inspected, std::vector<std::string>{"MinimapCluster"}) << locked;
        ASSERT_EQ(toggles.size(), 1u) << locked;
        EXPECT_EQ(toggles[0].name, "Action Bar 2");
        EXPECT_EQ(toggles[0].index, 2);
        EXPECT_FALSE(toggles[0].enabled);
        // No option is selected, so each asks for its value; locked, none.
        const std::vector<std::int64_t> asked = locked ? std::vector<std::int64_t>{} : std::vector<std::int64_t>{0, 1, 2, 3};
        EXPECT_EQ(values, asked) << locked;
    }
}

class CanvasToolbarWorld : public ::testing::Test {
protected:
    void SetUp() override {
        app_ = new_app_state(dir_ / "data", std::nullopt, std::nullopt);
        app_->dev_log.entries.clear();
    }
    void lua(const std::string& code) {
        auto ran = lua::run_lua_text(app_->world->vm(), code, "=test");
        ASSERT_TRUE(ran) << ran.error().text();
    }
    bool logged(const std::string& text, DevLogCategory::Kind kind) const {
        return std::any_of(app_->dev_log.entries.begin(), app_->dev_log.entries.end(),
                           [&](const DevLogEntry& e) { return e.text == text && e.category.kind() == kind; });
    }

    test::TempDir dir_;
    std::unique_ptr<App> app_;
};

TEST_F(CanvasToolbarWorld, AddonSettingsAppearOnlyOnceACategoryRegisters) {
    const auto labels = [&] { return more_menu_labels(lua::list_settings_categories(*app_->world).categories.size()); };
    const std::vector<std::string> before = labels();
    EXPECT_EQ(std::count(before.begin(), before.end(), "Open addon settings"), 0);
    lua("Settings.RegisterAddOnCategory(Settings.RegisterVerticalLayoutCategory('My \"Addon'))");
    const std::vector<std::string> now = labels();
    EXPECT_EQ(now, (std::vector<std::string>{"Play AnimationGroups", "Call an unimplemented API", "Emit C_SKV.Log()",
                                             "Open addon settings", "Pixel-perfect UI scale"}));
    test::ModelContext model(*app_);
    open_addon_settings(*model, "My \"Addon");
    model.apply();
    EXPECT_TRUE(logged("Invoked Settings.OpenToCategory(\"My \\\"Addon\").", DevLogCategory::Kind::Event));
    EXPECT_TRUE(model.window().addon_settings_open);

    // A call that failed is not reported as invoked.
    lua("Settings.OpenToCategory = function() error('no panel', 0) end");
    open_addon_settings(*model, "Other");
    EXPECT_FALSE(logged("Invoked Settings.OpenToCategory(\"Other\").", DevLogCategory::Kind::Event));
}

TEST_F(CanvasToolbarWorld, PlayingAnimationGroupsCountsThemOrReportsTheFailure) {
    lua("local t = UIParent:CreateTexture() t:CreateAnimationGroup() t:CreateAnimationGroup() "
        "CreateFrame('Frame'):CreateAnimationGroup()");
    const std::size_t groups = [&] {
        auto n = lua::run_lua_text(app_->world->vm(), "return #__SKV_ANIM_GROUPS", "=test", 1);
        return static_cast<std::size_t>(n->front().as_number());
    }();
    ASSERT_GE(groups, 3u);
    test::ModelContext model(*app_);
    play_animation_groups(*model);
    EXPECT_TRUE(logged("Started " + std::to_string(groups) + " AnimationGroup(s).", DevLogCategory::Kind::Engine));

    app_->dev_log.entries.clear();
    lua("__SKV_ANIM_GROUPS = nil");
    play_animation_groups(*model);
    ASSERT_FALSE(app_->dev_log.entries.empty());
    EXPECT_EQ(app_->dev_log.entries.front().category.kind(), DevLogCategory::Kind::LuaError);
    EXPECT_EQ(app_->dev_log.entries.front().text.rfind("Playing the AnimationGroups failed: ", 0), 0u);
    EXPECT_FALSE(logged("Started 0 AnimationGroup(s).", DevLogCategory::Kind::Engine));
}

TEST_F(CanvasToolbarWorld, ClicksAlongTheRowFlipTheTogglesAndKeepTheToolkitBalanced) {
    test::HeadlessGui gui;
    ImGuiIO& io = ImGui::GetIO();
    CanvasState view;
    CanvasInputState input;
    input.hover_top = "UIParent";
    bool inspect = false;
    bool anchors = app_->prefs.show_setpoint_anchors;
    std::optional<std::string> edit;
    test::ModelContext model(*app_);
    CanvasToolbarState state{view, input, inspect, anchors, edit, DisplaySettings{2560, 1440, 0.9f}};
    std::vector<float> toggle_x;
    auto frame = [&](ImVec2 mouse, bool down) {
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        test::HeadlessGui::begin_frame();
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize({1200, 200});
        ImGui::Begin("toolbar", nullptr, ImGuiWindowFlags_NoDecoration);
        draw_canvas_toolbar(*model, state);
        model.apply();
        ImGui::End();
        test::HeadlessGui::end_frame();
    };
    frame({-1, -1}, false);
    frame({-1, -1}, false);
    // Clicking along the row presses every control, a wide one more than
    // once; none may leave the toolkit's stacks unbalanced, and each click
    // on a toggle flips it.
    int inspect_flips = 0, anchor_flips = 0;
    for (float x = 4; x < 1200; x += 24) {
        const bool inspect_before = inspect, anchors_before = app_->prefs.show_setpoint_anchors;
        frame({x, 20}, false);
        frame({x, 20}, true);
        frame({x, 20}, false);
        frame({-1, -1}, false);
        inspect_flips += inspect != inspect_before;
        anchor_flips += app_->prefs.show_setpoint_anchors != anchors_before;
    }
    EXPECT_GT(inspect_flips, 0);
    EXPECT_GT(anchor_flips, 0);
    // The model's switch follows the toolbar's once its intent is applied.
    EXPECT_EQ(model.window().frame_picker, inspect);
}

TEST_F(CanvasToolbarWorld, TheMoreButtonClosesItsOpenMenuAndOpensItAgain) {
    test::HeadlessGui gui{{1600.0f, 400.0f}};
    ImGuiIO& io = ImGui::GetIO();
    CanvasState view;
    CanvasInputState input;
    bool inspect = false;
    bool anchors = app_->prefs.show_setpoint_anchors;
    std::optional<std::string> edit;
    test::ModelContext model(*app_);
    CanvasToolbarState state{view, input, inspect, anchors, edit, std::nullopt};
    auto frame = [&](ImVec2 mouse, bool down) {
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        test::HeadlessGui::begin_frame();
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize({1600, 200});
        ImGui::Begin("toolbar", nullptr, ImGuiWindowFlags_NoDecoration);
        draw_canvas_toolbar(*model, state);
        model.apply();
        ImGui::End();
        test::HeadlessGui::end_frame();
    };
    const auto click = [&](ImVec2 at) {
        frame(at, false);
        frame(at, true);
        frame(at, false);
    };
    const auto open_popups = [] { return ImGui::GetCurrentContext()->OpenPopupStack.Size; };
    frame({-1, -1}, false);
    frame({-1, -1}, false);
    // The More button is the row's last control.
    std::optional<ImVec2> more;
    for (float x = 1596; x > 1200 && !more; x -= 4) {
        for (float y = 4; y < 60 && !more; y += 8) {
            click({x, y});
            if (open_popups() > 0) more = ImVec2{x, y};
        }
    }
    ASSERT_TRUE(more.has_value());
    click(*more);
    EXPECT_EQ(open_popups(), 0);
    click(*more);
    EXPECT_EQ(open_popups(), 1);
}

// The toolbar over the App in a window of its own, `width` points wide,
// drawn one headless frame at a time with the pointer where asked.
class ToolbarFrames {
public:
    ToolbarFrames(App& app, float width) : model_(app), width_(width) {}

    void frame(ImVec2 pointer = {-1, -1}, bool down = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = pointer;
        io.MouseDown[0] = down;
        test::HeadlessGui::begin_frame();
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize({width_, 200});
        ImGui::Begin("toolbar", nullptr, ImGuiWindowFlags_NoDecoration);
        draw_canvas_toolbar(*model_, state_);
        model_.apply();
        ImGui::End();
        test::HeadlessGui::end_frame();
    }
    void click(ImVec2 at) {
        frame(at);
        frame(at, true);
        frame(at);
    }

private:
    CanvasState view_;
    CanvasInputState input_;
    bool inspect_ = false;
    bool anchors_ = false;
    std::optional<std::string> edit_;
    test::ModelContext model_;
    CanvasToolbarState state_{view_, input_, inspect_, anchors_, edit_, std::nullopt};
    float width_;
};

// The id a styled button makes from its icon and label.
std::string button_id(std::string_view icon, std::string_view label) {
    return "##" + std::string(icon) + "|" + std::string(label);
}

// Escape closes either popup of the toolbar, as a click outside it does:
// the Systems popup (opened as its button opens it) and the More menu
// (opened by a click on its button).
TEST_F(CanvasToolbarWorld, EscapeClosesTheSystemsAndTheMorePopups) {
    test::HeadlessGui gui{{1600.0f, 1000.0f}};
    ImGuiIO& io = ImGui::GetIO();
    if (io.KeyMap[ImGuiKey_Escape] < 0) io.KeyMap[ImGuiKey_Escape] = 256;
    test::ItemIdWatch watch;
    ToolbarFrames toolbar(*app_, 1600);
    const auto open_popups = [] { return ImGui::GetCurrentContext()->OpenPopupStack.Size; };
    const auto escape = [&] {
        io.KeysDown[io.KeyMap[ImGuiKey_Escape]] = true;
        toolbar.frame();
        io.KeysDown[io.KeyMap[ImGuiKey_Escape]] = false;
        io.KeysDownDuration[io.KeyMap[ImGuiKey_Escape]] = -1.0f;
        toolbar.frame();
        toolbar.frame();
    };
    struct Case {
        const char* popup;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"Systems",
         [&] {
             test::HeadlessGui::begin_frame();
             ImGui::Begin("toolbar", nullptr, ImGuiWindowFlags_NoDecoration);
             ImGui::OpenPopup("skv_canvas_systems_menu");
             ImGui::End();
             test::HeadlessGui::end_frame();
             toolbar.frame();
         }},
        {"More",
         [&] {
             const std::optional<ImVec2> more = watch.centre_of(button_id("\xEE\x87\xBE", ""));
             ASSERT_TRUE(more);
             toolbar.click(*more);
         }},
    };
    for (const Case& c : cases) {
        toolbar.frame();
        toolbar.frame();
        c.open();
        toolbar.frame();
        ASSERT_EQ(open_popups(), 1) << c.popup;
        escape();
        EXPECT_EQ(open_popups(), 0) << c.popup << " stays open after Escape";
    }
}

// In a narrow row's More menu every control that gave way is a full-width
// row, the Systems button as well as the toggles and the debug actions.
TEST_F(CanvasToolbarWorld, ControlsInTheMoreMenuAreAsWideAsItsRows) {
    test::HeadlessGui gui{{1200.0f, 800.0f}};
    test::ItemIdWatch watch;
    ToolbarFrames toolbar(*app_, 260);
    toolbar.frame();
    toolbar.frame();
    const std::optional<ImVec2> more = watch.centre_of(button_id("\xEE\x87\xBE", ""));
    ASSERT_TRUE(more);
    toolbar.click(*more);
    toolbar.frame();
    const std::optional<ImRect> play = watch.rect_of(button_id(icons::kSparkle, "Play AnimationGroups"));
    const std::optional<ImRect> systems = watch.rect_of(button_id(icons::kStack, "Systems"));
    const std::optional<ImRect> anchors = watch.rect_of(button_id("\xEE\x97\x98", "Anchors"));
    ASSERT_TRUE(play && systems && anchors);
    EXPECT_FLOAT_EQ(systems->GetWidth(), play->GetWidth());
    EXPECT_FLOAT_EQ(anchors->GetWidth(), play->GetWidth());
    EXPECT_FLOAT_EQ(systems->Min.x, play->Min.x);
}

// The UI scale control's hover text stands below the control: the value
// the slider sets stays in sight beside it.
TEST_F(CanvasToolbarWorld, TheUiScaleHoverTextLeavesTheValueInSight) {
    test::HeadlessGui gui{{1600.0f, 800.0f}};
    test::ItemIdWatch watch;
    ToolbarFrames toolbar(*app_, 1600);
    toolbar.frame();
    const std::optional<ImRect> slider = watch.rect_of("##skv_ui_scale_slider");
    const std::optional<ImRect> value = watch.rect_of("##skv_ui_scale_field");
    ASSERT_TRUE(slider && value);
    for (const ImVec2 pointer : {slider->GetCenter(), ImVec2{slider->Min.x - 20, slider->GetCenter().y}}) {
        for (int i = 0; i < 4; ++i) toolbar.frame(pointer);
        const ImGuiWindow* tooltip = ImGui::FindWindowByName("##Tooltip_00");
        ASSERT_TRUE(tooltip != nullptr && tooltip->Active);
        const ImRect box(tooltip->Pos, {tooltip->Pos.x + tooltip->Size.x, tooltip->Pos.y + tooltip->Size.y});
        EXPECT_FALSE(box.Overlaps(*value)) << pointer.x;
        EXPECT_GE(box.Min.y, value->Max.y) << pointer.x;
    }
}

TEST_F(CanvasToolbarWorld, RowWrapsWithinItsWidthAndFramesTheZoomControl) {
    test::HeadlessGui gui{{1800.0f, 400.0f}};
    CanvasState view;
    CanvasInputState input;
    input.hover_top = "UIParent";
    bool inspect = false;
    bool anchors = app_->prefs.show_setpoint_anchors;
    std::optional<std::string> edit;
    test::ModelContext model(*app_);
    CanvasToolbarState state{view, input, inspect, anchors, edit, std::nullopt};
    auto frame = [&](float width) {
        test::HeadlessGui::begin_frame();
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize({width, 200});
        ImGui::Begin("toolbar", nullptr, ImGuiWindowFlags_NoDecoration);
        draw_canvas_toolbar(*model, state);
        model.apply();
        ImGui::End();
        test::HeadlessGui::end_frame();
        return ImGui::FindWindowByName("toolbar");
    };
    bool wrapped = false;
    // Down to a Split view's game pane in a small window: what doesn't fit
    // is in the More menu, not cut off at the row's end.
    for (float width = 200; width <= 1800; width += 50) {
        // The right part's width is remembered from the frame before.
        frame(width);
        const ImGuiWindow* window = frame(width);
        const float right = window->WorkRect.Max.x;
        const float reached = window->DC.CursorMaxPos.x;
        const bool two_rows = window->DC.CursorMaxPos.y - window->DC.CursorStartPos.y > 40.0f;
        wrapped = wrapped || two_rows;
        EXPECT_LT(window->DC.CursorMaxPos.y - window->DC.CursorStartPos.y, 70.0f) << width;
        // Controls that do not fit move to a new row: beside the strip, or
        // on a row of its own, the right part ends at the row's right edge,
        // and nothing reaches past it.
        EXPECT_LE(reached, right + 0.5f) << width;
        EXPECT_GE(reached, right - 1.5f) << width;

        // The zoom control sits on its own dark frame, right of the reload
        // label.
        float label_right = 0.0f;
        float deepest_right = 0.0f;
        for (const ImDrawVert& vertex : window->DrawList->VtxBuffer) {
            if (vertex.col == palette::kFaintText.packed()) label_right = std::max(label_right, vertex.pos.x);
            if (vertex.col == palette::kDeepest.packed()) deepest_right = std::max(deepest_right, vertex.pos.x);
        }
        EXPECT_GT(deepest_right, label_right) << width;
    }
    EXPECT_TRUE(wrapped);
}

TEST_F(CanvasToolbarWorld, SystemsListIsAsTallAsItsRowsUpTo460Points) {
    test::HeadlessGui gui{{1600.0f, 1000.0f}};
    CanvasState view;
    CanvasInputState input;
    bool inspect = false;
    bool anchors = app_->prefs.show_setpoint_anchors;
    std::optional<std::string> edit;
    test::ModelContext model(*app_);
    CanvasToolbarState state{view, input, inspect, anchors, edit, std::nullopt};
    auto list_window = [] {
        for (const ImGuiWindow* window : GImGui->Windows) {
            if (window->Active && std::string_view(window->Name).find("##systems") != std::string_view::npos) {
                return window;
            }
        }
        return static_cast<const ImGuiWindow*>(nullptr);
    };
    for (const int count : {6, 40}) {
        // Systems with a visibility choice take two lines each.
        lua("local systems = {} for i = 1, " + std::to_string(count) +
            " do systems[i] = { system = i, name = 'System ' .. i, frame = 'UIParent', shown = true, "
            "visibility = { setting = 1, label = 'Visibility', value = 0, "
            "options = { { value = 0, text = 'Always' }, { value = 1, text = 'Hidden' } } } } end "
            "function __SKV_EditModeSystems() return { layoutName = 'Modern', systems = systems } end");
        for (int i = 0; i < 4; ++i) {
            test::HeadlessGui::begin_frame();
            ImGui::SetNextWindowPos({0, 0});
            ImGui::SetNextWindowSize({1600, 200});
            ImGui::Begin("toolbar", nullptr, ImGuiWindowFlags_NoDecoration);
            if (!ImGui::IsPopupOpen("skv_canvas_systems_menu")) ImGui::OpenPopup("skv_canvas_systems_menu");
            draw_canvas_toolbar(*model, state);
            model.apply();
            ImGui::End();
            test::HeadlessGui::end_frame();
        }
        const ImGuiWindow* list = list_window();
        ASSERT_NE(list, nullptr) << count;
        if (count == 6) {
            EXPECT_EQ(list->ScrollMax.y, 0.0f);
            EXPECT_LT(list->Size.y, 460.0f);
        } else {
            EXPECT_GT(list->ScrollMax.y, 0.0f);
            EXPECT_EQ(list->Size.y, 460.0f);
        }
    }
}

TEST_F(CanvasToolbarWorld, SystemsRequestsAreLoggedOnlyWhenTheWorldTookThem) {
    lua("ACCEPT = true "
        "function __SKV_SetEditModeBarEnabled() return ACCEPT end "
        "function __SKV_SetEditModeSystemSetting() return ACCEPT end");
    lua::EditModeSystemFrame minimap;
    minimap.system = 9;
    minimap.name = "Minimap";
    minimap.visibility = lua::EditModeVisibilitySetting{3, "Visibility", 1, {{0, "Always"}, {1, "Hidden"}}};
    EditModeRequests requests;
    requests.bar_toggle = EditModeBarToggle{"Action Bar 2", 2, false};
    requests.setting = minimap;
    test::ModelContext model(*app_);
    perform_edit_mode_requests(*model, requests);
    EXPECT_TRUE(logged("Turned Action Bar 2 off, as Settings > Action Bars does.", DevLogCategory::Kind::Event));
    EXPECT_TRUE(logged("Set Minimap's Visibility to Hidden in the active Edit Mode layout and saved it.",
                       DevLogCategory::Kind::Event));
    // A value no option names is logged as "?".
    requests = {};
    requests.setting = minimap;
    requests.setting->visibility->value = 7;
    perform_edit_mode_requests(*model, requests);
    EXPECT_TRUE(logged("Set Minimap's Visibility to ? in the active Edit Mode layout and saved it.",
                       DevLogCategory::Kind::Event));

    // Refused (Edit Mode open, a preset layout, no such system): no line.
    lua("ACCEPT = false");
    app_->dev_log.entries.clear();
    requests.bar_toggle = EditModeBarToggle{"Action Bar 2", 2, true};
    perform_edit_mode_requests(*model, requests);
    EXPECT_TRUE(app_->dev_log.entries.empty());
}

}  // namespace
}  // namespace skv
