// One window frame of the App over headless toolkit frames and a fake
// window: settings, watcher, load slices, the simulated clock, hotkeys and
// the timing of the next frame.

#include "frame_loop/frame_loop.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <limits>
#include <thread>

#include "canvas/game_screen.h"
#include "canvas_fixture.h"
#include "headless_gui.h"
#include "frame_loop/frame_windows.h"
#include "frame_loop/main_layout.h"
#include "frame_loop/window_panel_list.h"
#include "frame_loop/window_shell.h"
#include "dock/dock_panels.h"
#include "dock/dock_rules.h"
#include "skv/app/devlog/error_rows.h"
#include "canvas/game_screen_panel.h"
#include "platform/window_keys.h"
#include "platform/file_watcher.h"
#include "skv/app/game_cache/mount_job.h"
#include "skv/app/loading/loading.h"
#include "skv/app/model/app_commands.h"
#include "skv/app/model/reload_actions.h"
#include "shell/workspace_dialog.h"
#include "skv/lua/vm/lua_calls.h"
#include "skv/lua/world/console_queries.h"
#include "skv/lua/world/world.h"
#include "test_support.h"

namespace skv {
namespace {

namespace fs = std::filesystem;
using test::HeadlessGui;
using test::TempDir;
using test::write_file;

class FakeShell : public WindowShell {
public:
    double time = 0.0;
    double interval = 0.016;
    int repaints = 0;
    std::optional<double> repaint_after;
    std::optional<float> zoom;

    double input_time() const override { return time; }
    double predicted_frame_interval() const override { return interval; }
    void request_repaint() override { ++repaints; }
    void request_repaint_after(double seconds) override {
        repaint_after = repaint_after ? std::min(*repaint_after, seconds) : seconds;
    }
    void set_zoom_factor(float factor) override { zoom = factor; }
    float drawn = 0;
    float drawn_zoom() const override { return drawn; }
    float largest = 0;
    float largest_zoom() const override { return largest; }
    void request_close() override {}
    bool focused = true;
    bool minimized = false;
    bool window_focused() const override { return focused; }
    bool window_minimized() const override { return minimized; }
};

struct Keys {
    bool ctrl = false;
    bool shift = false;
    std::initializer_list<int> pressed;
};

class FrameLoop : public ::testing::Test {
protected:
    void SetUp() override {
        write_file(dir_ / "ws" / "Demo" / "Demo.toc", "## Interface: 110200\nCore.lua\n");
        write_file(dir_ / "ws" / "Demo" / "Core.lua", "DemoLoaded = true\n");
        app_ = new_app_state(dir_ / "data", std::nullopt, (dir_ / "ws" / "Demo").string());
        app_->run_mode.windowed = true;
        app_->run_mode.loads_stepped_by_caller = true;
        app_->prefs.setup_complete = true;
        // The tests feed the watcher's channel themselves.
        auto channel = std::make_shared<ChangedPathsChannel>();
        sender_.emplace(channel);
        app_->workspace_watcher.emplace(nullptr, ChangedPathsReceiver(channel));
        panels_ = make_window_panels(*app_);
    }

    // One frame with those keys down; they are up again afterwards.
    void frame(const Keys& keys = {}) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyCtrl = keys.ctrl;
        io.KeyShift = keys.shift;
        for (int key : keys.pressed) io.KeysDown[key] = true;
        shell_.repaints = 0;
        shell_.repaint_after.reset();
        HeadlessGui::begin_frame();
        update(*app_, panels_, shell_);
        HeadlessGui::end_frame();
        // Released between frames, so that the next frame may press again.
        for (int key : keys.pressed) {
            io.KeysDown[key] = false;
            io.KeysDownDuration[key] = -1.0f;
        }
        io.KeyCtrl = io.KeyShift = false;
    }

    // The game screen panel's view and the rest of its state.
    CanvasState& game_view() { return panels_.find<GameScreenPanel>()->view(); }
    GameScreenState& screen_state() { return *panels_.find<GameScreenPanel>()->screen(); }

    // Frames a second apart until the running load is done.
    void finish_load() {
        for (int i = 0; i < 200 && app_->load->job; ++i) {
            shell_.time += 1.0;
            frame();
        }
        ASSERT_FALSE(app_->load->job);
    }

    std::vector<std::string> hot_reload_lines() const {
        std::vector<std::string> lines;
        for (const auto& entry : app_->dev_log.entries) {
            if (entry.category.kind() == DevLogCategory::Kind::HotReload) lines.push_back(entry.text);
        }
        return lines;
    }

    // Ticks 50 ms apart, each drawn as the frame loop draws it when the
    // tick says the screen saw news; how many were drawn (-1 when a tick
    // didn't run).
    int frames_drawn_over_ticks(int ticks) {
        int drawn = 0;
        for (int tick = 0; tick < ticks; ++tick) {
            shell_.time += 0.05;
            const TickOutcome outcome = tick_without_drawing(*app_, shell_);
            if (outcome == TickOutcome::NotTicked) return -1;
            if (outcome == TickOutcome::Seen) {
                ++drawn;
                HeadlessGui::begin_frame();
                update_after_tick(*app_, panels_, shell_);
                HeadlessGui::end_frame();
            }
        }
        return drawn;
    }

    void run_lua(const std::string& code) {
        auto ran = lua::run_lua_text(app_->world->vm(), code, "=test");
        ASSERT_TRUE(ran) << ran.error().text();
    }

    fs::path prefs_file() const { return dir_ / "data" / "user_prefs.json"; }

