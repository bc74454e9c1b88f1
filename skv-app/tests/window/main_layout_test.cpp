// The main window's panels over headless toolkit frames: which exist, where
// they stand, their fills, the dock's height setting, and that an idle
// window's layout settles on one picture.

#include "frame_loop/main_layout.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include <fmt/format.h>

#include <algorithm>

#include "frame_loop/presented_frame.h"
#include "frame_loop/window_shell.h"
#include "headless_gui.h"
#include "shell/side_panel.h"
#include "theme/theme.h"
#include "window_panels_fixture.h"
#include "skv/app/model/app.h"
#include "skv/app/model/app_commands.h"
#include "test_support.h"
#include "skv/app/common/palette.h"

namespace skv {
namespace {

using test::HeadlessGui;

constexpr float kWidth = 1280.0f;
constexpr float kHeight = 1000.0f;

// One frame with the pointer at `pointer`, the left button held or not.
void layout_frame(App& app, ImVec2 pointer = {-FLT_MAX, -FLT_MAX}, bool pressed = false) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = pointer;
    io.MouseDown[0] = pressed;
    HeadlessGui::begin_frame();
    test::WindowPanels(app).layout();
    HeadlessGui::end_frame();
}

struct Box {
    float x0, y0, x1, y1;
    bool operator==(const Box&) const = default;
};

void PrintTo(const Box& box, std::ostream* out) {
    *out << "(" << box.x0 << ", " << box.y0 << ")-(" << box.x1 << ", " << box.y1 << ")";
}

Box box_of(const char* panel) {
    const ImGuiWindow* window = HeadlessGui::drawn_window(panel);
    if (window == nullptr) return {};
    return {window->Pos.x, window->Pos.y, window->Pos.x + window->Size.x, window->Pos.y + window->Size.y};
}

App& completed_setup(App& app) {
    app.prefs.setup_complete = true;
    return app;
}

TEST(MainLayout, StoredDockHeightIsClampedIntoItsLimitsAndWrittenBack) {
    // A window tall enough for the highest dock beside the game screen.
    constexpr float kTall = 1400.0f;
    struct Case { float stored; float shown; };
    for (const Case& c : {Case{50.0f, 120.0f}, Case{5000.0f, 800.0f}, Case{268.0f, 268.0f}}) {
        HeadlessGui gui({kWidth, kTall});
        App app;
        completed_setup(app).prefs.bottom_dock_height = c.stored;
        layout_frame(app);
        EXPECT_EQ(box_of(kBottomDockPanel), (Box{0, kTall - 24 - c.shown, kWidth, kTall - 24})) << c.stored;
        EXPECT_EQ(app.prefs.bottom_dock_height, c.shown) << c.stored;
    }
}

TEST(MainLayout, DraggedDockHeightIsStoredOnlyAfterTheRelease) {
    HeadlessGui gui({kWidth, kHeight});
    App app;
    completed_setup(app);
    const float dock_bottom = kHeight - 24;
    const ImVec2 edge{600.0f, dock_bottom - 268.0f};
    const ImVec2 dragged{600.0f, dock_bottom - 301.6f};
    layout_frame(app, edge);
    layout_frame(app, edge, true);
    layout_frame(app, dragged, true);
    // The toolkit puts windows on whole points.
    EXPECT_NEAR(box_of(kBottomDockPanel).y0, dragged.y, 1.0f);
    EXPECT_EQ(app.prefs.bottom_dock_height, 268.0f);
    layout_frame(app, dragged, false);
    EXPECT_EQ(app.prefs.bottom_dock_height, 302.0f);
    // The toolkit keeps the dragged height while the setting says 302.
    layout_frame(app);
    EXPECT_NEAR(box_of(kBottomDockPanel).y0, dragged.y, 1.0f);
}

TEST(MainLayout, WindowFloatingOverAnEdgeKeepsItFromBeingDragged) {
    HeadlessGui gui({kWidth, kHeight});
    App app;
    completed_setup(app);
    const ImVec2 edge{600.0f, kHeight - 24 - 268.0f};
    auto frame_with_window = [&](ImVec2 pointer, bool pressed) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = pointer;
        io.MouseDown[0] = pressed;
        HeadlessGui::begin_frame();
        test::WindowPanels(app).layout();
        ImGui::SetNextWindowPos({500.0f, edge.y - 50.0f});
        ImGui::SetNextWindowSize({200.0f, 100.0f});
        ImGui::Begin("Floating");
        ImGui::End();
        HeadlessGui::end_frame();
    };
    frame_with_window(edge, false);
    frame_with_window(edge, true);
    frame_with_window({600.0f, 300.0f}, true);
    frame_with_window({600.0f, 300.0f}, false);
    EXPECT_EQ(box_of(kBottomDockPanel).y0, edge.y);
    EXPECT_EQ(app.prefs.bottom_dock_height, 268.0f);
}

