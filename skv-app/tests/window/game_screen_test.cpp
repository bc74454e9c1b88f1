// The game screen's repaint cycle apart from the window: which frames are
// laid out, the frame store lent out for painting, UIParent's size and the
// App's view as the settings start it.

#include <gtest/gtest.h>

#include <imgui.h>
#include <algorithm>

#include <cmath>
#include <stdexcept>

#include "canvas/game_screen.h"
#include "headless_gui.h"
#include "canvas_fixture.h"
#include "frame_loop/window_panel_list.h"
#include "canvas/game_screen_panel.h"
#include "skv/app/devlog/devlog.h"
#include "skv/app/model/app.h"
#include "skv/app/model/app_commands.h"
#include "skv/frame_engine/frame_record.h"
#include "skv/frame_engine/frame_store.h"
#include "skv/lua/world/world.h"
#include "test_support.h"

namespace skv {
namespace {

namespace fs = std::filesystem;

// Builds a plain frame record; a parent of nullopt makes a root, and shown is the frame's own
// flag, not whether its parents show.
FrameRecord frame(std::string name, std::optional<std::string> parent, bool shown = true) {
    FrameRecord record = new_frame_record(std::move(name), FrameType::Frame, std::move(parent));
    record.shown = shown;
    return record;
}

// A frame counts as shown when its own flag and those of all its ancestors are on. A parent the
// store lacks hides nothing, so OrphanParent stays, and a frame that is its own parent must end
// the walk up instead of looping. Ids from Lua pass the same test: UnderHidden is reported, yet
// stays out.
TEST(GameScreen, LaysOutOnlyEffectivelyShownFramesSortedOnce) {
    FrameLayoutDag store;
    store.upsert(frame("UIParent", std::nullopt));
    store.upsert(frame("Shown", "UIParent"));
    store.upsert(frame("HiddenParent", "UIParent", false));
    store.upsert(frame("UnderHidden", "HiddenParent"));
    store.upsert(frame("DeepUnderHidden", "UnderHidden"));
    store.upsert(frame("OrphanParent", "NotInStore"));
    store.upsert(frame("SelfParent", "SelfParent"));
    // Ids Lua reported (one repeated, one the store lacks) join the store's names.
    const std::vector<std::string> names = visible_layout_set(store, {"Shown", "Shown", "NotInStore", "UnderHidden"});
    EXPECT_EQ(names, (std::vector<std::string>{"OrphanParent", "SelfParent", "Shown", "UIParent"}));
}

// The screen lays out again every drawn frame over the same store, which
// keeps its name order and layout answers between calls: a frame shown,
// hidden, moved or added shows in the next call.
TEST(GameScreen, LayoutFollowsEveryChangeBetweenCalls) {
    FrameLayoutDag store;
    store.upsert(frame("UIParent", std::nullopt));
    // The size and the anchor are written through the returned reference, so the store gets no
    // call that tells it of them; the layout has to read the records as they are now.
    FrameRecord& box = store.upsert(frame("Box", "UIParent"));
    box.width = 100;
    box.height = 50;
    box.anchors.push_back(Anchor{AnchorPoint::TopLeft, "UIParent", AnchorPoint::TopLeft, 10, -20});
    // Neither a Lua world nor a text measurer is given, so the answer comes from the store's
    // records alone.
    const auto lay_out = [&] { return layout_visible_frames(nullptr, store, nullptr, 1000, 800); };
    const auto left_of = [](const LayoutResult& layout, const std::string& name) {
        // A frame that wasn't laid out answers nullopt, which keeps it apart from one whose left
        // edge is at 0.
        const auto found = layout.rects.find(name);
        return found == layout.rects.end() ? std::optional<float>() : found->second.left;
    };
    EXPECT_EQ(left_of(lay_out(), "Box"), 10.0f);

    // Box's own flag stays on here; it drops out because its parent is hidden.
    store.find("UIParent")->shown = false;
    EXPECT_EQ(left_of(lay_out(), "Box"), std::nullopt);
    store.find("UIParent")->shown = true;
    store.find("Box")->anchors.front().x = 30;
    EXPECT_EQ(left_of(lay_out(), "Box"), 30.0f);

    // A record added later and sorted before the others joins the set.
    FrameRecord& added = store.upsert(frame("Added", "Box"));
    added.width = 10;
    added.height = 10;
    added.anchors.push_back(Anchor{AnchorPoint::TopLeft, "Box", AnchorPoint::TopLeft, 5, 0});
    const LayoutResult layout = lay_out();
    // Anchors add up along the chain: Box is at 30 and Added sits 5 to its right, which gives 35.
    EXPECT_EQ(left_of(layout, "Added"), 35.0f);
    EXPECT_EQ(left_of(layout, "Box"), 30.0f);
    store.find("Box")->shown = false;
    EXPECT_EQ(left_of(lay_out(), "Added"), std::nullopt);

    // Re-parented out from under the hidden frame, and back under it.
    store.find("Added")->parent = "UIParent";
    // Parent and anchor are separate ties. Under UIParent the frame shows again, while its anchor
    // still names the hidden Box, whose place must be worked out all the same: 30 + 5 = 35.
    EXPECT_EQ(left_of(lay_out(), "Added"), 35.0f);
    store.find("Added")->parent = "Box";
    EXPECT_EQ(left_of(lay_out(), "Added"), std::nullopt);
}

TEST(GameScreen, UiParentSizeFollowsTheDisplay) {
    struct Case {
        DisplaySettings display;
        float width, height;
    };
    // The height is 768 divided by the scale, and the width is the height times the pixels' aspect
    // ratio. At a scale of 768/1080 the height comes to 1080, one unit a pixel. A scale that isn't
    // a number ends at the lower limit too, so the last case gives 768 / 0.01 = 76800 on both
    // sides.
    const Case cases[] = {
        {{1920, 1080, 768.0f / 1080.0f}, 1920.0f, 1080.0f},
        {{1920, 1080, 1.0f}, 768.0f * 1920.0f / 1080.0f, 768.0f},
        // A scale below 0.01 counts as 0.01; no pixels count as one.
        {{1920, 1080, 0.0f}, 76800.0f * 1920.0f / 1080.0f, 76800.0f},
        {{0, 0, std::nanf("")}, 76800.0f, 76800.0f},
    };
    for (const Case& c : cases) {
        const UiSize size = ui_size_of(c.display);
        EXPECT_FLOAT_EQ(size.width, c.width) << c.display.physical_width << " " << c.display.ui_scale;
        EXPECT_FLOAT_EQ(size.height, c.height) << c.display.physical_width << " " << c.display.ui_scale;
    }
}

TEST(GameScreen, LentFrameStoreComesBackOnEveryWayOut) {
    FrameLayoutDag home;
    home.upsert(frame("UIParent", std::nullopt));
    home.upsert(frame("Mine", "UIParent"));
    {
        // The loan takes the records out of home for as long as it lives, so code that reads home
        // meanwhile finds it empty and has to go through loan.store().
        const FrameStoreLoan loan(home);
        EXPECT_EQ(home.size(), 0u);
        EXPECT_NE(loan.store().find("Mine"), nullptr);
    }
    EXPECT_NE(home.find("Mine"), nullptr);

    try {
        // The throw leaves the block while the loan is alive, so only its destructor can bring the
        // records back. The size of 2 afterwards shows that none was lost or doubled.
        const FrameStoreLoan loan(home);
        throw std::runtime_error("painting failed");
    } catch (const std::runtime_error&) {}
    EXPECT_EQ(home.size(), 2u);
    EXPECT_NE(home.find("Mine"), nullptr);
}

// The Inspect tag stays on the game screen: turned to the pointer's other
// side near an edge, and held inside where it is longer than the room.
TEST(GameScreen, InspectTagStaysInsideTheScreen) {
    const Rect area{{0, 0}, {1000, 600}};
    struct Case {
        const char* name;
        Vec2 from;
        Vec2 size;
        Vec2 at;
    };
    // The tag starts 14 units right of and below the pointer: 100 + 14 = 114. Without room it goes
    // 14 units to the other side, its own size included: 900 - 14 - 300 = 586, and 590 - 14 - 14 =
    // 562. What still sticks out is held 4 units inside the edge, so -50 + 14 = -36 becomes 4.
    const Case cases[] = {
        {"room below right", {100, 100}, {300, 14}, {114, 114}},
        {"at the right edge: left of the pointer", {900, 100}, {300, 14}, {586, 114}},
        {"at the bottom edge: above the pointer", {100, 590}, {300, 14}, {114, 562}},
        {"longer than the screen: its start in sight", {500, 100}, {1200, 14}, {4, 114}},
        {"a frame's corner off the screen", {-50, -50}, {300, 14}, {4, 4}},
    };
    for (const Case& c : cases) {
        const Vec2 at = inspect_tag_position(c.from, c.size, area);
        EXPECT_FLOAT_EQ(at.x, c.at.x) << c.name;
        EXPECT_FLOAT_EQ(at.y, c.at.y) << c.name;
        // The 4 units are the margin around the text, so these checks cover the whole tag and not
        // just its words.
        EXPECT_GE(at.x - 4, area.min.x) << c.name;
        EXPECT_GE(at.y - 4, area.min.y) << c.name;
        // A tag of 1200 + 8 units can't fit in 1000. Its left edge must still be in view, so its
        // right edge is left unchecked.
        if (c.size.x + 8 <= area.width()) {
            EXPECT_LE(at.x + c.size.x + 4, area.max.x) << c.name;
        }
        EXPECT_LE(at.y + c.size.y + 4, area.max.y) << c.name;
    }
}

// A tag longer than the game screen in view is cut with "…" instead of
// running off it: the name gives up its start, the details stay whole.
TEST(GameScreen, InspectTagTextIsCutToTheRoom) {
    // One unit a character.
    const LineWidth bytes = [](std::string_view text) {
        // Counts characters, not bytes: UTF-8 continuation bytes have 10 as their top two bits and
        // are skipped. The three bytes of "…" therefore count as one unit.
        return static_cast<float>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
    };
    struct Case {
        std::string name;
        float room;
        std::string text;
    };
    // In a room of 20 the details take 8 and the "…" takes 1, which leaves 11 for the end of the
    // name, "eedsCutting". In a room of 6 the details alone are too long, so the name goes
    // entirely and the cut runs on into them: 1 + 5 characters.
    const Case cases[] = {
        {"Short", 40, "Short (Frame)"},
        {"AFrameNameThatNeedsCutting", 20, "\u2026eedsCutting (Frame)"},
        {"AFrameNameThatNeedsCutting", 6, "\u2026rame)"},
    };
    for (const Case& c : cases) {
        const std::string text = inspect_tag_text(c.name, " (Frame)", c.room, bytes);
        EXPECT_EQ(text, c.text) << c.name << " in " << c.room;
        EXPECT_LE(bytes(text), c.room) << c.name;
    }
}

// The label above the monitor leaves out what doesn't fit whole before the
// canvas's right edge (UIParent's size, then the UI scale), so that a
// narrow pane never cuts it mid-figure; the resolution always shows.
TEST(GameScreen, DisplayLabelLeavesOutWhatDoesntFitWhole) {
    test::HeadlessGui gui;
    test::HeadlessGui::begin_frame();
    const DisplaySettings display{1920, 1080, 0.71f};
    const UiSize ui = ui_size_of(display);
    // A room far wider than the label gives all of its sections. The rooms tried below are
    // measured from this one, so the test doesn't depend on the font's widths.
    const TextJob whole = display_label(display, ui, 10000);
    ASSERT_EQ(whole.sections.size(), 3u);
    // 768 / 0.71 is about 1081.7, shown as 1082, and that times 1920 / 1080 is about 1923.
    EXPECT_EQ(whole.sections[2].text, "UIParent 1923\u00D71082");
    const float full = text_job_size(whole).x;
    TextJob two = whole;
    // Dropping the last section gives the exact width at which two sections still fit.
    two.sections.pop_back();
    const float without_ui_parent = text_job_size(two).x;
    struct Case { float room; std::size_t sections; };
    // A label exactly as wide as the room still fits, and half a unit less costs one section. The
    // first section stays even where the room is smaller than it, negative or not a number;
    // ordering comparisons with NaN are all false, so the way the fit is compared matters here.
    const Case cases[] = {
        {full, 3}, {full - 0.5f, 2}, {without_ui_parent, 2}, {without_ui_parent - 0.5f, 1}, {10, 1}, {-40, 1},
        {std::nanf(""), 1},
    };
    for (const Case& c : cases) {
        const TextJob label = display_label(display, ui, c.room);
        EXPECT_EQ(label.sections.size(), c.sections) << c.room;
        EXPECT_EQ(label.sections.front().text, "1920\u00D71080") << c.room;
    }
    test::HeadlessGui::end_frame();
}

TEST(GameScreen, CirclePointsCloseTheRing) {
    // Both end steps are included, so steps 0 to 96 make 97 points. A full turn is 96 steps, which
    // puts point 24 a quarter of the way round, at (10, 20 + 5), and the last point back on the
    // first.
    const std::vector<Vec2> ring = circle_points({10.0f, 20.0f}, 5.0f, 0, 96);
    ASSERT_EQ(ring.size(), 97u);
    EXPECT_FLOAT_EQ(ring.front().x, 15.0f);
    EXPECT_NEAR(ring[24].x, 10.0f, 1e-4);
    EXPECT_NEAR(ring[24].y, 25.0f, 1e-4);
    // Sine and cosine of a full turn are rounded, so the ends meet within a tolerance and not
    // exactly.
    EXPECT_NEAR(ring.back().x, ring.front().x, 1e-4);
    EXPECT_NEAR(ring.back().y, ring.front().y, 1e-4);
    // A first step beyond the last gives no points at all.
    EXPECT_TRUE(circle_points({0.0f, 0.0f}, 1.0f, 5, 4).empty());
}

TEST(GameScreen, TextDrawsFromTheGlyphAtlasAndImagesFromTheTextureLibrary) {
    const FontSet& fonts = theme_font_set();
    TextLayoutRequest request;
    // Fonts go into the request in the family's own order. The lookups by at() throw on an unknown
    // name, so a gap in the font set shows here and not as missing glyphs later.
    for (const std::string& name : fonts.families.at(std::string(kFallbackFamily))) {
        request.fonts.push_back(fonts.fonts.at(name));
    }
    request.sections.push_back({"Ab", 0.0f, 20.0f, std::nullopt, Rgba{255, 255, 255, 255}});
    const TextGalley galley = lay_out_text(request);

    RecordingPaintTarget target;
    GlyphAtlas atlas;
    DevLog log;
    testing::UploadLog uploads;
    TextureLibrary textures(std::make_unique<testing::FakeUploader>(uploads));
    GameTextPainter painter(Painter(target, {0.0f, 0.0f, 500.0f, 500.0f}), atlas, TextureHandle{77}, &textures, log,
                            1.0f);
    painter.add_text(galley, {10.0f, 10.0f}, Rgba{10, 20, 30, 40}, 0.0f, Rect{{0.0f, 0.0f}, {100.0f, 100.0f}});
    // Both glyphs share one mesh. The size must hold before the mesh is read by index below.
    ASSERT_EQ(target.meshes().size(), 1u);
    const RecordedMesh& text = *target.meshes()[0];
    // The handle is the one given to the painter for its atlas, which shows that text doesn't go
    // through the texture library.
    EXPECT_EQ(text.mesh.texture, TextureHandle{77});
    // Two glyphs with four corners each make 8 vertices.
    EXPECT_EQ(text.mesh.vertices.size(), 8u);
    // The section was laid out in white, so this colour can only come from the add_text call.
    EXPECT_EQ(text.mesh.vertices[0].color, (Rgba8{10, 20, 30, 40}));
    // The text's own clip is narrower than the painter's 500 by 500 and is the one that counts.
    EXPECT_EQ(text.clip, (PaintRect{0.0f, 0.0f, 100.0f, 100.0f}));

    // A texture nobody has: its reason comes back and nothing is drawn.
    const auto missing =
        painter.add_image("Interface\\AddOns\\Nobody\\x", Rect{{0, 0}, {8, 8}}, Rect{{0, 0}, {1, 1}}, Rgba{});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), kNoAssetSourceText);
    // The one mesh is still the text's.
    EXPECT_EQ(target.meshes().size(), 1u);
}

