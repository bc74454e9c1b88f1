// Keys on the game screen: key names, chords and modifier sides, the
// keyboard steps of the dispatch, pressing bound keys in a real world, and
// the canvas keeping Tab, the arrows and Escape from the toolkit.

#include "canvas/canvas_keys.h"

// Only the key codes: no OpenGL header comes along.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "headless_gui.h"
#include "frame_loop/window_panel_list.h"
#include "skv/app/model/app.h"
#include "skv/app/model/app_commands.h"
#include "skv/lua/vm/lua_calls.h"
#include "skv/lua/world/world.h"
#include "test_support.h"

namespace skv {
namespace {

// Gives one answer for all modifiers, so a test can check that a modifier which isn't held stays
// up whatever the sides say.
struct FixedSides final : ModifierSides {
    bool left = false;
    bool right = false;
    bool left_down(Modifier) const override { return left; }
    bool right_down(Modifier) const override { return right; }
};

// Scripted world for the key steps: handled lists the values it claims to take, bound the chords
// that have a binding, and sent and pressed record what arrived. binding_reads shows whether the
// bindings were looked up at all.
class FakeKeySink final : public KeySink {
public:
    std::uint64_t gains = 0;
    bool box_focused = false;
    std::vector<std::string> handled;
    std::vector<std::string> bound;
    std::vector<std::string> sent;
    std::vector<std::string> pressed;
    int binding_reads = 0;

