#pragma once
// The plane geometry the window's parts share: points and rectangles in
// window points, and the map from UI units to window points.

namespace skv {

struct Vec2 {
    float x = 0, y = 0;
};

struct Rect {
    Vec2 min, max;
    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
    bool empty() const { return !(max.x > min.x && max.y > min.y); }
};

// UI units to window points: (x, y) is drawn at origin + (x, y) * zoom.
// Its zoom is points per UI unit, not the view's zoom.
struct CanvasTransform {
    float origin_x = 0.0f;
    float origin_y = 0.0f;
    float zoom = 1.0f;
};

}  // namespace skv
