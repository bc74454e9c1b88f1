/*
 * Draws the UI scale and resolution controls of a simulated monitor and carries out what they
 * choose. The choose_ functions only draw and answer with a choice; the show_ functions act on it,
 * and a committed change goes through apply_display_settings. Both versions of that function
 * record the preferences and end in change_display, which gives the display to the world, fires
 * and logs what differs from the old display and pumps. A slider drag in progress takes a shorter
 * path: it sets the world's metrics and leaves preferences, events and log alone.
 */
#include "canvas/simulated_display.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include <fmt/format.h>

#include "canvas/driven_world.h"
#include "canvas/window_input.h"
#include "theme/dialog_frames.h"
#include "canvas/canvas_view.h"
#include "skv/app/model/app.h"
#include "panel/panel.h"
#include "skv/app/common/palette.h"
#include "theme/theme.h"
#include "theme/tooltips.h"
#include "skv/core/ascii_text.h"
#include "skv/lua/load/login_sequence.h"
#include "skv/lua/world/world.h"

namespace skv {

namespace {


constexpr float kUiHeightUnits = 768.0f;

// A height of 0 counts as 1, so the divisions by it below stay finite.
float height_of(unsigned physical_height) { return static_cast<float>(std::max(physical_height, 1u)); }

std::string resolution_text(unsigned width, unsigned height) { return fmt::format("{}\u00d7{}", width, height); }


// Puts the text handed as user data in place of the field's own.
int replace_field_text(ImGuiInputTextCallbackData* data) {
    // InputText edits its own copy of the text while active, so the change has to go through the
    // callback data rather than the caller's buffer.
    const auto* text = static_cast<const std::string*>(data->UserData);
    data->DeleteChars(0, data->BufTextLen);
    data->InsertChars(0, text->data(), text->data() + text->size());
    return 0;
}

// The slider's commit comes first, then the field's; the last one wins.
void show_ui_scale_field(std::optional<std::string>& edit_buffer, const DisplaySettings& metrics,
                         UiScaleChoice& choice) {
    // The slider spans the same range that commits are clamped to, so neither of its ends can be
    // altered by the clamp.
    const ScaleRange range = ui_scale_range(metrics.physical_height);
    const unsigned h = metrics.physical_height;
    themed_label({FontFamily::Proportional, 11.0f}, palette::kMutedText, "UI scale");
    ImGui::SameLine(0.0f, 6.0f);

    float v = metrics.ui_scale;
    ImGui::SetNextItemWidth(90.0f);
    // The empty format keeps the number off the slider; the field beside it shows the value.
    const bool moved = ImGui::SliderFloat("##skv_ui_scale_slider", &v, range.lo, range.hi, "");
    // The game screen follows the drag at once; the App, the events and the
    // log wait for its end.
    if (moved) choice.dragged = committed_ui_scale(v, h);
    // With a threshold of 0 a held button counts as a drag before the mouse has moved, so a click
    // that makes the slider jump also waits for the release.
    const bool dragging = ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 0.0f);
    // A move without the mouse, as from the keyboard, commits at once. On the release frame the
    // slider reports no new value and v is plain metrics.ui_scale, so metrics has to carry the
    // last dragged scale by then.
    if ((moved && !dragging) || ImGui::IsItemDeactivatedAfterEdit()) choice.committed = committed_ui_scale(v, h);