    std::pair<std::uint64_t, bool> keyboard_focus_state() override { return {gains, box_focused}; }
    std::uint64_t set_modifiers(const ModifierKeys& keys) override {
        // Returns how many modifier sides are down, not how many changed as KeyedSink does. A
        // result of 0 thus means that everything was reported up.
        return static_cast<std::uint64_t>(std::count(keys.begin(), keys.end(), true));
    }
    bool send_key_input(const std::string& kind, const std::string& value) override {
        sent.push_back(kind + " " + value);
        return std::find(handled.begin(), handled.end(), value) != handled.end();
    }
    std::vector<std::string> bound_keys() override {
        ++binding_reads;
        return bound;
    }
    void press_bound_key(const std::string& key) override { pressed.push_back(key); }
};

TEST(CanvasKeys, NamesOnlyTheKeysWowKnows) {
    // Keypad Enter shares its name with the main Enter, while keypad digits, punctuation and the
    // modifier keys themselves have none. -1 is GLFW's code for an unknown key and must give no
    // name either.
    const std::vector<std::pair<int, std::optional<std::string>>> cases = {
        {GLFW_KEY_A, "A"},
        {GLFW_KEY_Z, "Z"},
        {GLFW_KEY_7, "7"},
        {GLFW_KEY_F1, "F1"},
        {GLFW_KEY_F25, "F25"},
        {GLFW_KEY_ESCAPE, "ESCAPE"},
        {GLFW_KEY_KP_ENTER, "ENTER"},
        {GLFW_KEY_PAGE_UP, "PAGEUP"},
        {GLFW_KEY_DOWN, "DOWN"},
        {GLFW_KEY_SPACE, "SPACE"},
        {GLFW_KEY_SEMICOLON, std::nullopt},
        {GLFW_KEY_LEFT_BRACKET, std::nullopt},
        {GLFW_KEY_LEFT_SHIFT, std::nullopt},
        {GLFW_KEY_KP_1, std::nullopt},
        {-1, std::nullopt},
    };
    for (const auto& [key, name] : cases) EXPECT_EQ(wow_key_name(key), name) << key;
}

TEST(CanvasKeys, ChordsPutAltCtrlShiftInThatOrder) {
    EXPECT_EQ(binding_chord(true, true, true, "A"), "ALT-CTRL-SHIFT-A");
    EXPECT_EQ(binding_chord(false, true, true, "F"), "CTRL-SHIFT-F");
    EXPECT_EQ(binding_chord(true, false, false, "ENTER"), "ALT-ENTER");
    EXPECT_EQ(binding_chord(false, false, false, "F5"), "F5");
}

TEST(CanvasKeys, HeldModifierIsNeverReportedWithBothSidesUp) {
    struct Case {
        bool held, left, right;
        bool want_left, want_right;
    };
    // Second row: the modifier is held but neither side is seen down, so the left side stands in.
    // Last row: both sides are seen down but the modifier isn't held, so both come out up.
    for (const Case& c : std::vector<Case>{{true, false, true, false, true},
                                           {true, false, false, true, false},
                                           {true, true, true, true, true},
                                           {false, true, true, false, false}}) {
        FixedSides sides;
        sides.left = c.left;
        sides.right = c.right;
        // Shift and Alt take the row's held flag and Ctrl is never held. The result runs left and
        // right Shift, left and right Ctrl, left and right Alt, so the middle pair must stay up
        // even when the sides answer down.
        const ModifierKeys keys = modifier_sides(c.held, false, c.held, sides);
        EXPECT_EQ(keys, (ModifierKeys{c.want_left, c.want_right, false, false, c.want_left, c.want_right}));
    }
}

TEST(CanvasKeys, UnhandledKeysTryTheirChordAndPunctuationSendsNothing) {
    FakeKeySink sink;
    sink.bound = {"ALT-CTRL-SHIFT-A", "F5"};
    sink.handled = {"F5"};
    KeyboardInput keyboard;
    keyboard.canvas_focused = true;
    // The semicolon has no name and is skipped. A goes unhandled and its chord is bound, so the
    // binding is pressed; F5 is bound too, but the world takes it first. B is neither handled nor
    // bound, so it is sent and nothing more happens.
    keyboard.presses = {{GLFW_KEY_SEMICOLON, false, false, false},
                        {GLFW_KEY_A, true, true, true},
                        {GLFW_KEY_F5, false, false, false},
                        {GLFW_KEY_B, false, true, false}};
    EXPECT_TRUE(deliver_keys(keyboard, sink));
    EXPECT_EQ(sink.sent, (std::vector<std::string>{"key A", "key F5", "key B"}));
    EXPECT_EQ(sink.pressed, std::vector<std::string>{"ALT-CTRL-SHIFT-A"});

    FakeKeySink quiet;
    keyboard.presses = {{GLFW_KEY_SEMICOLON, false, false, false}, {GLFW_KEY_LEFT_BRACKET, false, true, false}};
    // With no nameable key and no text, nothing counts as delivered, and the bindings are not even
    // read.
    EXPECT_FALSE(deliver_keys(keyboard, quiet));
    EXPECT_TRUE(quiet.sent.empty());
    EXPECT_EQ(quiet.binding_reads, 0);
}

TEST(CanvasKeys, ScriptFocusingABoxPullsTheFocusAndDropsThatRepaintsKeys) {
    FakeKeySink sink;
    std::uint64_t seen = 0;
    bool request = false;
    sink.gains = 1;
    sink.box_focused = true;
    // The sink's gain count of 1 is ahead of the 0 seen so far and a box has the focus, so the
    // canvas asks for the toolkit's focus and this repaint's keys are held back. seen catches up
    // to 1, which is why the next call neither asks again nor holds anything back.
    EXPECT_FALSE(hand_over_keyboard_focus(seen, false, sink, request));
    EXPECT_TRUE(request);
    EXPECT_EQ(seen, 1u);
    // The same box keeps its focus: the developer may move the toolkit's
    // focus elsewhere and keep it there.
    request = false;
    EXPECT_TRUE(hand_over_keyboard_focus(seen, false, sink, request));
    EXPECT_FALSE(request);
}

TEST(CanvasKeys, ModifiersReleaseOffTheScreenWithoutFocus) {
    FakeKeySink sink;
    KeyboardInput keyboard;
    keyboard.modifiers = {false, true, false, false, false, false};
    // Right Shift is down throughout. Off the screen and without focus the sink is told that all
    // sides are up, which it counts as 0; either the pointer on the screen or the focus is enough
    // to pass the real state on.
    EXPECT_TRUE(deliver_modifiers(keyboard, true, sink));
    EXPECT_FALSE(deliver_modifiers(keyboard, false, sink));
    keyboard.canvas_focused = true;
    EXPECT_TRUE(deliver_modifiers(keyboard, false, sink));
}

// Runs against a real app and Lua world in a temporary directory. dir_ is declared before app_, so
// the app is destroyed first and its directory outlasts it.
class CanvasKeysWorld : public ::testing::Test {
protected:
    void SetUp() override { app_ = new_app_state(dir_ / "data", std::nullopt, std::nullopt); }

    // Gives back the first result only if it is a string and an empty string otherwise, so queries
    // for booleans go through tostring. A failed script comes back as "error: ..." and shows up in
    // the comparison.
    std::string lua(const std::string& code) {
        auto ran = lua::run_lua_text(app_->world->vm(), code, "=test", 1);
        if (!ran) return "error: " + ran.error().text();
        return ran->front().is_string() ? ran->front().as_string() : "";
    }
    bool logged(const std::string& text, DevLogCategory::Kind kind) const {
        return std::any_of(app_->dev_log.entries.begin(), app_->dev_log.entries.end(),
                           [&](const DevLogEntry& e) { return e.text == text && e.category.kind() == kind; });
    }

