#pragma once
// Backdrops (the game's BackdropTemplate): a background file, tiled or
// stretched inside the insets, and a border cut from an edge file of eight
// square segments across its width: left, right, top and bottom edges, then
// the top-left, top-right, bottom-left and bottom-right corners.

#include "skv/app/paint/painter.h"
#include "skv/frame_engine/frame_record.h"

namespace skv {

struct RegionPaintContext;

// rect in points; scale: effective scale × zoom; alpha: effective alpha.
// A file that does not load leaves its part out; the other part still draws.
void paint_backdrop(RegionPaintContext& context, const Painter& painter, const Backdrop& backdrop,
                    const PaintRect& rect, float scale, float alpha);

// Above this many pieces on one side, a tiled edge is drawn as one stretched
// piece, so a huge frame costs no more than a small one.
inline constexpr int kMaxEdgePieces = 4096;

// The border over the whole rectangle with edge size e in points: the four
// corners, then the left and right edges, then the top and bottom ones
// (their segments turned a quarter turn), one piece per edge size along
// each side with tile_edge, else one stretched piece per side.
Mesh backdrop_edge_mesh(TextureHandle texture, const PaintRect& rect, float edge, bool tile_edge, Rgba8 color);

}  // namespace skv
