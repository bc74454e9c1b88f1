/*
 * Feeds made-up pointer and key input to dispatch_canvas_input and compares what reaches the world
 * with expected calls. The fixture holds the frame store, the laid-out view, the input state and a
 * recording sink; run() turns a list of steps into one dispatch per step. Hover, press and pan
 * live on in the input state between dispatches and recorded calls pile up, so tables of cases
 * reset both before a row. Inspect mode is checked through the returned pick and the hover
 * candidate, while key and hyperlink cases bring sinks of their own. The last test reads a
 * PointerInput from a headless ImGui frame instead.
 */
#include "canvas/canvas_input.h"

// Only the key codes: no OpenGL header comes along.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <functional>
#include <set>

#include <fmt/format.h>

#include "headless_gui.h"
#include "skv/frame_engine/frame_store.h"

namespace skv {
namespace {

// Records the world calls as "kind frame button a"; "move" is left out.
class RecordingSink final : public CanvasInputSink {
public:
    // Names of the frames that accept a drag. It starts empty, so unless a test fills it a drag is
    // still asked for and recorded, but refused.
    std::set<std::string> draggable;
    std::vector<std::string> calls;
    int pumps = 0;
    int moves = 0;

    // Answers true only for a dragstart on a frame named in draggable, which is how a test chooses
    // between a drag taken and a drag refused. A move is counted and leaves before the recording,
    // so the expected lists need no entry for it.
    bool send_mouse_input(MouseEventKind event, const std::optional<std::string>& frame, const std::string& button,
                          float a, float) override {
        const std::string kind = mouse_event_name(event);
        if (kind == "move") {
            ++moves;
            return false;
        }
        // A missing frame and an empty button name both come out as "-": hovering A reads "enter A
        // - 0", and a press on bare screen reads "clearfocus - - 0". Only the first of the two
        // numbers is kept, so the lists can't tell calls apart by the second.
        calls.push_back(fmt::format("{} {} {} {}", kind, frame.value_or("-"), button.empty() ? "-" : button, a));
        return kind == "dragstart" && frame && draggable.contains(*frame);
    }
    std::size_t move_moving_frames(double, double) override { return 0; }
    void pump_vm() override { ++pumps; }
};

// One dispatch worth of pointer state, written positionally in the tables as place, press, hold,
// release. {{63, 60}, -1, 0} holds the left button at (63, 60), and {{63, 60}, -1, -1, 0} lets it
// go there. Buttons count 0 left, 1 right, 2 middle.
struct Step {
    Vec2 at;
    // Button index pressed, held or released this step; -1 = none.
    int press = -1;
    int hold = -1;
    int release = -1;
};

PointerInput pointer_at(const Step& step) {
    PointerInput p;
    p.position = step.at;
    p.canvas_hovered = true;
    // A button counts as held in the same step that presses it, but no longer in the step that
    // releases it. A click therefore needs two steps at least, the press and the release.
    if (step.press >= 0) p.pressed[step.press] = p.held[step.press] = true;
    if (step.hold >= 0) p.held[step.hold] = true;
    if (step.release >= 0) p.released[step.release] = true;
    return p;
}

class CanvasInputTest : public ::testing::Test {
protected:
    // B lies under A; both take the mouse. The screen fills the canvas at one
    // point per UI unit.
    void SetUp() override {
        // B goes in before A because add_frame appends to the paint order, where later means in
        // front. B spans 50 to 450 across and 50 to 350 down, A 100 to 300 and 100 to 200. So (60,
        // 60) hits B alone, (150, 150) hits A with B behind it, and (600, 600) hits neither.
        add_frame("B", {50, 50, 400, 300});
        add_frame("A", {100, 100, 200, 100});
        geometry_.canvas_rect = {{0, 0}, {1400, 800}};
        // The screen is smaller than the canvas: a strip 35 points wide on the right and 32 high
        // at the bottom is canvas but not screen. Points such as (1380, 790) lie in it and test
        // what happens off the screen.
        geometry_.screen_rect = {{0, 0}, {1365, 768}};
        geometry_.transform = {0, 0, 1};
    }

