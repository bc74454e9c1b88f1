/*
 * Paints text and small tiles at the cursor or a given point. Font lookups go through font_of, so
 * measuring and painting agree on the face. Draw list calls do not move ImGui's cursor, so the
 * functions that lay out an item also reserve its space with a Dummy.
 */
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
    // Written as a negation so that NaN, like zero and negative widths, takes the remaining width.
    if (!(width > 0.0f)) width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const float height = id.size;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(width, height));
    // The space is reserved before this test, so labels scrolled out of view still count towards
    // the layout.
    if (!ImGui::IsItemVisible()) return;
    ImFont* font = font_of(id);
    ImGui::PushFont(font);
    // RenderTextEllipsis draws with the current font and scale, not a given size: a font of 16
    // asked for at 12 needs 0.75.
    ImGui::SetWindowFontScale(id.size / font->FontSize);
    ImGui::PushStyleColor(ImGuiCol_Text, colour.packed());
    ImGui::RenderTextEllipsis(ImGui::GetWindowDrawList(), at, ImVec2(at.x + width, at.y + height), at.x + width,
                              at.x + width, text.data(), text.data() + text.size(), nullptr);
    ImGui::PopStyleColor();
    ImGui::SetWindowFontScale(1.0f);
    ImGui::PopFont();
}

void vertical_space(float points) { ImGui::Dummy(ImVec2(0.0f, points)); }

void show_card_frame(float width, std::string_view title, std::string_view value) {
    constexpr FontId kTitleFont{FontFamily::Proportional, 10.5f};
    constexpr FontId kValueFont{FontFamily::Monospace, 12.0f};
    constexpr float kPadX = 8, kPadY = 5;
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float gap = ImGui::GetStyle().ItemSpacing.y;
    // With a spacing of 4 this is 10 + 10.5 + 12 + 4 = 36.5.
    const float height = kPadY * 2 + kTitleFont.size + kValueFont.size + gap;
    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->AddRectFilled(start, ImVec2(start.x + width, start.y + height), palette::kDeepest.packed(), 3);
    paint_text(painter, {start.x + kPadX, start.y + kPadY}, kTitleFont, palette::kFaintText, title);
    paint_text(painter, {start.x + kPadX, start.y + kPadY + kTitleFont.size + gap}, kValueFont, palette::kText, value);
    ImGui::Dummy(ImVec2(width, height));
}

}  // namespace skv::shell