    TempDir dir_;
    HeadlessGui gui_;
    FakeShell shell_;
    std::unique_ptr<App> app_;
    PanelRegistry panels_;
    std::optional<ChangedPathsSender> sender_;
};

TEST_F(FrameLoop, ReloadHotkeysStartOneLoadOfTheirKind) {
    struct Case { Keys keys; std::optional<LoadKind> kind; std::string reason; };
    const Case cases[] = {
        {{true, true, {window_keys::kR}}, LoadKind::FullReload, "/reload"},
        {{true, false, {window_keys::kR}}, LoadKind::HotReload, "Hotkey (Ctrl+R)"},
        {{false, true, {window_keys::kR}}, std::nullopt, ""},
        {{false, false, {window_keys::kR}}, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        app_->load->job.reset();
        frame(c.keys);
        ASSERT_EQ(app_->load->job.has_value(), c.kind.has_value()) << c.reason;
        if (!c.kind) continue;
        EXPECT_EQ(app_->load->job->kind, *c.kind);
        EXPECT_EQ(app_->load->job->reason, c.reason);
    }
}

TEST_F(FrameLoop, UnfinishedSetupStillReadsReloadAndPickerKeysButNotCtrlO) {
    app_->prefs.setup_complete = false;
    frame({true, false, {window_keys::kR, window_keys::kF12, window_keys::kO}});
    ASSERT_TRUE(app_->load->job);
    EXPECT_EQ(app_->load->job->reason, "Hotkey (Ctrl+R)");
    EXPECT_TRUE(panels_.window().frame_picker);
    const WorkspaceDialog& dialog = panels_.find<WorkspaceDialogPanel>()->dialog();
    EXPECT_EQ(dialog.mode, WorkspaceDialogMode::Closed);
    EXPECT_NE(HeadlessGui::drawn_window(kSetupWizardPanel), nullptr);
    EXPECT_EQ(HeadlessGui::drawn_window(kTopBarPanel), nullptr);

    app_->prefs.setup_complete = true;
    frame({false, false, {window_keys::kF12}});
    EXPECT_FALSE(panels_.window().frame_picker);
    frame({true, false, {window_keys::kO}});
    EXPECT_EQ(dialog.mode, WorkspaceDialogMode::OpenFolder);
    // Taken by the frame: nothing drawn after it sees the press.
    EXPECT_FALSE(ImGui::IsKeyPressed(window_keys::kO));
}

TEST_F(FrameLoop, CtrlOShowsTheWorkspaceDialogWithItsDefaultsInTheSameFrame) {
    frame({true, false, {window_keys::kO}});
    EXPECT_NE(HeadlessGui::drawn_window("skv_workspace_dialog"), nullptr);
    const WorkspaceDialog& dialog = panels_.find<WorkspaceDialogPanel>()->dialog();
    EXPECT_EQ(dialog.new_addon_interface, "110200");
    EXPECT_EQ(dialog.new_addon_location, (dir_ / "ws").string());
}

TEST_F(FrameLoop, HotkeysStillWorkWhileTheGameScreenHoldsTheKeys) {
    finish_load();
    frame();
    ASSERT_TRUE(game_view().visible_rect_valid);
    const Rect screen = game_view().visible_rect;
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = {(screen.min.x + screen.max.x) / 2.0f, (screen.min.y + screen.max.y) / 2.0f};
    frame();
    for (bool down : {true, false}) {
        io.MouseDown[0] = down;
        frame();
    }
    ASSERT_TRUE(screen_state().input.keys_focused);

    // The toolkit says the keys are captured; the hotkeys do not ask it.
    app_->prefs.ui_zoom_factor = 1.0f;
    frame({true, false, {window_keys::kEqual}});
    EXPECT_TRUE(io.WantCaptureKeyboard);
    EXPECT_FLOAT_EQ(app_->prefs.ui_zoom_factor, 1.1f);
    frame({false, false, {window_keys::kF12}});
    EXPECT_TRUE(panels_.window().frame_picker);
    frame({true, false, {window_keys::kR}});
    ASSERT_TRUE(app_->load->job);
    EXPECT_EQ(app_->load->job->reason, "Hotkey (Ctrl+R)");
}

TEST_F(FrameLoop, WithInspectOnAClickOnTheScreenSelectsTheFrameUnderIt) {
    finish_load();
    run_lua("local f = CreateFrame('Frame', 'PickedPanel', UIParent) f:SetSize(400, 300) f:SetPoint('CENTER')");
    frame();
    ASSERT_TRUE(game_view().visible_rect_valid);
    const Rect screen = game_view().visible_rect;
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = {(screen.min.x + screen.max.x) / 2.0f, (screen.min.y + screen.max.y) / 2.0f};
    frame({false, false, {window_keys::kF12}});
    ASSERT_TRUE(panels_.window().frame_picker);
    for (bool down : {true, false}) {
        io.MouseDown[0] = down;
        frame();
    }
    EXPECT_EQ(panels_.window().selected_frame, "PickedPanel");
    EXPECT_TRUE(app_->prefs.inspector_open);
}

// The world's own root fills the screen and draws nothing: it stands behind
// every stratum, so a click picks the frame of any stratum under the
// pointer, and its texture where it has one.
TEST_F(FrameLoop, WithInspectOnAClickPicksAFrameOfEveryStratum) {
    finish_load();
    struct Case {
        const char* strata;
        bool textured;
    };
    const Case cases[] = {{"BACKGROUND", false}, {"LOW", false}, {"LOW", true}, {"MEDIUM", false}, {"HIGH", true}};
    ImGuiIO& io = ImGui::GetIO();
    std::string shown;
    for (const Case& c : cases) {
        const std::string name = std::string("Picked") + (c.textured ? "Textured" : "") + c.strata;
        const std::string picked = c.textured ? name + "Colour" : name;
        SCOPED_TRACE(picked);
        run_lua((shown.empty() ? std::string() : shown + ":Hide() ") + "local f = CreateFrame('Frame', '" + name +
                "', UIParent) f:SetSize(300, 200) f:SetPoint('CENTER') f:EnableMouse(true) f:SetFrameStrata('" +
                c.strata + "') " +
                (c.textured ? "local t = f:CreateTexture('" + picked + "') t:SetAllPoints() t:SetColorTexture(1, 0, 0, 1)"
                            : std::string()));
        shown = name;
        frame();
        ASSERT_TRUE(game_view().visible_rect_valid);
        const Rect screen = game_view().visible_rect;
        io.MousePos = {(screen.min.x + screen.max.x) / 2.0f, (screen.min.y + screen.max.y) / 2.0f};
        if (!panels_.window().frame_picker) frame({false, false, {window_keys::kF12}});
        ASSERT_TRUE(panels_.window().frame_picker);
        for (bool down : {true, false}) {
            io.MouseDown[0] = down;
            frame();
        }
        EXPECT_EQ(panels_.window().selected_frame, picked);
    }
}

TEST_F(FrameLoop, AStillPointerHoversWhatTheScriptsMoveUnderIt) {
    finish_load();
    run_lua("local under = CreateFrame('Frame', 'HoverUnder', UIParent) under:SetSize(600, 400) "
            "under:SetPoint('CENTER') under:EnableMouse(true) "
            "local over = CreateFrame('Frame', 'HoverOver', UIParent) over:SetSize(200, 100) "
            "over:SetPoint('CENTER') over:SetFrameLevel(under:GetFrameLevel() + 5) over:EnableMouse(true)");
    frame();
    ASSERT_TRUE(game_view().visible_rect_valid);
    const Rect screen = game_view().visible_rect;
    ImGui::GetIO().MousePos = {(screen.min.x + screen.max.x) / 2.0f, (screen.min.y + screen.max.y) / 2.0f};
    // Input meets the frames of the repaint before.
    const auto hovered = [&] {
        frame();
        frame();
        return screen_state().input.hover_top.value_or("");
    };
    ASSERT_EQ(hovered(), "HoverOver");
    struct Step {
        const char* lua;
        const char* hovered;
    };
    const Step steps[] = {
        {"HoverOver:ClearAllPoints() HoverOver:SetPoint('TOPLEFT')", "HoverUnder"},
        {"HoverOver:ClearAllPoints() HoverOver:SetPoint('CENTER')", "HoverOver"},
        {"HoverOver:SetFrameLevel(HoverUnder:GetFrameLevel() - 1)", "HoverUnder"},
        {"HoverUnder:EnableMouse(false)", "HoverOver"},
        {"HoverOver:Hide()", ""},
    };
    for (const Step& step : steps) {
        run_lua(step.lua);
        EXPECT_EQ(hovered(), step.hovered) << step.lua;
    }
}

// The smallest rectangle around the vertices drawn in that colour below
// `top` (the toolbar above the canvas shares the tag's colour).
// What the frame drew in the colour below `top`, outside the bottom dock
// (whose selected filter button is drawn in the inspect tag's colour).
std::optional<Rect> drawn_in(ImU32 colour, float top) {
    std::optional<Rect> bounds;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int list = 0; list < data->CmdListsCount; ++list) {
        const char* owner = data->CmdLists[list]->_OwnerName;
        if (owner != nullptr && std::string_view(owner).starts_with(kBottomDockPanel)) continue;
        for (const ImDrawVert& vertex : data->CmdLists[list]->VtxBuffer) {
            if (vertex.col != colour || vertex.pos.y < top) continue;
            if (!bounds) bounds = Rect{{vertex.pos.x, vertex.pos.y}, {vertex.pos.x, vertex.pos.y}};
            bounds->min = {std::min(bounds->min.x, vertex.pos.x), std::min(bounds->min.y, vertex.pos.y)};
            bounds->max = {std::max(bounds->max.x, vertex.pos.x), std::max(bounds->max.y, vertex.pos.y)};
        }
    }
    return bounds;
}

TEST_F(FrameLoop, InspectTagFollowsThePointerOnlyOverTheScreen) {
    finish_load();
    run_lua("local f = CreateFrame('Frame', 'PickedPanel', UIParent) f:SetSize(400, 300) f:SetPoint('CENTER')");
    frame();
    ASSERT_TRUE(game_view().visible_rect_valid);
    const Rect screen = game_view().visible_rect;
    ImGuiIO& io = ImGui::GetIO();
    const ImVec2 centre = {(screen.min.x + screen.max.x) / 2.0f, (screen.min.y + screen.max.y) / 2.0f};
    io.MousePos = centre;
    frame({false, false, {window_keys::kF12}});
    frame();
    const ImU32 tag_text = IM_COL32(0xF0, 0x8A, 0x55, 0xFF);
    // The canvas leaves more than this above the fitted screen.
    const float below_toolbar = screen.min.y - 30.0f;
    std::optional<Rect> tag = drawn_in(tag_text, below_toolbar);
    ASSERT_TRUE(tag);
    EXPECT_NEAR(tag->min.x, centre.x + 14.0f, 2.0f);

    // Below the screen, on the canvas, the panel stays outlined and its tag
    // stays with it.
    io.MousePos = {centre.x, screen.max.y + 12.0f};
    frame();
    ASSERT_EQ(screen_state().input.inspect_hover, "PickedPanel");
    tag = drawn_in(tag_text, below_toolbar);
    ASSERT_TRUE(tag);
    EXPECT_LT(tag->max.y, screen.max.y);
    EXPECT_LT(tag->min.x, centre.x);
}

TEST_F(FrameLoop, SampleCrashLeavesACapturedStackAndSaysSo) {
    finish_load();
    app_->prefs.active_bottom_tab = BottomTab::StacktraceLocals;
    frame();
    auto* errors = dynamic_cast<dock::DockTabPanel*>(panels_.dock_tab(BottomTab::StacktraceLocals));
    ASSERT_NE(errors, nullptr);
    PanelIntents intents;
    PanelContext context{*app_, panels_.window(), app_->world.get(), intents, {}};
    errors->tool_clicked(dock::DockTool::SampleCrash, context);
    apply_panel_intents(*app_, panels_.window(), intents.take());
    frame();

    EXPECT_EQ(app_->dev_log.entries.back().text,
              "Captured live Lua 5.1 stack snapshot (locals & upvalues) from SKV_SampleCrash.lua.");
    EXPECT_EQ(app_->dev_log.entries.back().category.kind(), DevLogCategory::Kind::LuaError);
    const lua::CapturedCrash& crash = app_->world->last_crash();
    ASSERT_TRUE(crash.error_message.has_value());
    ASSERT_FALSE(crash.frames.empty());
    EXPECT_EQ(crash.frames.front().function_name.find("ProcessRollWinner") != std::string::npos, true)
        << crash.frames.front().function_name;
    const auto& locals = crash.frames.front().locals;
    EXPECT_TRUE(std::any_of(locals.begin(), locals.end(),
                            [](const lua::CapturedVariable& v) { return v.name == "itemLink" && v.is_nil; }));
    const auto& upvalues = crash.frames.front().upvalues;
    EXPECT_TRUE(std::any_of(upvalues.begin(), upvalues.end(),
                            [](const lua::CapturedVariable& v) { return v.name == "SampleDB"; }));
}

TEST_F(FrameLoop, SplitShowsTheGameScreenUntilTheCodeViewExists) {
    finish_load();
    for (auto [view, drawn] : {std::pair{CenterView::GameUi, true}, {CenterView::Split, true},
                               {CenterView::Code, false}}) {
        app_->prefs.center_view = view;
        game_view().visible_rect_valid = false;
        frame();
        EXPECT_EQ(game_view().visible_rect_valid, drawn) << static_cast<int>(view);
    }
}

TEST_F(FrameLoop, GameScreenNotesWhetherAnyFrameFadesAtItsEdges) {
    finish_load();
    frame();
    EXPECT_FALSE(game_view().edge_fades_present);
    run_lua("local f = CreateFrame('Frame', 'FadedPanel', UIParent) f:SetSize(200, 100) f:SetPoint('CENTER') "
            "f._alphaGradient = {20, 0, 0, 0}");
    frame();
    EXPECT_TRUE(game_view().edge_fades_present);
    // The same answer when the screen is painted, as the window does.
    testing::UploadLog uploads;
    app_->textures = std::make_unique<TextureLibrary>(std::make_unique<testing::FakeUploader>(uploads));
    screen_state().premultiplied_blend = [](const ImDrawList*, const ImDrawCmd*) {};
    game_view().edge_fades_present = false;
    frame();
    EXPECT_TRUE(game_view().edge_fades_present);
    run_lua("FadedPanel:Hide()");
    frame();
    EXPECT_FALSE(game_view().edge_fades_present);
}

void switch_to_premultiplied_blend(const ImDrawList*, const ImDrawCmd*) {}

// One vertex of a triangle the game screen painted, with its command's
// texture and clip.
struct PaintedVertex {
    float x, y, u, v;
    ImU32 color;
    ImTextureID texture;
    float clip[4];
    bool operator==(const PaintedVertex& o) const {
        return x == o.x && y == o.y && u == o.u && v == o.v && color == o.color && texture == o.texture &&
               std::equal(std::begin(clip), std::end(clip), std::begin(o.clip));
    }
};

// The triangles of the last toolkit frame between the switch to the game
// screen's blend and the toolkit's render-state reset, vertex by vertex.
std::vector<PaintedVertex> painted_frames() {
    std::vector<PaintedVertex> painted;
    const ImDrawData* data = ImGui::GetDrawData();
    if (data == nullptr) return painted;
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList& list = *data->CmdLists[l];
        bool painting = false;
        for (const ImDrawCmd& command : list.CmdBuffer) {
            if (command.UserCallback == switch_to_premultiplied_blend) painting = true;
            if (command.UserCallback == ImDrawCallback_ResetRenderState) painting = false;
            if (!painting || command.UserCallback != nullptr) continue;
            for (unsigned i = 0; i < command.ElemCount; ++i) {
                const ImDrawVert& vertex =
                    list.VtxBuffer[static_cast<int>(command.VtxOffset + list.IdxBuffer[command.IdxOffset + i])];
                painted.push_back({vertex.pos.x, vertex.pos.y, vertex.uv.x, vertex.uv.y, vertex.col, command.TextureId,
                                   {command.ClipRect.x, command.ClipRect.y, command.ClipRect.z, command.ClipRect.w}});
            }
        }
    }
    return painted;
}