    // A fresh fixture for the next case of a table.
    void start_again() {
        // Whatever a row may have altered returns to its default before SetUp adds the frames.
        // Without this the paint order would list A and B twice and the sink would still hold the
        // last row's calls. Records found in store_ before this call must be looked up again after
        // it.
        TearDown();
        store_ = {};
        view_ = {};
        input_ = {};
        sink_ = {};
        SetUp();
    }

    // Keeps the three places a frame needs in step: its record in the store, its rectangle in the
    // last layout and its name in the paint order, in front of the frames added before. The
    // returned reference is the stored record, so a test can go on setting fields on it, as with
    // hit_insets or mouse_enabled.
    FrameRecord& add_frame(const std::string& name, ScreenRect rect, float scale = 1.0f) {
        FrameRecord record = new_frame_record(name, FrameType::Button, "UIParent");
        record.mouse_enabled = true;
        view_.paint_order.push_back(name);
        view_.last_layout.rects[name] = LayoutRect{0, 0, 0, 0, rect.left, rect.top, rect.width, rect.height, scale};
        ++view_.shown_generation;
        return store_.upsert(std::move(record));
    }

    std::vector<std::string> run(const std::vector<Step>& steps) {
        // Starting from the first step's own position gives that step a delta of zero, so a second
        // run() never counts the jump from where the first one ended. Steps at (60, 60) and (90,
        // 70) give deltas of (0, 0) and (30, 10).
        Vec2 last = steps.empty() ? Vec2{} : steps.front().at;
        for (const Step& step : steps) {
            PointerInput p = pointer_at(step);
            p.delta = {step.at.x - last.x, step.at.y - last.y};
            last = step.at;
            dispatch_canvas_input(input_, view_, store_, false, p, geometry_, sink_);
        }
        // Returns all calls since the sink was last reset, not just those of this run. Tests that
        // run twice must expect the earlier calls at the front or clear them first.
        return sink_.calls;
    }

