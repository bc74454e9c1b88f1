// The simulated monitor: scale limits and rounding, what a change fires and
// logs, the UI scale slider committing once, on release, the UI scale
// field's keys, and the resolution list.

#include "canvas/simulated_display.h"

// Only the key codes: no OpenGL header comes along.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "headless_gui.h"
#include "canvas/canvas_view.h"
#include "skv/app/model/app.h"
#include "skv/app/model/app_commands.h"
#include "skv/app/common/palette.h"
#include "skv/lua/vm/lua_calls.h"
#include "skv/lua/world/world.h"
#include "test_support.h"
#include "window_panels_fixture.h"

namespace skv {
namespace {

TEST(SimulatedDisplay, TypedAndSteppedScalesAreRoundedThenClamped) {
    struct Case {
        std::string text;
        unsigned height;
        std::optional<float> want;
    };
    // The lower limit follows the height: 0.5 at 1080, but 768/2160, about 0.356, at 2160. The
    // 2160 row pins the order of the steps: 0.3 is raised to exactly 768/2160, where rounding
    // after the clamp would give 0.36. Blanks around a number are accepted, but trailing text, an
    // empty field, inf and nan give no scale at all.
    const std::vector<Case> cases = {
        {"2", 1080, 1.5f},           {"0.3", 2160, 768.0f / 2160.0f},
        {"0.345", 1080, 0.5f},       {" 0.75 ", 1080, 0.75f},
        {"0.804", 1080, 0.8f},       {"abc", 1080, std::nullopt},
        {"inf", 1080, std::nullopt}, {"nan", 1080, std::nullopt},
        {"", 1080, std::nullopt},    {"1.0x", 1080, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(typed_ui_scale(c.text, c.height), c.want) << c.text;
    // The flags are up, down and shift. Shift makes the step 0.1 instead of 0.01, so 1.45 would
    // reach 1.55 and is held at the upper limit of 1.5. Shift with no arrow is no step, hence the
    // empty result below.
    EXPECT_EQ(arrow_stepped_ui_scale(1.45f, true, false, true, 1080), 1.5f);
    EXPECT_EQ(arrow_stepped_ui_scale(1.0f, false, true, false, 1080), 0.99f);
    EXPECT_EQ(arrow_stepped_ui_scale(1.0f, false, false, true, 1080), std::nullopt);
    // 768/720 is about 1.07, yet the lower limit stays at 0.5, so a low resolution does not push
    // it up. A height of 0 gives the same 0.5 rather than a result of dividing by zero.
    EXPECT_EQ(ui_scale_range(720).lo, 0.5f);
    EXPECT_EQ(ui_scale_range(0).lo, 0.5f);
}

TEST(SimulatedDisplay, PickedResolutionKeepsAPixelPerfectScalePixelPerfect) {
    // 0.71 is near 768/1080 (about 0.7111) but not that value, so it counts as an ordinary scale
    // and is carried over as it is. The next line starts from the exact quotient and gets the
    // quotient for the new height, about 0.533.
    EXPECT_EQ(scale_for_resolution({1920, 1080, 0.71f}, 1440), 0.71f);
    EXPECT_EQ(scale_for_resolution({1920, 1080, 768.0f / 1080.0f}, 1440), 768.0f / 1440.0f);
    // An ordinary scale is still held to the range of the new height: 0.4 becomes 0.5 at 720.
    EXPECT_EQ(scale_for_resolution({1920, 1080, 0.4f}, 720), 0.5f);
}

class SimulatedDisplayWorld : public ::testing::Test {
protected:
    void SetUp() override {
        app_ = new_app_state(dir_ / "data", std::nullopt, std::nullopt);
        // Puts the display in a known state before the log is emptied and the Lua listener is
        // registered, so that the tests see only the changes they make themselves.
        apply_display({1920, 1080, 1.0f});
        app_->dev_log.entries.clear();
        // EVENTS is a Lua global that gathers event names, each ended by a semicolon. One string
        // comparison then checks which events fired, how often and in what order.
        lua("EVENTS = '' local f = CreateFrame('Frame') f:RegisterEvent('DISPLAY_SIZE_CHANGED') "
            "f:RegisterEvent('UI_SCALE_CHANGED') f:SetScript('OnEvent', function(_, e) EVENTS = EVENTS .. e .. ';' end)");
    }
    // The change as the game screen's controls make it, with what they
    // asked of the model applied.
    void apply_display(const DisplaySettings& settings) {
        test::ModelContext model(*app_);
        apply_display_settings(*model, settings);
        model.apply();
    }
    std::string lua(const std::string& code) {
        auto ran = lua::run_lua_text(app_->world->vm(), code, "=test", 1);
        // An error comes back as text, so a broken chunk shows up in the failed comparison instead
        // of passing for an empty answer. A first result that is not a string reads as empty.
        if (!ran) return "error: " + ran.error().text();
        return ran->front().is_string() ? ran->front().as_string() : "";
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> texts;
        for (const DevLogEntry& entry : app_->dev_log.entries) texts.push_back(entry.text);
        return texts;
    }

    // Declared before the app, so it is destroyed after it: the folder outlives the app that was
    // given a path inside it.
    test::TempDir dir_;
    std::unique_ptr<App> app_;
};

TEST_F(SimulatedDisplayWorld, ResolutionAndScaleChangesFireAndLogOnlyWhatChanged) {
    // Set by hand so that the test can see a manual change turn it off again.
    app_->prefs.display_follows_game = true;
    apply_display({2560, 1440, 1.0f});
    EXPECT_EQ(lines(), std::vector<std::string>{"DISPLAY_SIZE_CHANGED \u00b7 2560\u00d71440"});
    EXPECT_EQ(lua("return EVENTS"), "DISPLAY_SIZE_CHANGED;");
    EXPECT_FALSE(app_->prefs.display_follows_game);
    EXPECT_EQ(app_->world->get_display_metrics(), (DisplaySettings{2560, 1440, 1.0f}));

    app_->dev_log.entries.clear();
    // The same settings are applied twice on purpose. The second call changes nothing, so it must
    // add neither a log line nor an event.
    apply_display({1920, 1080, 0.8f});
    apply_display({1920, 1080, 0.8f});
    // UIParent is 768 / 0.8 = 960 units high, and 960 * 1920 / 1080 = 1706.7 wide, shown as 1707.
    // When both values change, the size line comes before the scale line.
    EXPECT_EQ(lines(), (std::vector<std::string>{"DISPLAY_SIZE_CHANGED \u00b7 1920\u00d71080",
                                                 "UI_SCALE_CHANGED \u00b7 0.80 \u2192 UIParent 1707\u00d7960"}));
    // EVENTS is not emptied between the two parts, so the first name here is left from the change
    // to 2560 by 1440.
    EXPECT_EQ(lua("return EVENTS"), "DISPLAY_SIZE_CHANGED;DISPLAY_SIZE_CHANGED;UI_SCALE_CHANGED;");
}

TEST_F(SimulatedDisplayWorld, SliderDragCommitsOneScaleOnRelease) {
    test::HeadlessGui gui;
    ImGuiIO& io = ImGui::GetIO();
    std::optional<std::string> edit;
    ImGuiID slider = 0;
    auto frame = [&](ImVec2 mouse, bool down) {
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        test::HeadlessGui::begin_frame();
        ImGui::SetNextWindowPos({0, 0});
        ImGui::Begin("display", nullptr, ImGuiWindowFlags_NoDecoration);
        // ImGui hashes an ID together with the window's ID stack, so it has to be asked for
        // between Begin and End to match the one the slider gets.
        slider = ImGui::GetID("##skv_ui_scale_slider");
        test::ModelContext model(*app_);
        show_ui_scale_picker(*model, edit, app_->world->get_display_metrics());
        model.apply();
        ImGui::End();
        test::HeadlessGui::end_frame();
    };
    std::optional<ImVec2> on_slider;
    // Looks for the slider by moving the pointer along one row. Each point gets two frames because
    // ImGui picks the hovered window at the start of a frame, from where the windows were in the
    // frame before.
    for (float x = 0; x < 400 && !on_slider; x += 4) {
        frame({x, 18}, false);
        frame({x, 18}, false);
        if (GImGui->HoveredId == slider) on_slider = ImVec2{x, 18};
    }
    ASSERT_TRUE(on_slider);
    const float start = app_->world->get_display_metrics().ui_scale;
    // Presses on the slider, then drags it 40 points to the right in four frames with the button
    // held.
    frame(*on_slider, true);
    for (int step = 1; step <= 4; ++step) frame({on_slider->x + 10.0f * step, on_slider->y}, true);
    // While the button is down the world already has the new scale, but nothing is logged. A
    // commit per frame would fill the log during a drag.
    EXPECT_NE(app_->world->get_display_metrics().ui_scale, start);
    EXPECT_TRUE(lines().empty());
    // Releases where the drag ended, so the release itself does not move the value. The second
    // idle frame would reveal a commit that repeats after the release.
    frame({on_slider->x + 40.0f, on_slider->y}, false);
    frame({on_slider->x + 40.0f, on_slider->y}, false);
    const auto texts = lines();
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const std::string& t) { return t.rfind("UI_SCALE_CHANGED", 0) == 0; }),
              1);
    // After the commit the saved preference and the world must agree; the drag alone is checked
    // only against the world.
    EXPECT_EQ(app_->prefs.display.ui_scale, app_->world->get_display_metrics().ui_scale);
}

// The UI scale control in a window at the origin, one headless frame at a
// time, with the keys the field reads mapped as the window maps them.
class ScaleFieldFrames {
public:
    // The gui_ member is constructed before this body runs, so there is an ImGui context for GetIO
    // to use. KeyMap holds indexes into KeysDown, which is why frame() can set keys by their GLFW
    // codes.
    explicit ScaleFieldFrames(App& app) : app_(app) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyMap[ImGuiKey_UpArrow] = GLFW_KEY_UP;
        io.KeyMap[ImGuiKey_DownArrow] = GLFW_KEY_DOWN;
        io.KeyMap[ImGuiKey_Escape] = GLFW_KEY_ESCAPE;
        io.KeyMap[ImGuiKey_A] = GLFW_KEY_A;
    }
    // The text the frame wrote; the keys are held during it, the
    // characters typed in it.
    std::string frame(ImVec2 mouse, bool down, std::vector<int> keys = {}, bool shift = false, bool ctrl = false,
                      const char* typed = "") {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        // Every key is let go first, so a key is down only in the frames that name it. A frame
        // without it between two presses makes the second one a fresh press.
        std::fill(std::begin(io.KeysDown), std::end(io.KeysDown), false);
        for (int key : keys) io.KeysDown[key] = true;
        io.KeyShift = shift;
        io.KeyCtrl = ctrl;
        io.AddInputCharactersUTF8(typed);
        test::HeadlessGui::begin_frame();
        ImGui::SetNextWindowPos({0, 0});
        ImGui::Begin("display", nullptr, ImGuiWindowFlags_NoDecoration);
        field_ = ImGui::GetID("##skv_ui_scale_field");
        // While logging is on, ImGui copies the text it renders into LogBuffer. That is how a test
        // reads what the field shows.
        ImGui::LogToBuffer();
        test::ModelContext model(app_);
        show_ui_scale_picker(*model, edit_, app_.world->get_display_metrics());
        model.apply();
        // Copied before LogFinish, which empties the buffer.
        std::string text = GImGui->LogBuffer.c_str();
        ImGui::LogFinish();
        ImGui::End();
        test::HeadlessGui::end_frame();
        return text;
    }
    // Clicks into the field, found by hovering along the row.
    void focus_field() {
        // The place is searched for once and kept, so a later call goes straight to the click.
        if (!at_) {
            for (float x = 0; x < 400 && !at_; x += 2) {
                frame({x, 12}, false);
                frame({x, 12}, false);
                if (GImGui->HoveredId == field_) at_ = ImVec2{x, 12};
            }
        }
        ASSERT_TRUE(at_);
        // A press and a release in separate frames make the click; the field must still be the
        // active item after the button is up.
        frame(*at_, true);
        frame(*at_, false);
        ASSERT_EQ(GImGui->ActiveId, field_);
    }

private:
    App& app_;
    test::HeadlessGui gui_;
    std::optional<std::string> edit_;
    ImGuiID field_ = 0;
    std::optional<ImVec2> at_;
};