// An idle window whose world ticks Blizzard's handlers still draws a frame
// every second. With nothing new in the world that frame shows the frames
// as the last paint drew them, without walking, laying out or painting
// thousands of them again; a frame that moves is laid out and drawn at its
// new place at once, and a write the world's counts miss still shows after
// a few drawn frames.
TEST_F(FrameLoop, ARepaintWithNothingNewShowsTheLastPictureAndAChangeIsDrawnAtOnce) {
    finish_load();
    testing::UploadLog uploads;
    app_->textures = std::make_unique<TextureLibrary>(std::make_unique<testing::FakeUploader>(uploads));
    screen_state().premultiplied_blend = switch_to_premultiplied_blend;
    run_lua("for i = 1, 300 do\n"
            "  local f = CreateFrame('Frame', 'Box' .. i, UIParent) f:SetSize(12, 12) f:SetPoint('TOPLEFT', i * 3, -i * 2)\n"
            "  local t = f:CreateTexture(nil, 'ARTWORK') t:SetAllPoints() t:SetColorTexture(0.2, 0.6, i / 300, 1)\n"
            "end\n"
            "local sync = __SKV_VisibleSyncSet Syncs = 0\n"
            "__SKV_VisibleSyncSet = function(...) Syncs = Syncs + 1 return sync(...) end");
    const auto syncs = [&] { return lua::preview_global(*app_->world, "Syncs"); };
    frame();
    const std::vector<PaintedVertex> full = painted_frames();
    ASSERT_GE(full.size(), 300u * 6u);
    const std::optional<std::string> synced = syncs();
    for (int i = 0; i < kKeptLayoutsBetweenSyncs - 1; ++i) {
        shell_.time += 1.0;
        frame();
        EXPECT_TRUE(painted_frames() == full) << "repaint " << i;
    }
    EXPECT_EQ(syncs(), synced);

    run_lua("Box7:ClearAllPoints() Box7:SetPoint('TOPLEFT', 500, -400)");
    frame();
    EXPECT_NE(syncs(), synced);
    ASSERT_TRUE(game_view().last_layout.rects.contains("Box7"));
    EXPECT_FLOAT_EQ(game_view().last_layout.rects.at("Box7").left, 500.0f);
    const std::vector<PaintedVertex> moved = painted_frames();
    EXPECT_EQ(moved.size(), full.size());
    EXPECT_FALSE(moved == full);

    // A field written past the frame's methods marks nothing; the walk that
    // checks the unmarked frames still finds it.
    run_lua("rawset(Box9, '_width', 40)");
    bool shown = false;
    for (int i = 0; i < 16 * kKeptLayoutsBetweenSyncs && !shown; ++i) {
        shell_.time += 1.0;
        frame();
        const auto rect = game_view().last_layout.rects.find("Box9");
        shown = rect != game_view().last_layout.rects.end() && rect->second.width == 40.0f;
    }
    EXPECT_TRUE(shown);
}