    FrameLayoutDag store_;
    CanvasState view_;
    // Carries the hover, the press and the pan from one dispatch to the next. Resetting it in the
    // middle of a gesture would lose the press that the release has to be matched with.
    CanvasInputState input_;
    CanvasGeometry geometry_;
    RecordingSink sink_;
};

TEST_F(CanvasInputTest, HoverPressDragAndReleaseReachTheFrames) {
    struct Case {
        const char* name;
        bool a_propagates_motion;
        std::vector<Step> steps;
        std::vector<std::string> calls;
    };
    // The number after enter is 0 for the front-most frame and 1 for B when it is reached through
    // A. After up it is 1 only if the button comes up over the pressed frame with no drag under
    // way: a move from 60 to 63 stays a click, and so does a refused drag that ends on B. Released
    // over A, the up still goes to B, the frame that was pressed, but with 0. The hover changes
    // before the drag is asked for, hence leave and enter stand ahead of dragstart there.
    const Case cases[] = {
        {"motion passes through A to B", true, {{{150, 150}}}, {"enter A - 0", "enter B - 1"}},
        {"moving off A keeps B", true, {{{150, 150}}, {{60, 60}}}, {"enter A - 0", "enter B - 1", "leave A - 0"}},
        {"A alone takes the hover", false, {{{150, 150}}}, {"enter A - 0"}},
        {"a short move is a click",
         false,
         {{{60, 60}, 0}, {{63, 60}, -1, 0}, {{63, 60}, -1, -1, 0}},
         {"enter B - 0", "down B LeftButton 0", "up B LeftButton 1"}},
        {"a drag on a frame that refuses it stays a click",
         false,
         {{{60, 60}, 0}, {{65, 60}, -1, 0}, {{80, 60}, -1, 0}, {{80, 60}, -1, -1, 0}},
         {"enter B - 0", "down B LeftButton 0", "dragstart B LeftButton 0", "up B LeftButton 1"}},
        {"released over another frame",
         false,
         {{{60, 60}, 0}, {{150, 150}, -1, 0}, {{150, 150}, -1, -1, 0}},
         {"enter B - 0", "down B LeftButton 0", "leave B - 0", "enter A - 0", "dragstart B LeftButton 0",
          "up B LeftButton 0"}},
        {"the middle button never drags",
         false,
         {{{60, 60}, 2}, {{90, 60}, -1, 2}, {{90, 60}, -1, -1, 2}},
         {"enter B - 0", "down B MiddleButton 0", "up B MiddleButton 1"}},
        {"empty screen space clears the focus",
         false,
         {{{600, 600}, 0}, {{600, 600}, -1, -1, 0}},
         {"clearfocus - - 0"}},
    };
    for (const Case& c : cases) {
        start_again();
        // Has to follow start_again(), which builds A anew and would wipe the flag.
        store_.find("A")->propagate_mouse_motion = c.a_propagates_motion;
        EXPECT_EQ(run(c.steps), c.calls) << c.name;
    }
}

TEST_F(CanvasInputTest, AStillPointerFindsTheHoverAgainWhenTheScreenChangesUnderIt) {
    struct Case {
        const char* name;
        std::function<void(FrameLayoutDag& store, CanvasState& view)> change;
        std::vector<std::string> calls;
        // Run on the fixture before the pointer first comes.
        std::function<void()> setup;
    };
    // The first entry comes from the run before the change, since the sink is not cleared in
    // between. Only the leave and the enter after it are the effect of the change.
    const std::vector<std::string> a_to_b = {"enter A - 0", "leave A - 0", "enter B - 0"};
    const Case cases[] = {
        {"A is laid out away from the pointer",
         [](FrameLayoutDag&, CanvasState& view) {
             // A now spans 600 to 800, which leaves B alone under (150, 150). Changes to the
             // layout or the paint order go with a step of shown_generation; the rows that change
             // only the store take no such step, and the hover must follow all the same.
             view.last_layout.rects["A"].left = 600;
             ++view.shown_generation;
         },
         a_to_b},
        {"B is painted above A",
         [](FrameLayoutDag&, CanvasState& view) {
             view.paint_order = {"A", "B"};
             ++view.shown_generation;
         },
         a_to_b},
        {"A stops taking the mouse", [](FrameLayoutDag& store, CanvasState&) { store.find("A")->mouse_enabled = false; },
         a_to_b},
        {"A passes its motion on",
         [](FrameLayoutDag& store, CanvasState&) { store.find("A")->propagate_mouse_motion = true; },
         {"enter A - 0", "enter B - 1"}},
        // A copy changed as often as the store it replaces.
        {"the store is replaced by one where A takes no mouse",
         [](FrameLayoutDag& store, CanvasState&) {
             FrameLayoutDag replacement = store;
             replacement.find("A")->mouse_enabled = false;
             store = std::move(replacement);
         },
         a_to_b},
        {"a frame above A that took no mouse takes it",
         [](FrameLayoutDag& store, CanvasState&) { store.find("C")->mouse_enabled = true; },
         {"enter A - 0", "leave A - 0", "enter C - 0"},
         [this] { add_frame("C", {140, 140, 20, 20}).mouse_enabled = false; }},
        {"A's parent starts clipping it away from the pointer",
         [](FrameLayoutDag& store, CanvasState&) { store.find("Clip")->clips_children = true; },
         a_to_b,
         [this] {
             // Clip ends at 120 both ways while the pointer stands at 150. Once it clips its
             // children, A is cut off at the pointer although A's own rectangle still covers it.
             // Clip takes no mouse, so it can't become the hover itself.
             add_frame("Clip", {0, 0, 120, 120}).mouse_enabled = false;
             store_.find("A")->parent = "Clip";
         }},
    };
    for (const Case& c : cases) {
        start_again();
        // Most rows leave setup out, and calling an empty std::function would throw.
        if (c.setup) c.setup();
        // Two dispatches at one spot let the hover settle before the change, so the next run tests
        // that a settled answer is dropped. The second pair also shows that the new hover is
        // announced once and not again on the step after.
        run({{{150, 150}}, {{150, 150}}});
        c.change(store_, view_);
        EXPECT_EQ(run({{{150, 150}}, {{150, 150}}}), c.calls) << c.name;
    }
}

// With the drag accepted, the release sends dragstop before up, and up carries 0 because the
// gesture no longer counts as a click. The drag is asked for once although two held steps follow
// the press, and no press is left behind.
TEST_F(CanvasInputTest, DragOnARegisteredFrameStartsAndStops) {
    sink_.draggable = {"B"};
    const std::vector<std::string> calls =
        run({{{60, 60}, 0}, {{65, 60}, -1, 0}, {{70, 60}, -1, 0}, {{70, 60}, -1, -1, 0}});
    EXPECT_EQ(calls, (std::vector<std::string>{"enter B - 0", "down B LeftButton 0", "dragstart B LeftButton 0",
                                               "dragstop B LeftButton 0", "up B LeftButton 0"}));
    EXPECT_FALSE(input_.press);
}

TEST_F(CanvasInputTest, RefusedDragIsAskedOnceAndThePressKeepsItsPosition) {
    run({{{60, 60}, 0}, {{70, 60}, -1, 0}});
    ASSERT_TRUE(input_.press);
    EXPECT_TRUE(input_.press->drag_refused);
    EXPECT_EQ(input_.press->press_position.x, 60);
    // Each of these runs has one step and so a delta of zero; what grows is the distance from the
    // kept press position, 20, 30 and then 40. A refusal that was not remembered would ask B again
    // at each of them.
    for (float x : {80.0f, 90.0f, 100.0f}) run({{{x, 60}, -1, 0}});
    EXPECT_EQ(std::count(sink_.calls.begin(), sink_.calls.end(), "dragstart B LeftButton 0"), 1);
}

TEST_F(CanvasInputTest, MiddleButtonAndEmptySpacePanTheView) {
    // Gives the horizontal pan a known start, while the vertical one keeps its default of 40. The
    // drag from (60, 60) to (90, 70) adds 30 and 10, which makes 30 and 50.
    view_.pan_x = 0;
    run({{{60, 60}, 2}, {{90, 70}, -1, 2}, {{90, 70}, -1, -1, 2}});
    EXPECT_EQ(view_.pan_x, 30);
    EXPECT_EQ(view_.pan_y, 50);
    EXPECT_TRUE(view_.saved_view);
    EXPECT_EQ(input_.pan_button, PanButton::None);

    // Outside the screen nothing reaches the frames.
    sink_.calls.clear();
    // The press lies on the canvas but off the screen, so the primary button pans: 10 more points
    // take pan_x from 30 to 40. B was still hovered from the first drag and gets its leave, but
    // the press sends neither a down nor a clearfocus.
    run({{{1380, 790}, 0}, {{1390, 795}, -1, 0}});
    EXPECT_EQ(input_.pan_button, PanButton::Primary);
    EXPECT_EQ(view_.pan_x, 40);
    EXPECT_EQ(sink_.calls, std::vector<std::string>{"leave B - 0"});
}

TEST_F(CanvasInputTest, InsetsScaleWithTheFrame) {
    // Insets are in the frame's own units, so 5 at scale 2 takes 10 points off each side of a
    // frame that starts at 600. x = 608 misses and x = 610 hits, the edge itself being inside.
    // Unscaled insets would begin at 605 and let 608 through.
    FrameRecord& c = add_frame("C", {600, 400, 100, 100}, 2.0f);
    c.hit_insets = {5, 5, 5, 5};
    run({{{608, 450}}});
    EXPECT_FALSE(input_.hover_top);
    run({{{610, 450}}});
    EXPECT_EQ(input_.hover_top, "C");
}

TEST_F(CanvasInputTest, WheelGoesToAWheelFrameOrPansTheView) {
    // A takes the wheel, so the view must stay at its pan of 40 even though the input carries a
    // scroll of 50. Over bare screen the scroll of -50 goes to the view instead, 40 - 50 = -10,
    // and the save is put off to kViewSaveDelay after the input's clock of 3.0.
    store_.find("A")->mouse_wheel_enabled = true;
    PointerInput over_a = pointer_at({{150, 150}});
    over_a.scroll = {0, 50};
    over_a.raw_scroll_y = 50;
    dispatch_canvas_input(input_, view_, store_, false, over_a, geometry_, sink_);
    EXPECT_EQ(sink_.calls.back(), "wheel A - 1");
    EXPECT_EQ(view_.pan_y, 40);

    PointerInput elsewhere = pointer_at({{600, 600}});
    elsewhere.scroll = {0, -50};
    elsewhere.raw_scroll_y = -50;
    elsewhere.clock = 3.0;
    dispatch_canvas_input(input_, view_, store_, false, elsewhere, geometry_, sink_);
    EXPECT_EQ(view_.pan_y, -10);
    EXPECT_EQ(view_.save_deadline, 3.0 + kViewSaveDelay);

    // Ctrl with the wheel zooms and sends nothing to the frames.
    over_a.ctrl = true;
    // over_a still holds its scroll from before, so Ctrl alone decides that the wheel frame gets
    // nothing this time. The count staying at 1 proves it.
    over_a.zoom_factor = 1.5f;
    dispatch_canvas_input(input_, view_, store_, false, over_a, geometry_, sink_);
    EXPECT_FLOAT_EQ(view_.zoom, 0.75f);
    EXPECT_EQ(std::count(sink_.calls.begin(), sink_.calls.end(), "wheel A - 1"), 1);
}

TEST_F(CanvasInputTest, InspectModePicksRegionsAndSendsNothing) {
    // A text region inside A, last in the paint order and so in front of it. The pick is expected
    // to name the region and not the frame that owns it.
    FrameRecord label = new_frame_record("A.Label", FrameType::FontString, "A");
    label.text = "Label";
    store_.upsert(std::move(label));
    view_.paint_order.push_back("A.Label");
    view_.last_layout.rects["A.Label"] = LayoutRect{0, 0, 0, 0, 110, 110, 20, 20, 1};

    PointerInput click = pointer_at({{115, 115}, 0});
    // The pick comes back in the result of a dispatch that carries a canvas click. The candidate
    // under the pointer is kept apart in inspect_hover, which the later dispatch without a click
    // reads.
    click.canvas_clicked = true;
    const CanvasInputResult result = dispatch_canvas_input(input_, view_, store_, true, click, geometry_, sink_);
    EXPECT_EQ(result.inspect_pick, "A.Label");
    EXPECT_TRUE(sink_.calls.empty());
    EXPECT_EQ(sink_.pumps, 0);

    // Off the screen the last candidate stays.
    dispatch_canvas_input(input_, view_, store_, true, pointer_at({{1380, 790}}), geometry_, sink_);
    EXPECT_EQ(input_.inspect_hover, "A.Label");
}

// A frame that neither draws nor takes the mouse holds others: the game's
// UI fills the screen with such frames (the world, its model scenes), and
// the pick looks through them to what shows under the pointer, of any
// stratum; only where nothing shows is the front-most of them picked.
TEST_F(CanvasInputTest, InspectModeLooksThroughFramesThatOnlyHoldOthers) {
    struct Case {
        const char* label;
        Vec2 at;
        const char* picked;
    };
    const Case cases[] = {
        {"a texture under a holder", {120, 120}, "Low.Colour"},
        {"a frame that takes the mouse under a holder", {520, 120}, "LowBare"},
        {"a frame with a backdrop under a holder", {820, 120}, "Boxed"},
        {"nothing shows: the front-most holder", {1000, 600}, "Holder"},
    };
    for (const Case& c : cases) {
        start_again();
        view_.paint_order.clear();
        // Calls to place() set the depth, each frame landing in front of the earlier ones, so
        // World is rearmost and Holder front-most. The record is moved into the store last because
        // its name is still read for the paint order and the layout.
        const auto place = [&](FrameRecord record, ScreenRect rect) {
            view_.paint_order.push_back(record.name);
            view_.last_layout.rects[record.name] =
                LayoutRect{0, 0, 0, 0, rect.left, rect.top, rect.width, rect.height, 1.0f};
            store_.upsert(std::move(record));
        };
        place(new_frame_record("World", FrameType::Frame, "UIParent"), {0, 0, 1365, 768});
        FrameRecord low = new_frame_record("Low", FrameType::Frame, "UIParent");
        place(low, {100, 100, 300, 200});
        FrameRecord colour = new_frame_record("Low.Colour", FrameType::Texture, "Low");
        colour.texture = TextureSource{TextureColor{}};
        place(colour, {100, 100, 300, 200});
        FrameRecord bare = new_frame_record("LowBare", FrameType::Frame, "UIParent");
        bare.mouse_enabled = true;
        place(bare, {500, 100, 200, 200});
        FrameRecord boxed = new_frame_record("Boxed", FrameType::Frame, "UIParent");
        boxed.backdrop = Backdrop{};
        place(boxed, {800, 100, 200, 200});
        place(new_frame_record("Holder", FrameType::Frame, "UIParent"), {0, 0, 1365, 768});

        PointerInput click = pointer_at({c.at, 0});
        click.canvas_clicked = true;
        const CanvasInputResult result = dispatch_canvas_input(input_, view_, store_, true, click, geometry_, sink_);
        EXPECT_EQ(result.inspect_pick, c.picked) << c.label;
    }
}

// Only what the user can see counts as showing: a region or frame that
// draws nothing (a clear colour, an alpha of 0 of its own, its colour's or
// its parent's, a hidden parent, a text of white space or markup alone) is
// looked through to the red box under it, however high its stratum.
TEST_F(CanvasInputTest, InspectModeLooksThroughWhatDrawsNothing) {
    // make alters the covering frame or its texture before they are stored, since place() takes a
    // copy and later edits would be lost. Red and its fill stay the same in each row, so a pick of
    // Red.Fill means the cover was looked through.
    struct Case {
        const char* label;
        std::function<void(FrameRecord& cover, FrameRecord& fill)> make;
        const char* picked;
    };
    const Case cases[] = {
        {"a clear colour texture",
         [](FrameRecord&, FrameRecord& fill) {
             fill.texture = TextureSource{TextureColor{{0, 0, 0, 0}}};
         },
         "Red.Fill"},
        {"a white texture of a frame at alpha 0", [](FrameRecord& cover, FrameRecord&) { cover.alpha = 0; },
         "Red.Fill"},
        {"a white texture at alpha 0", [](FrameRecord&, FrameRecord& fill) { fill.alpha = 0; }, "Red.Fill"},
        {"a clear vertex colour",
         [](FrameRecord&, FrameRecord& fill) {
             fill.vertex_color = Color{1, 1, 1, 0};
         },
         "Red.Fill"},
        {"a hidden frame's texture", [](FrameRecord& cover, FrameRecord&) { cover.shown = false; }, "Red.Fill"},
        {"a text of white space",
         [](FrameRecord&, FrameRecord& fill) {
             fill.frame_type = FrameType::FontString;
             fill.texture.reset();
             fill.text = "  \n ";
         },
         "Red.Fill"},
        {"a text of colour codes alone",
         [](FrameRecord&, FrameRecord& fill) {
             fill.frame_type = FrameType::FontString;
             fill.texture.reset();
             // Once the colour codes are taken out, no character is left to draw. The row with
             // "Hi" between the same codes is the counterpart that has to be picked.
             fill.text = "|cffff0000|r";
         },
         "Red.Fill"},
        {"a white texture shows", [](FrameRecord&, FrameRecord&) {}, "Cover.Fill"},
        {"a text shows",
         [](FrameRecord&, FrameRecord& fill) {
             fill.frame_type = FrameType::FontString;
             fill.texture.reset();
             fill.text = "|cffff0000Hi|r";
         },
         "Cover.Fill"},
    };
    for (const Case& c : cases) {
        start_again();
        view_.paint_order.clear();
        const auto place = [&](FrameRecord record) {
            view_.paint_order.push_back(record.name);
            // All four records fill the screen, so only what they draw decides the pick at (600,
            // 400), never where they lie.
            view_.last_layout.rects[record.name] = LayoutRect{0, 0, 0, 0, 0, 0, 1365, 768, 1.0f};
            store_.upsert(std::move(record));
        };
        FrameRecord red = new_frame_record("Red", FrameType::Frame, "UIParent");
        red.strata = FrameStrata::Background;
        place(red);
        FrameRecord red_fill = new_frame_record("Red.Fill", FrameType::Texture, "Red");
        red_fill.texture = TextureSource{TextureColor{{1, 0, 0, 1}}};
        place(red_fill);
        FrameRecord cover = new_frame_record("Cover", FrameType::Frame, "UIParent");
        cover.strata = FrameStrata::Tooltip;
        FrameRecord fill = new_frame_record("Cover.Fill", FrameType::Texture, "Cover");
        fill.texture = TextureSource{TextureColor{}};
        c.make(cover, fill);
        place(cover);
        place(fill);

        PointerInput click = pointer_at({{600, 400}, 0});
        click.canvas_clicked = true;
        const CanvasInputResult result = dispatch_canvas_input(input_, view_, store_, true, click, geometry_, sink_);
        EXPECT_EQ(result.inspect_pick, c.picked) << c.label;
    }
}

// The world's keyboard: records keys and typed text, handles every key.
class KeyedSink final : public CanvasInputSink, public KeySink {
public:
    std::vector<std::string> keys_sent;
    // The world starts with every modifier up.
    std::vector<ModifierKeys> modifiers{ModifierKeys{}};
    int pumps = 0;

