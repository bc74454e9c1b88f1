#include "theme/dialog_frames.h"

#include <algorithm>

#include "theme/theme.h"

namespace skv {

FrameBox::FrameBox(const FrameLook& look) : look_(look) {
    ImDrawList* painter = ImGui::GetWindowDrawList();
    splitter_.Split(painter, 2);
    splitter_.SetCurrentChannel(painter, 1);
    start_ = ImGui::GetCursorScreenPos();
    width_ = look.full_width ? ImGui::GetContentRegionAvail().x : 0.0f;
    ImGui::SetCursorScreenPos(ImVec2(start_.x + look.left, start_.y + look.top));
    ImGui::BeginGroup();
    if (look.full_width) ImGui::PushItemWidth(std::max(width_ - look.left - look.right, 1.0f));
}

FrameBox::~FrameBox() {
    if (look_.full_width) ImGui::PopItemWidth();
    ImGui::EndGroup();
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const ImVec2 content_max = ImGui::GetItemRectMax();
    const ImVec2 max(std::max(content_max.x + look_.right, start_.x + width_), content_max.y + look_.bottom);
    splitter_.SetCurrentChannel(painter, 0);
    if (look_.fill.a != 0) painter->AddRectFilled(start_, max, look_.fill.packed(), look_.rounding);
    if (look_.stroke.a != 0) {
        painter->AddRect(ImVec2(start_.x + 0.5f, start_.y + 0.5f), ImVec2(max.x - 0.5f, max.y - 0.5f),
                         look_.stroke.packed(), look_.rounding, 0, 1.0f);
    }
    splitter_.Merge(painter);
    ImGui::SetCursorScreenPos(start_);
    ImGui::Dummy(ImVec2(max.x - start_.x, max.y - start_.y));
}

}  // namespace skv
