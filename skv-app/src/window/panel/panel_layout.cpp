#include "panel/panel_layout.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

namespace skv {

namespace {

// How far from a resizable panel's inner edge the pointer may be to grab it.
constexpr float kGrabRadius = 5.0f;

constexpr ImGuiWindowFlags kPanelWindowFlags =
    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
    ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing;

bool is_horizontal_strip(PanelEdge edge) { return edge == PanelEdge::Top || edge == PanelEdge::Bottom; }

float extent_along(const PanelRect& area, PanelEdge edge) {
    return is_horizontal_strip(edge) ? area.height() : area.width();
}

// The size that puts the panel's inner edge under the pointer.
float size_at_pointer(const PanelRect& area, PanelEdge edge, ImVec2 pointer) {
    switch (edge) {
    case PanelEdge::Top: return pointer.y - area.min.y;
    case PanelEdge::Bottom: return area.max.y - pointer.y;
    case PanelEdge::Left: return pointer.x - area.min.x;
    case PanelEdge::Right: return area.max.x - pointer.x;
    }
    return 0.0f;
}

// A size within the panel's limits and within what is left of the window.
float fit_size(const SidePanel& panel, float size, float available) {
    if (!std::isfinite(size)) size = panel.default_size;
    size = std::clamp(size, panel.min_size, panel.max_size);
    return std::max(0.0f, std::min(size, available));
}

// Panels never come to the front, so a hovered window that may is one
// floating above them, and the edge beneath it is out of reach.
bool pointer_over_floating_window() {
    const ImGuiWindow* hovered = ImGui::GetCurrentContext()->HoveredWindow;
    return hovered != nullptr && (hovered->Flags & ImGuiWindowFlags_NoBringToFrontOnFocus) == 0;
}

bool pointer_on_edge(const PanelRect& area, PanelEdge edge, float size, ImVec2 pointer) {
    if (!ImGui::IsMousePosValid(&pointer) || pointer_over_floating_window()) return false;
    if (is_horizontal_strip(edge)) {
        const float y = edge == PanelEdge::Top ? area.min.y + size : area.max.y - size;
        return pointer.x >= area.min.x && pointer.x <= area.max.x && std::fabs(pointer.y - y) <= kGrabRadius;
    }
    const float x = edge == PanelEdge::Left ? area.min.x + size : area.max.x - size;
    return pointer.y >= area.min.y && pointer.y <= area.max.y && std::fabs(pointer.x - x) <= kGrabRadius;
}

// Cuts the panel's strip off the remaining area.
PanelRect take_strip(PanelRect& remaining, PanelEdge edge, float size) {
    PanelRect strip = remaining;
    switch (edge) {
    case PanelEdge::Top:
        strip.max.y = remaining.min.y + size;
        remaining.min.y = strip.max.y;
        break;
    case PanelEdge::Bottom:
        strip.min.y = remaining.max.y - size;
        remaining.max.y = strip.min.y;
        break;
    case PanelEdge::Left:
        strip.max.x = remaining.min.x + size;
        remaining.min.x = strip.max.x;
        break;
    case PanelEdge::Right:
        strip.min.x = remaining.max.x - size;
        remaining.max.x = strip.min.x;
        break;
    }
    return strip;
}

// The line along the edge that faces the rest of the window, on the
// panel's outermost row or column of pixels there. The draw list centres a
// line on the pixel that begins at the given coordinate.
void draw_separator(const PanelRect& rect, PanelEdge edge, ImGuiCol colour) {
    ImDrawList* draw_list = ImGui::GetWindowDrawList();
    draw_list->PushClipRect(rect.min, rect.max, false);
    const ImU32 packed = ImGui::GetColorU32(colour);
    switch (edge) {
    case PanelEdge::Top:
        draw_list->AddLine({rect.min.x, rect.max.y - 1.0f}, {rect.max.x, rect.max.y - 1.0f}, packed);
        break;
    case PanelEdge::Bottom: draw_list->AddLine(rect.min, {rect.max.x, rect.min.y}, packed); break;
    case PanelEdge::Left:
        draw_list->AddLine({rect.max.x - 1.0f, rect.min.y}, {rect.max.x - 1.0f, rect.max.y}, packed);
        break;
    case PanelEdge::Right: draw_list->AddLine(rect.min, {rect.min.x, rect.max.y}, packed); break;
    }
    draw_list->PopClipRect();
}

// Opens the panel's toolkit window on `rect` with the frame's fill and
// margin, runs the contents and draws the separator (when asked) on top.
void draw_panel(const char* id, const PanelRect& rect, const PanelFrame& frame, const PanelContents& contents,
                const PanelEdge* separator_edge, ImGuiCol separator_colour) {
    ImGui::SetNextWindowPos(rect.min);
    ImGui::SetNextWindowSize({rect.width(), rect.height()});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, frame.inner_margin);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    // The toolkit's smallest window would otherwise stretch the thin bars.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, {1.0f, 1.0f});
    ImGui::PushStyleColor(ImGuiCol_WindowBg, frame.fill.packed());
    ImGui::Begin(id, nullptr, kPanelWindowFlags);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(4);
    const PanelRect area{{rect.min.x + frame.inner_margin.x, rect.min.y + frame.inner_margin.y},
                         {rect.max.x - frame.inner_margin.x, rect.max.y - frame.inner_margin.y}};
    contents(area);
    if (separator_edge != nullptr) draw_separator(rect, *separator_edge, separator_colour);
    ImGui::End();
}

}  // namespace