TEST(MainLayout, DragKeepsTheSidePanelWithinItsLimits) {
    HeadlessGui gui({kWidth, kHeight});
    App app;
    completed_setup(app);
    const ImVec2 edge{46.0f + 292.0f, 500.0f};
    layout_frame(app, edge);
    layout_frame(app, edge, true);
    layout_frame(app, {1200.0f, 500.0f}, true);
    EXPECT_EQ(box_of(kSidePanel).x1, 46.0f + 560.0f);
    layout_frame(app, {0.0f, 500.0f}, true);
    EXPECT_EQ(box_of(kSidePanel).x1, 46.0f + 220.0f);
}

TEST(MainLayout, FrameInspectorTabBecomesTheDevLogWhenTheDockShows) {
    HeadlessGui gui;
    App app;
    completed_setup(app).prefs.active_bottom_tab = BottomTab::FrameInspector;
    app.prefs.bottom_dock_open = false;
    layout_frame(app);
    EXPECT_EQ(app.prefs.active_bottom_tab, BottomTab::FrameInspector);
    app.prefs.bottom_dock_open = true;
    layout_frame(app);
    EXPECT_EQ(app.prefs.active_bottom_tab, BottomTab::DevLogConsole);
}

TEST(MainLayout, FixedBarsAndCentralAreaStandWhenTheOptionalPanelsAreClosed) {
    HeadlessGui gui({kWidth, kHeight});
    App app;
    completed_setup(app);
    app.prefs.side_panel_open = app.prefs.inspector_open = app.prefs.bottom_dock_open = false;
    layout_frame(app);
    EXPECT_EQ(box_of(kTopBarPanel), (Box{0, 0, kWidth, 42}));
    EXPECT_EQ(box_of(kStatusBarPanel), (Box{0, kHeight - 24, kWidth, kHeight}));
    EXPECT_EQ(box_of(kActivityBarPanel), (Box{0, 42, 46, kHeight - 24}));
    EXPECT_EQ(box_of(kCentralPanel), (Box{46, 42, kWidth, kHeight - 24}));
    for (const char* closed : {kBottomDockPanel, kSidePanel, kInspectorPanel, kSetupWizardPanel}) {
        EXPECT_EQ(HeadlessGui::drawn_window(closed), nullptr) << closed;
    }
}

TEST(MainLayout, OpenPanelsTakeTheirStripsInOrderWithTheirFills) {
    HeadlessGui gui({kWidth, kHeight});
    App app;
    completed_setup(app);
    layout_frame(app);
    const float dock_top = kHeight - 24 - 268;
    struct Case { const char* panel; Box box; Rgba fill; };
    const Case cases[] = {
        {kTopBarPanel, {0, 0, kWidth, 42}, palette::kPanel},
        {kStatusBarPanel, {0, kHeight - 24, kWidth, kHeight}, palette::kSurface},
        {kBottomDockPanel, {0, dock_top, kWidth, kHeight - 24}, palette::kPanel},
        {kActivityBarPanel, {0, 42, 46, dock_top}, palette::kSurface},
        {kSidePanel, {46, 42, 46 + 292, dock_top}, palette::kPanel},
        {kInspectorPanel, {kWidth - 288, 42, kWidth, dock_top}, palette::kPanel},
        {kCentralPanel, {46 + 292, 42, kWidth - 288, dock_top}, palette::kDeepest},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(box_of(c.panel), c.box) << c.panel;
        const ImGuiWindow* window = HeadlessGui::drawn_window(c.panel);
        ASSERT_NE(window, nullptr) << c.panel;
        EXPECT_EQ(HeadlessGui::fill_of(*window), c.fill.packed()) << c.panel;
    }
}

