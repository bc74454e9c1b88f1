#include "frame_loop/window_placement.h"

#include <algorithm>

namespace skv {

namespace {

// The content's start along one axis: where it was, moved in so that the
// frame before it and the content with the frame after it lie inside the
// work area's span where they can.
int fitted_start(int start, int size, int before, int after, int area_start, int area_size) {
    const int last = area_start + area_size - after - size;
    return std::max(std::min(start, last), area_start + before);
}

}  // namespace

ScreenBox fitted_window_box(const ScreenBox& work_area, const FrameEdges& frame, const ScreenBox& content,
                            int minimum_width, int minimum_height) {
    if (work_area.width <= 0 || work_area.height <= 0) return content;
    ScreenBox fitted = content;
    fitted.width = std::max(std::min(content.width, work_area.width - frame.left - frame.right), minimum_width);
    fitted.height = std::max(std::min(content.height, work_area.height - frame.top - frame.bottom), minimum_height);
    fitted.x = fitted_start(content.x, fitted.width, frame.left, frame.right, work_area.x, work_area.width);
    fitted.y = fitted_start(content.y, fitted.height, frame.top, frame.bottom, work_area.y, work_area.height);
    return fitted;
}

}  // namespace skv
