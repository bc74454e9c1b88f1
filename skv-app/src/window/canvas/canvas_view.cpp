#include "canvas/canvas_view.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "theme/button_looks.h"
#include "theme/icons.h"

namespace skv {

namespace {

constexpr std::array<float, 11> kZoomSteps = {0.1f, 0.15f, 0.25f, 0.33f, 0.5f, 0.67f, 0.75f, 1.0f, 1.25f, 1.5f, 2.0f};

float usable_ppp(float ppp) { return std::isfinite(ppp) ? std::max(ppp, 0.01f) : 1.0f; }

bool usable_zoom(float zoom) { return std::isfinite(zoom) && zoom >= kMinZoom && zoom <= kMaxZoom; }

CanvasView live_view(const CanvasState& state) { return {state.zoom, state.pan_x, state.pan_y}; }

void save_now(CanvasState& state) {
    state.saved_view = live_view(state);
    state.save_deadline.reset();
}

void save_later(CanvasState& state, double clock) { state.save_deadline = clock + kViewSaveDelay; }

// Scales the view to `zoom` keeping the canvas point `fixed` (points from
// the canvas's top-left) in place. A live zoom that is broken cannot be
// scaled from, so the pan is then left alone.
void zoom_about(CanvasState& state, float zoom, Vec2 fixed) {
    if (usable_zoom(state.zoom)) {
        const float ratio = zoom / state.zoom;
        state.pan_x = fixed.x - ratio * (fixed.x - state.pan_x);
        state.pan_y = fixed.y - ratio * (fixed.y - state.pan_y);
    }
    state.zoom = zoom;
}

}  // namespace

DisplayPixels display_pixels(unsigned width, unsigned height) {
    return {static_cast<float>(std::max(width, 1u)), static_cast<float>(std::max(height, 1u))};
}

CanvasState new_canvas_state(const std::optional<CanvasView>& stored) {
    CanvasState state;
    if (stored && usable_zoom(stored->zoom) && std::isfinite(stored->pan_x) && std::isfinite(stored->pan_y)) {
        state.zoom = stored->zoom;
        state.pan_x = stored->pan_x;
        state.pan_y = stored->pan_y;
        state.saved_view = stored;
        state.fitted = true;
    }
    return state;
}

void fit_view(CanvasState& state, Vec2 canvas_size, DisplayPixels display, float ppp) {
    const float s = 1.0f / usable_ppp(ppp);
    const float zx = (canvas_size.x - 48.0f) / (display.width * s);
    const float zy = (canvas_size.y - 72.0f) / (display.height * s);
    float zoom = std::min(zx, zy);
    // A canvas size that is not a number has no fit; the smallest zoom
    // keeps the screen somewhere on it.
    zoom = std::isfinite(zoom) ? std::clamp(zoom, kMinZoom, kMaxStepZoom) : kMinZoom;
    state.zoom = zoom;
    state.pan_x = (canvas_size.x - display.width * s * zoom) / 2.0f;
    state.pan_y = (canvas_size.y - display.height * s * zoom) / 2.0f + 10.0f;
    state.fitted = true;
}

void follow_canvas_size(CanvasState& state, Vec2 canvas_size, DisplayPixels display, float ppp, double clock) {
    const Vec2 before = state.canvas_size;
    const std::optional<FitBasis> basis_before = state.sized_for;
    const FitBasis basis{display, ppp};
    state.canvas_size = canvas_size;
    state.sized_for = basis;
    if (!state.fitted || !basis_before) return;
    if (before.x == canvas_size.x && before.y == canvas_size.y && *basis_before == basis) return;
    // The fit of what the last repaint had, with that repaint's pixels per
    // point: a zoom step changes the points the canvas measures and the
    // pixels per point together, and the fit of the old size at the new
    // pixels per point is no view the user ever saw.
    CanvasState old_fit;
    fit_view(old_fit, before, basis_before->display, basis_before->ppp);
    const auto near = [](float a, float b, float within) { return std::fabs(a - b) <= within; };
    if (!near(old_fit.zoom, state.zoom, state.zoom * 1e-4f) || !near(old_fit.pan_x, state.pan_x, 0.01f) ||
        !near(old_fit.pan_y, state.pan_y, 0.01f)) {
        return;
    }
    const CanvasView was{state.zoom, state.pan_x, state.pan_y};
    fit_view(state, canvas_size, display, ppp);
    // A fit never saved stays unsaved, so that every start fits anew.
    if (state.saved_view && was != CanvasView{state.zoom, state.pan_x, state.pan_y}) save_later(state, clock);
}

void fit_command(CanvasState& state, DisplayPixels display, float ppp) {
    fit_view(state, state.canvas_size, display, ppp);
    save_now(state);
}

void actual_pixels_command(CanvasState& state, DisplayPixels display, float ppp) {
    const float p = usable_ppp(ppp);
    state.zoom = 1.0f;
    state.pan_x = (state.canvas_size.x - display.width / p) / 2.0f;
    state.pan_y = (state.canvas_size.y - display.height / p) / 2.0f;
    state.fitted = true;
    save_now(state);
}

void zoom_step(CanvasState& state, ZoomDirection direction) {
    // A broken live zoom steps from the smallest step.
    const float zoom = usable_zoom(state.zoom) ? state.zoom : kZoomSteps.front();
    float next = 0.0f;
    if (direction == ZoomDirection::Out) {
        const float m = zoom - 0.001f;
        next = kZoomSteps.front();
        for (float step : kZoomSteps) {
            if (step < m) next = step;
        }
    } else {
        const float m = zoom + 0.001f;
        next = kZoomSteps.back();
        for (auto it = kZoomSteps.rbegin(); it != kZoomSteps.rend(); ++it) {
            if (*it > m) next = *it;
        }
    }
    zoom_about(state, next, {state.canvas_size.x / 2.0f, state.canvas_size.y / 2.0f});
    state.fitted = true;
    save_now(state);
}

void zoom_at(CanvasState& state, float factor, Vec2 pointer, Vec2 canvas_top_left, double clock) {
    if (!std::isfinite(factor) || !(std::fabs(factor - 1.0f) > 0.0001f)) return;
    const float from = usable_zoom(state.zoom) ? state.zoom : kMinZoom;
    const float next = std::clamp(from * factor, kMinZoom, kMaxZoom);
    zoom_about(state, next, {pointer.x - canvas_top_left.x, pointer.y - canvas_top_left.y});
    save_later(state, clock);
}

void pan_by(CanvasState& state, Vec2 delta) {
    if (!std::isfinite(delta.x) || !std::isfinite(delta.y)) return;
    state.pan_x += delta.x;
    state.pan_y += delta.y;
}

void scroll_by(CanvasState& state, Vec2 delta, double clock) {
    if (!std::isfinite(delta.x) || !std::isfinite(delta.y) || (delta.x == 0.0f && delta.y == 0.0f)) return;
    pan_by(state, delta);
    save_later(state, clock);
}

void end_pan_drag(CanvasState& state) {
    state.fitted = true;
    save_now(state);
}

bool save_if_due(CanvasState& state, double clock) {
    if (!state.save_deadline || clock < *state.save_deadline) return false;
    save_now(state);
    return true;
}

void show_zoom_buttons(CanvasState& state) {
    ButtonStyle style = secondary_button_style();
    style.border = style.hover_border = palette::kTransparent;
    style.height = 22.0f;

    const auto button = [&](std::string_view glyph, const char* hover) {
        const Response response = styled_button(glyph, "", style, 0.0f);
        if (response.hovered) ImGui::SetTooltip("%s", hover);
        return response.clicked;
    };

    if (button("\xEE\x8C\xAA", "Zoom out")) zoom_step(state, ZoomDirection::Out);  // U+E32A
    ImGui::SameLine();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(40.0f, 20.0f));
    if (ImFont* font = theme_font({FontFamily::Monospace, 11.0f})) {
        const std::string label = fmt::format("{:.0f}%", state.zoom * 100.0f);
        const ImVec2 size = font->CalcTextSizeA(11.0f, 1e9f, 0.0f, label.c_str());
        ImGui::GetWindowDrawList()->AddText(font, 11.0f,
                                            ImVec2(at.x + (40.0f - size.x) / 2.0f, at.y + (20.0f - size.y) / 2.0f),
                                            palette::kText.packed(), label.c_str());
    }
    ImGui::SameLine();
    if (button(icons::kPlus, "Zoom in")) zoom_step(state, ZoomDirection::In);
}

}  // namespace skv