// What the windows whose names hold `part` drew in the last toolkit frame:
// every vertex's position, uv and colour, one after the other.
std::vector<float> drawn_by_windows_named(std::string_view part) {
    std::vector<float> drawn;
    for (const ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
        if (!window->Active || std::string_view(window->Name).find(part) == std::string_view::npos) continue;
        for (const ImDrawVert& vertex : window->DrawList->VtxBuffer) {
            drawn.insert(drawn.end(), {vertex.pos.x, vertex.pos.y, vertex.uv.x, vertex.uv.y,
                                       static_cast<float>(vertex.col)});
        }
    }
    return drawn;
}

// A handler that runs and fails at every tick moves the Profiler's figures
// and the Errors row's count at every tick; each tab shows them as they
// were taken until the steady readings' second has passed, so that a frame
// drawn for other news doesn't draw the whole table again.
TEST_F(FrameLoop, TheProfilerAndErrorsFollowATickingHandlerAtTheSteadyRate) {
    finish_load();
    run_lua("CreateFrame('Frame'):SetScript('OnUpdate', function() error('fails at every tick') end)");
    struct Case {
        BottomTab tab;
        const char* area;  // a part of the name of the window the figures are drawn in
    };
    const Case cases[] = {{BottomTab::CpuEventProfiler, "##skv_profiler_area"},
                          {BottomTab::StacktraceLocals, "##skv_errors_list"}};
    for (const Case& c : cases) {
        app_->prefs.active_bottom_tab = c.tab;
        for (int i = 0; i < 3; ++i) {
            shell_.time += 0.05;
            frame();
        }
        // Half a second of ticking frames drawn a toolkit frame apart.
        const std::vector<float> shown = drawn_by_windows_named(c.area);
        ASSERT_FALSE(shown.empty()) << c.area;
        for (int i = 0; i < 30; ++i) {
            shell_.time += 0.05;
            frame();
            ASSERT_TRUE(drawn_by_windows_named(c.area) == shown) << c.area << " at frame " << i;
        }
        bool followed = false;
        for (int i = 0; i < 90 && !followed; ++i) {
            shell_.time += 0.05;
            frame();
            followed = drawn_by_windows_named(c.area) != shown;
        }
        EXPECT_TRUE(followed) << c.area;
    }
}

