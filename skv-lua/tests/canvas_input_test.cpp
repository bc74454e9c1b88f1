#include "skv/lua/frames/canvas_input.h"

#include <gtest/gtest.h>

#include "bootstrap_test_support.h"
#include "skv/core/world_state.h"
#include "skv/frame_engine/anchor_layout.h"
#include "skv/frame_engine/frame_store.h"

namespace skv::lua {
namespace {

using testing::evaluate;
using testing::run_lua;

class CanvasInput : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so Lua globals, samples and remembered sizes
    // don't leak from one test into the next.
    World world{std::string(bootstrap_source())};

    void SetUp() override {
        // Stand-ins that record what they were given; frame "f" takes events.
        ASSERT_EQ(run_lua(world, R"(
function __SKV_MouseInput(kind, id, button, a, b) GOT = table.concat({ kind, tostring(id), button, tostring(a), tostring(b) }, '|') return id == 'f' or id == nil end
function __SKV_WidgetInput(id, kind, value) if id == 'raise' then error('widget broke', 0) end GOT = kind .. '|' .. tostring(value) return id == 'f' end
function __SKV_HyperlinkInput(...) GOT = table.concat({ tostring((select(6, ...))), select(7, ...) }, '|') return true end
function __SKV_SetModifiers(...) return MODIFIERS end
function __SKV_KeyboardFocusState() return COUNTER, true end
SIZES = {}
function __SKV_FireScript(id, script, w, h) SIZES[#SIZES + 1] = id .. ':' .. w .. 'x' .. h return id ~= 'b' end
)"),
                  "nil");
    }

    bool sampled(const std::string& name) { return world.cpu_samples().samples().contains(name); }
};

// Being taken is not enough to be sampled: move returns true yet leaves no sample, while
// clearfocus leaves one under "world" because it has no frame id.
TEST_F(CanvasInput, MouseEventsPassTheirValuesAndSampleWhatWasTaken) {
    EXPECT_TRUE(send_mouse_input(world, "move", std::nullopt, "", 10, 20));
    EXPECT_EQ(evaluate(world, "GOT"), "move|nil||10|20");
    EXPECT_FALSE(sampled("Mouse: world:move"));
    // For "up" the first number reaches Lua as a Boolean: 0.5 becomes true and 0 becomes false.
    // The kind is case-sensitive, so "Up" still passes 0.5 as a number.
    EXPECT_TRUE(send_mouse_input(world, "up", "f", "LeftButton", 0.5f, 0));
    EXPECT_EQ(evaluate(world, "GOT"), "up|f|LeftButton|true|0");
    send_mouse_input(world, "up", "f", "LeftButton", 0, 0);
    EXPECT_EQ(evaluate(world, "GOT"), "up|f|LeftButton|false|0");
    send_mouse_input(world, "Up", "f", "LeftButton", 0.5f, 0);
    EXPECT_EQ(evaluate(world, "GOT"), "Up|f|LeftButton|0.5|0");
    EXPECT_TRUE(send_mouse_input(world, "clearfocus", std::nullopt, "", 0, 0));
    EXPECT_TRUE(sampled("Mouse: world:clearfocus"));
    EXPECT_FALSE(send_mouse_input(world, "enter", "nope", "", 0, 0));
    EXPECT_FALSE(sampled("Mouse: nope:enter"));
}

TEST_F(CanvasInput, WidgetInputsCarryTheirKindAndAnErrorIsLogged) {
    EXPECT_TRUE(send_widget_input(world, "f", WidgetScrollRows{-3}));
    EXPECT_EQ(evaluate(world, "GOT"), "scrollrows|-3");
    EXPECT_TRUE(sampled("Widget: f:scrollrows"));
    send_widget_input(world, "f", WidgetClick{});
    EXPECT_EQ(evaluate(world, "GOT"), "click|nil");
    // Empties the log so that the count of one below covers just the failing handler.
    world.take_pending_log_records();
    // A handler that raises still counts as having taken the input, but no sample is kept for it.
    EXPECT_TRUE(send_widget_input(world, "raise", WidgetText{"x"}));
    auto records = world.take_pending_log_records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "Error in raise text handler: widget broke");
    EXPECT_FALSE(sampled("Widget: raise:text"));
}

TEST_F(CanvasInput, HyperlinksWithoutARegionPassNilAndZeros) {
    EXPECT_TRUE(send_hyperlink_input(world, "click", "f", "item:1", "[x]", "LeftButton", std::nullopt));
    EXPECT_EQ(evaluate(world, "GOT"), "nil|0|0|0|0");
    EXPECT_TRUE(sampled("Mouse: f:hyperlinkclick"));
    send_hyperlink_input(world, "enter", "f", "item:1", "[x]", "", HyperlinkRegion{"fs", 1, 2, 3, 4});
    EXPECT_EQ(evaluate(world, "GOT"), "fs|1|2|3|4");
}

TEST_F(CanvasInput, CountsReadAsNonNegativeWholeNumbers) {
    struct CountCase {
        std::string value;
        std::uint64_t modifiers;
        std::pair<std::uint64_t, bool> focus;
    };
    for (const CountCase& c : std::vector<CountCase>{{"2", 2, {2, true}}, {"-1", 0, {0, false}}, {"'x'", 0, {0, false}}}) {
        ASSERT_EQ(run_lua(world, "MODIFIERS = " + c.value + " COUNTER = " + c.value), "nil");
        EXPECT_EQ(set_modifiers(world, ModifierState{true}), c.modifiers) << c.value;
        EXPECT_EQ(keyboard_focus_state(world), c.focus) << c.value;
    }
}

TEST_F(CanvasInput, ReportsSizeChangesAboveTheThreshold) {
    FrameLayoutDag frames;
    for (const char* name : {"a", "b", "quiet"}) {
        FrameRecord record;
        record.name = name;
        if (std::string(name) != "quiet") record.scripts = {"OnSizeChanged"};
        frames.upsert(record);
    }
    LayoutResult layout;
    // Sizes are divided by the scale, so 100x50 at scale 2 arrives as 50x25. A scale of 0 acts
    // like 0.000001, which turns 10 into 10000000 rather than infinity.
    layout.rects["a"] = LayoutRect{.width = 100, .height = 50, .scale = 2};
    layout.rects["b"] = LayoutRect{.width = 10, .height = 10, .scale = 0};
    layout.rects["quiet"] = LayoutRect{.width = 10, .height = 10};
    layout.rects["gone"] = LayoutRect{.width = 10, .height = 10};
    EXPECT_EQ(fire_size_changed_scripts(world, frames, layout), 1u);
    EXPECT_EQ(evaluate(world, "table.concat(SIZES, ',')"), "a:50x25,b:10000000x10000000");
    EXPECT_FALSE(world.reported_frame_sizes().contains("quiet"));
    // At scale 2 the width goes from 50 to 50.006 and later to 50.012; neither the small steps nor
    // their sum fires the script again.
    layout.rects["a"].width = 100.012f;
    layout.rects["b"].width = 10;
    EXPECT_EQ(fire_size_changed_scripts(world, frames, layout), 0u);
    layout.rects["a"].width = 100.024f;
    EXPECT_EQ(fire_size_changed_scripts(world, frames, layout), 0u);
    EXPECT_EQ(evaluate(world, "#SIZES"), "2");
    // A reload forgets the reported sizes. The next pass remembers two sizes again even though it
    // counts no handled script.
    world.hot_reload_vm(EngineWorldState{});
    EXPECT_TRUE(world.reported_frame_sizes().empty());
    EXPECT_EQ(fire_size_changed_scripts(world, frames, layout), 0u);
    EXPECT_EQ(world.reported_frame_sizes().size(), 2u);
}

}  // namespace
}  // namespace skv::lua
