/*
 * Draws the frame inspector in a headless toolkit window and checks the text it writes and what
 * clicks on it change. Each drawing test fills an App's frame store, names the selected frame in a
 * WindowState and calls draw_inspector, which runs one toolkit frame and then applies what the
 * panel asked for. State therefore carries over from call to call through the App, the WindowState
 * and the toolkit's own input. Tests that click don't know where a row is drawn: they move the
 * pointer down in small steps until the expected change shows.
 */
#include "canvas/frame_details_panel.h"

#include <gtest/gtest.h>

#include "headless_gui.h"
#include "skv/app/editor/editor_state.h"
#include "skv/app/model/app.h"
#include "temp_folder.h"
#include "window_panels_fixture.h"
#include "skv/core/unicode_text.h"

namespace skv {
namespace {

// The default position lies outside the window at the origin, so a draw without a pointer hovers
// nothing.
struct Pointer {
    ImVec2 position = {-1.0f, -1.0f};
    bool down = false;
};

// One headless frame of the inspector in a 300 × 900 window at the
// origin; answers the text it wrote.
std::string draw_inspector(App& app, WindowState& window, const LayoutResult& layout, Pointer pointer = {}) {
    test::HeadlessGui::begin_frame();
    ImGuiIO& io = ImGui::GetIO();
    // The toolkit works out clicks when a frame begins, which has already happened here. A press
    // written now is read as a click by the next call, so one draw with the button down is not
    // enough.
    io.MousePos = pointer.position;
    io.MouseDown[0] = pointer.down;
    ImGui::SetNextWindowPos({0.0f, 0.0f});
    ImGui::SetNextWindowSize({300.0f, 900.0f});
    ImGui::Begin("inspector", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
    ImGui::LogToBuffer();
    test::ModelContext model(app, window);
    show_frame_inspector(*model, layout);
    // The text has to be copied before LogFinish, which clears the buffer.
    std::string text = GImGui->LogBuffer.c_str();
    ImGui::LogFinish();
    ImGui::End();
    test::HeadlessGui::end_frame();
    // Requests are applied after the frame has ended, so the returned text still shows the state
    // before them; the next call shows their effect.
    model.apply();
    return text;
}

// Returns the stored record itself, so a caller can go on to set its level, strata, anchors or
// source in place.
FrameRecord& add_frame(App& app) {
    FrameRecord record = new_frame_record("MyFrame", FrameType::Button, std::nullopt);
    record.source = "MyAddon/Core.lua:12";
    return app.frames.upsert(std::move(record));
}

TEST(FrameInspector, SolvedRectOrNotOnScreen) {
    test::HeadlessGui gui;
    App app;
    WindowState window;
    add_frame(app);
    window.selected_frame = "MyFrame";
    LayoutResult layout;
    EXPECT_NE(draw_inspector(app, window, layout).find("Not on screen."), std::string::npos);

    LayoutRect rect;
    rect.left = 10.5f;
    rect.top = 20.4f;
    rect.width = 101.5f;
    rect.height = 50.0f;
    layout.rects["MyFrame"] = rect;
    const std::string text = draw_inspector(app, window, layout);
    EXPECT_EQ(text.find("Not on screen."), std::string::npos);
    // Halves go to the even neighbour: 10.5 reads 10 while 101.5 reads 102. 20.4 simply rounds
    // down to 20.
    EXPECT_NE(text.find("10, 20   102 × 50"), std::string::npos) << text;

    // A rectangle just left of or above UIParent shows 0, not -0.
    layout.rects["MyFrame"].left = -0.4f;
    layout.rects["MyFrame"].top = -0.2f;
    // The leading newline ties the match to the start of the line; without it "-0, 0" would match
    // too.
    EXPECT_NE(draw_inspector(app, window, layout).find("\n0, 0   102 × 50"), std::string::npos);

    // A selected name that the store doesn't hold gives the same hint as having nothing to
    // inspect.
    window.selected_frame = "Gone";
    EXPECT_NE(draw_inspector(app, window, layout).find("Select a frame in the frame tree"), std::string::npos);
}

// WorldFrame is a root of the world's own: the store files it under
// UIParent, but the inspector shows it in nothing and UIParent without it.
TEST(FrameInspector, TheWorldFrameIsNoChildOfUIParent) {
    test::HeadlessGui gui;
    App app;
    WindowState window;
    // Added only when the store has none, so that a UIParent already there is not replaced.
    if (app.frames.find("UIParent") == nullptr) app.frames.upsert(new_frame_record("UIParent", FrameType::Frame, std::nullopt));
    app.frames.upsert(new_frame_record("WorldFrame", FrameType::Frame, "UIParent"));
    app.frames.upsert(new_frame_record("MyPanel", FrameType::Frame, "UIParent"));
    const LayoutResult layout;
    window.selected_frame = "WorldFrame";
    std::string text = draw_inspector(app, window, layout);
    EXPECT_EQ(text.find("UIParent"), std::string::npos) << text;
    window.selected_frame = "UIParent";
    text = draw_inspector(app, window, layout);
    EXPECT_NE(text.find("MyPanel"), std::string::npos) << text;
    EXPECT_EQ(text.find("WorldFrame"), std::string::npos) << text;
    // An addon's frame under UIParent still says so.
    window.selected_frame = "MyPanel";
    text = draw_inspector(app, window, layout);
    EXPECT_NE(text.find("in UIParent"), std::string::npos) << text;
}

TEST(FrameInspector, RegionShowsItsFramesLevelAndTheSizeItsAnchorsGiveIt) {
    test::HeadlessGui gui;
    App app;
    WindowState window;
    // The frame's level 5 and the texture's own level 6 differ on purpose: the text must show the
    // frame's.
    add_frame(app).level = 5;
    FrameRecord texture = new_frame_record("MyFrameBorder", FrameType::Texture, "MyFrame");
    texture.level = 6;
    texture.anchors.push_back({AnchorPoint::TopLeft, "MyFrame", AnchorPoint::TopLeft, 0, 0});
    texture.anchors.push_back({AnchorPoint::BottomRight, "MyFrame", AnchorPoint::BottomRight, 0, 0});
    app.frames.upsert(std::move(texture));
    window.selected_frame = "MyFrameBorder";
    LayoutResult layout;
    LayoutRect rect;
    rect.width = 240.0f;
    rect.height = 80.0f;
    // The rectangle is in scaled units and the size fields are not: 240 / 2 gives W 120 and 80 / 2
    // gives H 40.
    rect.scale = 2.0f;
    layout.rects["MyFrameBorder"] = rect;
    const std::string text = draw_inspector(app, window, layout);
    EXPECT_NE(text.find("Lvl 5"), std::string::npos) << text;
    EXPECT_NE(text.find("W 120"), std::string::npos) << text;
    EXPECT_NE(text.find("H 40"), std::string::npos) << text;
}

// The game's XML places UIParent on the screen at (0, -0): its offset
// fields read "x 0" and "y 0", as its anchor's line does.
TEST(FrameInspector, AnOffsetOfMinusZeroReadsZero) {
    test::HeadlessGui gui;
    App app;
    WindowState window;
    add_frame(app).anchors.push_back({AnchorPoint::TopLeft, "UIParent", AnchorPoint::TopLeft, -0.0f, -0.0f});
    window.selected_frame = "MyFrame";
    const std::string text = draw_inspector(app, window, LayoutResult{});
    EXPECT_NE(text.find("(0, 0)"), std::string::npos) << text;
    EXPECT_NE(text.find("y 0"), std::string::npos) << text;
    // Searches the whole text, so a minus zero in any field or anchor line fails the test.
    EXPECT_EQ(text.find("-0"), std::string::npos) << text;
}

TEST(FrameInspector, ScaleStaysWithinItsBounds) {
    // 0.1 is raised to the lower bound 0.25, 5 is cut to the upper bound 3, and 1.5 lies between
    // them and stays. These results are exact in single precision, so they can be compared with
    // EXPECT_EQ.
    for (auto [given, kept] : {std::pair{0.1f, 0.25f}, {5.0f, 3.0f}, {1.5f, 1.5f}}) {
        InspectorEdit edit;
        edit.scale = given;
        EXPECT_EQ(clamped_inspector_edit(edit).scale, kept) << given;
    }
}

TEST(FrameInspector, AskButtonAppendsTheFrameToTheAgentMessageBox) {
    test::HeadlessGui gui;
    App app;
    WindowState window;
    add_frame(app);
    window.selected_frame = "MyFrame";
    // Closed beforehand, so that finding it open later shows that the click opened it.
    app.prefs.side_panel_open = false;
    // White space alone is replaced.
    window.agent_message_box.text = "  \n";
    const LayoutResult layout;
    std::optional<ImVec2> button;
    // Steps of 4 down the window at a fixed x; the first position after whose draws the message
    // box has changed is kept for the second click.
    for (float y = 2.0f; y < 300.0f && !button; y += 4.0f) {
        const ImVec2 at = {40.0f, y};
        draw_inspector(app, window, layout, {at, false});
        draw_inspector(app, window, layout, {at, true});
        draw_inspector(app, window, layout, {at, false});
        if (window.agent_message_box.text != "  \n") button = at;
    }
    ASSERT_TRUE(button);
    // A copy, because the second click changes the box that the expected text is built from.
    const std::string description = window.agent_message_box.text;
    EXPECT_TRUE(description.starts_with("About the frame MyFrame")) << description;
    EXPECT_TRUE(window.agent_message_box.focus_requested);
    EXPECT_TRUE(app.prefs.side_panel_open);
    EXPECT_EQ(app.prefs.activity, SidePanelTab::Agent);

    draw_inspector(app, window, layout, {*button, true});
    draw_inspector(app, window, layout, {*button, false});
    const std::string kept(unicode::trim_end(description));
    // A box that already holds text keeps it: its trailing white space is trimmed, then a blank
    // line and the description follow.
    EXPECT_EQ(window.agent_message_box.text, kept + "\n\n" + description);
}

TEST(FrameInspector, ClickingAChildInspectsItFromTheNextFrame) {
    test::HeadlessGui gui;
    App app;
    WindowState window;
    add_frame(app).strata = FrameStrata::FullscreenDialog;
    FrameRecord child = new_frame_record("MyFrame.Texture1", FrameType::Texture, "MyFrame");
    child.strata = FrameStrata::FullscreenDialog;
    app.frames.upsert(std::move(child));
    window.selected_frame = "MyFrame";
    const LayoutResult layout;
    // A stratum the list does not offer is still shown by name.
    EXPECT_NE(draw_inspector(app, window, layout).find("FULLSCREEN_DIALOG"), std::string::npos);
    // Ends as soon as the selection changes, so a later step can't click something in the newly
    // inspected frame.
    for (float y = 2.0f; y < 900.0f && window.selected_frame == "MyFrame"; y += 4.0f) {
        draw_inspector(app, window, layout, {{20.0f, y}, false});
        draw_inspector(app, window, layout, {{20.0f, y}, true});
    }
    EXPECT_EQ(window.selected_frame, "MyFrame.Texture1");
    // Asserted first because back() on an empty list is undefined.
    ASSERT_FALSE(app.dev_log.entries.empty());
    EXPECT_EQ(app.dev_log.entries.back().text, "Selected frame 'MyFrame.Texture1' in Frame Inspector.");
    const std::string text = draw_inspector(app, window, layout);
    // rfind with position 0 matches only at the very start, so the child's name must be the first
    // text written, not just a row further down.
    EXPECT_EQ(text.rfind("MyFrame.Texture1", 0), 0u) << text;
}

// The source line names the file and line that created the frame; a click
// on it opens the code view there, as the Errors tab's locations do.
TEST(FrameInspector, ClickingTheSourceOpensTheCodeViewAtItsLine) {
    testing::TempFolder temp;
    std::string lines;
    for (int i = 1; i <= 20; ++i) lines += "local line" + std::to_string(i) + " = true\n";
    const std::filesystem::path core = temp.write("MyAddon/Core.lua", lines);
    test::HeadlessGui gui;
    App app;
    app.workspace_path = (temp.path() / "MyAddon").string();
    WindowState window;
    // The source gives the game's path for the file, while the workspace is the addon's folder in
    // the temporary directory; the click has to lead from one to the other.
    add_frame(app).source = "Interface/AddOns/MyAddon/Core.lua:12";
    window.selected_frame = "MyFrame";
    const LayoutResult layout;
    for (float y = 2.0f; y < 120.0f && window.editor.tabs.empty(); y += 2.0f) {
        draw_inspector(app, window, layout, {{30.0f, y}, false});
        draw_inspector(app, window, layout, {{30.0f, y}, true});
        draw_inspector(app, window, layout, {{30.0f, y}, false});
        // Only the source line opens a file: the rows above it don't.
        if (window.editor.tabs.empty()) {
            EXPECT_FALSE(window.editor.goto_line) << y;
        }
    }
    ASSERT_EQ(window.editor.tabs.size(), 1u);
    // Compares the files on disk, so a different spelling of the same path still passes.
    EXPECT_TRUE(std::filesystem::equivalent(window.editor.tabs.front().path, core));
    EXPECT_EQ(window.editor.goto_line, std::optional<std::uint64_t>(12));
}

}  // namespace
}  // namespace skv