TEST_F(FrameLoop, FloatingWindowsWaitForTheFinishedSetup) {
    panels_.window().addon_settings_open = true;
    app_->prefs.setup_complete = false;
    frame();
    EXPECT_EQ(HeadlessGui::drawn_window(kAddonSettingsTitle), nullptr);
    app_->prefs.setup_complete = true;
    frame();
    EXPECT_NE(HeadlessGui::drawn_window(kAddonSettingsTitle), nullptr);
    EXPECT_TRUE(panels_.window().addon_settings_open);
}

TEST_F(FrameLoop, LootRollWindowStandsUntilAChoiceIsRolledInTheWorld) {
    app_->loot_rolls.active_loot_roll = PendingLootRoll{7, "Thunderfury", {{1, "\U0001F3B2 Need"}, {2, "Greed"}}};
    frame();
    EXPECT_NE(HeadlessGui::drawn_window(loot_roll_window_title(7).c_str()), nullptr);
    run_lua("ROLLED = nil function RollOnLoot(id, kind) ROLLED = id .. ':' .. kind end");
    apply_loot_roll_choice(*app_, {1, "\U0001F3B2 Need"});
    EXPECT_FALSE(app_->loot_rolls.active_loot_roll);
    EXPECT_EQ(lua::preview_global(*app_->world, "ROLLED"), "ROLLED = \"7:1\"");
    ASSERT_FALSE(app_->loot_rolls.loot_roll_log.empty());
    EXPECT_EQ(app_->loot_rolls.loot_roll_log.front(), (LootRollLogEntry{"[Thunderfury]", "Rolled Need"}));
    EXPECT_EQ(app_->dev_log.entries.back().text, "RollOnLoot(7, 1) for [Thunderfury] (Need).");
}

// An addon whose main chunk raises leaves a captured crash beside its load
// error. Mended and hot-reloaded, both rows are of the earlier load: marked
// alike and counted by neither the badge nor the status bar; broken again,
// the new crash is this load's.
TEST_F(FrameLoop, ACrashMendedByAReloadIsMarkedLikeItsErrorRow) {
    const fs::path core = dir_ / "ws" / "Demo" / "Core.lua";
    const auto reload_with = [&](const std::string& text) {
        write_file(core, text);
        request_reload(*app_, "Hotkey (Ctrl+R)");
        finish_load();
    };
    Panel* errors = panels_.dock_tab(BottomTab::StacktraceLocals);
    ASSERT_NE(errors, nullptr);
    const auto crash_is_earlier = [&] {
        return is_crash_from_earlier_run(app_->world->crashes_captured(), app_->dev_log.errors);
    };
    const auto load_error = [&]() -> const ErrorRow* {
        for (const ErrorRow& row : app_->dev_log.errors.rows) {
            if (row.first_line.starts_with("Runtime error loading")) return &row;
        }
        return nullptr;
    };

    reload_with("local broken = nil\nDemoLoaded = broken.field\n");
    ASSERT_TRUE(app_->world->last_crash().error_message);
    ASSERT_NE(load_error(), nullptr);
    EXPECT_FALSE(is_from_earlier_run(*load_error(), app_->dev_log.errors));
    EXPECT_FALSE(crash_is_earlier());
    EXPECT_EQ(errors->badge(*app_), "1");

    reload_with("DemoLoaded = true\n");
    // The world keeps the crash, now of the load before.
    ASSERT_TRUE(app_->world->last_crash().error_message);
    ASSERT_NE(load_error(), nullptr);
    EXPECT_TRUE(is_from_earlier_run(*load_error(), app_->dev_log.errors));
    EXPECT_TRUE(crash_is_earlier());
    EXPECT_EQ(dock::crash_row_subtitle(crash_is_earlier()),
              "Captured crash \xC2\xB7 stack and locals \xC2\xB7 from an earlier load");
    EXPECT_EQ(errors->badge(*app_), std::nullopt);

    reload_with("local broken = nil\nDemoLoaded = broken.field\n");
    EXPECT_FALSE(crash_is_earlier());
    EXPECT_EQ(dock::crash_row_subtitle(crash_is_earlier()), "Captured crash \xC2\xB7 stack and locals");
    EXPECT_EQ(errors->badge(*app_), "1");
}

TEST_F(FrameLoop, ZoomKeysStepWithinTheRangeAndReachTheFileOnTheNextFrame) {
    // `drawn` is the zoom the window draws at: less than the stored one in
    // a window too small for it, where a step in changes nothing and a
    // step out goes from what shows (to the nearest twentieth).
    struct Case {
        float from;
        float drawn;
        int key;
        float to;
    };
    const Case cases[] = {
        {1.7f, 0, window_keys::kEqual, 1.75f},    {1.7f, 1.7f, window_keys::kKeypadAdd, 1.75f},
        {0.95f, 0, window_keys::kMinus, 0.9f},    {1.2f, 0, window_keys::kKeypadSubtract, 1.1f},
        {1.5f, 1.16f, window_keys::kEqual, 1.5f}, {1.5f, 1.16f, window_keys::kMinus, 1.05f},
    };
    for (const Case& c : cases) {
        app_->prefs.ui_zoom_factor = c.from;
        shell_.drawn = c.drawn;
        frame({true, false, {c.key}});
        EXPECT_FLOAT_EQ(app_->prefs.ui_zoom_factor, c.to) << c.key;
        EXPECT_EQ(shell_.zoom, c.from);
    }
    shell_.drawn = 0;
    // Tenths in single precision drift: each step stores its whole percent,
    // down from 1.05 to 0.95 (not 0.9499999) and on to 0.9.
    app_->prefs.ui_zoom_factor = 1.05f;
    for (const float to : {0.95f, 0.9f}) {
        frame({true, false, {window_keys::kMinus}});
        EXPECT_EQ(app_->prefs.ui_zoom_factor, to);
    }
    frame();
    EXPECT_NE(test::read_file(prefs_file()).find("\"ui_zoom_factor\": 0.9,"), std::string::npos);
    app_->prefs.ui_zoom_factor = 1.05f;
    for (const float to : {1.15f, 1.25f, 1.35f}) {
        frame({true, false, {window_keys::kEqual}});
        EXPECT_EQ(app_->prefs.ui_zoom_factor, to);
    }
    app_->prefs.ui_zoom_factor = 1.7f;
    frame({true, false, {window_keys::kEqual}});
    EXPECT_EQ(test::read_file(prefs_file()).find("\"ui_zoom_factor\": 1.75"), std::string::npos);
    frame();
    EXPECT_EQ(shell_.zoom, 1.75f);
    EXPECT_NE(test::read_file(prefs_file()).find("\"ui_zoom_factor\": 1.75,"), std::string::npos);
}