bool overlap(const Box& a, const Box& b) {
    return std::min(a.x1, b.x1) > std::max(a.x0, b.x0) && std::min(a.y1, b.y1) > std::max(a.y0, b.y0);
}

// At the screens of laptops and desktops, at zoom 1 and the highest zoom,
// the panels share the window without overlapping, the game screen keeps a
// usable area, and every activity-bar tab stays in reach; the dock keeps
// the height the user gave it for a larger window.
TEST(MainLayout, PanelsYieldToTheGameScreenAtEveryWindowSize) {
    constexpr float kUsableWidth = 380.0f;
    constexpr float kUsableHeight = 300.0f;
    constexpr std::size_t kTopTabs = 9;
    struct Case { float width; float height; float zoom; };
    const Case cases[] = {{1024, 640, 1.0f}, {1366, 768, 1.0f}, {1920, 1080, 1.0f},
                          {1024, 640, 1.75f}, {1366, 768, 1.75f}, {1920, 1080, 1.75f}};
    for (const Case& c : cases) {
        const float scale = fitted_view_scale(c.width, c.height, c.zoom);
        const ImVec2 view{c.width / scale, c.height / scale};
        const std::string name = fmt::format("{}x{} at zoom {}", c.width, c.height, c.zoom);
        EXPECT_GE(view.x, kSmallestViewWidth - 0.5f) << name;
        EXPECT_GE(view.y, kSmallestViewHeight - 0.5f) << name;
        HeadlessGui gui(view);
        App app;
        completed_setup(app);
        app.prefs.bottom_dock_height = 268.0f;
        layout_frame(app);
        layout_frame(app);
        const char* panels[] = {kTopBarPanel, kStatusBarPanel, kBottomDockPanel, kActivityBarPanel,
                                kSidePanel,   kInspectorPanel, kCentralPanel};
        for (std::size_t i = 0; i < std::size(panels); ++i) {
            const Box box = box_of(panels[i]);
            EXPECT_GT(box.x1 - box.x0, 0.0f) << name << " " << panels[i];
            EXPECT_GT(box.y1 - box.y0, 0.0f) << name << " " << panels[i];
            EXPECT_TRUE(box.x0 >= 0 && box.y0 >= 0 && box.x1 <= view.x + 0.5f && box.y1 <= view.y + 0.5f)
                << name << " " << panels[i];
            for (std::size_t j = i + 1; j < std::size(panels); ++j) {
                EXPECT_FALSE(overlap(box, box_of(panels[j]))) << name << " " << panels[i] << " " << panels[j];
            }
        }
        const Box central = box_of(kCentralPanel);
        EXPECT_GE(central.x1 - central.x0, kUsableWidth) << name;
        EXPECT_GE(central.y1 - central.y0, kUsableHeight) << name;

        const Box bar = box_of(kActivityBarPanel);
        const shell::ActivityBarFit fit = shell::fit_activity_bar(bar.y1 - bar.y0, kTopTabs, 1);
        EXPECT_TRUE(fit.shown == kTopTabs || fit.more) << name;
        const float top_end = 4 + static_cast<float>(fit.shown + (fit.more ? 1 : 0)) * 42;
        EXPECT_LE(top_end, bar.y1 - bar.y0 - 4 - 42) << name;
        EXPECT_EQ(app.prefs.bottom_dock_height, 268.0f) << name;
    }
}

TEST(MainLayout, UnfinishedSetupShowsOnlyTheWizardOverTheWholeWindow) {
    HeadlessGui gui({kWidth, kHeight});
    App app;
    app.prefs.setup_complete = false;
    layout_frame(app);
    EXPECT_EQ(box_of(kSetupWizardPanel), (Box{0, 0, kWidth, kHeight}));
    EXPECT_EQ(HeadlessGui::fill_of(*HeadlessGui::drawn_window(kSetupWizardPanel)), palette::kDeepest.packed());
    for (const char* panel : {kTopBarPanel, kStatusBarPanel, kBottomDockPanel, kActivityBarPanel, kSidePanel,
                              kInspectorPanel, kCentralPanel}) {
        EXPECT_EQ(HeadlessGui::drawn_window(panel), nullptr) << panel;
    }
}