PanelLayout::PanelLayout(PanelRect window) : remaining_(window) {}

namespace {

struct PanelKeys {
    ImGuiID size;
    ImGuiID dragging;
};

// The sizes live in the storage of the toolkit's implicit top-level window,
// which lasts as long as the toolkit's context.
PanelKeys keys_of(const SidePanel& panel) {
    ImGui::PushID(panel.id);
    const PanelKeys keys{ImGui::GetID("size"), ImGui::GetID("dragging")};
    ImGui::PopID();
    return keys;
}

}  // namespace

float PanelLayout::kept_size(const SidePanel& panel) {
    return fit_size(panel, ImGui::GetStateStorage()->GetFloat(keys_of(panel).size, panel.default_size), FLT_MAX);
}

PanelRect PanelLayout::add_side_panel(const SidePanel& panel, const PanelContents& contents, float room) {
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const PanelKeys keys = keys_of(panel);
    const float available = std::min(extent_along(remaining_, panel.edge), std::max(room, 0.0f));
    float kept = fit_size(panel, storage->GetFloat(keys.size, panel.default_size), FLT_MAX);
    float size = std::min(kept, available);
    ImGuiCol separator_colour = ImGuiCol_Separator;
    if (panel.resizable) {
        const ImVec2 pointer = ImGui::GetIO().MousePos;
        const bool hovered = pointer_on_edge(remaining_, panel.edge, size, pointer);
        bool dragging = storage->GetBool(keys.dragging, false);
        if (!dragging && hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !ImGui::IsAnyItemActive()) {
            dragging = true;
        }
        if (dragging && !ImGui::IsMouseDown(ImGuiMouseButton_Left)) dragging = false;
        if (dragging && ImGui::IsMousePosValid(&pointer)) {
            kept = fit_size(panel, size_at_pointer(remaining_, panel.edge, pointer), available);
            size = kept;
        }
        storage->SetBool(keys.dragging, dragging);
        if (hovered || dragging) {
            ImGui::SetMouseCursor(is_horizontal_strip(panel.edge) ? ImGuiMouseCursor_ResizeNS
                                                                  : ImGuiMouseCursor_ResizeEW);
            separator_colour = dragging ? ImGuiCol_SeparatorActive : ImGuiCol_SeparatorHovered;
        }
    }
    storage->SetFloat(keys.size, kept);

    const PanelRect rect = take_strip(remaining_, panel.edge, size);
    draw_panel(panel.id, rect, panel.frame, contents, &panel.edge, separator_colour);
    return rect;
}

PanelRect PanelLayout::add_central_panel(const char* id, const PanelFrame& frame, const PanelContents& contents) {
    const PanelRect rect = remaining_;
    draw_panel(id, rect, frame, contents, nullptr, ImGuiCol_Separator);
    return rect;
}

}  // namespace skv
