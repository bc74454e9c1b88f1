/*
 * Keeps the window's panels in one owning list and answers each lookup by walking it from the
 * front, so the order of adding also decides which panel is found when two match. The pointers
 * handed out are lent, and the registry stays the owner.
 */
#include "panel/panel_registry.h"

#include <utility>

namespace skv {

PanelRegistry::~PanelRegistry() = default;

void PanelRegistry::add(std::unique_ptr<Panel> panel) {
    // Dropping a null here lets the walks below use each pointer unchecked.
    if (panel) panels_.push_back(std::move(panel));
}

std::vector<Panel*> PanelRegistry::in_place(PanelPlace place) const {
    std::vector<Panel*> found;
    for (const auto& panel : panels_) {
        if (panel->look().place == place) found.push_back(panel.get());
    }
    return found;
}

Panel* PanelRegistry::only_in(PanelPlace place) const {
    for (const auto& panel : panels_) {
        if (panel->look().place == place) return panel.get();
    }
    return nullptr;
}

Panel* PanelRegistry::side_tab(SidePanelTab tab) const {
    for (const auto& panel : panels_) {
        if (panel->look().side_tab == tab) return panel.get();
    }
    return nullptr;
}

Panel* PanelRegistry::dock_tab(BottomTab tab) const {
    for (const auto& panel : panels_) {
        if (panel->look().dock_tab == tab) return panel.get();
    }
    return nullptr;
}

void PanelRegistry::deliver(const std::vector<AppEvent>& events, const App& model) const {
    for (const AppEvent& event : events) {
        // One event reaches all panels before the next is handed out.
        for (const auto& panel : panels_) panel->on_event(event, model);
    }
}

}  // namespace skv