// The .toc names the Lua file to run. ShapesHiddenChild never calls Hide itself, so only its
// parent can keep it out of the layout.
void write_addon(const fs::path& folder) {
    test::write_file(folder / "Shapes.toc", "## Interface: 110200\nShapes.lua\n");
    test::write_file(folder / "Shapes.lua", R"(
local shown = CreateFrame("Frame", "ShapesShown", UIParent)
shown:SetSize(100, 50)
shown:SetPoint("CENTER")
local hidden = CreateFrame("Frame", "ShapesHidden", UIParent)
hidden:SetSize(10, 10)
hidden:SetPoint("CENTER")
hidden:Hide()
local child = CreateFrame("Frame", "ShapesHiddenChild", hidden)
child:SetAllPoints()
)");
}

TEST(GameScreen, LaysOutTheAddonsShownFramesFromTheLuaWorld) {
    test::TempDir dir;
    write_addon(dir / "ws" / "Shapes");
    std::unique_ptr<App> app = new_app_state(dir / "data", std::nullopt, (dir / "ws" / "Shapes").string());
    // The screen state is built on the font cache of the app's Lua world, so the app has to exist
    // first; being declared later, the state also goes before the app does.
    GameScreenState screen(app->world->stores().font_cache);
    const LayoutResult layout =
        layout_visible_frames(app->world.get(), app->frames, &screen.measurer, 1920.0f, 1080.0f);
    ASSERT_TRUE(layout.rects.contains("ShapesShown"));
    EXPECT_FLOAT_EQ(layout.rects.at("ShapesShown").width, 100.0f);
    // Centred in a width of 1920, a frame 100 wide starts at (1920 - 100) / 2 = 910.
    EXPECT_FLOAT_EQ(layout.rects.at("ShapesShown").left, 910.0f);
    EXPECT_FALSE(layout.rects.contains("ShapesHidden"));
    EXPECT_FALSE(layout.rects.contains("ShapesHiddenChild"));
}