    ImGui::SameLine(0.0f, 6.0f);
    // Text being edited comes back from the edit buffer; otherwise the field shows the current
    // scale, for example 0.7111 as 0.71.
    std::string text = edit_buffer ? *edit_buffer : fmt::format("{:.2f}", metrics.ui_scale);
    char buffer[32] = {};
    // Copies at most 31 characters; the zeroed buffer supplies the terminator that copy does not
    // write.
    text.copy(buffer, sizeof(buffer) - 1);
    // The arrows step the scale only while the field has the keyboard. A
    // focused field shows its own copy of the text, so a stepped scale is
    // written into that copy.
    std::optional<float> stepped;
    std::string stepped_text;
    // Asked before the field is drawn, since the step has to be known when InputText is called.
    // GetID gives the field's id only under the same id stack as the call below.
    if (ImGui::GetActiveID() == ImGui::GetID("##skv_ui_scale_field")) {
        const ScaleFieldArrows arrows = scale_field_arrow_keys(*ImGui::GetCurrentContext());
        stepped = arrow_stepped_ui_scale(metrics.ui_scale, arrows.up, arrows.down, arrows.shift, h);
        if (stepped) stepped_text = fmt::format("{:.2f}", *stepped);
    }
    ImGui::PushFont(theme_font({FontFamily::Monospace, 11.0f}));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {4.0f, 1.0f});
    ImGui::PushStyleColor(ImGuiCol_FrameBg, palette::kDeepest.packed());
    ImGui::SetNextItemWidth(34.0f);
    // The callback is switched on just for a frame with a step. Left on, it would replace the
    // user's typing with stepped_text in each frame the field is active.
    ImGui::InputText("##skv_ui_scale_field", buffer, sizeof(buffer),
                     stepped ? ImGuiInputTextFlags_CallbackAlways : ImGuiInputTextFlags_None, replace_field_text,
                     &stepped_text);
    // Both queries refer to the last item drawn, so they belong directly after the field.
    const bool focused = ImGui::IsItemActive();
    const bool lost_focus = ImGui::IsItemDeactivated();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
    ImGui::PopFont();
    // An arrow step commits while the field keeps the keyboard, but typed text is merely
    // remembered until the focus goes, so a half-typed number such as "0." does not change the
    // scale.
    if (focused) {
        if (stepped) choice.committed = *stepped;
        edit_buffer = std::string(buffer);
    } else if (lost_focus) {
        // Leaving with Escape drops the typed text. Text that typed_ui_scale refuses also leaves
        // the scale as it was.
        if (!ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) {
            if (auto typed = typed_ui_scale(buffer, h)) choice.committed = *typed;
        }
        // Without a buffer the next frame shows the current scale again.
        edit_buffer.reset();
    }
}

}  // namespace

// The lower limit drops below 0.5 only for heights above 1536: 1080 gives min(0.711, 0.5) = 0.5,
// while 2160 gives 768 / 2160 = 0.3556. This keeps the pixel-perfect scale of tall screens
// selectable.
ScaleRange ui_scale_range(unsigned physical_height) {
    return {std::min(kUiHeightUnits / height_of(physical_height), 0.5f), 1.5f};
}

float pixel_perfect_scale(unsigned physical_height) { return kUiHeightUnits / height_of(physical_height); }

float committed_ui_scale(float scale, unsigned physical_height) {
    const ScaleRange range = ui_scale_range(physical_height);
    // Rounding has to come before the clamp. At height 2160 a scale of 0.2 becomes the limit
    // 0.3556; rounded afterwards it would be 0.36 and the pixel-perfect limit could not be
    // reached.
    const float rounded = std::round(scale * 100.0f) / 100.0f;
    return std::clamp(rounded, range.lo, range.hi);
}