// Ctrl+= asks for no zoom the window can't draw: it stops at the largest
// one the window draws, to the whole percent below.
TEST_F(FrameLoop, ZoomInStopsAtTheLargestZoomTheWindowDraws) {
    struct Case {
        float from;
        float largest;
        float to;
    };
    const Case cases[] = {
        {1.5f, 1.536f, 1.53f},  // 1366 x 768: 1.6 would be drawn at 154 %
        {1.53f, 1.536f, 1.53f}, // already there: nothing changes
        {1.2f, 1.536f, 1.3f},   // room for the whole step
        {1.0f, 1.0f, 1.0f},      // a window at its smallest view
        {1.5f, 0.0f, 1.6f},      // no limit known
    };
    for (const Case& c : cases) {
        app_->prefs.ui_zoom_factor = c.from;
        shell_.drawn = c.from;
        shell_.largest = c.largest;
        frame();
        frame({true, false, {window_keys::kEqual}});
        EXPECT_FLOAT_EQ(app_->prefs.ui_zoom_factor, c.to) << c.from << " up to " << c.largest;
    }
    shell_.largest = 0;
    shell_.drawn = 0;
    EXPECT_NEAR(largest_drawn_zoom(1024, 640, 1.0f), 1024.0f / 880.0f, 1e-4f);
    EXPECT_NEAR(largest_drawn_zoom(1366, 768, 1.0f), 1.536f, 1e-4f);
    EXPECT_NEAR(largest_drawn_zoom(2560, 1440, 2.0f), 1.44f, 1e-4f);
    EXPECT_FLOAT_EQ(largest_drawn_zoom(640, 400, 1.0f), 1.0f);
    EXPECT_EQ(largest_drawn_zoom(1024, 640, 0.0f), 0.0f);
}

TEST_F(FrameLoop, IdleFramesLeaveTheSettingsFileAlone) {
    app_->prefs.side_panel_open = false;
    frame();
    ASSERT_TRUE(fs::exists(prefs_file()));
    const auto earlier = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(prefs_file(), earlier);
    for (int i = 0; i < 3; ++i) {
        shell_.time += 0.5;
        frame();
    }
    EXPECT_EQ(fs::last_write_time(prefs_file()), earlier);
}

TEST_F(FrameLoop, GameScreenViewReachesTheSettingsOnlyOnceSaved) {
    finish_load();
    frame();
    // The first repaint fits the view and saves nothing.
    EXPECT_TRUE(game_view().fitted);
    EXPECT_EQ(test::read_file(prefs_file()).find("\"zoom\""), std::string::npos);

    // A wheel step's view waits for its deadline, and the screen asks for
    // the frame that saves it.
    game_view().zoom = 1.0f;
    game_view().save_deadline = ImGui::GetTime() + 5.0;
    frame();
    ASSERT_TRUE(shell_.repaint_after);
    EXPECT_GT(*shell_.repaint_after, 4.0);
    EXPECT_LE(*shell_.repaint_after, 5.0);
    EXPECT_FALSE(game_view().saved_view);

    game_view().save_deadline = ImGui::GetTime() - 1.0;
    frame();
    ASSERT_TRUE(game_view().saved_view);
    EXPECT_FLOAT_EQ(game_view().saved_view->zoom, 1.0f);
    frame();
    EXPECT_NE(test::read_file(prefs_file()).find("\"zoom\""), std::string::npos);
}

TEST_F(FrameLoop, CombatKeepsTheWindowDrawingForThePillsPulse) {
    finish_load();
    app_->world_state().simulation_clock_speed = SimulationClockSpeed::Paused;
    frame();
    EXPECT_FALSE(shell_.repaint_after.has_value());
    app_->world_state().in_combat_lockdown = true;
    frame();
    ASSERT_TRUE(shell_.repaint_after.has_value());
    EXPECT_LE(*shell_.repaint_after, 0.05);
}

TEST_F(FrameLoop, WatcherAsksForOneReloadNamedAfterTheFirstChangedFile) {
    const fs::path folder = dir_ / "ws" / "Demo";
    struct Case { std::vector<fs::path> saved; bool auto_watch; std::vector<std::string> reasons; };
    const Case cases[] = {
        {{folder / "Core.lua", folder / "UI.xml", folder / "Core.lua", folder / "Demo.toc"}, true,
         {"Watcher detected save in Core.lua"}},
        {{folder / "\xFF\xFE.lua"}, true, {"Watcher detected save in file.lua"}},
        {{folder / "Core.lua"}, false, {}},
    };
    for (const Case& c : cases) {
        app_->dev_log.entries.clear();
        app_->prefs.auto_watch_workspace = c.auto_watch;
        for (const fs::path& path : c.saved) sender_->send(path);
        frame();
        finish_load();
        std::vector<std::string> reasons;
        for (const std::string& line : hot_reload_lines()) reasons.push_back(line.substr(0, line.find(" ->")));
        EXPECT_EQ(reasons, c.reasons);
    }
}

TEST_F(FrameLoop, CodeViewsOwnRecentSaveGivesNoReload) {
    const fs::path file = dir_ / "ws" / "Demo" / "Core.lua";
    const auto now = std::chrono::steady_clock::now();
    std::vector<OwnSave>& own_saves = panels_.window().editor.recent_own_saves;
    own_saves = {{file, now - std::chrono::seconds(1)}, {dir_ / "old.lua", now - std::chrono::seconds(4)}};
    sender_->send(file);
    frame();
    EXPECT_FALSE(app_->load->job);
    ASSERT_EQ(own_saves.size(), 1u);

    own_saves.front().saved_at = now - std::chrono::seconds(3);
    sender_->send(file);
    frame();
    finish_load();
    EXPECT_EQ(hot_reload_lines().size(), 1u);
    EXPECT_TRUE(own_saves.empty());
}

TEST_F(FrameLoop, LoadFramesHoldTheSimulatedClockAndAskForTheNextFrameAtOnce) {
    frame();
    const double before = app_->world->simulated_time();
    request_reload(*app_, "test");
    int load_frames = 0;
    while (app_->load->job && load_frames < 200) {
        shell_.time += 1.0;
        const auto start = std::chrono::steady_clock::now();
        frame();
        ++load_frames;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        if (app_->load->job) {
            EXPECT_EQ(shell_.repaints, 1);
        }
        EXPECT_EQ(app_->last_frame_time, shell_.time);
    }
    ASSERT_FALSE(app_->load->job);
    EXPECT_EQ(app_->world->simulated_time(), before);
    shell_.time += 0.25;
    frame();
    EXPECT_DOUBLE_EQ(app_->world->simulated_time(), before + 0.25);
}