    test::TempDir dir_;
    std::unique_ptr<App> app_;
};

TEST_F(CanvasKeysWorld, RightShiftAloneIsTheRightShift) {
    lua("SEEN = '' local f = CreateFrame('Frame') f:RegisterEvent('MODIFIER_STATE_CHANGED') "
        "f:SetScript('OnEvent', function(_, _, key, down) SEEN = SEEN .. key .. '=' .. down .. ';' end)");
    FixedSides sides;
    sides.right = true;
    ModelLiveWorld live(*app_);
    WorldKeySink sink({app_->world.get(), live});
    // One change is reported and the script hears RSHIFT alone. IsShiftKeyDown is true and
    // IsLeftShiftKeyDown false, which gives the "truefalse" at the end. Sending an empty set
    // afterwards releases it with one more change.
    EXPECT_EQ(sink.set_modifiers(modifier_sides(true, false, false, sides)), 1u);
    EXPECT_EQ(lua("return SEEN .. tostring(IsShiftKeyDown()) .. tostring(IsLeftShiftKeyDown())"), "RSHIFT=1;truefalse");
    EXPECT_EQ(sink.set_modifiers({}), 1u);
    EXPECT_EQ(lua("return SEEN"), "RSHIFT=1;RSHIFT=0;");
}

TEST_F(CanvasKeysWorld, PressedKeysAreLoggedTrimmedAndUpperCased) {
    ModelLiveWorld live(*app_);
    const DrivenWorld driven{app_->world.get(), live};
    press_bound_key(driven, " ctrl-a ");
    EXPECT_TRUE(logged("Pressed CTRL-A: no binding", DevLogCategory::Kind::Event));

    // Stands in for the world's own function and stores its argument before upper-casing it: the
    // script receives the key trimmed but in its original case, while the log shows it in
    // capitals. Level 0 keeps Lua from putting a position before "broken", so the logged text can
    // be matched exactly.
    lua("function __SKV_PressKey(k) GOT = k k = k:upper() if k == 'CTRL-A' then return 'JUMP' end "
        "if k == 'CTRL-B' then error('broken', 0) end end");
    press_bound_key(driven, " ctrl-a ");
    EXPECT_EQ(lua("return GOT"), "ctrl-a");
    EXPECT_TRUE(logged("Pressed CTRL-A -> JUMP", DevLogCategory::Kind::Event));

    // A binding that raised says so rather than that there was none.
    press_bound_key(driven, "ctrl-b");
    EXPECT_TRUE(logged("Pressed CTRL-B: its binding failed: broken", DevLogCategory::Kind::LuaError));
    EXPECT_FALSE(logged("Pressed CTRL-B: no binding", DevLogCategory::Kind::Event));
}

TEST(CanvasKeysGui, ReadsPressesRepeatsModifierSidesAndTypedText) {
    test::HeadlessGui gui;
    ImGuiIO& io = ImGui::GetIO();
    // A short delay and rate let the repeat begin within the ten held frames below.
    io.KeyRepeatDelay = 0.05f;
    io.KeyRepeatRate = 0.02f;
    auto frame = [&](bool held) {
        io.KeysDown[GLFW_KEY_A] = held;
        io.KeysDown[GLFW_KEY_SEMICOLON] = held;
        io.KeysDown[GLFW_KEY_RIGHT_CONTROL] = held;
        // ImGui keeps the Ctrl flag apart from the key array, so both are set: the flag says that
        // Ctrl is held, the array which side.
        io.KeyCtrl = held;
        test::HeadlessGui::begin_frame();
        // Has to happen inside the frame, since ImGui empties its queue of typed characters when
        // the frame ends.
        const KeyboardInput keyboard = read_keyboard_input(io, true, KeyArrayModifierSides(io));
        test::HeadlessGui::end_frame();
        return keyboard;
    };
    // The literal is split because "a" is a hex digit and would otherwise be read as part of the
    // \xA9 escape. The two bytes before it are one character in UTF-8.
    io.AddInputCharactersUTF8("\xC3\xA9" "a");
    KeyboardInput first = frame(true);
    EXPECT_EQ(first.text, "\xC3\xA9" "a");
    EXPECT_EQ(first.modifiers, (ModifierKeys{false, false, false, true, false, false}));
    std::vector<int> keys;
    for (const KeyPress& press : first.presses) {
        if (press.key == GLFW_KEY_A) {
            EXPECT_TRUE(press.ctrl);
        }
        keys.push_back(press.key);
    }
    EXPECT_NE(std::find(keys.begin(), keys.end(), GLFW_KEY_A), keys.end());
    EXPECT_NE(std::find(keys.begin(), keys.end(), GLFW_KEY_SEMICOLON), keys.end());
    // A held key repeats its press.
    int repeats = 0;
    for (int i = 0; i < 10; ++i) {
        const KeyboardInput held = frame(true);
        repeats += static_cast<int>(std::count_if(held.presses.begin(), held.presses.end(),
                                                  [](const KeyPress& p) { return p.key == GLFW_KEY_A; }));
    }
    EXPECT_GT(repeats, 0);
    EXPECT_TRUE(frame(false).presses.empty());
}

TEST(CanvasKeysGui, NavigationNeverTakesTabArrowsOrEscapeFromTheFocusedCanvas) {
    test::HeadlessGui gui;
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    const std::vector<std::pair<ImGuiKey, int>> keys = {
        {ImGuiKey_Tab, GLFW_KEY_TAB},    {ImGuiKey_LeftArrow, GLFW_KEY_LEFT}, {ImGuiKey_RightArrow, GLFW_KEY_RIGHT},
        {ImGuiKey_UpArrow, GLFW_KEY_UP}, {ImGuiKey_DownArrow, GLFW_KEY_DOWN}, {ImGuiKey_Escape, GLFW_KEY_ESCAPE}};
    // ImGui finds its navigation keys in KeysDown through this map. Without the entries it would
    // not notice the keys, and the test would pass without proving anything.
    for (const auto& [imgui_key, glfw_key] : keys) io.KeyMap[imgui_key] = glfw_key;
    io.KeyMap[ImGuiKey_Space] = GLFW_KEY_SPACE;
    bool focused = true;
    ImGuiID canvas = 0;
    auto frame = [&](int key_down) {
        std::fill(std::begin(io.KeysDown), std::end(io.KeysDown), false);
        if (key_down >= 0) io.KeysDown[key_down] = true;
        test::HeadlessGui::begin_frame();
        ImGui::Begin("screen");
        // The buttons before and after the canvas give Tab and the arrows somewhere to go, so a
        // lost claim shows up as a change of the active item.
        ImGui::Button("before");
        ImGui::InvisibleButton("canvas", {200, 200});
        canvas = ImGui::GetItemID();
        ImGui::Button("after");
        // Runs after the canvas item, whose id it needs, and inside the same window. Its result
        // goes into the next frame's call, so focus once lost would stay lost.
        focused = claim_canvas_keys(focused, canvas);
        ImGui::End();
        test::HeadlessGui::end_frame();
    };
    frame(-1);
    for (const auto& [imgui_key, glfw_key] : keys) {
        frame(glfw_key);
        // Lets the key go, so the next one is a fresh press, and gives ImGui a further frame in
        // which a requested move of the focus would take effect.
        frame(-1);
        EXPECT_TRUE(focused) << glfw_key;
        EXPECT_EQ(GImGui->ActiveId, canvas) << glfw_key;
    }

    // A click in another window hands the keys back to the toolkit.
    io.MousePos = {900, 900};
    io.MouseDown[0] = true;
    test::HeadlessGui::begin_frame();
    ImGui::SetNextWindowPos({850, 850});
    ImGui::Begin("elsewhere");
    ImGui::Text("panel");
    ImGui::End();
    ImGui::Begin("screen");
    focused = claim_canvas_keys(focused, canvas);
    ImGui::End();
    test::HeadlessGui::end_frame();
    EXPECT_FALSE(focused);
    EXPECT_NE(GImGui->ActiveId, canvas);
}

TEST(CanvasKeysGui, APressOnTheCanvasTakesTheKeysAndKeepsThem) {
    test::HeadlessGui gui;
    ImGuiIO& io = ImGui::GetIO();
    bool focused = false;
    // The press makes the canvas the active item in the very frame that
    // asks for the keys.
    auto frame = [&](bool down) {
        io.MousePos = {100, 100};
        io.MouseDown[0] = down;
        test::HeadlessGui::begin_frame();
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize({400, 400});
        ImGui::Begin("screen");
        ImGui::InvisibleButton("canvas", {300, 300});
        const ImGuiID canvas = ImGui::GetItemID();
        const bool pressed = ImGui::IsItemClicked(ImGuiMouseButton_Left);
        // The claim is renewed in each frame because a button normally stops being the active item
        // when the mouse is released. Once focused is true it carries itself on, and the press is
        // only needed to start it.
        focused = claim_canvas_keys(focused || pressed, canvas);
        ImGui::End();
        test::HeadlessGui::end_frame();
    };
    // ImGui finds the hovered window among those it already knows at the start of a frame, so the
    // window has to exist before the first press can land on the canvas.
    frame(false);
    for (bool down : {true, false, true, false}) {
        frame(down);
        EXPECT_TRUE(focused) << down;
    }
}

}  // namespace
}  // namespace skv
