// Hyperlinks, edit-box cursors and slider drags on the game screen.

#include "canvas/text_gestures.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "skv/app/model/app.h"
#include "skv/app/paint/region_paint.h"
#include "skv/app/model/app_commands.h"
#include "skv/frame_engine/frame_store.h"
#include "test_support.h"

namespace skv {
namespace {

// Feeds hand-built frame records and layout rectangles to the pointer functions for hyperlinks,
// edit boxes and sliders, then checks both what they return and what they send on. Those functions
// act on the game only through a GestureSink, so the fake logs its hyperlink, selection and slider
// calls as strings in the order they come, and a test compares the whole list. An action that must
// not happen therefore shows up as an extra entry. CharacterDelegate stands in for the font
// measurer with fixed character widths, which lets expected offsets be worked out by hand. The
// last test uses a real App instead of the fakes.
class FakeGestureSink final : public GestureSink {
public:
    std::vector<std::string> calls;
    std::optional<HoveredHyperlink> hyperlink_at(const CanvasState&, float, float) override { return std::nullopt; }
    std::pair<bool, std::uint64_t> select_text(const CanvasState&, const std::string&, float, const CanvasTransform&,
                                               bool, std::uint64_t, bool) override {
        return {false, 0};
    }
    bool send_hyperlink_input(const std::string& kind, const HoveredHyperlink& link, const std::string& button,
                              bool with_font_string) override {
        // The button's place is kept even when it is empty, so an enter reads "enter Chat  Line"
        // with two spaces and a leave ends in one.
        calls.push_back(kind + " " + link.owner + " " + button + (with_font_string ? " " + link.font_string : ""));
        return true;
    }
    bool edit_box_mouse_select(const std::string& frame, std::uint64_t anchor, std::uint64_t cursor) override {
        calls.push_back(frame + " select " + std::to_string(anchor) + " to " + std::to_string(cursor));
        return true;
    }
    void set_slider_value(const std::string& frame, float value) override {
        // The cast drops any fraction: 25.9 would be logged as 25.
        calls.push_back(frame + " = " + std::to_string(static_cast<int>(value)));
    }
};

TEST(TextGestures, ClicksInAnEditBoxLandOnCharacterStarts) {
    // Ten points a character: h, é (two bytes), l, l, o.
    const std::string text = "h\xC3\xA9llo";
    // Gives the x of the caret before byte `offset` by counting the bytes that start a character;
    // UTF-8 continuation bytes look like 10xxxxxx and are skipped. Offsets 0, 1, 3, 4, 5 and 6 sit
    // at 0, 10, 20, 30, 40 and 50 points.
    auto caret = [&](std::size_t offset) {
        std::size_t characters = 0;
        for (std::size_t i = 0; i < offset; ++i) characters += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        return 10.0f * static_cast<float>(characters);
    };
    EXPECT_EQ(nearest_caret_offset(text, 11.0f, caret), 1u);
    // Offset 2, inside the é, also measures 20 points, yet the answer has to be 3: a cursor there
    // would split the character.
    EXPECT_EQ(nearest_caret_offset(text, 21.0f, caret), 3u);
    EXPECT_EQ(nearest_caret_offset(text, 500.0f, caret), text.size());
    // Half-way between two carets the lower offset wins.
    EXPECT_EQ(nearest_caret_offset(text, 5.0f, caret), 0u);
}

TEST(TextGestures, TheNearestCaretInALongTextTakesAFewMeasurements) {
    // Ten points a byte, up to a right edge at 100 points.
    const std::string text(10000, 'x');
    // Counts the calls to the measurer, since measuring is the cost this test limits.
    int measured = 0;
    auto caret = [&](std::size_t offset) {
        ++measured;
        // With the cap, offsets 10 to 10,000 all measure 100 points, so carets never move left but
        // many of them tie.
        return std::min(10.0f * static_cast<float>(offset), 100.0f);
    };
    struct Case {
        float pointer_x;
        std::size_t want;
    };
    // Past the right edge every later caret sits on it: the first wins.
    for (const Case& c : {Case{34.0f, 3}, Case{35.0f, 3}, Case{36.0f, 4}, Case{99.0f, 10}, Case{5000.0f, 10},
                          Case{-3.0f, 0}}) {
        // The lambda counts through a reference, so without this reset the limit would apply to
        // all the cases together.
        measured = 0;
        EXPECT_EQ(nearest_caret_offset(text, c.pointer_x, caret), c.want) << c.pointer_x;
        // Trying each of the 10,001 offsets would go far past this limit; halving the range needs
        // about 14 steps.
        EXPECT_LT(measured, 64) << c.pointer_x;
    }
}

// Ten points a character, left-justified in the box it is given.
struct CharacterDelegate final : RegionDelegate {
    void paint_font_string(const Painter&, const FontStringPaint&) override {}
    // Hands the box's rectangle back with no inset, so the text starts exactly at the box's left
    // edge.
    EditBoxText edit_box_text_style(const FrameRecord&, const PaintRect& rect, float) override {
        TextStyle style;
        style.justify_h = JustifyH::Left;
        return {style, rect};
    }
    // Counts characters rather than bytes, so the two-byte é is as wide as any other letter.
    PaintPoint measure_font_string(std::string_view text, const TextStyle&, float scale) override {
        const auto characters = std::count_if(text.begin(), text.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        });
        return {10.0f * static_cast<float>(characters) * scale, 12.0f * scale};
    }
    void paint_stand_in_frame(const Painter&, const FrameRecord&, const PaintRect&, float) override {}
};

// Cursor positions are byte offsets. A pointer at 121 is 21 points into the text, nearest the
// caret at 20, which is offset 3 because the é takes bytes 1 and 2. A pointer at 300 is past the
// last letter and gives the end, 6.
TEST(TextGestures, ClicksAndShiftClicksPlaceTheCursorInAnEditBox) {
    struct Case {
        const char* label;
        float pointer_x;
        bool shift;
        bool extend;
        std::string want;
    };
    // The box's text starts 100 points in: h, é (two bytes), l, l, o.
    const Case cases[] = {
        {"just right of the h", 111, false, false, "Box select 1 to 1"},
        {"just right of the é", 121, false, false, "Box select 3 to 3"},
        {"Shift from the cursor at 1", 141, true, false, "Box select 1 to 5"},
        {"a drag keeps the press's anchor", 300, false, true, "Box select 3 to 6"},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so the cursor starts at 1 every time and the sink holds one
        // case's calls only.
        FrameLayoutDag store;
        FrameRecord record = new_frame_record("Box", FrameType::EditBox, "UIParent");
        EditBoxState box;
        box.text = "h\xC3\xA9llo";
        box.cursor = 1;
        record.widget = box;
        store.upsert(std::move(record));
        CanvasState view;
        // The last five numbers put the box at x 100, y 40, 200 wide and 20 high, at scale 1.
        view.last_layout.rects["Box"] = LayoutRect{0, 0, 0, 0, 100, 40, 200, 20, 1};
        CharacterDelegate delegate;
        FakeGestureSink sink;
        // The 3 is the anchor of an earlier press. It counts only when extend is set: the first
        // case gives 1 to 1 in spite of it.
        const auto [selecting, anchor] = edit_box_select_at_pointer(store, view, delegate, "Box", c.pointer_x,
                                                                    CanvasTransform{0, 0, 1}, c.extend, 3, c.shift, sink);
        EXPECT_TRUE(selecting) << c.label;
        EXPECT_EQ(sink.calls, std::vector<std::string>{c.want}) << c.label;
        // "Box select " is 11 characters long, so index 11 is the anchor's digit. An expected
        // anchor of two digits would not fit this check.
        EXPECT_EQ(std::to_string(anchor), c.want.substr(11, 1)) << c.label;
    }
}

TEST(TextGestures, SelectionAnchorsFollowShiftAndDrags) {
    using Selection = std::optional<std::pair<std::uint64_t, std::uint64_t>>;
    struct Case {
        bool extend;
        bool shift;
        std::uint64_t cursor_before;
        Selection selection;
        std::uint64_t want;
    };
    const std::vector<Case> cases = {
        {true, false, 0, std::nullopt, 2},       // a drag keeps the press's anchor
        {false, false, 1, std::nullopt, 4},      // a plain click selects nothing
        {false, true, 1, std::nullopt, 1},       // Shift-click from the cursor
        {false, true, 1, Selection{{1, 3}}, 3},  // the selection's far end
        {false, true, 3, Selection{{1, 3}}, 1},
    };
    for (const Case& c : cases) {
        // The fixed 2 is the press's anchor and the fixed 4 the offset just clicked. With Shift
        // and a selection, the anchor is the end away from the cursor: for 1 to 3 with the cursor
        // at 1 it is 3.
        EXPECT_EQ(selection_anchor(c.extend, 2, c.shift, c.cursor_before, c.selection, 4), c.want);
    }
}

// The value is the pointer's share of the width: 50 of 200 points on a range of 0 to 100 is 25. A
// pointer beyond either end gives that end's value, and a slider with no width gives no value, as
// there is nothing to divide by.
TEST(TextGestures, SliderFollowsThePointerAlongItsWidth) {
    EXPECT_EQ(slider_value_at(0, 100, 0, 200, 50), 25.0f);
    EXPECT_EQ(slider_value_at(0, 100, 0, 200, 900), 100.0f);
    EXPECT_EQ(slider_value_at(0, 100, 0, 200, -5), 0.0f);
    EXPECT_EQ(slider_value_at(0, 100, 0, 0, 5), std::nullopt);

    FrameLayoutDag store;
    CanvasState view;
    for (bool enabled : {true, false}) {
        const std::string name = enabled ? "On" : "Off";
        FrameRecord slider = new_frame_record(name, FrameType::Slider, "UIParent");
        SliderState state;
        state.max = 100.0f;
        state.enabled = enabled;
        slider.widget = state;
        store.upsert(std::move(slider));
        view.last_layout.rects[name] = LayoutRect{0, 0, 0, 0, 100, 40, 200, 20, 1};
    }
    FakeGestureSink sink;
    // The screen's origin 10 points in, at one point per UI unit.
    slider_drag_to_pointer(store, view, "On", 160.0f, 10.0f, 1.0f, sink);
    // A disabled slider and a name the store doesn't hold must both leave the sink untouched.
    slider_drag_to_pointer(store, view, "Off", 160.0f, 10.0f, 1.0f, sink);
    slider_drag_to_pointer(store, view, "Missing", 160.0f, 10.0f, 1.0f, sink);
    // 160 less the origin's 10 is 150, which is 50 points into a box starting at 100; 50 of 200
    // gives 25.
    EXPECT_EQ(sink.calls, std::vector<std::string>{"On = 25"});
}

// The result is an index into the list. The first number decides, the second breaks a tie, and
// when both are equal the later entry wins.
TEST(TextGestures, TheHigherOwnerWinsOverlappingLinks) {
    EXPECT_EQ(pick_hyperlink_font_string({{"Seven", 7, 1}, {"Five", 5, 9}}), 0u);
    EXPECT_EQ(pick_hyperlink_font_string({{"Five", 5, 9}, {"Seven", 7, 1}}), 1u);
    EXPECT_EQ(pick_hyperlink_font_string({{"Newer", 5, 9}, {"Older", 5, 2}}), 0u);
    EXPECT_EQ(pick_hyperlink_font_string({{"A", 5, 2}, {"B", 5, 2}}), 1u);
    EXPECT_EQ(pick_hyperlink_font_string({}), std::nullopt);
}

TEST(TextGestures, LinksBelongToTheFrameTheyArePropagatedTo) {
    FrameLayoutDag store;
    store.upsert(new_frame_record("UIParent", FrameType::Frame, std::nullopt));
    FrameRecord chat = new_frame_record("Chat", FrameType::Frame, "UIParent");
    chat.hyperlinks_enabled = true;
    store.upsert(std::move(chat));
    FrameRecord inner = new_frame_record("Inner", FrameType::Frame, "Chat");
    // Inner passes its links up, so the search from Line goes on to Chat, which has them enabled.
    inner.propagate_hyperlinks_to_parent = true;
    store.upsert(std::move(inner));
    FrameRecord line = new_frame_record("Line", FrameType::FontString, "Inner");
    line.text = "Loot: |cff0070dd|Hitem:19019|h[Thunderfury]|h|r";
    store.upsert(std::move(line));
    FrameRecord plain = new_frame_record("Plain", FrameType::FontString, "Inner");
    plain.text = "no links here";
    store.upsert(std::move(plain));

    const auto owner = hyperlink_owner(store, "Line");
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->second->name, "Chat");
    // Plain has the same parent as Line, so only the lack of a link in its text leaves it without
    // an owner.
    EXPECT_FALSE(hyperlink_owner(store, "Plain"));
    // find gives access to the stored record itself, so this changes what the next lookup sees.
    store.find("Chat")->hyperlinks_enabled = false;
    EXPECT_FALSE(hyperlink_owner(store, "Line"));
}

