#include "theme/dock_paint.h"
#include "theme/button_looks.h"

#include <imgui_internal.h>

#include <algorithm>

namespace skv::dock {

ButtonStyle filter_button_style(bool selected) {
    ButtonStyle look = subtle_button_style();
    look.label_font = look.icon_font = {FontFamily::Proportional, 11.5f};
    return selected ? selected_button_style(look) : look;
}

ButtonStyle icon_tool_style() {
    ButtonStyle look = subtle_button_style();
    look.label_font = {FontFamily::Proportional, 11.5f};
    look.icon_font = {FontFamily::Proportional, 15};
    look.height = 24;
    look.padding = 4;
    return look;
}

ButtonStyle labelled_tool_style() {
    ButtonStyle look = quiet_button_style();
    look.label_font = {FontFamily::Proportional, 11.5f};
    look.icon_font = {FontFamily::Proportional, 13};
    look.hover_fill = palette::kFaint;
    look.border = palette::kStrongBorder;
    return look;
}

ButtonStyle secondary_look(float label_size) {
    ButtonStyle look = secondary_button_style();
    look.label_font = {FontFamily::Proportional, label_size};
    look.height = 22;
    return look;
}

ImRect card(const CardLook& look, const std::function<void()>& contents) {
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float available = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    painter->ChannelsSplit(2);
    painter->ChannelsSetCurrent(1);
    ImGui::SetCursorScreenPos(ImVec2(start.x + look.margin_min.x, start.y + look.margin_min.y));
    ImGui::BeginGroup();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + std::max(available - look.margin_min.x - look.margin_max.x, 1.0f));
    contents();
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();
    const ImVec2 inner_max = ImGui::GetItemRectMax();
    const float right = look.full_width ? start.x + available : inner_max.x + look.margin_max.x;
    const ImRect rect(start, ImVec2(right, inner_max.y + look.margin_max.y));
    painter->ChannelsSetCurrent(0);
    if (look.fill.a > 0) painter->AddRectFilled(rect.Min, rect.Max, look.fill.packed(), look.rounding);
    if (look.outline.a > 0) painter->AddRect(rect.Min, rect.Max, look.outline.packed(), look.rounding);
    painter->ChannelsMerge();
    ImGui::SetCursorScreenPos(rect.Min);
    ImGui::Dummy(rect.GetSize());
    return rect;
}

namespace {

int grow_string(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        auto* text = static_cast<std::string*>(data->UserData);
        text->resize(static_cast<std::size_t>(data->BufTextLen));
        data->Buf = text->data();
    }
    return 0;
}

}  // namespace

bool text_field(const char* id, const char* hint, std::string& text, float width, ImGuiInputTextFlags flags) {
    ImGui::SetNextItemWidth(width);
    ImGui::PushStyleColor(ImGuiCol_FrameBg, palette::kDeepest.packed());
    const bool result = ImGui::InputTextWithHint(id, hint, text.data(), text.capacity() + 1,
                                                 flags | ImGuiInputTextFlags_CallbackResize, grow_string, &text);
    ImGui::PopStyleColor();
    return result;
}

bool clicked_rect(const char* id, ImVec2 min, ImVec2 max) {
    const ImVec2 back = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(min);
    const bool clicked = ImGui::InvisibleButton(id, ImVec2(std::max(max.x - min.x, 1.0f), std::max(max.y - min.y, 1.0f)));
    if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    ImGui::SetCursorScreenPos(back);
    return clicked;
}

}  // namespace skv::dock
