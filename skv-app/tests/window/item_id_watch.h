#pragma once
// Two items of one frame with one id are one widget to the toolkit: the
// second steals the first one's clicks and focus (a text field that ignores
// clicks, a button that never enables). Dear ImGui 1.86 has no check for
// it, so the window tests' link passes every ImGui::ItemAdd through the
// watch below first, which notes each id a frame registered twice.

#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skv::test {

struct ItemIdConflict {
    std::string window;
    ImGuiID id = 0;
    // The label the id was made from, when a widget made it from one.
    std::string label;
    // Where the first and the second item of that id were, in screen points.
    ImVec2 first_at;
    ImVec2 again_at;
};

// Watches while it lives; one watch at a time.
class ItemIdWatch {
public:
    ItemIdWatch();
    ~ItemIdWatch();
    ItemIdWatch(const ItemIdWatch&) = delete;
    ItemIdWatch& operator=(const ItemIdWatch&) = delete;

    // Every conflict since the watch began, each id once.
    std::vector<ItemIdConflict> take_conflicts();

    // The centre of the item whose id was made from that label in the last
    // frame drawn, for a test to click it; none when no item had it.
    std::optional<ImVec2> centre_of(std::string_view label) const;
    // The same item's rectangle.
    std::optional<ImRect> rect_of(std::string_view label) const;
    // Every item made from that label in the last frame (one per scope, as
    // each tab's close button), left to right and then top to bottom.
    std::vector<ImRect> rects_of(std::string_view label) const;
};

// Called for every item the toolkit registers, and for every id a widget
// makes from a label.
void note_item_for_watch(const ImRect& bb, ImGuiID id);
void note_label_for_watch(ImGuiID id, const char* label, const char* label_end);

}  // namespace skv::test
