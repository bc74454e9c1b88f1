#pragma once
// The window's panels for an App over headless toolkit frames: one frame of
// their layout, then what they asked for applied, as the frame loop does.

#include "main/main_layout.h"
#include "main/window_panel_list.h"
#include "skv/app/panel/panel_registry.h"

namespace skv::test {

class WindowPanels {
public:
    explicit WindowPanels(App& app) : app_(app), panels_(make_window_panels(app)) {}

    // Call between a frame's begin and end.
    void layout() {
        PanelIntents intents;
        layout_main_window(app_, panels_, intents);
        apply_panel_intents(app_, intents.take());
    }

    PanelRegistry& registry() { return panels_; }

private:
    App& app_;
    PanelRegistry panels_;
};

}  // namespace skv::test