// Two buttons differ in one thing: the first one's font string is never given a point, the second
// one's gets a LEFT point after SetFontString. The first must be centred by the layout, the second
// must obey its point.
TEST(GameScreen, ButtonsFontStringWithoutPointsSitsAtItsCentre) {
    test::TempDir dir;
    const fs::path folder = dir / "ws" / "Labels";
    test::write_file(folder / "Labels.toc", "## Interface: 110200\nLabels.lua\n");
    test::write_file(folder / "Labels.lua", R"(
local centred = CreateFrame("Button", "LabelsCentred", UIParent)
centred:SetSize(120, 30)
centred:SetPoint("TOPLEFT", 100, -200)
local text = centred:CreateFontString("LabelsCentredText", "OVERLAY")
text:SetFont("Fonts\\FRIZQT__.TTF", 12)
centred:SetFontString(text)
centred:SetText("Go")
local placed = CreateFrame("Button", "LabelsPlaced", UIParent)
placed:SetSize(120, 30)
placed:SetPoint("TOPLEFT", 300, -200)
local left = placed:CreateFontString("LabelsPlacedText", "OVERLAY")
left:SetFont("Fonts\\FRIZQT__.TTF", 12)
placed:SetFontString(left)
left:SetPoint("LEFT", placed, "LEFT", 8, 0)
placed:SetText("Go")
)");
    std::unique_ptr<App> app = new_app_state(dir / "data", std::nullopt, folder.string());
    GameScreenState screen(app->world->stores().font_cache);
    const LayoutResult layout =
        layout_visible_frames(app->world.get(), app->frames, &screen.measurer, 1920.0f, 1080.0f);
    // Comparing centres leaves the text's measured size out of it, so the check holds whatever
    // width the font gives "Go".
    const auto centre = [](const LayoutRect& r) { return std::pair{r.left + r.width / 2, r.top + r.height / 2}; };
    ASSERT_TRUE(layout.rects.contains("LabelsCentredText"));
    const auto [text_x, text_y] = centre(layout.rects.at("LabelsCentredText"));
    const auto [button_x, button_y] = centre(layout.rects.at("LabelsCentred"));
    EXPECT_FLOAT_EQ(text_x, button_x);
    EXPECT_FLOAT_EQ(text_y, button_y);
    // Points set on the font string afterwards take the place of the centring.
    ASSERT_TRUE(layout.rects.contains("LabelsPlacedText"));
    EXPECT_FLOAT_EQ(layout.rects.at("LabelsPlacedText").left, layout.rects.at("LabelsPlaced").left + 8);
}