TEST_F(SimulatedDisplayWorld, ScaleFieldStepsWithArrowsAndCommitsTypedTextUnlessEscaped) {
    ScaleFieldFrames frames(*app_);
    frames.focus_field();
    // Outside every window, so the pointer neither hovers nor clicks anything. Since no button
    // goes down, the field keeps its focus.
    const ImVec2 nowhere{-1, -1};
    // Shift+ArrowUp steps by 0.1, and the focused field shows the new scale
    // at once.
    std::string text = frames.frame(nowhere, false, {GLFW_KEY_UP}, true);
    EXPECT_FLOAT_EQ(app_->prefs.display.ui_scale, 1.1f);
    EXPECT_NE(text.find("1.10"), std::string::npos) << text;
    // With no key held the scale must stay put, and the field must still show it rather than its
    // older text.
    text = frames.frame(nowhere, false);
    EXPECT_NE(text.find("1.10"), std::string::npos) << text;
    frames.frame(nowhere, false, {GLFW_KEY_DOWN});
    EXPECT_FLOAT_EQ(app_->prefs.display.ui_scale, 1.09f);
    // The item that was active before this frame is still active after it, so stepping does not
    // cost the field its focus.
    EXPECT_EQ(GImGui->ActiveId, GImGui->ActiveIdPreviousFrame);

    // Typed text with blanks around it commits when the field lets go.
    frames.frame(nowhere, false, {GLFW_KEY_A}, false, true);
    // Ctrl+A in the frame before selected the whole text, so the typed characters replace 1.09
    // instead of being added to it. Typing alone must not change the scale yet.
    frames.frame(nowhere, false, {}, false, false, " 0.75 ");
    EXPECT_FLOAT_EQ(app_->prefs.display.ui_scale, 1.09f);
    // A press away from the control takes the focus from the field, and this is what commits the
    // text.
    frames.frame({600, 300}, true);
    frames.frame({600, 300}, false);
    EXPECT_FLOAT_EQ(app_->prefs.display.ui_scale, 0.75f);

    // Escape leaves the scale as it was.
    frames.focus_field();
    frames.frame(nowhere, false, {GLFW_KEY_A}, false, true);
    frames.frame(nowhere, false, {}, false, false, "1.3");
    // The text is 1.3 at this point, a valid scale that would have been committed on losing focus.
    // The extra frame after this one gives a late commit the chance to show.
    frames.frame(nowhere, false, {GLFW_KEY_ESCAPE});
    frames.frame(nowhere, false);
    EXPECT_FLOAT_EQ(app_->prefs.display.ui_scale, 0.75f);
    EXPECT_EQ(app_->world->get_display_metrics().ui_scale, 0.75f);
}

