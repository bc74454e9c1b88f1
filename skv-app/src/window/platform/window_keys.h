#pragma once
// The keys the frame reads. The toolkit's key state is indexed by the
// window's input backend, which uses GLFW's key codes; the toolkit itself
// names only a few keys.

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace skv::window_keys {

inline constexpr int kO = GLFW_KEY_O;
inline constexpr int kR = GLFW_KEY_R;
inline constexpr int kMinus = GLFW_KEY_MINUS;
inline constexpr int kEqual = GLFW_KEY_EQUAL;
inline constexpr int kKeypadSubtract = GLFW_KEY_KP_SUBTRACT;
inline constexpr int kKeypadAdd = GLFW_KEY_KP_ADD;
inline constexpr int kF12 = GLFW_KEY_F12;

}  // namespace skv::window_keys
