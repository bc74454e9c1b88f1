#include "theme/shell_paint.h"

#include <imgui_internal.h>

#include <algorithm>
#include <string>

namespace skv::shell {

ImFont* font_of(FontId id) {
    ImFont* font = theme_font(id);
    return font != nullptr ? font : ImGui::GetFont();
}

ImVec2 text_size(FontId id, std::string_view text) {
    return font_of(id)->CalcTextSizeA(id.size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
}

void paint_text(ImDrawList* painter, ImVec2 at, FontId id, Rgba colour, std::string_view text) {
    painter->AddText(font_of(id), id.size, at, colour.packed(), text.data(), text.data() + text.size());
}

void truncated_label(FontId id, Rgba colour, std::string_view text, float width) {
    if (!(width > 0.0f)) width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const float height = id.size;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(width, height));
    if (!ImGui::IsItemVisible()) return;
    ImFont* font = font_of(id);
    ImGui::PushFont(font);
    ImGui::SetWindowFontScale(id.size / font->FontSize);
    ImGui::PushStyleColor(ImGuiCol_Text, colour.packed());
    ImGui::RenderTextEllipsis(ImGui::GetWindowDrawList(), at, ImVec2(at.x + width, at.y + height), at.x + width,
                              at.x + width, text.data(), text.data() + text.size(), nullptr);
    ImGui::PopStyleColor();
    ImGui::SetWindowFontScale(1.0f);
    ImGui::PopFont();
}

void vertical_space(float points) { ImGui::Dummy(ImVec2(0.0f, points)); }

}  // namespace skv::shell
