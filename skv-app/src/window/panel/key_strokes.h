#pragma once
// The keys and characters that arrived since the last frame, in their
// order. The toolkit keeps only which keys are down when a frame starts, so
// two presses of one key between two frames count once, and a modifier let
// go before the frame is read as never held: a text editor that takes
// BackSpace ten times, or Shift+Right as a selection, needs every stroke
// with the modifiers it came with.

#include <vector>

namespace skv {

struct KeyStroke {
    // The window system's key (GLFW_KEY_*), or 0 for a typed character.
    int key = 0;
    // GLFW_MOD_* held when the key went down, or when the character was
    // typed.
    int mods = 0;
    char32_t character = 0;
};

using KeyStrokes = std::vector<KeyStroke>;

}  // namespace skv
