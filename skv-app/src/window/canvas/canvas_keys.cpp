/*
 * Carries one repaint's keyboard state from the toolkit to the Lua world. read_keyboard_input
 * gathers modifiers, key presses and typed text, hand_over_keyboard_focus says whether keys may go
 * out, and deliver_modifiers and deliver_keys send them through a KeySink; a key the sink doesn't
 * handle is looked up among the bindings as a chord. claim_canvas_keys then holds the toolkit's
 * active item for the canvas, so that the next repaint's keys still belong to it. Key codes are
 * GLFW's throughout, also as indexes into the toolkit's key array.
 */
#include "canvas/canvas_keys.h"

// Only the key codes: no OpenGL header comes along.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <charconv>

#include "skv/app/devlog/devlog.h"
#include "skv/core/ascii_text.h"
#include "skv/core/unicode_text.h"
#include "skv/lua/frames/canvas_input.h"
#include "skv/lua/frames/frame_bridge.h"
#include "skv/lua/world/console_queries.h"
#include "skv/lua/world/ui_state_readers.h"
#include "skv/lua/world/world_operations.h"

namespace skv {

namespace {


struct SideKeys {
    int left;
    int right;
};

SideKeys side_keys(Modifier modifier) {
    switch (modifier) {
        case Modifier::Shift: return {GLFW_KEY_LEFT_SHIFT, GLFW_KEY_RIGHT_SHIFT};
        case Modifier::Ctrl: return {GLFW_KEY_LEFT_CONTROL, GLFW_KEY_RIGHT_CONTROL};
        case Modifier::Alt: return {GLFW_KEY_LEFT_ALT, GLFW_KEY_RIGHT_ALT};
    }
    // Only a value outside the enum comes here; it reads as Shift, so the codes stay valid indexes
    // into the key array.
    return {GLFW_KEY_LEFT_SHIFT, GLFW_KEY_RIGHT_SHIFT};
}

// The window system's own name of a key whose WoW name is that name upper
// cased: the letters, the digits and the function keys.
std::optional<std::string> glfw_key_label(int key) {
    if (key >= GLFW_KEY_A && key <= GLFW_KEY_Z) return std::string(1, static_cast<char>('a' + key - GLFW_KEY_A));
    if (key >= GLFW_KEY_0 && key <= GLFW_KEY_9) return std::string(1, static_cast<char>('0' + key - GLFW_KEY_0));
    if (key >= GLFW_KEY_F1 && key <= GLFW_KEY_F25) return "f" + std::to_string(key - GLFW_KEY_F1 + 1);
    return std::nullopt;
}

// A one-character name, or "F" and a number from 0 to 255.
bool names_a_wow_key(std::string_view upper) {
    if (upper.size() == 1) return true;
    // "F" and at most three digits: F1234 is refused here, before anything is parsed.
    if (upper.size() < 2 || upper.size() > 4 || upper.front() != 'F') return false;
    unsigned number = 0;
    const auto [end, error] = std::from_chars(upper.data() + 1, upper.data() + upper.size(), number);
    // The number must use up the rest of the name: F1A parses as 1 but stops before the A. F256
    // parses but is out of range.
    return error == std::errc{} && end == upper.data() + upper.size() && number <= 255;
}

}  // namespace

bool KeyArrayModifierSides::left_down(Modifier modifier) const { return io_.KeysDown[side_keys(modifier).left]; }
bool KeyArrayModifierSides::right_down(Modifier modifier) const { return io_.KeysDown[side_keys(modifier).right]; }

ModifierKeys modifier_sides(bool shift, bool ctrl, bool alt, const ModifierSides& sides) {
    ModifierKeys keys{};
    const std::array<std::pair<Modifier, bool>, 3> held = {
        {{Modifier::Shift, shift}, {Modifier::Ctrl, ctrl}, {Modifier::Alt, alt}}};
    for (std::size_t i = 0; i < held.size(); ++i) {
        // A modifier the toolkit doesn't report as held leaves both its slots false, whatever
        // `sides` says.
        if (!held[i].second) continue;
        const bool right = sides.right_down(held[i].first);
        // Slots 2i and 2i + 1 are the left and right key. With Ctrl held and only the right key
        // down, slots 2 and 3 become false and true; with neither side known they become true and
        // false.
        keys[2 * i] = sides.left_down(held[i].first) || !right;
        keys[2 * i + 1] = right;
    }
    return keys;
}

std::optional<std::string> wow_key_name(int key) {
    switch (key) {
        case GLFW_KEY_DOWN: return "DOWN";
        case GLFW_KEY_LEFT: return "LEFT";
        case GLFW_KEY_RIGHT: return "RIGHT";
        case GLFW_KEY_UP: return "UP";
        case GLFW_KEY_ESCAPE: return "ESCAPE";
        case GLFW_KEY_TAB: return "TAB";
        case GLFW_KEY_BACKSPACE: return "BACKSPACE";
        case GLFW_KEY_ENTER:
        case GLFW_KEY_KP_ENTER: return "ENTER";
        case GLFW_KEY_SPACE: return "SPACE";
        case GLFW_KEY_INSERT: return "INSERT";
        case GLFW_KEY_DELETE: return "DELETE";
        case GLFW_KEY_HOME: return "HOME";
        case GLFW_KEY_END: return "END";
        case GLFW_KEY_PAGE_UP: return "PAGEUP";
        case GLFW_KEY_PAGE_DOWN: return "PAGEDOWN";
        default: break;
    }
    // What has no special name must be a letter, a digit or a function key; a keypad digit gets no
    // label and so no name.
    std::optional<std::string> label = glfw_key_label(key);
    if (!label) return std::nullopt;
    std::string upper = *label;
    std::transform(upper.begin(), upper.end(), upper.begin(), ascii::to_upper);
    if (!names_a_wow_key(upper)) return std::nullopt;
    return upper;
}

std::string binding_chord(bool alt, bool ctrl, bool shift, std::string_view key) {
    std::string chord;
    if (alt) chord += "ALT-";
    if (ctrl) chord += "CTRL-";
    if (shift) chord += "SHIFT-";
    chord += key;
    return chord;
}

void press_bound_key(DrivenWorld driven, std::string_view key) {
    // Lua gets the key trimmed, so a key typed with blanks around it finds
    // its binding; its binding look-up upper-cases the key itself.
    const std::string trimmed(ascii::trim(key));
    std::string shown = trimmed;
    std::transform(shown.begin(), shown.end(), shown.begin(), ascii::to_upper);
    LiveWorld& live = driven.live;
    if (driven.world == nullptr) {
        live.log(kEventLine, "Pressed " + shown + ": no binding");
        return;
    }
    // Three outcomes: an error when the binding failed, a value when it ran, and an empty value
    // when the key has no binding.
    auto pressed = lua::press_key_binding(*driven.world, trimmed);
    if (!pressed) {
        live.log(kLuaErrorLine, "Pressed " + shown + ": its binding failed: " + pressed.error());
    } else if (*pressed) {
        live.log(kEventLine, "Pressed " + shown + " -> " + **pressed);
    } else {
        live.log(kEventLine, "Pressed " + shown + ": no binding");
    }
    // Done after a failure too, since a binding can change frames before it fails. The frames are
    // brought up to date before the pump.
    lua::sync_frames_from_lua(*driven.world, live.frames());
    live.pump();
}

std::pair<std::uint64_t, bool> WorldKeySink::keyboard_focus_state() {
    if (driven_.world == nullptr) return {0, false};
    return lua::keyboard_focus_state(*driven_.world);
}

std::uint64_t WorldKeySink::set_modifiers(const ModifierKeys& keys) {
    if (driven_.world == nullptr) return 0;
    return lua::set_modifiers(*driven_.world, {keys[0], keys[1], keys[2], keys[3], keys[4], keys[5]});
}

bool WorldKeySink::send_key_input(const std::string& kind, const std::string& value) {
    if (driven_.world == nullptr) return false;
    return lua::send_key_input(*driven_.world, kind, value);
}

std::vector<std::string> WorldKeySink::bound_keys() {
    std::vector<std::string> keys;
    if (driven_.world == nullptr) return keys;
    for (lua::BindingRow& row : lua::list_bindings(*driven_.world)) keys.push_back(std::move(row.key));
    return keys;
}

// Qualified, because inside the class the plain name finds this method instead of the free
// function.
void WorldKeySink::press_bound_key(const std::string& key) { skv::press_bound_key(driven_, key); }

KeyboardInput read_keyboard_input(const ImGuiIO& io, bool canvas_focused, const ModifierSides& sides) {
    KeyboardInput keyboard;
    keyboard.canvas_focused = canvas_focused;
    keyboard.modifiers = modifier_sides(io.KeyShift, io.KeyCtrl, io.KeyAlt, sides);
    for (int key = 0; key < static_cast<int>(IM_ARRAYSIZE(io.KeysDown)); ++key) {
        // `true` counts key repeats as presses. The array is walked by code, so several presses in
        // one repaint come out in code order, not in the order they were struck, and share the
        // modifiers held now.
        if (ImGui::IsKeyPressed(key, true)) keyboard.presses.push_back({key, io.KeyAlt, io.KeyCtrl, io.KeyShift});
    }
    for (ImWchar c : io.InputQueueCharacters) unicode::append_code_point(keyboard.text, c);
    return keyboard;
}

bool hand_over_keyboard_focus(std::uint64_t& focus_gains_seen, bool canvas_focused, KeySink& sink,
                              bool& request_focus) {
    const auto [gains, box_focused] = sink.keyboard_focus_state();
    const std::uint64_t previous = focus_gains_seen;
    // Stored on every call, so a gain is acted on once: with 4 seen and 5 reported, this repaint
    // asks for the focus and holds the keys back, and the next compares 5 with 5 and lets them
    // through.
    focus_gains_seen = gains;
    if (box_focused && gains != previous && !canvas_focused) {
        request_focus = true;
        return false;
    }
    return true;
}

bool deliver_modifiers(const KeyboardInput& keyboard, bool over_screen, KeySink& sink) {
    // The empty array is six released keys, so a Shift still held when the pointer leaves an
    // unfocused canvas is let go in the world.
    const ModifierKeys keys = over_screen || keyboard.canvas_focused ? keyboard.modifiers : ModifierKeys{};
    return sink.set_modifiers(keys) > 0;
}

bool deliver_keys(const KeyboardInput& keyboard, KeySink& sink) {
    bool delivered = false;
    std::optional<std::vector<std::string>> bound;
    for (const KeyPress& press : keyboard.presses) {
        const std::optional<std::string> name = wow_key_name(press.key);
        if (!name) continue;
        if (sink.send_key_input("key", *name)) {
            delivered = true;
            continue;
        }
        const std::string chord = binding_chord(press.alt, press.ctrl, press.shift, *name);
        // Fetched at the first unhandled key and kept for the rest of the loop: repaints without
        // one skip the query, and a binding made by an earlier press counts from the next repaint.
        if (!bound) bound = sink.bound_keys();
        if (std::find(bound->begin(), bound->end(), chord) != bound->end()) {
            sink.press_bound_key(chord);
            delivered = true;
        }
    }
    // A typed letter can arrive twice, as a key above and as text here; the repaint's text goes in
    // one call after the keys.
    if (!keyboard.text.empty() && sink.send_key_input("char", keyboard.text)) delivered = true;
    return delivered;
}

bool claim_canvas_keys(bool focus, unsigned canvas_id) {
    ImGuiContext& g = *GImGui;
    if (canvas_id == 0 || g.CurrentWindow == nullptr) return false;
    // While the canvas is active the toolkit focuses no window on a click,
    // so a click outside the canvas's window is what hands the focus back.
    // A press on the canvas makes it the active item, which would otherwise
    // count its own window as not hovered.
    constexpr ImGuiHoveredFlags kOwnWindow =
        ImGuiHoveredFlags_RootAndChildWindows | ImGuiHoveredFlags_AllowWhenBlockedByActiveItem;
    bool clicked_elsewhere = false;
    for (int button = 0; button < 3; ++button) {
        if (ImGui::IsMouseClicked(button) && !ImGui::IsWindowHovered(kOwnWindow)) {
            clicked_elsewhere = true;
        }
    }
    const bool other_widget = g.ActiveId != 0 && g.ActiveId != canvas_id;
    const bool other_window = g.NavWindow != nullptr && g.NavWindow->RootWindow != g.CurrentWindow->RootWindow;
    if (!focus || clicked_elsewhere || other_widget || other_window) {
        // Lets go only of a hold made below. A hold by the mouse button has another source, and
        // clearing the id then would cut off the press or drag.
        if (g.ActiveId == canvas_id && g.ActiveIdSource == ImGuiInputSource_Nav) ImGui::ClearActiveID();
        return false;
    }
    if (g.ActiveId != canvas_id) {
        ImGui::SetActiveID(canvas_id, g.CurrentWindow);
        // Held for the keys, not by a mouse button: the canvas's own button
        // must not read a release out of it.
        g.ActiveIdSource = ImGuiInputSource_Nav;
    }
    // The canvas keeps the keys, not the pointer: the toolbar and the
    // panels stay hoverable and clickable, and a click there takes the focus.
    g.ActiveIdAllowOverlap = true;
    ImGui::SetActiveIdUsingNavAndKeys();
    return true;
}

}  // namespace skv
