#pragma once
// What only the window's OpenGL context can give the game screen: GPU
// textures for the texture library and the glyph atlas, and the draw
// callback that switches the renderer to premultiplied blending. The
// OpenGL calls stay in this one file.

namespace skv {

struct App;

// Call with the window's context current; the App must go before it.
void install_gl_game_screen(App& app);

}  // namespace skv