TEST_F(FrameLoop, FrameThatEndsALoadOrAMountAsksForTheNextAtOnce) {
    frame();
    request_reload(*app_, "test");
    finish_load();
    EXPECT_EQ(shell_.repaints, 1);

    // A mount of a folder that is no longer the chosen one ends without a
    // reload after it.
    MountRequest request;
    request.install_path = (dir_ / "nothing").string();
    request.client_key = "retail";
    app_->install.mount_job = start_mount(request);
    for (int i = 0; i < 500 && app_->install.mount_job; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        frame();
    }
    ASSERT_FALSE(app_->install.mount_job);
    EXPECT_FALSE(app_->load->job);
    EXPECT_EQ(shell_.repaints, 1);
}

TEST_F(FrameLoop, FrameDeltaIsCappedOnlyWhileSomethingRunsEveryTick) {
    frame();
    EXPECT_EQ(app_->world->simulated_time(), 0.0);
    shell_.time = 5.0;
    frame();
    EXPECT_DOUBLE_EQ(app_->world->simulated_time(), 5.0);
    run_lua("CreateFrame('Frame'):SetScript('OnUpdate', function() end)");
    frame();
    ASSERT_TRUE(app_->scheduled_work.every_tick);
    // The next ticking frame is due a frame interval and 33 ms after this one.
    ASSERT_TRUE(shell_.repaint_after);
    EXPECT_DOUBLE_EQ(*shell_.repaint_after, shell_.interval + 0.033);
    shell_.time = 10.0;
    frame();
    EXPECT_DOUBLE_EQ(app_->world->simulated_time(), 6.0);
}

// A tick that changes nothing the window shows is not drawn, however long
// the world ticks; a handler that writes a frame, shows one or prints is.
TEST_F(FrameLoop, TicksThatChangeNothingOnTheScreenDrawNothing) {
    finish_load();
    run_lua("Ticker = CreateFrame('Frame'); Label = UIParent:CreateFontString(); Ticks = 0\n"
            "Ticker:SetScript('OnUpdate', function() Ticks = Ticks + 1 end)");
    frame();
    struct Case {
        const char* handler;  // the OnUpdate's body, with `n` its tick count
        int drawn;            // of 20 ticks
    };
    const Case cases[] = {
        {"", 0},
        {"Label:SetText(n)", 20},
        {"if n == 5 then Ticker:Hide() Ticker:Show() end", 1},
        {"if n == 3 then print('third') end", 1},
    };
    for (const Case& c : cases) {
        run_lua(std::string("local n = 0\nTicker:SetScript('OnUpdate', function() n = n + 1 Ticks = Ticks + 1 ") +
                c.handler + " end)");
        frame();
        const double start = app_->world->simulated_time();
        EXPECT_EQ(frames_drawn_over_ticks(20), c.drawn) << c.handler;
        EXPECT_NEAR(app_->world->simulated_time() - start, 1.0, 1e-9) << c.handler;
    }
}

// Blizzard's UI sets the same text, colour and atlases again on timers (the
// clock every second, the micro menu's buttons): a tick that writes what a
// frame already shows changes nothing on the screen and draws nothing,
// while the same call with a new value still draws.
TEST_F(FrameLoop, TicksThatSetWhatAFrameAlreadyShowsDrawNothing) {
    finish_load();
    run_lua("Ticker = CreateFrame('Frame')\n"
            "Label = UIParent:CreateFontString() Label:SetPoint('CENTER') Label:SetText('12:00')\n"
            "Label:SetTextColor(1, 0.5, 0)\n"
            "Tex = UIParent:CreateTexture() Tex:SetSize(10, 10) Tex:SetPoint('TOPLEFT')\n"
            "Tex:SetVertexColor(0, 1, 0) Tex:SetAtlas('UI-HUD-MicroMenu-GameMenu-Up')\n"
            "Button = CreateFrame('Button', nil, UIParent) Button:SetSize(20, 20) Button:SetPoint('BOTTOM')\n"
            "Button:SetNormalAtlas('UI-HUD-MicroMenu-GameMenu-Up') Button:SetPushedAtlas('UI-HUD-MicroMenu-GameMenu-Down')");
    frame();
    struct Case {
        const char* handler;  // the OnUpdate's body, with `n` its tick count
        int drawn;            // of 20 ticks
    };
    const Case cases[] = {
        {"Label:SetText('12:00')", 0},
        {"Label:SetText(n)", 20},
        {"Label:SetTextColor(1, 0.5, 0)", 0},
        {"Label:SetTextColor(1, 0.5, n / 20)", 20},
        {"Tex:SetVertexColor(0, 1, 0)", 0},
        {"Tex:SetVertexColor(0, 1, n / 20)", 20},
        {"Tex:SetAtlas('UI-HUD-MicroMenu-GameMenu-Up')", 0},
        {"Tex:SetAtlas(n % 2 == 0 and 'UI-HUD-MicroMenu-GameMenu-Up' or 'UI-HUD-MicroMenu-GameMenu-Down')", 20},
        {"Button:SetNormalAtlas('UI-HUD-MicroMenu-GameMenu-Up') Button:SetPushedAtlas('UI-HUD-MicroMenu-GameMenu-Down')",
         0},
        {"if n == 5 then Button:SetButtonState('PUSHED') end", 1},
    };
    for (const Case& c : cases) {
        run_lua(std::string("local n = 0\nTicker:SetScript('OnUpdate', function() n = n + 1 ") + c.handler + " end)");
        frame();
        EXPECT_EQ(frames_drawn_over_ticks(20), c.drawn) << c.handler;
    }
}

