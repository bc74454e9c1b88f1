#include "theme/button_looks.h"

namespace skv {

namespace {

ButtonStyle shell_look(float label_size, Rgba fill, Rgba hover_fill, Rgba border, Rgba hover_border, Rgba text,
                       Rgba hover_text, float height) {
    ButtonStyle style;
    style.label_font = {FontFamily::Proportional, label_size};
    style.icon_font = {FontFamily::Proportional, 14.0f};
    style.fill = fill;
    style.hover_fill = hover_fill;
    style.border = border;
    style.hover_border = hover_border;
    style.text = text;
    style.hover_text = hover_text;
    style.height = height;
    style.padding = 8;
    style.corner_radius = 3;
    return style;
}

}  // namespace

ButtonStyle secondary_button_style() {
    return shell_look(12, palette::kFaint, palette::kHovered, palette::kBorder, palette::kStrongBorder, palette::kText,
                      palette::kText, 24);
}

ButtonStyle quiet_button_style() {
    return shell_look(12, palette::kTransparent, palette::kTransparent, palette::kBorder, palette::kStrongBorder,
                      palette::kMutedText, palette::kText, 24);
}

ButtonStyle tool_button_style() {
    return shell_look(12, palette::kHovered, palette::kHovered, palette::kStrongBorder, palette::kStrongBorder,
                      palette::kText, palette::kText, 28);
}

ButtonStyle subtle_button_style() {
    return shell_look(12, palette::kTransparent, palette::kHovered, palette::kTransparent, palette::kTransparent,
                      palette::kMutedText, palette::kText, 22);
}

ButtonStyle selected_button_style(ButtonStyle look) {
    look.fill = rgb(0xE8743B, 31);
    look.hover_fill = rgb(0xE8743B, 41);
    look.border = rgb(0xE8743B, 128);
    look.hover_border = palette::kAccent;
    look.text = look.hover_text = palette::kAccentHovered;
    return look;
}

ButtonStyle warning_chip_style() {
    return shell_look(11, palette::kTransparent, palette::kHovered, rgb(0xE2B04A, 115), palette::kWarning,
                      palette::kWarning, palette::kWarning, 18);
}

}  // namespace skv
