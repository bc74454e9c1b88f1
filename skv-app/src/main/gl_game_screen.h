#pragma once
// What only the window's OpenGL context can give the game screen: GPU
// textures for the texture library and the glyph atlas, and the draw
// callback that switches the renderer to premultiplied blending. The
// OpenGL calls stay in this one file.

namespace skv {

struct App;
class PanelRegistry;

// Call with the window's context current, on the App and the window's
// panels, both of which must go before the context.
void install_gl_game_screen(App& app, const PanelRegistry& panels);

}  // namespace skv