// A tick whose only news is for the log (an error raised at every tick, and
// each repeat of it) is told apart from one that the game screen or the
// chat shows: the window draws the log's news at the dock's own rate.
TEST_F(FrameLoop, TicksThatOnlyLogAreToldApartFromTicksThatShow) {
    finish_load();
    run_lua("Ticker = CreateFrame('Frame'); Label = UIParent:CreateFontString()");
    frame();
    struct Case {
        const char* handler;  // the OnUpdate's body, with `n` its tick count
        TickOutcome outcome;  // of every tick
    };
    const Case cases[] = {
        // A new error at each tick: a new row of the log each time.
        {"error('fails at tick ' .. n)", TickOutcome::Logged},
        // The same error each time raises its row's count, which the
        // steady refresh shows.
        {"error('fails at every tick')", TickOutcome::Unseen},
        {"Label:SetText(n)", TickOutcome::Seen},
        {"Label:SetText(n); error('fails after writing')", TickOutcome::Seen},
        {"", TickOutcome::Unseen},
    };
    for (const Case& c : cases) {
        run_lua(std::string("local n = 0\nTicker:SetScript('OnUpdate', function() n = n + 1 ") + c.handler + " end)");
        frame();
        for (int tick = 0; tick < 3; ++tick) {
            shell_.time += 0.05;
            const TickOutcome outcome = tick_without_drawing(*app_, shell_);
            EXPECT_EQ(outcome, c.outcome) << c.handler << " #" << tick;
            if (outcome != TickOutcome::Unseen) {
                HeadlessGui::begin_frame();
                update_after_tick(*app_, panels_, shell_);
                HeadlessGui::end_frame();
            }
        }
    }
}

// A world that runs every tick is drawn a frame interval and 33 ms apart
// while the window has the focus; behind other windows and minimized it
// ticks less often.
TEST_F(FrameLoop, TickingFramesComeLessOftenOnlyWhileTheWindowIsNotInUse) {
    run_lua("CreateFrame('Frame'):SetScript('OnUpdate', function() end)");
    frame();
    ASSERT_TRUE(app_->scheduled_work.every_tick);
    struct Case {
        const char* name;
        bool focused, minimized;
        // The wait for the next ticking frame.
        double wait;
    };
    const Case cases[] = {
        {"focused", true, false, shell_.interval + 0.033},
        {"behind other windows", false, false, 0.2},
        {"minimized", false, true, 0.5},
    };
    for (const Case& c : cases) {
        shell_.focused = c.focused;
        shell_.minimized = c.minimized;
        frame();
        ASSERT_TRUE(shell_.repaint_after) << c.name;
        EXPECT_DOUBLE_EQ(*shell_.repaint_after, c.wait) << c.name;
    }
}

TEST_F(FrameLoop, NextFrameWaitsForTheTimerAtTheClockSpeed) {
    run_lua("C_Timer.After(2, function() end)");
    struct Case { SimulationClockSpeed speed; std::optional<double> wait; };
    const Case cases[] = {
        {SimulationClockSpeed::Normal, 2.0},
        {SimulationClockSpeed::Quarter, 8.0},
        {SimulationClockSpeed::Paused, std::nullopt},
    };
    for (const Case& c : cases) {
        app_->world_state().simulation_clock_speed = c.speed;
        frame();
        ASSERT_EQ(shell_.repaint_after.has_value(), c.wait.has_value());
        if (c.wait) {
            EXPECT_DOUBLE_EQ(*shell_.repaint_after, shell_.interval + *c.wait);
        }
    }
}

TEST_F(FrameLoop, PendingAddonMessagesAreDeliveredWhenDueAndWakeTheWindow) {
    frame();
    const double now = app_->world->simulated_time();
    app_->messages.pending_addon_messages = {{"DEMO", "late", "WHISPER", "Jaina", "Player", now + 3.0, now},
                                    {"DEMO", "soon", "WHISPER", "Jaina", "Player", now + 0.01, now}};
    frame();
    EXPECT_DOUBLE_EQ(*shell_.repaint_after, shell_.interval + 0.033);
    shell_.time += 1.0;
    frame();
    ASSERT_EQ(app_->messages.pending_addon_messages.size(), 1u);
    EXPECT_EQ(app_->messages.pending_addon_messages.front().text, "late");
    EXPECT_NEAR(*shell_.repaint_after, shell_.interval + 2.0, 1e-9);
    EXPECT_EQ(app_->dev_log.entries.back().text, "Dropped an addon message from Jaina: prefix DEMO isn't registered.");
}

}  // namespace
}  // namespace skv

namespace skv {
namespace {

// Records the events it is handed.
class EventProbe final : public Panel {
public:
    EventProbe() { look_.place = PanelPlace::Wizard; }
    const PanelLook& look() const override { return look_; }
    void draw(PanelContext&) override {}
    void on_event(const AppEvent& event, const App&) override { events.push_back(event); }

    std::vector<AppEvent> events;

private:
    PanelLook look_;
};

TEST_F(FrameLoop, EventsReachEveryPanelOnceInTheFrameTheyHappen) {
    panels_.add(std::make_unique<EventProbe>());
    auto* probe = panels_.find<EventProbe>();
    frame();
    probe->events.clear();

    request_reload(*app_, "test");
    finish_load();
    frame();
    ASSERT_EQ(probe->events.size(), 1u);
    EXPECT_EQ(std::get<WorldReloaded>(probe->events[0]).vm_generation, app_->world->vm_generation());

    // Between frames (as a tool call does), then within one.
    select_frame(*app_, panels_.window(), "UIParent");
    frame();
    frame();
    ASSERT_EQ(probe->events.size(), 2u);
    EXPECT_EQ(std::get<FrameSelected>(probe->events[1]).name, "UIParent");
}

// A floating panel that asks for one dev-log line in the frames it is told to.
class AskingPanel final : public Panel {
public:
    AskingPanel() { look_.place = PanelPlace::Floating; }
    const PanelLook& look() const override { return look_; }
    void draw(PanelContext& context) override {
        if (ask) context.intents.log(DevLogCategory{DevLogCategory::Engine{}}, "asked");
    }

    bool ask = false;

private:
    PanelLook look_;
};

TEST_F(FrameLoop, AFrameWhosePanelsAskedForSomethingAsksForTheNextAtOnce) {
    panels_.add(std::make_unique<AskingPanel>());
    auto* panel = panels_.find<AskingPanel>();
    finish_load();
    frame();
    frame();
    EXPECT_EQ(shell_.repaints, 0);
    panel->ask = true;
    frame();
    EXPECT_GE(shell_.repaints, 1);
    EXPECT_EQ(app_->dev_log.entries.back().text, "asked");
}

// A window the window system no longer has answers no size, and the
// toolkit stops the program on a negative one: only a size it can lay out
// is drawn. A minimised window's empty size is one.
TEST(FrameLoopSizes, OnlyASizeTheToolkitCanLayOutIsDrawn) {
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    struct Case {
        float width;
        float height;
        bool drawn;
    };
    const Case cases[] = {
        {1680, 980, true},
        {0, 0, true},
        {1024, 0, true},
        {-1, 980, false},
        {1680, -2147483648.0f, false},
        {kNan, 980, false},
        {1680, kInfinity, false},
        {-kInfinity, -kInfinity, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(drawable_display_size(c.width, c.height), c.drawn) << c.width << " x " << c.height;
    }
}

}  // namespace
}  // namespace skv
