#pragma once
// What only the window's OpenGL context can give the game screen: GPU
// textures for the texture library and the glyph atlas, and the draw
// callback that switches the renderer to premultiplied blending. The
// OpenGL calls stay in this one file.

#include <functional>

struct ImDrawList;

namespace skv {

struct App;
struct DotGrid;
class PanelRegistry;

// Call with the window's context current, on the App and the window's
// panels, both of which must go before the context.
void install_gl_game_screen(App& app, const PanelRegistry& panels);

// The game screen's add_kept_dot_grid for the current context, which must
// outlive it; empty when the context lacks the calls it needs.
std::function<void(ImDrawList& list, const DotGrid& grid)> kept_dot_grid_for_context();

}  // namespace skv
