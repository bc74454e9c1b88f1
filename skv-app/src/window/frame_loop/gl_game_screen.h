#pragma once
// What only the window's OpenGL context can give the game screen: GPU
// textures for the texture library and the glyph atlas, and the draw
// callback that switches the renderer to premultiplied blending. The
// OpenGL calls stay in this one file.

#include <functional>
#include <memory>

struct ImDrawList;

namespace skv {

struct App;
struct DotGrid;
class PanelRegistry;
class PictureChanges;

// Call with the window's context current, on the App and the window's
// panels, both of which must go before the context. Every texture upload
// or release and every redrawn kept picture is noted in `changes`.
void install_gl_game_screen(App& app, const PanelRegistry& panels, std::shared_ptr<PictureChanges> changes);

// Frames a dot grid is painted as quads, the same grid under the same clip,
// before it is kept as a picture and drawn from there.
inline constexpr int kDotGridFramesBeforeKept = 8;

// The game screen's add_kept_dot_grid for the current context, which must
// outlive it; empty when the context lacks the calls it needs. A grid whose
// kept picture must be redrawn is noted in `changes`.
std::function<void(ImDrawList& list, const DotGrid& grid)> kept_dot_grid_for_context(
    std::shared_ptr<PictureChanges> changes);

}  // namespace skv
