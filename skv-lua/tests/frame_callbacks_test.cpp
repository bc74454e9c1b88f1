/*
 * Runs Lua snippets against the host functions for display size, the visible-frame walk, region
 * rectangles and text metrics, and takes the verdict from the error text. Each test builds a World
 * on the small frame bootstrap, sets display metrics where sizes matter, then hands a script to
 * run_case, where an empty result means that the script's assertions held. MakeFrame puts frame
 * tables in the registries where anchors and parents are looked up by id.
 */
#include "skv/lua/callbacks/frame_callbacks.h"

#include <gtest/gtest.h>

#include <limits>

#include "frame_test_world.h"
#include "skv/frame_engine/text_layout.h"

namespace skv::lua {
namespace {

using testing::kFrameBootstrap;
using testing::run_lua;

// Lua helpers for the cases: near() compares with a tolerance and names the
// values in the failure.
constexpr const char* kHelpers = R"(
function near(a, b, what)
  if type(a) ~= "number" or math.abs(a - b) > 0.01 then
    error(what .. ": got " .. tostring(a) .. ", expected " .. tostring(b), 2)
  end
end
function all_nil(...)
  local n = select("#", ...)
  assert(n == 5, "five results expected, got " .. n)
  for i = 1, n do assert(select(i, ...) == nil, "result " .. i .. " is not nil") end
end
)";

// Helpers and case form one chunk, so a case's locals end with it, while globals and registered
// frames stay in the world for the next run.
std::string run_case(World& world, const std::string& code) { return run_lua(world, std::string(kHelpers) + code); }

TEST(FrameCallbacks, DisplayAnswersTheUiSizeFromTheStore) {
    struct Case {
        DisplaySettings display;
        const char* check;
    };
    const Case cases[] = {
        {{1920, 1080, 0.7111111f}, "local w, h, s, pw, ph = __host_display() near(w, 1920, 'w') near(h, 1080, 'h') "
                                   "near(s, 0.7111111, 's') assert(pw == 1920 and ph == 1080)"},
        {{1920, 1080, 1.0f}, "local w, h, s = __host_display() near(w, 1365.333, 'w') near(h, 768, 'h') near(s, 1, 's')"},
        // A scale of 0 sizes as 0.01 but is answered as stored.
        {{1920, 1080, 0.0f}, "local w, h, s = __host_display() near(h, 76800, 'h') assert(s == 0)"},
        {{1920, 1080, std::numeric_limits<float>::quiet_NaN()}, "local w, h = __host_display() near(h, 76800, 'h')"},
        // A screen height of 0 counts as 1 for the aspect.
        {{100, 0, 1.0f}, "local w, h = __host_display() near(w, 76800, 'w') near(h, 768, 'h')"},
    };
    for (const Case& c : cases) {
        World world(kFrameBootstrap);
        world.set_display_metrics(c.display);
        EXPECT_EQ(run_case(world, c.check), "") << c.check;
    }
}

// The walk every drawn frame starts from: each root up to the first gap,
// every frame below a shown one in the order a walk meets it, a hidden
// frame listed without its children, no walk below depth 64, and nothing
// left of a longer list before.
TEST(FrameCallbacks, VisibleSetListsShownTreesInWalkOrder) {
    World world(kFrameBootstrap);
    // A and B give 7 entries and the chain 64, so 71 are expected. The list starts with 100
    // numbers; the 29 beyond the new entries must be cleared, or #list would not match count.
    EXPECT_EQ(run_case(world, R"(
local function node(name, shown, ...) return { name = name, _shown = shown, _children = { ... } } end
local hiddenChild = node("hiddenChild", true)
local tree = node("A", true,
  node("A1", true, node("A1a", true), "not a frame", node("A1b", false, hiddenChild)),
  node("A2", "yes", node("below a shown value that is not true", true)),
  node("A3", nil))
local chain = node("deep1", true)
local last = chain
for depth = 2, 66 do
  local child = node("deep" .. depth, true)
  last._children[1] = child
  last = child
end
local list = {}
for i = 1, 100 do list[i] = i end
local count = __host_visible_set({ tree, node("B", false, node("B1", true)), chain, nil, node("after a gap", true) }, list)
local names = {}
for i = 1, #list do names[i] = list[i].name end
assert(count == #list, "count " .. count .. " for " .. #list .. " listed")
local want = "A A1 A1a A1b A2 A3 B"
for depth = 1, 64 do want = want .. " deep" .. depth end
local got = table.concat(names, " ")
assert(got == want, got)
)"),
              "");
}

// The UI is 768 high here, so F's top is 768 - 20 = 748 and its bottom 748 - 50 = 698, or H - 70.
// At scale 2 F's offset of 10 doubles as well, so C, anchored to F's corner, starts at 20, and its
// width of 10 becomes 20 under the inherited scale.
TEST(FrameCallbacks, RegionRectLaysOutLiveFrameTables) {
    World world(kFrameBootstrap);
    world.set_display_metrics({1920, 1080, 1.0f});
    EXPECT_EQ(run_case(world, R"(
local W, H = __host_display()
local l, b, w, h, s = __host_region_rect(UIParent)
near(l, 0, 'l') near(b, 0, 'b') near(w, W, 'w') near(h, H, 'h') near(s, 1, 's')

local f = MakeFrame({ _dagId = "F", _parent = "UIParent", _width = 100, _height = 50,
                      _points = { { "TOPLEFT", "UIParent", nil, 10, -20 } } })
l, b, w, h, s = __host_region_rect(f)
near(l, 10, 'l') near(b, H - 70, 'b') near(w, 100, 'w') near(h, 50, 'h') near(s, 1, 's')

-- A change shows at once, before any sync.
f._scale = 2
l, b, w, h, s = __host_region_rect(f)
near(w, 200, 'w') near(h, 100, 'h') near(s, 2, 's')

-- A child without relativeTo anchors to its parent.
local c = MakeFrame({ _dagId = "C", _parent = "F", _width = 10, _height = 10,
                      _points = { { "TOPLEFT" } } })
l, b, w, h, s = __host_region_rect(c)
near(l, 20, 'child l') near(w, 20, 'child w') near(s, 2, 'child s')
)"),
              "");
}

// A frame that cannot be placed answers five nils, not an error. A may name B before B exists,
// because ids are resolved when the rectangle is asked for. P and Q are a cycle of parents only;
// P's anchor is UIParent, so it still gets a rectangle.
TEST(FrameCallbacks, RegionRectGivesNilsForFramesThatCannotBePlaced) {
    World world(kFrameBootstrap);
    EXPECT_EQ(run_case(world, R"(
all_nil(__host_region_rect({}))
all_nil(__host_region_rect({ _dagId = "Nowhere" }))
local a = MakeFrame({ _dagId = "A", _width = 1, _height = 1, _points = { { "LEFT", "B" } } })
local b = MakeFrame({ _dagId = "B", _width = 1, _height = 1, _points = { { "LEFT", "A" } } })
all_nil(__host_region_rect(a))
all_nil(__host_region_rect(b))
-- A parent cycle ends its scale walk instead of looping.
local p = MakeFrame({ _dagId = "P", _parent = "Q", _width = 1, _height = 1, _points = { { nil, "UIParent" } } })
MakeFrame({ _dagId = "Q", _parent = "P" })
assert(__host_region_rect(p) ~= nil)
)"),
              "");
}

TEST(FrameCallbacks, WrongArgumentsRaise) {
    World world(kFrameBootstrap);
    for (const char* call : {"__host_region_rect()", "__host_region_rect(42)", "__host_text_metrics()",
                             "__host_text_metrics('x')"}) {
        EXPECT_NE(run_lua(world, call), "") << call;
    }
    // The registry stays nil in this world afterwards, so the next expectation runs without one.
    EXPECT_NE(run_lua(world, "__SKV_FRAMES_BY_ID = nil __host_region_rect({ _dagId = 'X' })"), "");
    // Without an id nothing further is looked at.
    EXPECT_EQ(run_case(world, "all_nil(__host_region_rect({}))"), "");
}

TEST(FrameCallbacks, TextMetricsMeasureFontStrings) {
    World world(kFrameBootstrap);
    world.set_display_metrics({1920, 1080, 1.0f});
    const std::string text = "one two three four five six seven eight";
    // The expected sizes use a default style because the frame tables below carry no font fields.
    TextSize unwrapped = estimate_text_size(text, TextStyle{}, std::nullopt);
    TextSize at50 = estimate_text_size(text, TextStyle{}, 50.0f);
    TextSize at80 = estimate_text_size(text, TextStyle{}, 80.0f);
    // With equal line counts, a result measured at the wrong width could pass unnoticed below.
    ASSERT_GT(at50.lines, at80.lines);
    // std::to_string prints six decimals, which is fine enough for near()'s tolerance of 0.01.
    std::string expected = "UNWRAPPED = {" + std::to_string(unwrapped.width) + ", " +
                           std::to_string(unwrapped.height) + ", " + std::to_string(unwrapped.lines) + "}\n" +
                           "AT50 = {" + std::to_string(at50.height) + ", " + std::to_string(at50.lines) + "}\n" +
                           "AT80 = {" + std::to_string(at80.height) + ", " + std::to_string(at80.lines) + "}\n" +
                           "TEXT = '" + text + "'\n";
    // Asking for wrapping changes the height and line count, while the width answered stays the
    // unwrapped one. A texture, or a string with empty or absent text, measures as zero.
    EXPECT_EQ(run_case(world, expected + R"(
local function same(t, w, h, n, what)
  near(w, t[1], what .. ' width') near(h, t[2], what .. ' height') assert(n == t[3], what .. ' lines ' .. n)
end
for _, region in ipairs({ { _type = "Texture", _text = TEXT }, { _type = "FontString", _text = "" },
                          { _type = "FontString" } }) do
  local w, h, n = __host_text_metrics(region, true)
  assert(w == 0 and h == 0 and n == 0)
end
-- 100 units wide at scale 2 is 50 of the string's own.
local fs = MakeFrame({ _dagId = "FS", _type = "fontstring", _text = TEXT, _scale = 2, _width = 50,
                       _points = { { "TOPLEFT", "UIParent" } } })
local w, h, n = __host_text_metrics(fs)
same(UNWRAPPED, w, h, n, 'unwrapped')
w, h, n = __host_text_metrics(fs, true)
near(w, UNWRAPPED[1], 'wrapped width') near(h, AT50[1], 'wrapped height') assert(n == AT50[2])
-- Without an id the string's own width; without either, no wrapping.
w, h, n = __host_text_metrics({ _type = "FontString", _text = TEXT, _width = 80 }, true)
near(h, AT80[1], 'width 80') assert(n == AT80[2])
w, h, n = __host_text_metrics({ _type = "FontString", _text = TEXT }, true)
same(UNWRAPPED, w, h, n, 'no width')
)"),
              "");
}

// The hook raises for F and must not fail the call: F's own point still puts it 3 units from
// UIParent's left edge.
TEST(FrameCallbacks, ARaisingPlacementFunctionLeavesTheFrameAnchored) {
    World world(kFrameBootstrap);
    EXPECT_EQ(run_case(world, R"(
function __SKV_PlacementOf(t) if t._boom then error("boom") end return nil end
local f = MakeFrame({ _dagId = "F", _boom = true, _width = 4, _height = 4,
                      _points = { { "TOPLEFT", "UIParent", nil, 3 } } })
local l, b, w = __host_region_rect(f)
near(l, 3, 'l') near(w, 4, 'w')
)"),
              "");
}

}  // namespace
}  // namespace skv::lua
