/*
 * Drives the bootstrap's scroll boxes, data providers, widget snapshots and placements through Lua
 * snippets and checks the text they return. Cases in one expect_cases() call run in the same
 * world, and some use a global left by an earlier case, so their order counts. Tests that call
 * LIST load kListHelper first, since it defines that global. The last two tests go on to the C++
 * side: sync_frames_from_lua() reads the world's frames into a FrameLayoutDag, whose records are
 * checked against the state set up in Lua or against a second sync.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "frame_world_support.h"
#include "skv/frame_engine/frame_store.h"
#include "skv/lua/frames/frame_bridge.h"

namespace skv::lua {
namespace {

using testing::Case;
using testing::FrameWorld;

using BootstrapScrollBox = FrameWorld;

// A list box of `n` rows of height `h` in a box 100 high, made by LIST(n, h, spacing).
constexpr const char* kListHelper = R"(
    function LIST(n, h, spacing, interpolate)
      local box = CreateFrame('Frame', nil, UIParent, 'WowScrollBoxList')
      box:SetSize(200, 100)
      box:SetPoint('TOPLEFT', UIParent, 'TOPLEFT', 0, 0)
      if interpolate then box:SetInterpolateScroll(true) end
      local view = CreateScrollBoxListLinearView(0, 0, 0, 0, spacing or 0)
      view:SetElementInitializer('Button', function(frame, data) frame._text = 'row ' .. tostring(data.i) end)
      view:SetElementExtent(h)
      box:Init(view)
      local data = {}
      for i = 1, n do data[i] = { i = i } end
      box:SetDataProvider(CreateDataProvider(data))
      return box, view
    end
)";

// A box 100 high shows rows 1 to 5 of 20. At offset 30 it covers 30 to 130, which cuts into row 2
// (20 to 40) and row 7 (120 to 140), and both count as in range. With spacing 4, row 2 starts at
// 24, so offset 22 lies in the gap after row 1 and the range begins at 2.
TEST_F(BootstrapScrollBox, ListRangesFollowTheScrollOffset) {
    lua(kListHelper);
    // BOX is global because the second case scrolls the box that the first one made. Three rows of
    // 100 leave a range of 200, so offset 250 is held at the end, percentage 1. Two rows of 20 fit
    // the box: the range is 0, and the percentage must come out as 0 rather than as a division by
    // zero. Without virtualization all 20 rows get a frame, in view or not.
    expect_cases({
        {"BOX = LIST(20, 20) return BOX:GetDataIndexBegin() .. '-' .. BOX:GetDataIndexEnd() .. ' ' .. BOX:GetFrameCount()",
         "1-5 5"},
        {"BOX:ScrollToOffset(30) return BOX:GetDataIndexBegin() .. '-' .. BOX:GetDataIndexEnd()", "2-7"},
        {"local box = LIST(20, 20, 4) box:ScrollToOffset(22) return box:GetDataIndexBegin()", "2"},
        {"local box = LIST(3, 100) box:ScrollToOffset(250) return box:GetScrollPercentage()", "1"},
        {"local box = LIST(2, 20) box:ScrollToOffset(10) return box:GetScrollPercentage() .. ' ' .. box:GetDerivedScrollRange()",
         "0 0"},
        {"local box, view = LIST(20, 20) view:SetVirtualized(false) box:FullUpdate() return box:GetFrameCount()", "20"},
    });
}

TEST_F(BootstrapScrollBox, ScrollingKeepsFramesStillInView) {
    lua(kListHelper);
    // Offset 20 moves the range from 1-5 to 2-6: the frame of row 1 is released, one frame is
    // initialized for row 6, and the frame of row 2 becomes the first without being initialized
    // again. The callbacks are registered after LIST has filled the box, so they count just the
    // scroll. A new data provider still reuses a frame from before, although its elements are new
    // tables.
    expect_cases({
        {"local box = LIST(20, 20) local released, initialized = 0, 0"
         " box:RegisterCallback('OnReleasedFrame', function() released = released + 1 end, 'r')"
         " box:RegisterCallback('OnInitializedFrame', function() initialized = initialized + 1 end, 'i')"
         " local second = box:GetFrames()[2] box:ScrollToOffset(20)"
         " return released .. initialized .. tostring(box:GetFrames()[1] == second)",
         "11true"},
        {"local box = LIST(20, 20) local before = box:GetFrames()[1] local data = {} for i = 1, 20 do data[i] = { i = i } end"
         " box:SetDataProvider(CreateDataProvider(data)) local reused = false"
         " for _, f in ipairs(box:GetFrames()) do if f == before then reused = true end end"
         " return tostring(reused) .. box:GetFrameCount()",
         "true5"},
    });
}

TEST_F(BootstrapScrollBox, ReleasedFramesRunBothResetters) {
    lua(kListHelper);
    // Scrolling by one row releases the frame of element 1. The element resetter runs first and
    // gets the data; the factory resetter follows with the pool, the frame and isNew = false.
    // _dataIndex must still be 1 at that point, so it can't be cleared before the resetters run.
    expect_cases({
        {"local box, view = LIST(20, 20) local log = {}"
         " view:SetElementResetter(function(frame, data) log[#log + 1] = 'element ' .. data.i end)"
         " view:SetFrameFactoryResetter(function(pool, frame, isNew) log[#log + 1] = type(pool) .. ' ' .. tostring(frame._dataIndex)"
         " .. ' ' .. tostring(isNew) end) box:ScrollToOffset(20) return table.concat(log, ',')",
         "element 1,table 1 false"},
    });
}

TEST_F(BootstrapScrollBox, ElementsNeedAnExtent) {
    // Each case catches the error and returns its text. Misuse of the API is reported at the
    // addon's line, A/a.lua:1, also when pcall calls the method directly, as with box.Rebuild. The
    // missing extent carries no location; its message names the element and the template instead.
    // In the last case the view is complete but has no data provider, so Rebuild() gets as far as
    // the provider check.
    expect_cases({
        {"local box = CreateFrame('Frame', nil, UIParent, 'WowScrollBoxList') box:SetSize(100, 100)"
         " local view = CreateScrollBoxListLinearView() view:SetElementInitializer('Button', function() end)"
         " box:Init(view) local ok, err = pcall(box.SetDataProvider, box, CreateDataProvider({ 1 })) return err",
         "ScrollBox: element 1 has no extent: its template 'Button' has no <Size> height. Call SetElementExtent() or "
         "SetElementExtentCalculator() on the view."},
        {"local view = CreateScrollBoxListLinearView() return select(2, pcall(function() view:SetDataProvider({}) end))",
         "A/a.lua:1: SetDataProvider() elementFactory was nil. Call SetElementFactory() before setting the data provider."},
        {"local box = CreateFrame('Frame', nil, UIParent, 'WowScrollBoxList') return select(2, pcall(function() box:SetView() end))",
         "A/a.lua:1: ScrollBoxBaseMixin:SetView requires a valid view."},
        {"local box = CreateFrame('Frame', nil, UIParent, 'WowScrollBoxList') local view = CreateScrollBoxListLinearView()"
         " view:SetElementExtent(10) view:SetElementInitializer('Button') box:Init(view)"
         " local ok, err = pcall(box.Rebuild, box) return err",
         "A/a.lua:1: SetDataProvider() dataProvider was nil. Call RemoveDataProvider() if this was your intent."},
    });
}

TEST_F(BootstrapScrollBox, GridStrideFitsTheWidth) {
    // Three columns of 50 with two gaps of 10 need 3 * 50 + 2 * 10 = 170, which fits exactly; at
    // 169 there is room for two. The result "32" is those two strides joined, and the second shows
    // that the stride follows SetWidth() without another Init(). An extent of 0 is refused, as no
    // stride could be derived from it.
    expect_cases({
        {"local box = CreateFrame('Frame', nil, UIParent, 'WowScrollBoxList') box:SetSize(170, 100)"
         " local view = CreateScrollBoxListGridView(1, 0, 0, 0, 0, 10, 0) view:SetStrideExtent(50) box:Init(view)"
         " local wide = view:GetStride() box:SetWidth(169) return wide .. view:GetStride()",
         "32"},
        {"local view = CreateScrollBoxListGridView() return select(2, pcall(function() view:SetStrideExtent(0) end))",
         "A/a.lua:1: SetStrideExtent expected extent > 0."},
    });
}

// Snapping: three intervals turn 0.4 into 1.2, which settles on interval 1, or 1/3. Row 3 is
// already in view, so ScrollToNearest() does nothing and returns no value. Row 10 ends at 200, so
// 100 is the smallest offset that shows it whole. Row 2 of the 300-high rows starts at 300 and is
// brought to the top of the box; centring it would give 400.
TEST_F(BootstrapScrollBox, ScrollingByWheelSnapAndNearest) {
    lua(kListHelper);
    expect_cases({
        // 20 rows of 20: pan 20 over a range of 300, twice per wheel step.
        {"local box = LIST(20, 20) box:OnMouseWheel(-1) return string.format('%.4f', box:GetScrollPercentage())", "0.1333"},
        {"local box = LIST(8, 50) box:EnableSnapToInterval() box:SetScrollPercentage(0.4)"
         " return box:GetIntervalRange() .. ' ' .. string.format('%.4f', box:GetScrollPercentage())",
         "3 0.3333"},
        {"local box = LIST(20, 20) return select('#', box:ScrollToNearest(3))", "0"},
        {"local box = LIST(20, 20) box:ScrollToNearest(10) return box:GetDerivedScrollOffset()", "100"},
        {"local box = LIST(3, 300) box:ScrollToElementDataIndex(2) return box:GetDerivedScrollOffset()", "300"},
    });
}

TEST_F(BootstrapScrollBox, SmoothScrollingReachesItsTargetWithinTheTicks) {
    lua(kListHelper);
    // LIST's fourth argument turns interpolation on, so right after the call the box is still
    // short of 1. The second case continues with the same SMOOTH box: four ticks of 0.03, 0.12
    // seconds in all, must bring it to exactly 1, not just near it. Passing true as the second
    // argument of SetScrollPercentage() skips the interpolation and lands at once.
    expect_cases({
        {"SMOOTH = LIST(20, 20, 0, true) SMOOTH:SetScrollPercentage(1) __SKV_TICK_TIME = 0"
         " return tostring(SMOOTH:GetScrollPercentage() < 1)",
         "true"},
        {"for i = 1, 4 do __SKV_TickSimulation(0.03) end return SMOOTH:GetScrollPercentage()", "1"},
        {"local box = LIST(20, 20, 0, true) box:SetScrollPercentage(1, true) return box:GetScrollPercentage()", "1"},
    });
}

TEST_F(BootstrapScrollBox, ChildrenBoxesListTheirScrollableChildren) {
    // The expected text is the kind, then total 3, first 0, 3 rows and extent 120 (3 * 40) run
    // together. The fourth child has no scrollable flag and adds to none of them. All three rows
    // are listed although the box is just 50 high.
    expect_cases({
        {"local box = CreateFrame('Frame', nil, UIParent, 'WowScrollBox') box:SetSize(100, 50)"
         " for i = 1, 3 do local c = CreateFrame('Frame', nil, box) c:SetHeight(40) c.scrollable = true end"
         " CreateFrame('Frame', nil, box) box:Init(CreateScrollBoxLinearView())"
         " local s = __SKV_WidgetSnapshot(box) return s.kind .. s.total .. s.first .. #s.rows .. box:GetDerivedExtent()",
         "ScrollBox303120"},
    });
}

// Setting a comparator announces a sort even on an empty provider. Insert(1, 2) then reports both
// inserts with the pending-sort flag set, sorts once and reports the size last. Flushing an empty
// provider announces no size change, because nothing changed.
TEST_F(BootstrapScrollBox, DataProvidersAnnounceChanges) {
    // RemoveByPredicate() works from the end, so the indexes it reports are those from before the
    // call: 4@4, then 2@2. From the front, removing 2 first would have shifted 4 to index 3. In
    // the tree, collapsing A hides A1 and A2 from GetFlattened(true), but GetSize() still counts
    // all 4 nodes.
    expect_cases({
        {"local log, o = {}, {} local p = CreateDataProvider() p:RegisterCallback('OnInsert', function(_, i, e, s) log[#log + 1] = 'i' .. i .. tostring(s) end, o)"
         " p:RegisterCallback('OnSort', function() log[#log + 1] = 'sort' end, o)"
         " p:RegisterCallback('OnSizeChanged', function(_, pending) log[#log + 1] = 'size' .. tostring(pending) end, o)"
         " p:SetSortComparator(function(a, b) return a > b end) p:Insert(1, 2)"
         " return table.concat(log, ',') .. ' ' .. table.concat(p:GetCollection(), ',')",
         "sort,i1true,i2true,sort,sizetrue 2,1"},
        {"local log, o = {}, {} local p = CreateDataProvider({ 1, 2, 3, 4, 5 })"
         " p:RegisterCallback('OnRemove', function(_, e, i) log[#log + 1] = e .. '@' .. i end, o)"
         " local n = p:RemoveByPredicate(function(e) return e % 2 == 0 end) return table.concat(log, ',') .. ' ' .. n",
         "4@4,2@2 2"},
        {"local p = CreateDataProvider() local n = 0 p:RegisterCallback('OnSizeChanged', function() n = n + 1 end, {}) p:Flush() return n",
         "0"},
        {"local p = CreateDataProvider({ 1, 2, 3, 4, 5 }) local out = {} for i in p:Enumerate(2) do out[#out + 1] = i end"
         " return table.concat(out, ',')",
         "2,3,4,5"},
        {"return table.concat(CreateIndexRangeDataProvider(3.7):GetCollection(), ',')", "1,2,3"},
        {"local t = CreateTreeDataProvider() local a = t:Insert('A') local a1 = a:Insert('A1') a:Insert('A2') t:Insert('B')"
         " a:SetCollapsed(true) local out = {} for _, n in ipairs(t:GetFlattened(true)) do out[#out + 1] = n:GetData() end"
         " return table.concat(out, ',') .. ' ' .. t:GetSize() .. ' ' .. a1:GetDepth()",
         "A,B 4 2"},
    });
}

// Widget snapshots: SetText('hello') leaves the cursor at 5, after the text, and a highlight given
// backwards as 4, 1 is reported in order as 1-4. A check button whose text was never set has a nil
// label, not an empty one. For the list, first counts from 0, so at offset 30 it is 1 while the
// first row shown is row 2. A plain Button has no snapshot.
TEST_F(BootstrapScrollBox, SnapshotsReportWidgetState) {
    lua(kListHelper);
    // Placements: a slider at 5 of 0 to 10 puts its thumb at 0.5, and 'vertical' in lower case is
    // expected to leave vertical false. Replacing a bar texture takes the placement away from the
    // old one. A line has a placement once both ends are set; point names come out in upper case
    // and a nil point becomes CENTER. An anchor that isn't a table gives nil rather than an error.
    // A scroll child carries the offsets 0 and 7 and the id of its scroll frame.
    expect_cases({
        {"local e = CreateFrame('EditBox') e:SetText('hello') local s = __SKV_WidgetSnapshot(e)"
         " return s.kind .. s.cursor .. tostring(s.highlightFrom) .. tostring(s.highlightTo) .. #s.highlightColor",
         "EditBox5nilnil4"},
        {"local e = CreateFrame('EditBox') e:SetText('hello') e:HighlightText(4, 1) local s = __SKV_WidgetSnapshot(e)"
         " return s.highlightFrom .. '-' .. s.highlightTo",
         "1-4"},
        {"local c = CreateFrame('CheckButton', nil, UIParent, 'UICheckButtonTemplate') c.Text:SetText('Enable')"
         " local d = CreateFrame('CheckButton', nil, UIParent, 'UICheckButtonTemplate')"
         " return __SKV_WidgetSnapshot(c).label .. tostring(__SKV_WidgetSnapshot(d).label)",
         "Enablenil"},
        {"return tostring(__SKV_WidgetSnapshot(CreateFrame('Button')))", "nil"},
        // The type name in any spelling, asked again after another spelling,
        // and a type that is no string.
        {"local out = {} for _, name in ipairs({ 'EditBox', 'EDITBOX', 'editbox', 'CheckButton', 'Frame', 'EDITBOX' }) do"
         " local s = __SKV_WidgetSnapshot({ _type = name }) out[#out + 1] = s and s.kind or '-' end"
         " local odd = setmetatable({}, { __tostring = function() return 'Slider' end })"
         " out[#out + 1] = __SKV_WidgetSnapshot({ _type = odd }).kind"
         " out[#out + 1] = tostring(__SKV_WidgetSnapshot({ _type = 5 }))"
         " return table.concat(out, ',')",
         "EditBox,EditBox,EditBox,CheckButton,-,EditBox,Slider,nil"},
        {"local box = LIST(20, 20) box:ScrollToOffset(30) local s = __SKV_WidgetSnapshot(box)"
         " return s.total .. ' ' .. s.first .. ' ' .. #s.rows .. ' ' .. s.rows[1].text .. ' ' .. tostring(s.rows[1].click)",
         "20 1 6 row 2 false"},
        {"local s = CreateFrame('Slider') s:SetMinMaxValues(0, 10) s:SetValue(5) s:SetOrientation('vertical')"
         " s:SetThumbTexture('Interface\\\\T') local p = __SKV_PlacementOf(s:GetThumbTexture())"
         " return p.kind .. p.a .. tostring(p.vertical)",
         "thumb0.5false"},
        {"local b = CreateFrame('StatusBar') b:SetStatusBarTexture('A') local old = b:GetStatusBarTexture()"
         " b:SetStatusBarTexture(b:CreateTexture()) local p = __SKV_PlacementOf(b:GetStatusBarTexture())"
         " return tostring(__SKV_PlacementOf(old)) .. p.kind .. p.a",
         "nilbar0"},
        {"local f = CreateFrame('Frame') local l = f:CreateLine() l:SetStartPoint('topleft', f)"
         " local before = tostring(__SKV_PlacementOf(l)) l:SetEndPoint(nil, f, 3, 4) local p = __SKV_PlacementOf(l)"
         " return before .. p.kind .. p.point .. p.point2 .. p.c .. p.d .. p.thickness",
         "nillineTOPLEFTCENTER341"},
        {"local f = CreateFrame('Frame') local l = f:CreateLine() l:SetEndPoint('CENTER', f)"
         " local p = __SKV_PlacementOf(l) l._lineStart = 'not a point' return tostring(p) .. tostring(__SKV_PlacementOf(l))",
         "nilnil"},
        {"local f = CreateFrame('ScrollFrame') local c = CreateFrame('Frame') f:SetScrollChild(c) f:SetVerticalScroll(7)"
         " local p = __SKV_PlacementOf(c) return p.kind .. p.a .. p.b .. tostring(p.target == f._dagId)",
         "scroll07true"},
    });
}

TEST_F(BootstrapScrollBox, TreeRowsAreIndented) {
    // Depth shows in two ways. The snapshot puts two spaces before the text of Child, one level
    // down, while the frame of Leaf, two levels down, is moved right by 2 * 10 = 20 through its
    // anchor. select(4, ...) picks the x offset out of the values GetPoint() returns.
    expect_cases({
        {"local box = CreateFrame('Frame', nil, UIParent, 'WowScrollBoxList') box:SetSize(100, 100)"
         " local view = CreateScrollBoxListTreeListView(10) view:SetElementExtent(20)"
         " view:SetElementInitializer('Frame', function(frame, node)"
         "   frame.label = frame.label or frame:CreateFontString() frame.label:SetText(node:GetData()) end)"
         " box:Init(view) local tree = CreateTreeDataProvider() local a = tree:Insert('Top') local b = a:Insert('Child')"
         " b:Insert('Leaf') box:SetDataProvider(tree) local s = __SKV_WidgetSnapshot(box)"
         " return '[' .. s.rows[2].text .. '] ' .. select(4, box:GetFrames()[3]:GetPoint(1))",
         "[  Child] 20"},
    });
}

TEST_F(BootstrapScrollBox, SimulatedScrollInput) {
    lua(kListHelper);
    // Input is addressed by the frame's _dagId. 'scrollrows' counts rows, so 2 rows of 20 give
    // offset 40, while 'scroll' takes a fraction of the range.
    expect_cases({
        {"local box = LIST(20, 20) __SKV_WidgetInput(box._dagId, 'scrollrows', 2) return box:GetDerivedScrollOffset()", "40"},
        {"local box = LIST(20, 20) __SKV_WidgetInput(box._dagId, 'scroll', 0.5) return box:GetScrollPercentage()", "0.5"},
    });
}

// The host's own reader turns the bootstrap's records into frame records.
TEST_F(BootstrapScrollBox, TheFrameBridgeReadsTheRecords) {
    lua(kListHelper);
    // The step is set before the value, so that SetValue(5) is already subject to it. BridgeThumb
    // and BridgeList are globals because the C++ code below asks Lua for their ids in later calls.
    ASSERT_EQ(lua("local e = CreateFrame('EditBox', 'BridgeBox') e:SetText('hello') e:HighlightText(1, 3)"
                  " local s = CreateFrame('Slider', 'BridgeSlider') s:SetMinMaxValues(0, 10) s:SetValueStep(3) s:SetValue(5)"
                  " s:SetThumbTexture('Interface\\\\T') BridgeThumb = s:GetThumbTexture()"
                  " local box = LIST(20, 20) box:ScrollToOffset(30) BridgeList = box return 'ready'"),
              "ready");
    FrameLayoutDag store;
    sync_frames_from_lua(world, store);

    const FrameRecord* box = store.find("BridgeBox");
    ASSERT_NE(box, nullptr);
    // widget is an optional holding a variant, and std::get throws on the wrong alternative, so
    // presence and kind are asserted before the state is read, here and for the records below.
    ASSERT_TRUE(box->widget && std::holds_alternative<EditBoxState>(*box->widget));
    const auto& edit = std::get<EditBoxState>(*box->widget);
    EXPECT_EQ(edit.text, "hello");
    EXPECT_EQ(edit.cursor, 5u);
    ASSERT_TRUE(edit.highlight);
    EXPECT_EQ(edit.highlight->first, 1u);
    EXPECT_EQ(edit.highlight->second, 3u);
    EXPECT_TRUE(edit.enabled);

    const FrameRecord* slider = store.find("BridgeSlider");
    ASSERT_NE(slider, nullptr);
    ASSERT_TRUE(slider->widget && std::holds_alternative<SliderState>(*slider->widget));
    // Steps of 3 from 0 allow 0, 3, 6 and 9, and 5 is nearest to 6.
    EXPECT_EQ(std::get<SliderState>(*slider->widget).value, 6.0f);

    // The thumb and the list were given no name, so they are looked up by _dagId, the key the
    // store holds them under.
    const FrameRecord* thumb = store.find(lua("return BridgeThumb._dagId"));
    ASSERT_NE(thumb, nullptr);
    ASSERT_TRUE(thumb->placement && std::holds_alternative<ThumbPlacement>(*thumb->placement));
    EXPECT_EQ(std::get<ThumbPlacement>(*thumb->placement).target, "BridgeSlider");
    // The fraction follows the stepped value: 6 of 10, not 5 of 10. 0.6 has no exact binary form,
    // hence the tolerant comparison.
    EXPECT_FLOAT_EQ(std::get<ThumbPlacement>(*thumb->placement).fraction, 0.6f);

    const FrameRecord* list = store.find(lua("return BridgeList._dagId"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->widget && std::holds_alternative<ScrollBoxState>(*list->widget));
    const auto& rows = std::get<ScrollBoxState>(*list->widget);
    EXPECT_EQ(rows.total, 20u);
    // The box covers 30 to 130, so rows 2 to 7 are listed, six with the two partly visible ones.
    // first counts from 0, as rows does, which makes row 2 number 1.
    EXPECT_EQ(rows.first, 1u);
    ASSERT_EQ(rows.rows.size(), 6u);
    EXPECT_EQ(rows.rows[0].text, "row 2");
}

// The bridge asks the bootstrap's own placement and snapshot functions only
// about tables that hold a field their answer comes from. Wrapped, so that
// the bridge can't tell them, they are asked about every frame: the records
// must come out the same.
TEST_F(BootstrapScrollBox, TheFrameBridgeSkipsOnlyFramesTheBootstrapsFunctionsAnswerNilFor) {
    lua(kListHelper);
    // The scene holds near misses as well as plain cases: a line with just a start point, a frame
    // whose _type spells CheckButton in mixed case, and a plain frame flagged _isScrollBox. These
    // are tables where a decision based on fields could differ from the function's own answer.
    ASSERT_EQ(lua("local f = CreateFrame('Frame', 'Host') f:SetSize(50, 50)"
                  " local l = f:CreateLine() l:SetStartPoint('TOPLEFT', f) l:SetEndPoint('BOTTOMRIGHT', f, 2, 3)"
                  " local half = f:CreateLine() half:SetStartPoint('TOPLEFT', f)"
                  " local b = CreateFrame('StatusBar', nil, f) b:SetMinMaxValues(0, 4) b:SetValue(1)"
                  " b:SetStatusBarTexture(b:CreateTexture())"
                  " local sf = CreateFrame('ScrollFrame') sf:SetScrollChild(CreateFrame('Frame')) sf:SetVerticalScroll(7)"
                  " local s = CreateFrame('Slider') s:SetMinMaxValues(0, 10) s:SetValue(5) s:SetThumbTexture('Interface\\\\T')"
                  " local e = CreateFrame('EditBox') e:SetText('typed')"
                  " local c = CreateFrame('CheckButton') c:SetChecked(true)"
                  " local odd = CreateFrame('Frame') odd._type = 'cHeCkBuTtOn' odd._checked = true"
                  " local fake = CreateFrame('Frame') fake._isScrollBox = true"
                  " LIST(5, 20) return 'ready'"),
              "ready");
    FrameLayoutDag skipped;
    sync_frames_from_lua(world, skipped);
    // The locals keep the original functions; a wrapper that looked up the global name would call
    // itself without end. The first sync has to come before this step, or both stores would be
    // filled through the wrappers.
    ASSERT_EQ(lua("local placement, snapshot = __SKV_PlacementOf, __SKV_WidgetSnapshot"
                  " __SKV_PlacementOf = function(t) return placement(t) end"
                  " __SKV_WidgetSnapshot = function(t) return snapshot(t) end return 'wrapped'"),
              "wrapped");
    FrameLayoutDag asked;
    sync_frames_from_lua(world, asked);

    // What the comparison sees of a widget: its kind and the value it shows.
    const auto widget_text = [](const std::optional<WidgetState>& widget) -> std::string {
        if (!widget) return "none";
        if (const auto* edit = std::get_if<EditBoxState>(&*widget)) return "edit " + edit->text;
        if (const auto* check = std::get_if<CheckButtonState>(&*widget)) return "check " + std::to_string(check->checked);
        if (const auto* slider = std::get_if<SliderState>(&*widget)) return "slider " + std::to_string(slider->value);
        // ScrollBoxState is the one kind left here. Should a further kind turn up, std::get throws
        // and the test fails instead of comparing wrong text.
        const auto& box = std::get<ScrollBoxState>(*widget);
        return "box " + std::to_string(box.total) + " " + std::to_string(box.rows.size());
    };
    std::set<std::size_t> placements;
    std::set<std::string> widgets;
    // Equal sizes together with a successful find for each name mean that both stores hold the
    // same names. The loop alone would miss extra frames in skipped.
    ASSERT_EQ(skipped.frames().size(), asked.frames().size());
    for (const auto& [name, record] : asked.frames()) {
        const FrameRecord* other = skipped.find(name);
        ASSERT_NE(other, nullptr) << name;
        // Placements are compared as whole values, widgets by the text made above, so a difference
        // in, say, an edit box's cursor would not show here.
        EXPECT_EQ(other->placement, record.placement) << name;
        EXPECT_EQ(widget_text(other->widget), widget_text(record.widget)) << name;
        if (record.placement) placements.insert(record.placement->index());
        // Four characters keep the kind and drop the value: "slider 5.000000" becomes "slid".
        widgets.insert(widget_text(record.widget).substr(0, 4));
    }
    // Keeps the comparison from passing on nothing, as two stores without placements or widgets
    // would also agree. The scene yields four placement alternatives: line, bar, scroll child and
    // thumb. A frame that stops producing its record shows up here or in the widget kinds below.
    EXPECT_EQ(placements.size(), 4u);
    EXPECT_EQ(widgets, (std::set<std::string>{"box ", "chec", "edit", "none", "slid"}));
}

}  // namespace
}  // namespace skv::lua