    bool send_mouse_input(MouseEventKind, const std::optional<std::string>&, const std::string&, float,
                          float) override {
        return false;
    }
    std::size_t move_moving_frames(double, double) override { return 0; }
    void pump_vm() override { ++pumps; }
    KeySink* keys() override { return this; }

    std::pair<std::uint64_t, bool> keyboard_focus_state() override { return {0, false}; }
    // Compares with the last set received and reports a change as 1. back() relies on the list
    // never being empty, which the initial entry guarantees.
    std::uint64_t set_modifiers(const ModifierKeys& keys) override {
        const bool changed = modifiers.back() != keys;
        modifiers.push_back(keys);
        return changed ? 1 : 0;
    }
    bool send_key_input(const std::string& kind, const std::string& value) override {
        keys_sent.push_back(kind + " " + value);
        return true;
    }
    std::vector<std::string> bound_keys() override { return {}; }
    void press_bound_key(const std::string&) override {}
};

TEST_F(CanvasInputTest, KeysReachTheWorldOnlyWhileTheCanvasHoldsTheFocusOutsideInspectMode) {
    KeyedSink sink;
    PointerInput p = pointer_at({{600, 600}});
    p.keyboard.presses = {{GLFW_KEY_A, false, false, false}};
    p.keyboard.text = "a";
    dispatch_canvas_input(input_, view_, store_, false, p, geometry_, sink);
    EXPECT_TRUE(sink.keys_sent.empty());

    // The focus is now held but inspect mode is on, and still neither a key nor a pump comes
    // through. Only the third dispatch, focused and out of inspect mode, delivers: first the key,
    // then the typed character, then a single pump.
    p.keyboard.canvas_focused = true;
    dispatch_canvas_input(input_, view_, store_, true, p, geometry_, sink);
    EXPECT_TRUE(sink.keys_sent.empty());
    EXPECT_EQ(sink.pumps, 0);

    p.keyboard.modifiers = {false, true, false, false, false, false};
    dispatch_canvas_input(input_, view_, store_, false, p, geometry_, sink);
    EXPECT_EQ(sink.keys_sent, (std::vector<std::string>{"key A", "char a"}));
    EXPECT_EQ(sink.modifiers.back(), p.keyboard.modifiers);
    EXPECT_EQ(sink.pumps, 1);
}

// A hyperlink over the whole of B; its events go into the mouse calls as
// "link kind owner button", and slider values as "B = value".
class LinkSink final : public GestureSink {
public:
    // Writes into the mouse sink's own list, so the order between link events and mouse calls can
    // be checked in one comparison.
    explicit LinkSink(std::vector<std::string>& calls) : calls_(calls) {}
    std::optional<HoveredHyperlink> hyperlink_at(const CanvasState&, float x, float y) override {
        if (x < 50 || x > 450 || y < 50 || y > 350) return std::nullopt;
        return HoveredHyperlink{"B", "item:1", "[Sword]", "B.Text", 0, -12, 40, 12};
    }
    std::pair<bool, std::uint64_t> select_text(const CanvasState&, const std::string&, float, const CanvasTransform&,
                                               bool, std::uint64_t, bool) override {
        return {false, 0};
    }
    bool send_hyperlink_input(const std::string& kind, const HoveredHyperlink& link, const std::string& button,
                              bool) override {
        calls_.push_back(fmt::format("link {} {} {}", kind, link.owner, button.empty() ? "-" : button));
        return true;
    }
    bool edit_box_mouse_select(const std::string&, std::uint64_t, std::uint64_t) override { return false; }
    void set_slider_value(const std::string&, float) override {}

private:
    std::vector<std::string>& calls_;
};

// links keeps a reference to mouse.calls, so mouse must be declared first and an object must not
// be copied: the copy's links would go on writing to the first object's list.
class LinkedSink final : public CanvasInputSink {
public:
    bool send_mouse_input(MouseEventKind kind, const std::optional<std::string>& frame, const std::string& button,
                          float a, float b) override {
        return mouse.send_mouse_input(kind, frame, button, a, b);
    }
    std::size_t move_moving_frames(double, double) override { return 0; }
    void pump_vm() override { ++mouse.pumps; }
    GestureSink* gestures() override { return &links; }

