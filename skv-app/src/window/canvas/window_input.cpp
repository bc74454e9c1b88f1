/*
 * Reads key presses from a Dear ImGui context and keeps the screenshot requests attached to it. A
 * screenshot tag moves from requested to awaiting when a frame begins, to delivered when the image
 * comes, and to that frame's events when the next one begins. The queries find the
 * WindowScreenshots object through its hook in the context, so no global is needed.
 * step_suggestion_selection alters the input it reads, so it has to run before the text field that
 * would use the same keys.
 */
#include "canvas/window_input.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <utility>

#include "platform/window_keys.h"
#include "skv/app/report/png_encoder.h"

namespace skv {

namespace {

// Pressed this frame, or repeating this frame while held down, as the
// toolkit's own key repeat counts presses.
bool key_pressed(ImGuiContext& context, int key) {
    const ImGuiIO& io = context.IO;
    // ImGui marks an unmapped key with -1 in KeyMap, so the lower bound matters as much as the
    // upper one.
    if (key < 0 || key >= static_cast<int>(IM_ARRAYSIZE(io.KeysDown))) return false;
    const float t = io.KeysDownDuration[key];
    // The duration is negative while a key is up and exactly 0 in the frame it goes down.
    if (t == 0.0f) return true;
    // Counts the repeats that fall within this frame. With a delay of 0.3 s and a rate of 0.1 s, a
    // frame reaching from 0.39 s to 0.41 s holds the repeat at 0.4 s.
    return t > io.KeyRepeatDelay &&
           ImGui::CalcTypematicRepeatAmount(t - io.DeltaTime, t, io.KeyRepeatDelay, io.KeyRepeatRate) > 0;
}

bool mapped_key_pressed(ImGuiContext& context, ImGuiKey key) { return key_pressed(context, context.IO.KeyMap[key]); }

// The rest of the frame sees the key as not pressed.
bool take_mapped_key(ImGuiContext& context, ImGuiKey key) {
    const int index = context.IO.KeyMap[key];
    if (!key_pressed(context, index)) return false;
    // Both fields are cleared because ImGui judges a press by the duration and a held key by
    // KeysDown.
    context.IO.KeysDownDuration[index] = -1.0f;
    context.IO.KeysDown[index] = false;
    return true;
}

// Marks the frame-start hook that carries a context's screenshots.
ImGuiID screenshots_hook_owner() { return ImHashStr("skv_window_screenshots"); }

WindowScreenshots* screenshots_of(ImGuiContext& context) {
    const ImGuiID owner = screenshots_hook_owner();
    for (const ImGuiContextHook& hook : context.Hooks) {
        // A removed hook only changes its type; it goes when the next frame begins.
        if (hook.Owner == owner && hook.Type == ImGuiContextHookType_NewFramePre) {
            return static_cast<WindowScreenshots*>(hook.UserData);
        }
    }
    return nullptr;
}

std::shared_ptr<const CapturedImage> take_screenshot(ImGuiContext& context, std::string_view tag) {
    const WindowScreenshots* screenshots = screenshots_of(context);
    if (screenshots == nullptr) return nullptr;
    const std::vector<ScreenshotEvent>& events = screenshots->frame_events();
    const auto event = std::find_if(events.begin(), events.end(),
                                    [&](const ScreenshotEvent& candidate) { return candidate.tag == tag; });
    return event != events.end() ? event->image : nullptr;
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
    // An empty list has to return here, as the steps below take a remainder by n.
    if (n == 0 || context.IO.KeyCtrl) return;
    if (take_mapped_key(context, ImGuiKey_DownArrow)) index = (index + 1) % n;
    // n is added before 1 is subtracted because index is unsigned: with n = 3, index 0 goes to 2
    // and not below zero.
    if (take_mapped_key(context, ImGuiKey_UpArrow)) index = (n + index - 1) % n;
    // Both keys are taken before either is tested. Joined in one condition, Enter would skip the
    // Tab call and leave that press for the text field.
    const bool enter = take_mapped_key(context, ImGuiKey_Enter);
    const bool tab = take_mapped_key(context, ImGuiKey_Tab);
    if (enter || tab) picked = index;
}

WindowScreenshots::WindowScreenshots(ImGuiContext& context) : context_(context) {
    ImGuiContextHook hook;
    hook.Type = ImGuiContextHookType_NewFramePre;
    hook.Owner = screenshots_hook_owner();
    hook.Callback = &WindowScreenshots::begin_frame;
    // The hook keeps this address, which is why the class cannot be copied and removes the hook in
    // its destructor.
    hook.UserData = this;
    hook_id_ = ImGui::AddContextHook(&context_, &hook);
}

WindowScreenshots::~WindowScreenshots() { ImGui::RemoveContextHook(&context_, hook_id_); }

void WindowScreenshots::deliver(const std::shared_ptr<const CapturedImage>& image) {
    for (std::string& tag : awaiting_) delivered_.push_back({std::move(tag), image});
    // The loop has moved the tags out, so the emptied strings must go or they would be answered
    // again.
    awaiting_.clear();
}

void WindowScreenshots::begin_frame(ImGuiContext*, ImGuiContextHook* hook) {
    auto& screenshots = *static_cast<WindowScreenshots*>(hook->UserData);
    screenshots.frame_events_ = std::move(screenshots.delivered_);
    screenshots.delivered_.clear();
    // A tag requested in frame 1 starts waiting as frame 2 begins, gets frame 2's image, and shows
    // up in frame_events during frame 3.
    for (std::string& tag : screenshots.requested_) screenshots.awaiting_.push_back(std::move(tag));
    screenshots.requested_.clear();
}

bool request_window_screenshot(ImGuiContext& context, std::string tag) {
    WindowScreenshots* screenshots = screenshots_of(context);
    if (screenshots == nullptr) return false;
    screenshots->request(std::move(tag));
    return true;
}

std::shared_ptr<const CapturedImage> take_report_screenshot(ImGuiContext& context) {
    return take_screenshot(context, kReportScreenshotTag);
}

std::shared_ptr<const CapturedImage> take_agent_screenshot(ImGuiContext& context) {
    return take_screenshot(context, kAgentScreenshotTag);
}

float digit_width(ImGuiContext& context, FontId font) {
    ImFont* face = theme_font(font);
    // Falls back to the first font of the atlas, and to a width of 0 when the atlas has none yet.
    if (face == nullptr) face = context.IO.Fonts->Fonts.empty() ? nullptr : context.IO.Fonts->Fonts[0];
    if (face == nullptr) return 0.0f;
    return face->CalcTextSizeA(font.size, 1e9f, 0.0f, "0").x;
}

}  // namespace skv