std::optional<float> typed_ui_scale(std::string_view text, unsigned physical_height) {
    // strtod needs a terminated string, which a string_view does not promise.
    const std::string trimmed(ascii::trim(text));
    if (trimmed.empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(trimmed.c_str(), &end);
    // The whole text must be used up, so "0.8x" is refused, and so are "nan", "inf" and numbers
    // too large for a double. A finite number outside the range is accepted and clamped: "5" gives
    // 1.5.
    if (end != trimmed.c_str() + trimmed.size() || !std::isfinite(value)) return std::nullopt;
    return committed_ui_scale(static_cast<float>(value), physical_height);
}

// Up wins when both arrows are pressed. Stepping also rounds, so a scale between hundredths lands
// on one: at height 1080, 0.7111 goes up to 0.72 and down to 0.70.
std::optional<float> arrow_stepped_ui_scale(float current, bool up, bool down, bool shift, unsigned physical_height) {
    const float step = shift ? 0.1f : 0.01f;
    if (up) return committed_ui_scale(current + step, physical_height);
    if (down) return committed_ui_scale(current - step, physical_height);
    return std::nullopt;
}

float scale_for_resolution(const DisplaySettings& old, unsigned new_height) {
    // The tolerance absorbs float error and is still finer than a hundredth: at height 1080 a
    // scale of 0.7111 is pixel-perfect and becomes 0.5333 at 1440, but 0.71 is an ordinary scale
    // and stays 0.71.
    if (std::fabs(old.ui_scale - pixel_perfect_scale(old.physical_height)) < 0.0001f) {
        return pixel_perfect_scale(new_height);
    }
    const ScaleRange range = ui_scale_range(new_height);
    // Moving from height 2160 to 1080 raises a scale of 0.4 to 0.5, the lower limit there.
    return std::clamp(old.ui_scale, range.lo, range.hi);
}

FrameLayoutDag& ModelLiveWorld::frames() { return app_.frames; }

// Null until the app has a load; change_display then skips the game events but still logs.
EngineWorldState* ModelLiveWorld::world_state() { return app_.load ? &app_.world_state() : nullptr; }

TextureLibrary* ModelLiveWorld::textures() { return app_.textures.get(); }

void ModelLiveWorld::pump() { pump_vm(app_); }

void ModelLiveWorld::log(DevLogCategory category, std::string text) {
    push_dev_log(app_, std::move(category), std::move(text));
}

namespace {

// Gives the display to the world, then fires and logs what changed from
// `old` and pumps.
void change_display(DrivenWorld driven, const DisplaySettings& old, const DisplaySettings& settings) {
    lua::World* world = driven.world;
    LiveWorld& live = driven.live;
    // Set before the events fire, so that a handler asking for the display gets the new one.
    if (world != nullptr) world->set_display_metrics(settings);
    // The UIParent size is worked out for the log line only. For 1920×1080 at scale 0.64 the
    // height is 768 / 0.64 = 1200 and the width 1920 / 1080 * 1200 = 2133.
    const float ui_height = kUiHeightUnits / std::max(settings.ui_scale, 0.01f);
    const float ui_width =
        static_cast<float>(std::max(settings.physical_width, 1u)) / height_of(settings.physical_height) * ui_height;
    if (settings.physical_width != old.physical_width || settings.physical_height != old.physical_height) {
        if (world != nullptr && live.world_state() != nullptr) {
            lua::fire_game_event(*world, *live.world_state(), "DISPLAY_SIZE_CHANGED");
        }
        live.log(kEngineLine,
                 "DISPLAY_SIZE_CHANGED \u00b7 " + resolution_text(settings.physical_width, settings.physical_height));
    }
    // Differences up to 0.0001 count as no change, so float noise fires no event.
    if (std::fabs(old.ui_scale - settings.ui_scale) > 0.0001f) {
        if (world != nullptr && live.world_state() != nullptr) {
            lua::fire_game_event(*world, *live.world_state(), "UI_SCALE_CHANGED");
        }
        live.log(kEventLine, fmt::format("UI_SCALE_CHANGED \u00b7 {:.2f} \u2192 UIParent {:.0f}\u00d7{:.0f}",
                                         settings.ui_scale, ui_width, ui_height));
    }
    // Pumping comes last, after both events have been fired.
    if (world != nullptr) live.pump();
}

}  // namespace

void apply_display_settings(PanelContext& context, const DisplaySettings& settings) {
    // Copied before the edit is requested, so the comparison in change_display has the earlier
    // display whenever the edit takes effect.
    const DisplaySettings old = context.model.prefs.display;
    context.intents.edit_prefs([settings](UserPrefs& prefs) {
        prefs.display_follows_game = false;
        prefs.display = settings;
    });
    change_display({context.world, *context.live}, old, settings);
}

void apply_display_settings(App& app, const DisplaySettings& settings) {
    // This must be a copy: a reference would see the assignment below, and change_display would
    // then find nothing changed.
    const DisplaySettings old = app.prefs.display;
    app.prefs.display_follows_game = false;
    app.prefs.display = settings;
    ModelLiveWorld live(app);
    change_display({app.world.get(), live}, old, settings);
}

UiScaleChoice choose_ui_scale(std::optional<std::string>& edit_buffer, const DisplaySettings& metrics) {
    const ScaleRange range = ui_scale_range(metrics.physical_height);
    UiScaleChoice choice;
    {
        const FrameBox frame({.fill = palette::kFaint,
                              .stroke = palette::kBorder,
                              .rounding = 3.0f,
                              .left = 8.0f,
                              .right = 4.0f,
                              .top = 2.0f,
                              .bottom = 2.0f});
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {8.0f, 2.0f});
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {6.0f, 2.0f});
        show_ui_scale_field(edit_buffer, metrics, choice);
        ImGui::PopStyleVar(2);
    }
    // Below the control, whose value the pointer's place would cover.
    if (ImGui::IsItemHovered()) {
        const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
        // The limits are shown with two decimals, so at height 2160 the text reads 0.36 although
        // the limit is 0.3556.
        show_tooltip_beside({{min.x, min.y}, {max.x, max.y}}, fmt::format("UI scale ({:.2f}\u2013{:.2f})", range.lo, range.hi));
    }
    return choice;
}

