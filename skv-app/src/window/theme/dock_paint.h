#pragma once
// Looks and painting helpers the dock's views share.

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <string>
#include <string_view>

#include "theme/themed_widgets.h"

namespace skv::dock {

// The colour with each channel, alpha included, times percent / 100, rounded.
constexpr Rgba scaled(Rgba colour, int percent) {
    const auto scale = [percent](std::uint8_t channel) {
        return static_cast<std::uint8_t>((channel * percent + 50) / 100);
    };
    return {scale(colour.r), scale(colour.g), scale(colour.b), scale(colour.a)};
}

inline constexpr Rgba kCodeText = rgb(0xCFC8BB);
inline constexpr Rgba kLocalColour = rgb(0x6FB3D2);
inline constexpr Rgba kUpvalueColour = rgb(0xB7A0E0);

// Filter and direction buttons, the Blizzard toggle: text only, 22 high.
ButtonStyle filter_button_style(bool selected);
// The header's icon-only tools: 24 high, 15-point icon.
ButtonStyle icon_tool_style();
// The labelled tools of the Profiler and Errors tabs.
ButtonStyle labelled_tool_style();
// The secondary look of the Errors detail's actions and the override bar's Save.
ButtonStyle secondary_look(float label_size);

// A frame drawn behind its contents once their size is known: the contents
// lay out inside the margins and the fill and outline go under them.
struct CardLook {
    Rgba fill = palette::kTransparent;
    Rgba outline = palette::kTransparent;
    float rounding = 3;
    ImVec2 margin_min{0, 0};
    ImVec2 margin_max{0, 0};
    // Stretch to the available width.
    bool full_width = true;
};
// Answers the card's rectangle.
ImRect card(const CardLook& look, const std::function<void()>& contents);

// A single-line text edit over a string, `width` wide on a #0E0D0B
// ground; answers whether Enter was pressed in it (with EnterReturnsTrue
// among the flags) or the text changed.
bool text_field(const char* id, const char* hint, std::string& text, float width, ImGuiInputTextFlags flags = 0);

// A click sensor over a rectangle already drawn; with the pointing hand.
bool clicked_rect(const char* id, ImVec2 min, ImVec2 max);

}  // namespace skv::dock