TEST(GameScreen, ViewStartsFromTheSettingsWhenUsable) {
    struct Case {
        const char* canvas_view;
        bool fitted;
        float zoom;
    };
    // A usable saved view counts as fitted, so it isn't replaced by a fresh fit. A zoom of 0 can't
    // be used: the view starts unfitted at 0.5, and the saved 0 is not taken over.
    const Case cases[] = {
        {R"({"zoom": 1.5, "pan_x": 10, "pan_y": 20})", true, 1.5f},
        {R"({"zoom": 0, "pan_x": 10, "pan_y": 20})", false, 0.5f},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        // The settings have to be on disk before new_app_state, which reads them from the data
        // folder.
        test::write_file(dir / "data" / "user_prefs.json",
                         std::string(R"({"setup_complete": true, "canvas_view": )") + c.canvas_view + "}");
        std::unique_ptr<App> app = new_app_state(dir / "data", std::nullopt, std::nullopt, FirstLoad::Skip);
        const PanelRegistry panels = make_window_panels(*app);
        // This is a reference into the panel, so it holds no longer than the registry above does.
        const CanvasState& view = panels.find<GameScreenPanel>()->view();
        EXPECT_EQ(view.fitted, c.fitted) << c.canvas_view;
        EXPECT_FLOAT_EQ(view.zoom, c.zoom) << c.canvas_view;
    }
}

