/*
 * Feeds mouse and key input to the bootstrap's routing functions and checks which scripts run and
 * what they answer. The click tests use table frames whose scripts write to a shared CALLS log, so
 * one string shows both the calls and their order. Other tests cover the frames under the mouse,
 * hiding panels with Escape and moving frames, and the last one covers the text that the seconds
 * formatter produces.
 */
#include <gtest/gtest.h>

#include "bootstrap_test_support.h"

namespace skv::lua {
namespace {

using testing::Case;
using testing::evaluate;
using testing::run_lua;

// Frames are plain tables here: the input routing reads their fields.
constexpr const char* kFrames = R"(
  CALLS = {}
  local function note(name) return function(self, ...) CALLS[#CALLS + 1] = name .. ":" .. table.concat({ tostringall(...) }, ",") end end
  local function button(clicks, enabled)
    return { _type = "Button", _clicks = clicks, _enabled = enabled,
      _scripts = { OnMouseDown = note("down"), OnMouseUp = note("up"), OnClick = note("click"), OnEnter = note("enter") },
      SetButtonState = function(self, state) CALLS[#CALLS + 1] = "state:" .. state end }
  end
  __SKV_FRAMES_BY_ID = { button(nil), button({ "AnyDown" }), button(nil, false) }
)";

// The three buttons get the IDs 1 to 3: one with the default clicks, one that clicks on any press,
// and one that is disabled.
class BootstrapInput : public ::testing::Test {
protected:
    World world{std::string(bootstrap_source())};
    void SetUp() override { run_lua(world, kFrames); }
    // Reading empties the log, so each expectation covers only the input sent since the previous
    // one.
    std::string calls() {
        std::string text = evaluate(world, "table.concat(CALLS, ' ')");
        run_lua(world, "CALLS = {}");
        return text;
    }
};

TEST_F(BootstrapInput, ClicksFollowTheRegisteredClickNames) {
    // The release resets the button state before OnClick runs. The second OnClick argument tells
    // whether the click came from a press, so it is false here.
    run_lua(world, "__SKV_MouseInput('down', 1, 'LeftButton') __SKV_MouseInput('up', 1, 'LeftButton', true)");
    EXPECT_EQ(calls(), "down:LeftButton state:PUSHED up:LeftButton,true state:NORMAL click:LeftButton,false");
    // Without registered clicks only the left button clicks; the right one still runs the mouse
    // scripts and changes the state.
    run_lua(world, "__SKV_MouseInput('down', 1, 'RightButton') __SKV_MouseInput('up', 1, 'RightButton', true)");
    EXPECT_EQ(calls(), "down:RightButton state:PUSHED up:RightButton,true state:NORMAL");
    // With false as the last argument of the release, the up script and the state change still
    // happen but there is no click.
    run_lua(world, "__SKV_MouseInput('down', 1, 'LeftButton') __SKV_MouseInput('up', 1, 'LeftButton', false)");
    EXPECT_EQ(calls(), "down:LeftButton state:PUSHED up:LeftButton,false state:NORMAL");
    // AnyDown clicks on the press itself, so OnClick gets true and no release is needed.
    run_lua(world, "__SKV_MouseInput('down', 2, 'LeftButton')");
    EXPECT_EQ(calls(), "down:LeftButton state:PUSHED click:LeftButton,true");
    // A disabled button still runs its down and up scripts, but it is never pushed, doesn't click
    // and gets no OnEnter.
    run_lua(world, "__SKV_MouseInput('down', 3, 'LeftButton') __SKV_MouseInput('up', 3, 'LeftButton', true) __SKV_MouseInput('enter', 3, nil, 0)");
    EXPECT_EQ(calls(), "down:LeftButton up:LeftButton,true state:NORMAL");
    // An ID that belongs to no frame is answered with false instead of an error.
    EXPECT_EQ(evaluate(world, "__SKV_MouseInput('down', 99, 'LeftButton')"), "false");
}

TEST_F(BootstrapInput, MouseFociKeepOneEntryPerFrame) {
    // Frame 2 is entered twice but must be listed once, and it comes first.
    run_lua(world, "__SKV_MouseInput('enter', 2, nil, 0) __SKV_MouseInput('enter', 1, nil, 0) __SKV_MouseInput('enter', 2, nil, 0)");
    EXPECT_EQ(evaluate(world, "#GetMouseFoci()"), "2");
    EXPECT_EQ(evaluate(world, "GetMouseFoci()[1] == __SKV_FRAMES_BY_ID[2]"), "true");
    run_lua(world, "__SKV_MouseInput('leave', 2)");
    EXPECT_EQ(evaluate(world, "#GetMouseFoci()"), "1");
    // UIParent gets its scale only after the move, so the position is scaled when it is read:
    // 10,20 times 2 is 20,40.
    run_lua(world, "__SKV_MouseInput('move', nil, nil, 10, 20) UIParent = { _scale = 2 }");
    EXPECT_EQ(run_lua(world, "local x, y = GetCursorPosition() return x .. ',' .. y"), "20,40");
}

TEST_F(BootstrapInput, EscapeHidesSpecialFrames) {
    EXPECT_EQ(evaluate(world, "__SKV_KeyInput('key', 'ESCAPE')"), "false");
    // UISpecialFrames holds global names, not frames. "Missing" names nothing and has to be
    // skipped without an error.
    run_lua(world, R"(
        MyPanel = { shown = true, IsShown = function(self) return self.shown end, Hide = function(self) self.shown = false end }
        UISpecialFrames = { "MyPanel", "Missing" })");
    // The answer is true because a shown panel was hidden; the same key gave false before there
    // was one.
    EXPECT_EQ(evaluate(world, "__SKV_KeyInput('key', 'ESCAPE')"), "true");
    EXPECT_EQ(evaluate(world, "MyPanel.shown"), "false");
    EXPECT_EQ(evaluate(world, "__SKV_KeyInput('char', 'a')"), "false");
}

TEST_F(BootstrapInput, MovingFramesCollapseToOnePointInCreationOrder) {
    // The offset is divided by the frame's effective scale: 4,6 at scale 2 becomes 2,3, which
    // takes the frame at 10,20 to 12,23. Frames move by _creationIndex, 1 before 2, since the
    // order of a table keyed by frames isn't fixed. ClearAllPoints must run before SetPoint; here
    // it also creates the _points list that SetPoint adds to. The leading 2 is the number of
    // frames moved.
    EXPECT_EQ(run_lua(world, R"(
        UIParent = { _scale = 1 }
        ORDER = {}
        local function mover(index, left, top)
          return { _creationIndex = index, _moving = true,
            GetLeft = function() return left end, GetTop = function() return top end,
            GetEffectiveScale = function() return 2 end,
            ClearAllPoints = function(self) self._points = {} end,
            SetPoint = function(self, point, rel, relPoint, x, y)
              ORDER[#ORDER + 1] = index
              self._points[#self._points + 1] = { point = point, x = x, y = y }
            end }
        end
        local a, b = mover(2, 10, 20), mover(1, 0, 0)
        __SKV_MOVING_FRAMES = { [a] = true, [b] = true }
        local moved = __SKV_MoveMovingFrames(4, 6)
        return moved .. ' ' .. table.concat(ORDER, ',') .. ' ' .. #a._points .. ' ' .. a._points[1].x .. ',' .. a._points[1].y .. ' ' .. tostring(a._userPlaced))"),
              "2 1,2 1 12,23 true");
}

TEST_F(BootstrapInput, SecondsFormatter) {
    // The formatter takes its unit texts from these globals. They have no singular form, hence "1
    // Hours" below.
    run_lua(world, "D_DAYS, D_HOURS, D_MINUTES, D_SECONDS = '%d Days', '%d Hours', '%d Min', '%d Sec'");
    // By default 3725 seconds show two units and drop the last 5 seconds, and 59.2 is rounded up
    // to a full minute. With one unit, 3599 becomes "60 Min", and only SetCanRoundUpIntervals
    // carries it on to "1 Hours". The curve's 1.7 is cut to 1, while GetMaxInterval stays nil
    // because no interval was set directly. The escape case turns the zero byte and byte 27 into
    // decimal escapes but keeps the tab.
    std::vector<Case> cases = {
        {"C_StringUtil.CreateSecondsFormatter():Format(3725)", "1 Hours 2 Min"},
        {"C_StringUtil.CreateSecondsFormatter():Format(59.2)", "1 Min"},
        {"(function() local f = C_StringUtil.CreateSecondsFormatter() f:SetRounding(1) return f:Format(59.2) end)()", "59 Sec"},
        {"(function() local f = C_StringUtil.CreateSecondsFormatter() f:SetMillisecondsThreshold(1) return f:Format(0.34) .. '|' .. f:Format(0) end)()",
         "0.3|0 Sec"},
        {"(function() local f = C_StringUtil.CreateSecondsFormatter() f:SetApproximationSeconds(60) return f:Format(30) end)()", "< 1 Min"},
        {"(function() local f = C_StringUtil.CreateSecondsFormatter() f:SetDesiredUnitCount(1) f:SetCanRoundUpLastUnit(true) return f:Format(3599) end)()",
         "60 Min"},
        {"(function() local f = C_StringUtil.CreateSecondsFormatter() f:SetDesiredUnitCount(1) f:SetCanRoundUpLastUnit(true) f:SetCanRoundUpIntervals(true) return f:Format(3599) end)()",
         "1 Hours"},
        {"(function() local f = C_StringUtil.CreateSecondsFormatter() f:SetMaxIntervalCurve({ Evaluate = function() return 1.7 end }) return tostring(f:GetMaxInterval()) .. f:EvaluateMaxInterval(5) end)()",
         "nil1"},
        {"C_StringUtil.EscapeDecimalNonPrintables('a\\0b\\tc\\27')", "a\\0b\tc\\27"},
    };
    for (const auto& c : cases) EXPECT_EQ(evaluate(world, c.expression), c.expected) << c.expression;
    // The chunk name makes the error point at the calling addon's file and line, not at the
    // bootstrap's code.
    EXPECT_EQ(run_lua(world, "C_StringUtil.CreateSecondsFormatter():Format('x')", "@A/x.lua"),
              "error: A/x.lua:1: bad argument #1 to 'Format' (number expected, got string)");
}

}  // namespace
}  // namespace skv::lua
