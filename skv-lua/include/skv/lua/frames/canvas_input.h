#pragma once
// What the developer does on the game screen, handed to the frames' scripts:
// pointer moves, buttons, drags, the wheel, hyperlinks, slider thumbs,
// mouse selection in edit boxes, modifier keys, and OnSizeChanged after a
// layout pass. Each operation calls one function of the bootstrap and
// reads one result back; none syncs the mirror or pumps the VM.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace skv {
class FrameLayoutDag;
struct LayoutResult;
}  // namespace skv

namespace skv::lua {

class World;

struct WidgetClick {};
struct WidgetText {
    std::string text;
};
struct WidgetEnter {};
struct WidgetEscape {};
struct WidgetFocus {};
struct WidgetValue {
    float value = 0;
};
struct WidgetScroll {
    float fraction = 0;
};
struct WidgetScrollRows {
    std::int32_t rows = 0;
};
using WidgetInput = std::variant<WidgetClick, WidgetText, WidgetEnter, WidgetEscape, WidgetFocus, WidgetValue,
                                 WidgetScroll, WidgetScrollRows>;

// The word Lua receives for the input's kind: "click", "text", ...
const char* widget_input_kind(const WidgetInput& input);

// Where a hyperlink sits in its font string (from the string's top-left
// corner, y up).
struct HyperlinkRegion {
    std::string font_string_id;
    float left = 0;
    float bottom = 0;
    float width = 0;
    float height = 0;
};

struct ModifierState {
    bool left_shift = false;
    bool right_shift = false;
    bool left_control = false;
    bool right_control = false;
    bool left_alt = false;
    bool right_alt = false;
};

// "move", "enter", "leave", "down", "up", "dragstart", "dragstop", "wheel"
// or "clearfocus"; for "up", `a` not 0 means released over the frame
// without a drag. True when a frame took the event.
bool send_mouse_input(World& world, const std::string& kind, const std::optional<std::string>& frame_id,
                      const std::string& button, float a, float b);

// True when a frame took the input, and also when the call itself raised
// (the error goes to the diagnostic queue as a LuaError record).
bool send_widget_input(World& world, const std::string& frame_id, const WidgetInput& input);

bool send_hyperlink_input(World& world, const std::string& kind, const std::string& frame_id, const std::string& link,
                          const std::string& text, const std::string& button,
                          const std::optional<HyperlinkRegion>& region);

// How many of the six keys changed state.
std::uint64_t set_modifiers(World& world, const ModifierState& modifiers);

// (times an edit box gained focus, an edit box has focus now).
std::pair<std::uint64_t, bool> keyboard_focus_state(World& world);

bool edit_box_mouse_select(World& world, const std::string& edit_box_id, std::uint64_t anchor, std::uint64_t cursor);

// Runs OnSizeChanged for the frames with that script whose size moved by
// more than 0.01 since the previous pass (or that were never measured);
// answers how many calls returned true.
std::uint64_t fire_size_changed_scripts(World& world, const FrameLayoutDag& frames, const LayoutResult& layout);

}  // namespace skv::lua