std::optional<ResolutionChoice> choose_resolution(const UserPrefs& prefs, const DisplaySettings& metrics,
                                                  const std::optional<DisplaySettings>& recorded, const char* id) {
    std::optional<ResolutionChoice> picked;
    ImGui::PushID(id);
    ImGui::SetNextItemWidth(92.0f);
    // The entries are monospace too. The font stays pushed until the list
    // has ended: popping it inside the list's own window would unbalance
    // both windows' texture stacks.
    ImGui::PushFont(theme_font({FontFamily::Monospace, 11.0f}));
    const std::string shown = resolution_text(metrics.physical_width, metrics.physical_height);
    // Tall enough for every entry: the regular height would hide the last
    // one behind a scroll bar once the recorded display is listed.
    const bool open = ImGui::BeginCombo("##resolution", shown.c_str(), ImGuiComboFlags_HeightLarge);
    // Taken here because it refers to the last item, which the entries below would replace. An
    // open list suppresses the hover text.
    const bool hovered = !open && ImGui::IsItemHovered();
    if (open) {
        if (recorded) {
            // The recorded entry is current only while the display follows the game. With the same
            // size and scale chosen by hand it can still be picked, which turns following on.
            const bool selected = prefs.display_follows_game && metrics == *recorded;
            const std::string label =
                fmt::format("Game: {} \u00b7 {:.2f}",
                            resolution_text(recorded->physical_width, recorded->physical_height), recorded->ui_scale);
            if (ImGui::Selectable(label.c_str(), selected) && !selected) picked = ResolutionChoice{*recorded, true};
            if (ImGui::IsItemHovered()) {
                ImGui::SetTooltip(
                    "Your game's display and UI scale, as the companion addon recorded them; follows "
                    "new recordings");
            }
            ImGui::Separator();
        }
        for (const auto& [w, h] : kFixedResolutions) {
            // The scale is not compared, so while a recorded 1920×1080 is in use the fixed entry
            // of that size is marked too.
            const bool selected = metrics.physical_width == w && metrics.physical_height == h;
            if (ImGui::Selectable(resolution_text(w, h).c_str(), selected) && !selected) {
                // The scale to keep comes from the preferences, not from the metrics shown, which
                // a slider drag may have moved ahead of them.
                picked = ResolutionChoice{DisplaySettings{w, h, scale_for_resolution(prefs.display, h)}, false};
            }
        }
        ImGui::EndCombo();
    }
    ImGui::PopFont();
    // Shown after PopFont, so the hover text is not in the monospace font.
    if (hovered) ImGui::SetTooltip("Screen resolution of the simulated monitor");
    ImGui::PopID();
    return picked;
}

void show_ui_scale_picker(PanelContext& context, std::optional<std::string>& edit_buffer,
                          const DisplaySettings& metrics) {
    const UiScaleChoice choice = choose_ui_scale(edit_buffer, metrics);
    // The preferences stay untouched during a drag. On the commit apply_display_settings therefore
    // still compares with the scale from before it, and UI_SCALE_CHANGED is fired once for the
    // whole drag.
    if (choice.dragged && context.world != nullptr) {
        DisplaySettings live = metrics;
        live.ui_scale = *choice.dragged;
        context.world->set_display_metrics(live);
    }
    if (choice.committed) {
        // Starts from the preferences' display and replaces the scale alone, keeping their
        // resolution.
        DisplaySettings next = context.model.prefs.display;
        next.ui_scale = *choice.committed;
        apply_display_settings(context, next);
    }
}

void show_resolution_picker(PanelContext& context, CanvasState& view, const std::optional<DisplaySettings>& recorded,
                            const char* id, float ppp) {
    const UserPrefs& prefs = context.model.prefs;
    // Prefers the world's own display, which can differ from the preferences during a scale drag.
    const DisplaySettings metrics = context.world ? context.world->get_display_metrics() : prefs.display;
    const std::optional<ResolutionChoice> picked = choose_resolution(prefs, metrics, recorded, id);
    if (!picked) return;
    apply_display_settings(context, picked->display);
    // Has to follow apply_display_settings, whose own edit turns following off; requested first,
    // it would be cleared again.
    if (picked->follows_game) {
        context.intents.edit_prefs([](UserPrefs& changed) { changed.display_follows_game = true; });
    }
    fit_command(view, display_pixels(picked->display.physical_width, picked->display.physical_height), ppp);
}

}  // namespace skv
