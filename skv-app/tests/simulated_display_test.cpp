// The simulated monitor: scale limits and rounding, what a change fires and
// logs, and the UI scale slider committing once, on release.

#include "canvas/simulated_display.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "headless_gui.h"
#include "skv/app/main/app.h"
#include "skv/app/main/app_commands.h"
#include "skv/lua/vm/lua_calls.h"
#include "skv/lua/world/world.h"
#include "test_support.h"

namespace skv {
namespace {

TEST(SimulatedDisplay, TypedAndSteppedScalesAreRoundedThenClamped) {
    struct Case {
        std::string text;
        unsigned height;
        std::optional<float> want;
    };
    // Rounding to hundredths comes first: 0.804 gives 0.8. Clamping comes last, so 0.3 at height
    // 2160 gives the exact limit 768 / 2160, about 0.3556, and not 0.36. Spaces around the number
    // are accepted, but trailing letters and values that aren't finite are not.
    const std::vector<Case> cases = {
        {"2", 1080, 1.5f},           {"0.3", 2160, 768.0f / 2160.0f},
        {"0.345", 1080, 0.5f},       {" 0.75 ", 1080, 0.75f},
        {"0.804", 1080, 0.8f},       {"abc", 1080, std::nullopt},
        {"inf", 1080, std::nullopt}, {"nan", 1080, std::nullopt},
        {"", 1080, std::nullopt},    {"1.0x", 1080, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(typed_ui_scale(c.text, c.height), c.want) << c.text;
    EXPECT_EQ(arrow_stepped_ui_scale(1.45f, true, false, true, 1080), 1.5f);
    EXPECT_EQ(arrow_stepped_ui_scale(1.0f, false, true, false, 1080), 0.99f);
    // With neither direction pressed there is no new scale, even though the last flag is set.
    EXPECT_EQ(arrow_stepped_ui_scale(1.0f, false, false, true, 1080), std::nullopt);
    EXPECT_EQ(ui_scale_range(720).lo, 0.5f);
    // A height of 0 must still give a usable lower limit, although 768 can't be divided by it.
    EXPECT_EQ(ui_scale_range(0).lo, 0.5f);
}

TEST(SimulatedDisplay, PickedResolutionKeepsAPixelPerfectScalePixelPerfect) {
    EXPECT_EQ(scale_for_resolution({1920, 1080, 0.71f}, 1440), 0.71f);
    // 768 / 1080 is about 0.7111 and follows the new height to 768 / 1440, about 0.5333. The 0.71
    // above is close but not that scale, so it is kept.
    EXPECT_EQ(scale_for_resolution({1920, 1080, 768.0f / 1080.0f}, 1440), 768.0f / 1440.0f);
    // A scale that is kept still has to fit the range of the new height, so 0.4 is raised to 0.5.
    EXPECT_EQ(scale_for_resolution({1920, 1080, 0.4f}, 720), 0.5f);
}

class SimulatedDisplayWorld : public ::testing::Test {
protected:
    void SetUp() override {
        app_ = new_app_state(dir_ / "data", std::nullopt, std::nullopt);
        // Sets a known display before the log is cleared and the event frame is created, so
        // neither holds anything from this first change when a test begins.
        apply_display_settings(*app_, {1920, 1080, 1.0f});
        app_->dev_log.entries.clear();
        lua("EVENTS = '' local f = CreateFrame('Frame') f:RegisterEvent('DISPLAY_SIZE_CHANGED') "
            "f:RegisterEvent('UI_SCALE_CHANGED') f:SetScript('OnEvent', function(_, e) EVENTS = EVENTS .. e .. ';' end)");
    }
    // A Lua error comes back as text, so a failed comparison prints it. A first result that isn't
    // a string gives an empty string.
    std::string lua(const std::string& code) {
        auto ran = lua::run_lua_text(app_->world->vm(), code, "=test", 1);
        if (!ran) return "error: " + ran.error().text();
        return ran->front().is_string() ? ran->front().as_string() : "";
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> texts;
        for (const DevLogEntry& entry : app_->dev_log.entries) texts.push_back(entry.text);
        return texts;
    }

    // Declared before app_ so that it is destroyed after it, and the folder outlives the app that
    // uses it.
    test::TempDir dir_;
    std::unique_ptr<App> app_;
};

TEST_F(SimulatedDisplayWorld, ResolutionAndScaleChangesFireAndLogOnlyWhatChanged) {
    app_->prefs.display_follows_game = true;
    apply_display_settings(*app_, {2560, 1440, 1.0f});
    EXPECT_EQ(lines(), std::vector<std::string>{"DISPLAY_SIZE_CHANGED \u00b7 2560\u00d71440"});
    EXPECT_EQ(lua("return EVENTS"), "DISPLAY_SIZE_CHANGED;");
    // Setting a display by hand ends following the game's, which was switched on above.
    EXPECT_FALSE(app_->prefs.display_follows_game);
    EXPECT_EQ(app_->world->get_display_metrics(), (DisplaySettings{2560, 1440, 1.0f}));

    app_->dev_log.entries.clear();
    apply_display_settings(*app_, {1920, 1080, 0.8f});
    // Repeats the same settings, which must neither log nor fire anything.
    apply_display_settings(*app_, {1920, 1080, 0.8f});
    // The UIParent height is 768 / 0.8 = 960, and its width 960 * 1920 / 1080 = 1706.67, shown as
    // 1707.
    EXPECT_EQ(lines(), (std::vector<std::string>{"DISPLAY_SIZE_CHANGED \u00b7 1920\u00d71080",
                                                 "UI_SCALE_CHANGED \u00b7 0.80 \u2192 UIParent 1707\u00d7960"}));
    // EVENTS is never reset, so the first entry is still the one from the change to 2560 by 1440.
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
        // Has to be asked for between Begin and End, because ImGui mixes the current window into
        // the ID.
        slider = ImGui::GetID("##skv_ui_scale_slider");
        show_ui_scale_picker(*app_, edit, app_->world->get_display_metrics());
        ImGui::End();
        test::HeadlessGui::end_frame();
    };
    std::optional<ImVec2> on_slider;
    // Searches for the slider by its ID instead of assuming where the layout puts it. Each spot
    // gets two frames, as ImGui decides which window is hovered at the start of a frame, from the
    // windows the previous frames laid out.
    for (float x = 0; x < 400 && !on_slider; x += 4) {
        frame({x, 18}, false);
        frame({x, 18}, false);
        if (GImGui->HoveredId == slider) on_slider = ImVec2{x, 18};
    }
    ASSERT_TRUE(on_slider);
    const float start = app_->world->get_display_metrics().ui_scale;
    frame(*on_slider, true);
    for (int step = 1; step <= 4; ++step) frame({on_slider->x + 10.0f * step, on_slider->y}, true);
    // While the button is held the world already shows the new scale, but nothing is logged yet.
    EXPECT_NE(app_->world->get_display_metrics().ui_scale, start);
    EXPECT_TRUE(lines().empty());
    // The button goes up in the first frame; the second shows that the commit isn't repeated.
    frame({on_slider->x + 40.0f, on_slider->y}, false);
    frame({on_slider->x + 40.0f, on_slider->y}, false);
    const auto texts = lines();
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const std::string& t) { return t.rfind("UI_SCALE_CHANGED", 0) == 0; }),
              1);
    // The preference must hold the scale the drag ended on, the same one the world uses.
    EXPECT_EQ(app_->prefs.display.ui_scale, app_->world->get_display_metrics().ui_scale);
}

}  // namespace
}  // namespace skv