TEST(GameScreen, PanelFitsAgainOnlyWhenTheDisplayFollowsTheGame) {
    // Given a saved view, the panel starts fitted, which the loop below relies on to notice an
    // event that clears the flag.
    GameScreenPanel panel(CanvasView{1.5f, 10.0f, 20.0f}, std::nullopt);
    const App model;
    ASSERT_TRUE(panel.view().fitted);
    for (const AppEvent& other : {AppEvent{WorldReloaded{2}}, AppEvent{FrameSelected{"UIParent"}},
                                  AppEvent{MountDone{"Mounted"}}, AppEvent{TestsFinished{1, 0}}}) {
        panel.on_event(other, model);
        // The index tells which kind of event failed.
        EXPECT_TRUE(panel.view().fitted) << other.index();
    }
    panel.on_event(DisplayFollowed{}, model);
    // The event clears the flag and does no fitting itself, so no drawing context is needed here.
    EXPECT_FALSE(panel.view().fitted);
    // The view itself is kept: only the next repaint fits it anew.
    EXPECT_FLOAT_EQ(panel.view().zoom, 1.5f);
}

TEST(GameScreen, OthersReadTheLayoutTheGameScreenDrewLast) {
    App app;
    PanelRegistry panels = make_window_panels(app);
    GameScreenPanel* screen = panels.find<GameScreenPanel>();
    ASSERT_NE(screen, nullptr);
    // The layout is put in by hand, as a repaint would leave it, so nothing has to be painted.
    screen->view().last_layout.rects["Mine"] = LayoutRect{0, 0, 0, 0, 10, 20, 30, 40, 1};
    const LayoutResult* shown = shown_layout_of(panels);
    // The addresses are compared: readers get the panel's own layout and not a copy, so the
    // pointer follows later repaints and must not outlive the panel.
    ASSERT_EQ(shown, &screen->view().last_layout);
    EXPECT_TRUE(shown->rects.contains("Mine"));
    // Without a game screen panel there is no layout, and callers have to allow for null.
    EXPECT_EQ(shown_layout_of(PanelRegistry{}), nullptr);
}

}  // namespace
}  // namespace skv

