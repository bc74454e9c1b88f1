/*
 * Opens an outer group at the cursor and an inner one shifted by the left and top margins, then
 * closes both when the object ends.
 */
#include "canvas/framed_group.h"

namespace skv {

FramedGroup::FramedGroup(const FrameLook& look) : look_(look), list_(ImGui::GetWindowDrawList()) {
    splitter_.Split(list_, 2);
    splitter_.SetCurrentChannel(list_, 1);
    const ImVec2 start = ImGui::GetCursorScreenPos();
    ImGui::BeginGroup();
    ImGui::SetCursorScreenPos({start.x + look_.margin_left, start.y + look_.margin_top});
    // This inner group makes later lines of controls start at the shifted x as well.
    ImGui::BeginGroup();
}

FramedGroup::~FramedGroup() {
    ImGui::EndGroup();
    // The right and bottom margins: an item that reaches that far.
    ImGui::SetCursorScreenPos(ImGui::GetItemRectMax());
    ImGui::Dummy({look_.margin_right, look_.margin_bottom});
    ImGui::EndGroup();
    // Must follow EndGroup directly: the rectangle read below is that of the last item.
    splitter_.SetCurrentChannel(list_, 0);
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    list_->AddRectFilled(min, max, look_.fill.packed(), look_.rounding);
    list_->AddRect(min, max, look_.stroke.packed(), look_.rounding, 0, 1.0f);
    splitter_.Merge(list_);
}

}  // namespace skv