// The hovered link is state that the caller keeps and each update rewrites. A and b differ only in
// their link text, which is enough to count as a change. Once nothing is hovered, a click returns
// false and sends nothing, whichever buttons are set.
TEST(TextGestures, HoverSendsLeaveThenEnterOnlyWhenTheLinkChanges) {
    FakeGestureSink sink;
    std::optional<HoveredHyperlink> hovered;
    const HoveredHyperlink a{"Chat", "item:1", "[A]", "Line", 0, -12, 30, 12};
    HoveredHyperlink b = a;
    b.link = "item:2";
    EXPECT_TRUE(update_hovered_link(hovered, a, sink));
    EXPECT_FALSE(update_hovered_link(hovered, a, sink));
    EXPECT_TRUE(update_hovered_link(hovered, b, sink));
    EXPECT_TRUE(click_hovered_link(hovered, {false, true, false}, sink));
    EXPECT_TRUE(update_hovered_link(hovered, std::nullopt, sink));
    EXPECT_FALSE(click_hovered_link(hovered, {true, true, true}, sink));
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"enter Chat  Line", "leave Chat ", "enter Chat  Line",
                                                    "click Chat RightButton", "leave Chat "}));
}

}  // namespace
}  // namespace skv

namespace skv {
namespace {

TEST(TextGesturesWorld, HoveringALinkGivesItsOwnerAndItsBoxFromTheStringsTopLeft) {
    // Declared before the app so that it is destroyed after it, as the app is given a path inside
    // this folder.
    test::TempDir dir;
    std::unique_ptr<App> app = new_app_state(dir / "data", std::nullopt, std::nullopt);
    FrameRecord chat = new_frame_record("Chat", FrameType::Frame, "UIParent");
    chat.hyperlinks_enabled = true;
    chat.level = 5;
    app->frames.upsert(std::move(chat));
    FrameRecord line = new_frame_record("Chat.Line", FrameType::FontString, "Chat");
    line.text = "|Hitem:19019|h[Sword]|h";
    app->frames.upsert(std::move(line));
    CanvasState view;
    view.last_layout.rects["Chat.Line"] = LayoutRect{0, 0, 0, 0, 100, 50, 200, 20, 1};

    const std::optional<HoveredHyperlink> link = hyperlink_at(app->world.get(), app->frames, view, 200, 60);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->owner, "Chat");
    EXPECT_EQ(link->link, "item:19019");
    EXPECT_EQ(link->font_string, "Chat.Line");
    EXPECT_GT(link->width, 0.0f);
    EXPECT_LE(link->bottom, 0.0f);
    // The bottom is measured from the string's top and is negative downwards. The text is centred
    // in the 20-point box: a link 12 high leaves 4 above it, so its bottom is at -16.
    EXPECT_FLOAT_EQ(link->bottom, -(link->height + (20.0f - link->height) / 2.0f));
    // x 102 is inside the string's box, which runs from 100 to 300, but left of the link's text;
    // 400 is outside the box altogether.
    EXPECT_FALSE(hyperlink_at(app->world.get(), app->frames, view, 102, 60));
    EXPECT_FALSE(hyperlink_at(app->world.get(), app->frames, view, 400, 60));
}

}  // namespace
}  // namespace skv
