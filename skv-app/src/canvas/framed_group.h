#pragma once
// A group of toolbar controls drawn on a rounded, filled and stroked frame
// that holds them with inner margins. The frame is one item of the row, so
// the margins take room beside the neighbouring controls. Its size is known
// only once the controls are drawn, so they go to a draw channel above the
// frame's.

#include <imgui.h>

#include "skv/app/theme/palette.h"

namespace skv {

struct FrameLook {
    Rgba fill;
    Rgba stroke;
    float margin_left = 0.0f;
    float margin_right = 0.0f;
    float margin_top = 0.0f;
    float margin_bottom = 0.0f;
    float rounding = 0.0f;
};

class FramedGroup {
public:
    explicit FramedGroup(const FrameLook& look);
    // Ends the group and paints the frame under it; the frame is then the
    // last item, for hover questions.
    ~FramedGroup();
    FramedGroup(const FramedGroup&) = delete;
    FramedGroup& operator=(const FramedGroup&) = delete;

private:
    FrameLook look_;
    ImDrawList* list_;
    ImDrawListSplitter splitter_;
};

}  // namespace skv