namespace skv {
namespace {

// A software renderer pays for every layer of the shadow that the opaque
// monitor hides, so the shadow's layers are clipped to the bands around it;
// the part below the monitor, where the shadow shows most, is still painted.
TEST(GameScreen, MonitorShadowPaintsOnlyAroundTheMonitor) {
    test::HeadlessGui gui(ImVec2(1000, 800));
    test::HeadlessGui::begin_frame();
    ImDrawList& list = *ImGui::GetBackgroundDrawList();
    const int first_command = list.CmdBuffer.Size;
    const Rect canvas{{0, 0}, {1000, 800}};
    const Rect monitor{{200, 150}, {800, 500}};
    // The last argument intersects this clip with the current one, so bands cut from it can't
    // reach beyond the canvas.
    list.PushClipRect(ImVec2(canvas.min.x, canvas.min.y), ImVec2(canvas.max.x, canvas.max.y), true);
    paint_monitor_shadow(list, canvas, monitor);
    list.PopClipRect();

    bool shows_below = false;
    for (int i = first_command; i < list.CmdBuffer.Size; ++i) {
        const ImDrawCmd& command = list.CmdBuffer[i];
        // A command without elements paints nothing, so its clip says nothing about the shadow.
        if (command.ElemCount == 0) continue;
        // The clip's x and y are its left and top, z and w its right and bottom. Two rectangles
        // overlap when each one starts before the other ends, on both axes.
        const ImVec4& clip = command.ClipRect;
        // Within a unit of the monitor's edges the clip may reach under it.
        const bool under_monitor = clip.x < monitor.max.x - 1 && clip.z > monitor.min.x + 1 &&
                                   clip.y < monitor.max.y - 1 && clip.w > monitor.min.y + 1;
        EXPECT_FALSE(under_monitor) << clip.x << "," << clip.y << " " << clip.z << "," << clip.w;
        EXPECT_LE(clip.z, canvas.max.x);
        // The band sought starts at or above the monitor's bottom edge of 500, reaches down to at
        // least 520, and spans the monitor's full width from 200 to 800.
        if (clip.y <= monitor.max.y && clip.w >= monitor.max.y + 20 && clip.x <= monitor.min.x &&
            clip.z >= monitor.max.x) {
            shows_below = true;
        }
    }
    // Without this, a shadow that painted nothing at all would pass every check in the loop.
    EXPECT_TRUE(shows_below);
    ImGui::EndFrame();
}

}  // namespace
}  // namespace skv