// The window's fonts on a headless toolkit, for layouts that measure text
// as the window does.
class ThemedGui {
public:
    ThemedGui() {
        ImGuiIO& io = ImGui::GetIO();
        io.Fonts->Clear();
        setup_theme(ImGui::GetCurrentContext());
        unsigned char* pixels = nullptr;
        int atlas_width = 0, atlas_height = 0;
        io.Fonts->GetTexDataAsAlpha8(&pixels, &atlas_width, &atlas_height);
    }

private:
    HeadlessGui gui_;
};

// Whether the layout of `panels` at this display settles on one picture:
// a new size takes a few frames, a flip never does.
bool settles(test::WindowPanels& panels) {
    PresentedFrame presented;
    for (int frame = 0; frame < 12; ++frame) {
        panels.frame();
        if (!presented.must_present(*ImGui::GetDrawData(), 0)) return true;
    }
    return false;
}

// An idle window draws one picture: once a size has settled, the next
// frame draws exactly what the last one did, so the window stops drawing.
// A layout that alternates between two states (a group placed from its
// width of the frame before, which its place changes) never settles and
// keeps the software renderer drawing frame after frame. The sizes are the
// window's pixels at the settings' zoom, with the theme's fonts.
TEST(MainLayout, AnIdleWindowSettlesOnOnePictureAtEverySize) {
    struct Size { int width, height; };
    std::vector<Size> sizes = {{1780, 1040}, {1800, 1040}, {1840, 1040}, {1900, 1040}, {1800, 980},
                               {2560, 1369}, {1680, 980},  {1880, 1040}, {1910, 1040}, {1920, 1009}};
    for (int width = 1024; width <= 2560; width += 37) sizes.push_back({width, 900});
    ThemedGui gui;
    test::TempDir dir;
    // With a Lua world, so that the game screen and its toolbar show.
    std::unique_ptr<App> app = new_app_state(dir / "data", std::nullopt, std::nullopt);
    completed_setup(*app);
    test::WindowPanels panels(*app);
    const float zoom = app->prefs.ui_zoom_factor;
    for (const Size& size : sizes) {
        ImGui::GetIO().DisplaySize = {static_cast<float>(size.width) / zoom, static_cast<float>(size.height) / zoom};
        EXPECT_TRUE(settles(panels)) << size.width << " x " << size.height;
    }
}

// The same at the sizes and zooms of a small screen, with the side panel,
// the inspector or both beside a narrow game screen: the toolbar's right
// part, placed from its zoom group's width as last drawn, once moved by a
// fraction of a point with every width it measured there.
TEST(MainLayout, ANarrowWindowSettlesWithItsSidePanelsOpenAtEveryZoom) {
    struct Size { int width, height; };
    std::vector<Size> sizes = {{1024, 640}, {1366, 768}, {1024, 900}, {1200, 640}, {1024, 760}, {1600, 640}};
    for (int width = 1024; width <= 1400; width += 23) sizes.push_back({width, 700});
    const float zooms[] = {0.9f, 1.0f, 1.1f, 1.16f, 1.2f, 1.35f, 1.4f, 1.5f, 1.75f};
    struct Panels { bool side, inspector; };
    const Panels opened[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    ThemedGui gui;
    for (const Panels& open : opened) {
        test::TempDir dir;
        // With a Lua world, so that the game screen and its toolbar show.
        std::unique_ptr<App> app = new_app_state(dir / "data", std::nullopt, std::nullopt);
        completed_setup(*app);
        app->prefs.side_panel_open = open.side;
        app->prefs.inspector_open = open.inspector;
        test::WindowPanels panels(*app);
        for (const Size& size : sizes) {
            for (const float zoom : zooms) {
                // The window eases a zoom too large for it, as the shell does.
                const auto width = static_cast<float>(size.width), height = static_cast<float>(size.height);
                const float drawn = fitted_view_scale(width, height, zoom);
                ImGui::GetIO().DisplaySize = {width / drawn, height / drawn};
                EXPECT_TRUE(settles(panels)) << size.width << " x " << size.height << " at " << zoom << " with the side panel "
                                             << open.side << " and the inspector " << open.inspector;
            }
        }
    }
}

}  // namespace
}  // namespace skv
