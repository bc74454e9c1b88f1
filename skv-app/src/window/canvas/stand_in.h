#pragma once
// What the game screen draws for the standard frames that the frame engine
// creates when Blizzard's UI is not loaded: the chat frame shows the latest
// chat lines, the others a dashed outline with a label when the developer
// asks for it.

#include <cstddef>
#include <string_view>
#include <vector>

#include "canvas/font_string.h"

namespace skv {

struct ChatLine;

// Up to `count` lines from the end, newest first.
std::vector<ChatLine> latest_chat_lines(const std::vector<ChatLine>& lines, std::size_t count);

// The chat lines' fixed style: ARIALN at 14, a black shadow one unit down
// and right, wrapped, bottom-left.
TextStyle chat_line_style();

// The dashes along a path through `points`, starting with a dash at the
// first point, each as (from, to); none for a path of more than 100,000
// dash periods.
std::vector<std::pair<Vec2, Vec2>> dashed_path(const std::vector<Vec2>& points, float dash, float gap);

// The dashes of a rectangle's outline, clockwise from the top-left corner,
// each as (from, to).
std::vector<std::pair<Vec2, Vec2>> dashed_outline(Rect rect, float dash, float gap);

// `rect` is the stand-in's screen rectangle in points and `scale` its
// points per UI unit.
void paint_stand_in_frame(FontStringState& state, const GameTextServices& services, TextPainter& painter,
                          std::string_view frame_name, Rect rect, float scale, bool show_stand_ins,
                          const std::vector<ChatLine>& chat_lines);

}  // namespace skv
