#include "canvas/window_input.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "main/window_keys.h"

namespace skv {

namespace {

bool key_pressed(ImGuiContext& context, int key) {
    if (key < 0 || key >= static_cast<int>(IM_ARRAYSIZE(context.IO.KeysDown))) return false;
    const float t = context.IO.KeysDownDuration[key];
    return t == 0.0f;
}

bool mapped_key_pressed(ImGuiContext& context, ImGuiKey key) { return key_pressed(context, context.IO.KeyMap[key]); }

// The rest of the frame sees the key as not pressed.
bool take_mapped_key(ImGuiContext& context, ImGuiKey key) {
    const int index = context.IO.KeyMap[key];
    if (!key_pressed(context, index)) return false;
    context.IO.KeysDownDuration[index] = -1.0f;
    context.IO.KeysDown[index] = false;
    return true;
}

}  // namespace

bool zoom_in_hotkey_pressed(ImGuiContext& context) {
    return context.IO.KeyCtrl &&
           (key_pressed(context, window_keys::kEqual) || key_pressed(context, window_keys::kKeypadAdd));
}

ScaleFieldArrows scale_field_arrow_keys(ImGuiContext& context) {
    return {mapped_key_pressed(context, ImGuiKey_UpArrow), mapped_key_pressed(context, ImGuiKey_DownArrow),
            context.IO.KeyShift};
}

void step_suggestion_selection(ImGuiContext& context, std::size_t& index, std::size_t n,
                               std::optional<std::size_t>& picked) {
    if (n == 0 || context.IO.KeyCtrl) return;
    if (take_mapped_key(context, ImGuiKey_DownArrow)) index = (index + 1) % n;
    if (take_mapped_key(context, ImGuiKey_UpArrow)) index = (n + index - 1) % n;
    const bool enter = take_mapped_key(context, ImGuiKey_Enter);
    const bool tab = take_mapped_key(context, ImGuiKey_Tab);
    if (enter || tab) picked = index;
}

float digit_width(ImGuiContext& context, FontId font) {
    ImFont* face = theme_font(font);
    if (face == nullptr) face = context.IO.Fonts->Fonts.empty() ? nullptr : context.IO.Fonts->Fonts[0];
    if (face == nullptr) return 0.0f;
    return face->CalcTextSizeA(font.size, 1e9f, 0.0f, "0").x;
}

}  // namespace skv
