#pragma once
// The keyboard side of the game screen: the canvas takes the toolkit's
// keyboard focus when a script focuses an edit box, the six modifier keys
// follow the real keyboard, and presses and typed text go to the Lua
// world's keyboard routing; a key nothing handled is pressed through the
// key bindings.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "canvas/driven_world.h"

struct ImGuiIO;

namespace skv {

// LSHIFT, RSHIFT, LCTRL, RCTRL, LALT, RALT: the order Lua takes them in.
using ModifierKeys = std::array<bool, 6>;

enum class Modifier { Shift, Ctrl, Alt };

// Tells the left and right key of a modifier apart; the toolkit only says
// that one of them is held.
class ModifierSides {
public:
    virtual ~ModifierSides() = default;
    virtual bool left_down(Modifier modifier) const = 0;
    virtual bool right_down(Modifier modifier) const = 0;
};

// The sides as the window's keyboard reports them: the toolkit's key array
// holds the window system's own key codes, left and right apart.
class KeyArrayModifierSides final : public ModifierSides {
public:
    explicit KeyArrayModifierSides(const ImGuiIO& io) : io_(io) {}
    bool left_down(Modifier modifier) const override;
    bool right_down(Modifier modifier) const override;

private:
    const ImGuiIO& io_;
};

// A held modifier is never reported with both sides up: when the keyboard
// names neither side, the left one counts as down.
ModifierKeys modifier_sides(bool shift, bool ctrl, bool alt, const ModifierSides& sides);

// The WoW name of a window-system key code: arrows, editing keys, letters
// and digits, F1 and up; none for punctuation and everything else.
std::optional<std::string> wow_key_name(int key);

// "ALT-", "CTRL-", "SHIFT-" in that order before the key: ALT-CTRL-SHIFT-A.
std::string binding_chord(bool alt, bool ctrl, bool shift, std::string_view key);

// Presses the key through the Lua world's bindings and logs the outcome.
void press_bound_key(DrivenWorld driven, std::string_view key);

// One press of a key, repeats included, with the modifiers held with it.
struct KeyPress {
    int key = 0;
    bool alt = false;
    bool ctrl = false;
    bool shift = false;
};

// What the keyboard did in one repaint.
struct KeyboardInput {
    // The canvas holds the toolkit's keyboard focus.
    bool canvas_focused = false;
    ModifierKeys modifiers{};
    std::vector<KeyPress> presses;
    // Typed text, UTF-8, as the toolkit delivered it.
    std::string text;
};

KeyboardInput read_keyboard_input(const ImGuiIO& io, bool canvas_focused, const ModifierSides& sides);

// The world side of the keyboard steps.
class KeySink {
public:
    virtual ~KeySink() = default;
    // (edit-box focus gains so far, an edit box has focus now).
    virtual std::pair<std::uint64_t, bool> keyboard_focus_state() = 0;
    // How many of the six keys changed.
    virtual std::uint64_t set_modifiers(const ModifierKeys& keys) = 0;
    // "key" with a WoW key name or "char" with text; true when handled.
    virtual bool send_key_input(const std::string& kind, const std::string& value) = 0;
    // The keys that have a binding.
    virtual std::vector<std::string> bound_keys() = 0;
    virtual void press_bound_key(const std::string& key) = 0;
};

// The sink over the running Lua world.
class WorldKeySink final : public KeySink {
public:
    explicit WorldKeySink(DrivenWorld driven) : driven_(driven) {}
    std::pair<std::uint64_t, bool> keyboard_focus_state() override;
    std::uint64_t set_modifiers(const ModifierKeys& keys) override;
    bool send_key_input(const std::string& kind, const std::string& value) override;
    std::vector<std::string> bound_keys() override;
    void press_bound_key(const std::string& key) override;

private:
    DrivenWorld driven_;
};

// Focus hand-over: answers whether keys may be delivered this repaint and
// sets `request_focus` when a script just focused an edit box while the
// canvas lacked the keyboard focus (that repaint's keys are dropped).
bool hand_over_keyboard_focus(std::uint64_t& focus_gains_seen, bool canvas_focused, KeySink& sink, bool& request_focus);

// The modifier update; true when any key changed. Off the screen and
// without focus every modifier reads as released.
bool deliver_modifiers(const KeyboardInput& keyboard, bool over_screen, KeySink& sink);

// Keys, then typed text; true when anything was handled or a binding ran.
bool deliver_keys(const KeyboardInput& keyboard, KeySink& sink);

// The canvas's keyboard focus after this repaint's input: it keeps a
// focus it had, or takes one asked for, until another widget is active or
// another window has the focus. While it holds the focus it takes Tab, the
// arrows and Escape itself, so the toolkit's navigation leaves them to it.
// Call within the canvas's window, after its widget and the dispatch.
bool claim_canvas_keys(bool focus, unsigned canvas_id);

}  // namespace skv