TEST_F(SimulatedDisplayWorld, ScaleControlIsFramedWithinTheRoomItTakes) {
    test::HeadlessGui gui;
    std::optional<std::string> edit;
    test::HeadlessGui::begin_frame();
    ImGui::SetNextWindowPos({0, 0});
    // Without a background the window draws no fill or outer border of its own, so the colour
    // search below meets only what is drawn inside it.
    ImGui::Begin("display", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
    const ImVec2 start = ImGui::GetCursorScreenPos();
    test::ModelContext model(*app_);
    show_ui_scale_picker(*model, edit, app_->world->get_display_metrics());
    // ImGui reports the rectangle of the last item submitted, so it must be read right after the
    // picker and before anything else is drawn.
    const ImVec2 item_min = ImGui::GetItemRectMin();
    const ImVec2 item_max = ImGui::GetItemRectMax();
    ImGui::End();
    test::HeadlessGui::end_frame();
    const ImGuiWindow* window = ImGui::FindWindowByName("display");
    // The bounds start inside out. If no vertex has the fill colour, the minimum stays above the
    // maximum and the assertion below stops the test.
    ImVec2 fill_min{1e9f, 1e9f};
    ImVec2 fill_max{-1e9f, -1e9f};
    float stroke_left = 1e9f;
    for (const ImDrawVert& vertex : window->DrawList->VtxBuffer) {
        if (vertex.col == palette::kFaint.packed()) {
            fill_min = {std::min(fill_min.x, vertex.pos.x), std::min(fill_min.y, vertex.pos.y)};
            fill_max = {std::max(fill_max.x, vertex.pos.x), std::max(fill_max.y, vertex.pos.y)};
        }
        if (vertex.col == palette::kBorder.packed()) stroke_left = std::min(stroke_left, vertex.pos.x);
    }
    // The frame is filled, and it is the control's item: its margins lie in
    // the control's own room, not over its neighbours'.
    ASSERT_LT(fill_min.x, fill_max.x);
    EXPECT_NEAR(fill_min.x, start.x, 1.0f);
    EXPECT_NEAR(fill_min.x, item_min.x, 1.0f);
    EXPECT_NEAR(fill_max.x, item_max.x, 1.0f);
    EXPECT_NEAR(fill_max.y, item_max.y, 1.0f);
    EXPECT_GE(stroke_left, start.x - 2.0f);
}

TEST_F(SimulatedDisplayWorld, ResolutionListOffersTheRecordedDisplayAndIgnoresTheSelectedEntry) {
    test::HeadlessGui gui;
    ImGuiIO& io = ImGui::GetIO();
    CanvasState view;
    view.canvas_size = {800, 600};
    const ImVec2 combo{20, 14};
    auto frame = [&](const std::optional<DisplaySettings>& recorded, ImVec2 mouse, bool down) {
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        test::HeadlessGui::begin_frame();
        ImGui::SetNextWindowPos({0, 0});
        ImGui::Begin("display", nullptr, ImGuiWindowFlags_NoDecoration);
        test::ModelContext model(*app_);
        show_resolution_picker(*model, view, recorded, "skv_resolution", 1.0f);
        model.apply();
        ImGui::End();
        test::HeadlessGui::end_frame();
    };
    // Hovers, presses and releases in separate frames, then takes the pointer away so that it does
    // not go on hovering an entry.
    auto click = [&](const std::optional<DisplaySettings>& recorded, ImVec2 at) {
        frame(recorded, at, false);
        frame(recorded, at, true);
        frame(recorded, at, false);
        frame(recorded, {-1, -1}, false);
    };
    // Opens the list and answers where its entries are, top to bottom.
    auto entries = [&](const std::optional<DisplaySettings>& recorded) {
        click(recorded, combo);
        std::vector<ImVec2> found;
        ImGuiID last = 0;
        // Walks down in steps of 2 points. An entry is taller than that and is hovered several
        // times, so a point is kept only when the ID differs from the last one. Hovering counts
        // only in a popup, which keeps out widgets of the window behind it.
        for (float y = combo.y + 8; y < 400; y += 2) {
            frame(recorded, {combo.x, y}, false);
            const ImGuiWindow* hovered = GImGui->HoveredWindow;
            const ImGuiID id = hovered && (hovered->Flags & ImGuiWindowFlags_Popup) ? GImGui->HoveredId : 0;
            if (id != 0 && id != last) found.push_back({combo.x, y});
            last = id;
        }
        return found;
    };
    // The window takes its size in its first frames.
    frame(std::nullopt, {-1, -1}, false);
    frame(std::nullopt, {-1, -1}, false);

    EXPECT_EQ(entries(std::nullopt).size(), std::size(kFixedResolutions));
    // A click outside closes the list, so that the next call of entries() opens it again.
    click(std::nullopt, {900, 900});

    // The recorded display comes first, and picking it takes it unchanged
    // and follows the game from then on.
    const DisplaySettings recorded{2560, 1440, 0.64f};
    const std::vector<ImVec2> listed = entries(recorded);
    // One entry more than the fixed resolutions: the recorded display is added, not put in place
    // of one of them.
    ASSERT_EQ(listed.size(), std::size(kFixedResolutions) + 1);
    // The list is still open from entries(), so this click lands on its first entry.
    click(recorded, listed.front());
    EXPECT_EQ(app_->prefs.display, recorded);
    EXPECT_EQ(app_->world->get_display_metrics(), recorded);
    EXPECT_TRUE(app_->prefs.display_follows_game);
    EXPECT_TRUE(view.fitted);
    EXPECT_TRUE(view.saved_view);

    // Picking it again, now that it is selected, does nothing.
    app_->dev_log.entries.clear();
    // Cleared so that a repeated pick, if it were acted on, would set it again and be noticed.
    view.fitted = false;
    ASSERT_EQ(entries(recorded).size(), listed.size());
    click(recorded, listed.front());
    EXPECT_TRUE(lines().empty());
    EXPECT_FALSE(view.fitted);
    EXPECT_TRUE(app_->prefs.display_follows_game);
}

}  // namespace
}  // namespace skv
