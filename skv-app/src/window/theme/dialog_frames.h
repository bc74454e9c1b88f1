#pragma once
// A framed box drawn around content of any height: the content is laid
// out first, then the fill and stroke are painted behind it, so the box
// is exactly as tall as what it holds. Boxes nest.

#include <imgui.h>

#include "skv/app/common/palette.h"
#include "theme/theme.h"

namespace skv {

struct FrameLook {
    Rgba fill = palette::kTransparent;
    Rgba stroke = palette::kTransparent;
    float rounding = 0;
    float left = 0, right = 0, top = 0, bottom = 0;
    // Stretches the box to the available width.
    bool full_width = false;
};

class FrameBox {
public:
    explicit FrameBox(const FrameLook& look);
    ~FrameBox();
    FrameBox(const FrameBox&) = delete;
    FrameBox& operator=(const FrameBox&) = delete;

private:
    FrameLook look_;
    ImDrawListSplitter splitter_;
    ImVec2 start_;
    float width_ = 0;
};

}  // namespace skv