    RecordingSink mouse;
    LinkSink links{mouse.calls};
};

TEST_F(CanvasInputTest, DraggingLeavesTheHoveredLinkAndOnlyClicksClickIt) {
    // Takes A out of the picture, so that B and its link are the only things under the pointer.
    view_.paint_order = {"B"};
    struct Case {
        const char* label;
        bool draggable;
        std::vector<Step> steps;
        // The toolkit counts the last step's release as a click.
        bool clicked;
        std::vector<std::string> calls;
    };
    // The first step only hovers, which brings the link's enter before any button. A right click
    // ends with the link click after up. An accepted drag makes the pointer leave the link right
    // after dragstart, and its release clicks nothing.
    const Case cases[] = {
        {"a right click",
         false,
         {{{60, 60}}, {{60, 60}, 1}, {{61, 60}, -1, 1}, {{61, 60}, -1, -1, 1}},
         true,
         {"enter B - 0", "link enter B -", "down B RightButton 0", "up B RightButton 1", "link click B RightButton"}},
        {"a drag",
         true,
         {{{60, 60}}, {{60, 60}, 1}, {{70, 60}, -1, 1}, {{75, 60}, -1, 1}, {{75, 60}, -1, -1, 1}},
         false,
         {"enter B - 0", "link enter B -", "down B RightButton 0", "dragstart B RightButton 0", "link leave B -",
          "dragstop B RightButton 0", "up B RightButton 0"}},
    };
    for (const Case& c : cases) {
        LinkedSink sink;
        if (c.draggable) sink.mouse.draggable = {"B"};
        input_ = {};
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            PointerInput p = pointer_at(c.steps[i]);
            // Button 1 is the right one, and the flag is raised on the final step alone, the one
            // that lets it go.
            p.clicked[1] = c.clicked && i + 1 == c.steps.size();
            dispatch_canvas_input(input_, view_, store_, false, p, geometry_, sink);
        }
        EXPECT_EQ(sink.mouse.calls, c.calls) << c.label;
    }
}

TEST(CanvasPointerInput, ReadsTheToolkitsButtonsWheelAndPointer) {
    test::HeadlessGui gui(ImVec2(800, 600));
    ImGuiIO& io = ImGui::GetIO();
    const auto frame = [&](ImVec2 mouse, bool left, float wheel, bool ctrl) {
        io.MousePos = mouse;
        io.MouseDown[0] = left;
        io.MouseWheel = wheel;
        io.KeyCtrl = ctrl;
        test::HeadlessGui::begin_frame();
        // Reads between the start of the frame and Render(), because ImGui works out delta and
        // button edges at the start and clears the wheel when the frame ends.
        const PointerInput p = read_pointer_input(io, true, false);
        ImGui::Render();
        return p;
    };
    // A first frame gives ImGui a previous pointer position; the next one then yields 14 - 10 = 4.
    // One notch of the wheel scrolls by 50, and with Ctrl the same notch becomes a zoom factor
    // above 1 and no scroll at all.
    frame({10, 10}, false, 0, false);
    const PointerInput pressed = frame({14, 10}, true, 1, false);
    EXPECT_TRUE(pressed.pressed[0]);
    EXPECT_EQ(pressed.delta.x, 4);
    EXPECT_EQ(pressed.scroll.y, 50);
    const PointerInput released = frame({14, 10}, false, 1, true);
    EXPECT_TRUE(released.released[0]);
    EXPECT_GT(released.zoom_factor, 1.0f);
    EXPECT_EQ(released.scroll.y, 0);
}

}  // namespace
}  // namespace skv
