#include "theme/tooltips.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "skv/app/common/palette.h"
#include "theme/themed_widgets.h"

namespace skv {

namespace {

// Clear of the pointer's arrow: right of and below its tip, or left of
// and above it.
constexpr float kPointerRight = 16.0f;
constexpr float kPointerBelow = 20.0f;
constexpr float kPointerBefore = 8.0f;
constexpr float kItemGap = 4.0f;

// The least wrap width: narrower, a tooltip of a few words is a column.
constexpr float kLeastWrapWidth = 120.0f;

// Where along one axis a tooltip of `extent` goes: at `after` when it ends
// inside the display, else ending at `before`, else as far in as it fits.
float place_along(float after, float before, float extent, float display) {
    const float low = kTooltipMargin;
    const float high = display - kTooltipMargin;
    if (after + extent <= high) return std::max(after, low);
    if (before - extent >= low) return before - extent;
    return std::max(high - extent, low);
}

float finite_or(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

// The size that the tooltip window the next one opens (as the toolkit
// names it) takes for what it held in the last frame: its contents as
// they were laid out and its padding, which is what it sizes itself to
// when it opens. None when it wasn't drawn then.
Vec2 last_tooltip_size() {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    char name[16];
    ImFormatString(name, IM_ARRAYSIZE(name), "##Tooltip_%02d", g.TooltipOverrideCount);
    const ImGuiWindow* window = ImGui::FindWindowByName(name);
    if (window == nullptr || !window->WasActive) return {};
    const float width = window->DC.CursorMaxPos.x - window->DC.CursorStartPos.x;
    const float height = window->DC.CursorMaxPos.y - window->DC.CursorStartPos.y;
    return {std::floor(width) + 2 * window->WindowPadding.x, std::floor(height) + 2 * window->WindowPadding.y};
}

}  // namespace

float tooltip_wrap_width(float preferred, float display_width) {
    const float room = finite_or(display_width, 0.0f) - 2 * (kTooltipMargin + kTooltipPadding);
    return std::max(std::min(finite_or(preferred, kTooltipWrapWidth), room), kLeastWrapWidth);
}

Vec2 tooltip_position(Vec2 pointer, Vec2 size, Vec2 display) {
    return {place_along(pointer.x + kPointerRight, pointer.x - kPointerBefore, size.x, display.x),
            place_along(pointer.y + kPointerBelow, pointer.y - kPointerBefore, size.y, display.y)};
}

Vec2 tooltip_position_beside(const Rect& item, Vec2 size, Vec2 display) {
    const float x = std::max(std::min(item.min.x, display.x - kTooltipMargin - size.x), kTooltipMargin);
    return {x, place_along(item.max.y + kItemGap, item.min.y - kItemGap, size.y, display.y)};
}

TooltipBox::TooltipBox(float wrap_width) { open(nullptr, wrap_width); }

TooltipBox::TooltipBox(const Rect& item, float wrap_width) { open(&item, wrap_width); }

void TooltipBox::open(const Rect* item, float wrap_width) {
    const ImGuiIO& io = ImGui::GetIO();
    const Vec2 display{io.DisplaySize.x, io.DisplaySize.y};
    // Placed from its size as last drawn: a tooltip that has just appeared
    // is measured in a hidden frame first, wherever it stands then.
    // Without a pointer (a keyboard's focus) the toolkit places it.
    const Vec2 size = last_tooltip_size();
    if (item != nullptr) {
        const Vec2 at = tooltip_position_beside(*item, size, display);
        ImGui::SetNextWindowPos({at.x, at.y});
    } else if (ImGui::IsMousePosValid()) {
        const Vec2 at = tooltip_position({io.MousePos.x, io.MousePos.y}, size, display);
        ImGui::SetNextWindowPos({at.x, at.y});
    }
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {kTooltipPadding, kTooltipPadding});
    ImGui::BeginTooltip();
    ImGui::PopStyleVar();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + tooltip_wrap_width(wrap_width, display.x));
}

TooltipBox::~TooltipBox() {
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

void show_tooltip(std::string_view text, float wrap_width) {
    const TooltipBox box(wrap_width);
    themed_label(text_style_font(ThemeTextStyle::Body), palette::kText, text, true);
}

void show_tooltip_beside(const Rect& item, std::string_view text, float wrap_width) {
    const TooltipBox box(item, wrap_width);
    themed_label(text_style_font(ThemeTextStyle::Body), palette::kText, text, true);
}

}  // namespace skv
