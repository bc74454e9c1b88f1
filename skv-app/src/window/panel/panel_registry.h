#pragma once
// Every panel of the window, one of each, in the order their buttons and
// tabs show. The activity bar, the side panel, the dock, the bars and the
// centre view all find what to draw here, so a new surface is one panel
// file and one line in the window's list of panels.

#include <memory>
#include <vector>

#include "skv/app/model/app_events.h"
#include "panel/panel.h"
#include "panel/window_state.h"

namespace skv {

class PanelRegistry {
public:
    PanelRegistry() = default;
    PanelRegistry(PanelRegistry&&) = default;
    PanelRegistry& operator=(PanelRegistry&&) = default;
    ~PanelRegistry();

    // Panels added later come later on their bar.
    void add(std::unique_ptr<Panel> panel);

    // The panels of one place, in the order they were added.
    std::vector<Panel*> in_place(PanelPlace place) const;
    // The first panel of a place that holds one panel (a bar, the centre).
    Panel* only_in(PanelPlace place) const;
    Panel* side_tab(SidePanelTab tab) const;
    Panel* dock_tab(BottomTab tab) const;

    // The panel of that type, when there is one.
    template <class T>
    T* find() const {
        for (const auto& panel : panels_) {
            if (auto* typed = dynamic_cast<T*>(panel.get())) return typed;
        }
        return nullptr;
    }

    // What is open on the window's screen, for as long as the panels live.
    WindowState& window() const { return *window_; }

    // Hands each event to every panel, in order.
    void deliver(const std::vector<AppEvent>& events, const App& model) const;

private:
    std::vector<std::unique_ptr<Panel>> panels_;
    // Apart from the registry, so that it stays where the App's link to it
    // points when the registry moves.
    std::unique_ptr<WindowState> window_ = std::make_unique<WindowState>();
};

}  // namespace skv
